#pragma once
// The GUI context: one per window. It owns the toolkit state (input, focus,
// per-id temporary memory, the texture store, fonts and styles, the widget log
// and repaint requests) and runs UI passes:
//
//   ctx.begin_frame(raw_input);
//   ctx.background([&](Ui& ui) { ... });   // and windows, areas, modals
//   FrameOutput out = ctx.end_frame();     // draw data, texture changes, repaint delay
//
// or `ctx.run(raw_input, fn)`. A frame needs no GPU and no display: tests run
// it headless, and the renderer (gui_renderer.h) draws `FrameOutput` later.
// The draw data of a frame stays valid until the next `begin_frame`.
//
// Thread use: the UI thread only, except `request_repaint*` (any thread).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/fonts.h"
#include "ui/geometry.h"
#include "ui/id.h"
#include "ui/input.h"
#include "ui/memory.h"
#include "ui/painter.h"
#include "ui/style.h"
#include "ui/texture_store.h"
#include "ui/widget_log.h"

namespace tamsel::ui {

class Ui;

// One draw call: indices [index_offset, index_offset + index_count) of its
// list, added to `vertex_offset`, with `texture`, clipped to `clip_rect` (points).
struct DrawCommand {
  Rect clip_rect;
  TextureId texture = 0;
  std::uint32_t index_offset = 0;
  std::uint32_t index_count = 0;
  std::uint32_t vertex_offset = 0;
};

// Vertices are kVertexStride bytes each: position (2 x f32, points), texture
// coordinate (2 x f32), colour (RGBA8, straight alpha, sRGB).
inline constexpr std::size_t kVertexStride = 20;

struct DrawList {
  std::span<const std::uint8_t> vertex_bytes;
  std::span<const std::uint16_t> indices;
  std::vector<DrawCommand> commands;
  std::size_t vertex_count() const { return vertex_bytes.size() / kVertexStride; }
};

struct DrawData {
  std::vector<DrawList> lists;
  Vec2 display_size;  // points
  float pixels_per_point = 1.0f;
  std::size_t total_vertices = 0;
  std::size_t total_indices = 0;
};

// The look of the system pointer over the window.
enum class CursorIcon : std::uint8_t {
  arrow,
  none,  // hidden
  text,
  crosshair,
  pointing_hand,
  grab,
  grabbing,
  move,
  resize_horizontal,
  resize_vertical,
  resize_nwse,
  resize_nesw,
  not_allowed,
};
inline constexpr std::uint8_t kCursorIconCount = 13;

struct FrameOutput {
  DrawData draw;
  // Uploads and releases for the renderer (the font atlas travels as texture
  // kFontAtlasTextureId whenever it is rebuilt).
  TexturesDelta textures;
  // When the UI wants its next frame: 0 = at once, none = only on input.
  std::optional<double> repaint_after_seconds;
  bool wants_pointer_input = false;   // the pointer is over a UI window or a widget is held
  bool wants_keyboard_input = false;  // a text field has focus
  std::string copied_text;            // text the UI put on the clipboard this frame
  // The pointer look the UI asked for this frame; none leaves the window's pointer alone.
  std::optional<CursorIcon> cursor_icon;
  // Web addresses the UI asked to open in the user's browser, in order.
  std::vector<std::string> open_urls;
};

struct WindowOptions {
  std::optional<Pos2> default_pos;
  std::optional<Vec2> default_size;
  bool title_bar = true;
  bool resizable = true;
  bool collapsible = false;
  bool auto_size = false;  // the window fits its contents
  bool menu_bar = false;   // the contents may add a menu bar
  bool scroll = false;     // a scroll bar when the contents are taller than the window
  // When set, the title bar shows a close button that clears it; a false value hides the window.
  bool* open = nullptr;
  // Which point of the window lies at `default_pos` (or at the anchor).
  Align2 pivot = Align2::left_top();
  // Placed every frame at this point of the screen plus `anchor_offset` (with
  // `pivot` on it) and not movable; `default_pos` is then ignored.
  std::optional<Align2> anchor;
  Vec2 anchor_offset;
  bool movable = true;
  std::optional<float> default_width;
  std::optional<float> max_width;
  bool foreground = false;  // in front of ordinary windows and areas drawn before it
};

enum class Order : std::uint8_t { background, middle, foreground };

class Context {
 public:
  Context();
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // ---- frame
  void begin_frame(RawInput input);
  FrameOutput end_frame();
  FrameOutput run(RawInput input, const std::function<void(Context&)>& build);
  bool in_frame() const;
  // Every texture a new renderer needs (font atlas and store), e.g. after the
  // graphics device was replaced.
  TexturesDelta all_textures() const;
  std::uint64_t frame_number() const;  // counts frames begun, the first is 1

  // ---- containers (only between begin_frame and end_frame)
  // The whole screen, behind every window: the root UI of a pass.
  void background(const std::function<void(Ui&)>& add_contents);
  // A free-floating layer at `pos` without decoration, sized by its contents.
  // A layer that does not sense input lets the pointer through to what is
  // under it (paint-only layers such as the canvas overlays).
  void area(Id id, Pos2 pos, Order order, const std::function<void(Ui&)>& add_contents, bool senses_input = true);
  // The same, placed so that its point `pivot` (0..1 of its size on each axis)
  // lies at `pos`; returns the rectangle it covers.
  Rect area_pivoted(Id id, Pos2 pos, Vec2 pivot, Order order, const std::function<void(Ui&)>& add_contents,
                    bool senses_input = true);
  // A painter for a full-screen layer of its own under `id` that takes no
  // input, clipped to `clip`: in the middle order it lies directly above the
  // background (so every area and window paints over it), in the foreground
  // order above everything shown so far. Paint it in every frame it is wanted.
  Painter layer_painter(Id id, Order order, Rect clip);
  // A movable window with a title. Returns false when it is hidden or collapsed
  // (the contents then did not run).
  bool window(Id id, std::string_view title, const WindowOptions& options, const std::function<void(Ui&)>& add_contents);
  // A modal dialog: shown, centred and blocking everything behind it in every
  // frame in which this is called; closed by no longer calling it.
  void modal(Id id, std::string_view title, const std::function<void(Ui&)>& add_contents);
  bool any_modal_open() const;
  // Hit order of the last frame: true when a window, area, popup or modal
  // other than the background lies at `p` (the topmost such layer that takes
  // input), leaving out the area `excluded` when given. While a modal is open
  // every point counts, as the modal blocks what is under it.
  bool is_layer_at(Pos2 p, std::optional<Id> excluded = std::nullopt) const;
  // A popup (a menu, a combo box's list, a context menu) is open.
  bool any_popup_open() const;
  // Popups opened with open_popup are shown by Ui::popup until closed.
  void open_popup(Id id);
  void close_popup(Id id);
  bool is_popup_open(Id id) const;

  // Forgets, from the next frame on, every held button, press, click count
  // and drag: no widget stays pressed or dragged.
  void reset_pointer_state();

  // ---- state
  InputState& input();
  const InputState& input() const;
  TempMemory& memory();
  TextureStore& textures();
  // The log of the frame being built (during a pass) or of the last frame ended.
  const WidgetLog& widget_log() const;
  WidgetLog& widget_log_mut();

  // ---- focus (keyboard)
  std::optional<Id> focused() const;
  bool has_focus(Id id) const;
  void request_focus(Id id);
  void surrender_focus(Id id);

  // ---- style
  ThemePreference theme() const;
  void set_theme(ThemePreference preference);
  // The style of the current theme preference.
  const Style& style() const;
  const Style& style_of(ThemePreference preference) const;
  void set_style_of(ThemePreference preference, Style style);

  // ---- fonts
  void set_fonts(FontDefinitions definitions);
  const FontDefinitions& fonts() const;
  // Width and height of `text` on one line in `font`, as it would be drawn.
  float text_width(std::string_view text, const FontId& font);
  Vec2 text_size(std::string_view text, const FontId& font);
  // Height of one line of `font`.
  float row_height(const FontId& font);
  // How many times the font atlas was built (tests and the renderer).
  std::uint64_t font_atlas_generation() const;
  // True when every character of `text` has a glyph in `font` (missing ones
  // are queued for the next atlas build).
  bool has_glyphs(std::string_view text, const FontId& font);
  // Characters every font of the atlas holds from its next build on, so the
  // first frame that shows one (an icon, say) draws its glyph rather than the
  // replacement character. Characters no font has are dropped at that build.
  void preload_glyphs(std::span<const char32_t> codepoints);

  // True when the pointer lies over a window or an area that is not of the
  // background order (as hit-tested at the start of this frame).
  bool pointer_over_floating_layer() const;

  // ---- pointer look
  void set_cursor_icon(CursorIcon icon);

  // ---- repaint
  void request_repaint();
  void request_repaint_after(double seconds);

  // ---- clipboard
  void copy_text(std::string text);
  // What a paste inserts (set by the window layer from the system clipboard).
  void set_clipboard_text(std::string text);

  // ---- platform requests of this frame (carried out after the pass)
  // Asks for `url` to be opened in a new browser tab.
  void open_url(std::string url);

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace tamsel::ui
