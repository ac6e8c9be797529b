#pragma once
// `Ui`: a region of a window into which widgets are laid out, one after the
// other, in the direction of its layout. Widgets are immediate-mode calls made
// every frame with the caller's data borrowed; they return a `Response`.
//
// Identity: every interactive widget takes an id salt that is combined with
// the Ui's id path (push_id scopes), never derived from its label, so a
// translated label keeps the widget's memory and focus. Labels are literal
// text: never interpreted as format strings.
//
// Thread use: UI thread only, inside a pass (between begin_frame and end_frame).

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ui/color.h"
#include "ui/context.h"
#include "ui/geometry.h"
#include "ui/id.h"
#include "ui/painter.h"
#include "ui/response.h"
#include "ui/style.h"

namespace tamsel::ui {

enum class Direction : std::uint8_t { left_to_right, right_to_left, top_down, bottom_up };

struct Layout {
  Direction main_dir = Direction::top_down;
  Align cross_align = Align::min;  // where items sit across the main direction
  bool cross_justify = false;      // items fill the whole cross extent

  static constexpr Layout top_down(Align cross = Align::min) { return {Direction::top_down, cross, false}; }
  static constexpr Layout top_down_justified(Align cross = Align::min) { return {Direction::top_down, cross, true}; }
  static constexpr Layout left_to_right(Align cross = Align::center) { return {Direction::left_to_right, cross, false}; }
  static constexpr Layout right_to_left(Align cross = Align::center) { return {Direction::right_to_left, cross, false}; }
  bool is_horizontal() const { return main_dir == Direction::left_to_right || main_dir == Direction::right_to_left; }
};

// A text with its look. Unset fields follow the Ui's style (body text, normal colour).
struct RichText {
  RichText() = default;
  RichText(std::string_view t) : text(t) {}  // NOLINT: a plain text converts implicitly
  RichText& with_font(FontId f) { font = std::move(f); return *this; }
  RichText& with_style(TextStyle s) { style = s; return *this; }
  RichText& with_color(Color32 c) { color = c; return *this; }
  RichText& weak_text() { weak = true; return *this; }
  RichText& wrapped() { wrap = true; return *this; }

  std::string_view text;
  std::optional<FontId> font;
  std::optional<TextStyle> style;
  std::optional<Color32> color;
  bool weak = false;  // the style's weak-text opacity
  bool wrap = false;  // wrap at the available width instead of one line
};

struct ButtonOptions {
  std::optional<Color32> fill;        // frame fill in every state
  std::optional<Color32> text_color;
  std::optional<FontId> font;         // default: the Button text style
  Vec2 min_size;
  bool selected = false;              // drawn in the open look
  bool frame = true;                  // false: only hovered/pressed states draw a frame
};

struct TextEditOptions {
  float desired_width = -1.0f;  // < 0: the style's text edit width, clamped to the available width
  std::string_view hint;        // shown greyed while the text is empty
  std::optional<Color32> text_color;
  std::optional<FontId> font;
};

struct DragValueOptions {
  double speed = 1.0;  // value change per point of horizontal drag
  double min = -std::numeric_limits<double>::infinity();
  double max = std::numeric_limits<double>::infinity();
  // The shown text of a value (default: up to 3 decimals, trailing zeros trimmed).
  std::function<std::string(double)> formatter;
  // The value of typed text, or none when it does not parse (the field keeps its value).
  std::function<std::optional<double>(std::string_view)> parser;
  float min_width = 0.0f;
};

struct SliderOptions {
  bool logarithmic = false;      // only when min > 0
  bool show_value = true;        // the value as text right of the track
  std::function<std::string(double)> formatter;
  std::optional<double> step;    // snap to multiples of step
};

class Ui {
 public:
  Ui(Context& ctx, Id id, Rect max_rect, Layout layout, Painter painter);

  Context& ctx() const { return *ctx_; }
  InputState& input() const { return ctx_->input(); }
  TempMemory& memory() const { return ctx_->memory(); }

  // ---- identity
  Id id() const { return id_; }
  Id make_id(std::string_view salt) const { return id_.with(salt); }
  Id make_id(std::uint64_t salt) const { return id_.with(salt); }
  // Runs `fn` with an id scope pushed (widgets inside derive their ids from it).
  void push_id(std::string_view salt, const std::function<void(Ui&)>& fn);
  void push_id(std::uint64_t salt, const std::function<void(Ui&)>& fn);

  // ---- style and state
  const Style& style() const { return *style_; }
  // This Ui's own copy of the style (children inherit it; the context's is untouched).
  Style& style_mut();
  const Visuals& visuals() const { return style_->visuals; }
  Spacing& spacing_mut() { return style_mut().spacing; }
  bool is_enabled() const { return enabled_; }
  // Disables this Ui and what is added to it from now on (cannot re-enable).
  void disable() { enabled_ = false; }
  // The toolkit is measuring the window in its first, invisible frame.
  bool is_sizing_pass() const { return sizing_pass_; }
  bool is_visible() const;
  Painter& painter() { return painter_; }
  Layout layout() const { return layout_; }

  // ---- geometry
  Rect max_rect() const { return max_rect_; }
  // What was used so far.
  Rect min_rect() const { return used_ ? min_rect_ : Rect{cursor_, cursor_}; }
  Pos2 cursor() const { return cursor_; }
  // Space left in the layout direction (the full cross extent).
  Vec2 available_size() const;
  float available_width() const { return available_size().x; }
  float available_height() const { return available_size().y; }
  void add_space(float points);
  void set_min_width(float w);
  void set_min_height(float h);

  // ---- allocation
  // Reserves a rectangle of at least `desired` size at the cursor and advances it.
  Rect allocate_space(Vec2 desired);
  // Reserves space and makes it interactive under a fresh id (recorded in the log as "interact").
  Response allocate_response(Vec2 desired, Sense sense);
  std::pair<Rect, Response> allocate_exact_size(Vec2 size, Sense sense);
  // Marks `rect` as used and interactive with `sense`.
  Response allocate_rect(Rect rect, Sense sense);
  // Interaction over a rectangle that is already placed (no layout effect).
  Response interact(Rect rect, Id id, Sense sense);
  // Adds a record for a widget built by the caller (kind, label, value text).
  void record_widget(const Response& response, std::string_view kind, std::string_view label, std::string_view value);

  // ---- nested layouts (each returns the response of the space it used)
  Response horizontal(const std::function<void(Ui&)>& fn);
  Response vertical(const std::function<void(Ui&)>& fn);
  Response with_layout(Layout layout, const std::function<void(Ui&)>& fn);
  // A region of `size` (clamped to what is available) with its own layout.
  Response allocate_ui_with_layout(Vec2 size, Layout layout, const std::function<void(Ui&)>& fn);
  // A Ui over `rect` that does not take space here.
  Ui child_ui(Rect rect, Layout layout);
  // A child that only measures: its widgets lay out as usual but draw nothing,
  // take no input and leave no widget-log records (bars size their contents
  // with it before drawing them).
  Ui measuring_child_ui(Rect rect, Layout layout);
  // Narrows what this Ui draws and where its widgets take input to `rect`.
  void shrink_clip_rect(Rect rect);
  Response scope(const std::function<void(Ui&)>& fn);
  Response add_enabled_ui(bool enabled, const std::function<void(Ui&)>& fn);
  Response indent(std::string_view salt, const std::function<void(Ui&)>& fn);

  // ---- widgets
  Response label(std::string_view text);
  // A label; with an `id` its interactions (e.g. clicks) keep their identity across frames.
  Response label(const RichText& text, Sense sense = Sense::hover(), std::optional<Id> id = std::nullopt);
  Response heading(std::string_view text);
  Response button(std::string_view salt, std::string_view text, const ButtonOptions& options = {});
  Response checkbox(std::string_view salt, bool& value, std::string_view text);
  // A check box whose label has its own look (font, colour, weak text; not wrapped).
  Response checkbox(std::string_view salt, bool& value, const RichText& text);
  // An sRGB colour swatch; a click opens a popup with red, green and blue
  // sliders (0 to 255). The response is changed when a slider changed `rgb`.
  Response color_button(std::string_view salt, std::array<std::uint8_t, 3>& rgb);
  Response radio(std::string_view salt, bool selected, std::string_view text);
  // A row that shows `selected` in the selection colour; clicked to choose it.
  Response selectable(std::string_view salt, bool selected, std::string_view text);
  // A combo box showing `selected_text`; `fn` adds the choices (selectables) to its popup.
  Response combo_box(std::string_view salt, std::string_view selected_text, float width,
                     const std::function<void(Ui&)>& fn);
  Response text_edit_singleline(std::string_view salt, std::string& text, const TextEditOptions& options = {});
  // A single-line text field placed over `rect` (no layout effect), under `id`.
  Response text_edit_at(Rect rect, Id id, std::string& text, const TextEditOptions& options = {});
  Response drag_value(std::string_view salt, double& value, const DragValueOptions& options = {});
  Response slider(std::string_view salt, double& value, double min, double max, const SliderOptions& options = {});
  Response image(TextureId texture, Vec2 size, Color32 tint = Color32::white());
  Response separator();
  // A header that opens and closes the body; returns the header's response.
  Response collapsing(std::string_view salt, std::string_view title, const std::function<void(Ui&)>& body,
                      bool default_open = false);
  // A region of at most `max_height` points (0: what is available) that scrolls vertically.
  void scroll_area(std::string_view salt, float max_height, const std::function<void(Ui&)>& fn);
  // The same; with `drag_to_scroll` a primary drag that started inside the area
  // also scrolls it (the caller decides per frame, e.g. not while a press may
  // still become a long press).
  void scroll_area(std::string_view salt, float max_height, const std::function<void(Ui&)>& fn,
                   bool drag_to_scroll);

  // ---- menus and popups
  // Inside a window opened with WindowOptions::menu_bar.
  void menu_bar(const std::function<void(Ui&)>& fn);
  // A menu (in a menu bar or inside another menu). Returns its response.
  Response menu_button(std::string_view salt, std::string_view title, const std::function<void(Ui&)>& fn,
                       bool enabled = true);
  Response menu_item(std::string_view salt, std::string_view text, std::string_view shortcut = {},
                     bool checked = false, bool enabled = true);
  // Closes the menu or popup this Ui is in.
  void close_menu();
  // Shows the popup `id` while it is open (see Context::open_popup), below the
  // last widget. Returns whether it was shown.
  bool popup(Id id, const std::function<void(Ui&)>& fn);
  // Opens a popup on a secondary click of `response` and shows it while open.
  bool context_menu(const Response& response, const std::function<void(Ui&)>& fn);

  // The tooltip shown while `response` is hovered (internal to Response).
  void show_tooltip_for(const Response& response, std::string_view text);

  // The widget state visuals for a response (for widgets built by callers).
  const WidgetVisuals& widget_visuals(const Response& response) const;

 private:
  friend class Context;
  Ui make_child(Rect max_rect, Layout layout);
  void advance_after(Rect used);
  Response finish_child(Ui& child);
  Response run_child(Layout layout, Rect max_rect, const std::function<void(Ui&)>& fn);
  Rect place_in_layout(Vec2 size);
  Rect peek_place(Vec2 size) const;
  void commit_rect(Rect used);
  Rect remaining_rect() const;
  Id next_auto_id();
  Response bare_response(Id id, Rect rect, bool enabled) const;
  void with_id_scope(Id scope, const std::function<void(Ui&)>& fn);
  Response mark_and_text(std::string_view salt, std::string_view kind, bool on, const RichText& text, bool round);
  Color32 fade(Color32 c) const;

  Context* ctx_;
  Id id_;
  Rect max_rect_;
  Rect min_rect_;
  Pos2 cursor_;
  Layout layout_;
  Painter painter_;
  std::shared_ptr<const Style> style_;
  std::shared_ptr<Style> own_style_;
  bool enabled_ = true;
  bool sizing_pass_ = false;
  bool measuring_ = false;
  bool used_ = false;
  bool closes_popup_on_click_ = false;
  int auto_id_ = 0;
};

}  // namespace tamsel::ui
