#pragma once
// The UI pass of the main window: one GUI context with the UI fonts and the
// default theme installed, the root UI it runs each frame, the GUI renderer on
// the window's device, and the input gathered for its next frame from window
// events and GUI pen contacts. The frame sees it as a ui::UiPass; the event
// handler and the pen routing use its input side.
//
// Texture uploads and the draw data of a frame are kept until a frame is put
// on screen, so a frame that could not present loses no upload.
//
// UI thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/handler_services.h"
#include "app/pen_pointer_input.h"
#include "common/clock.h"
#include "gpu/device.h"
#include "ui/context.h"
#include "ui/frame_ui_pass.h"
#include "ui/gui_renderer.h"
#include "ui/shell/root_frame_context.h"
#include "ui/thumbnail_store.h"
#include "ui/widgets/theme.h"

struct SDL_Cursor;

namespace tamsel::app {

// What the root UI leaves for the frame and the input routing: the commands
// it queued, the rectangles (points) its panels and bars cover, and the area
// it left for the canvas (none: the canvas keeps its default place).
struct RootUiLayout {
  std::vector<ui::Rect> covered;
  std::vector<commands::AppCommand> commands;
  std::optional<ui::Rect> canvas_area;
  bool repaint_now = false;  // e.g. the dock layout changed
  std::optional<std::string> link_to_open;
};

using RootUi = std::function<RootUiLayout(ui::Context&, const ui::UiPassInputs&)>;

// The pieces the main window's root UI hosts. Bars, docks, pages and dialogs
// not built yet are empty slots; the top bar shows the translated titles of
// the main menus and the status bar the status text (else the active brush)
// and the canvas size, until their own contents land.
ui::shell::RootHooks default_root_hooks();

// The main window's root UI over `hooks`: the shell's root pass, its results
// stored into the shell state behind the inputs.
RootUi shell_root_ui(ui::shell::RootHooks hooks = default_root_hooks());

// Opens an address in the user's web browser.
using LinkOpener = std::function<void(const std::string&)>;
// The system's browser (the address as one argument of its launcher).
void open_link_in_browser(const std::string& address);

class GuiPass final : public ui::UiPass {
 public:
  GuiPass(gpu::Device device, const Clock& clock, RootUi root = shell_root_ui(),
          LinkOpener open_link = open_link_in_browser);
  ~GuiPass() override;

  // ---- the frame's view
  ui::UiPassOutput run(const ui::UiPassInputs& inputs) override;
  std::vector<gpu::CommandBuffer> paint(gpu::CommandEncoder& encoder, const gpu::TextureView& target,
                                        std::uint32_t width, std::uint32_t height) override;
  bool previous_output_valid(std::uint32_t width, std::uint32_t height, float pixels_per_point) const override;
  gpu::Color backdrop_color() const override;
  void release_gpu_resources() override;
  // A replaced device: the next paint builds the renderer on it.
  void use_device(gpu::Device device);

  // Installs the theme palette in the context's style (nothing when it is the current one).
  void set_palette(const ui::ThemePalette& palette);
  // Builds the UI font set again (after a change of the UI language); the
  // next pass draws with it.
  void reinstall_ui_fonts();

  // ---- input
  // A window event for the next pass; whether the GUI takes it from the
  // canvas and wants a repaint.
  GuiEventResponse window_event(const platform::WindowEvent& event);
  // A pen contact that belongs to the GUI.
  void pen_event(const GuiPointerEvent& event);
  // The point (physical pixels) belongs to the UI, not the canvas: a panel,
  // bar or page of the root lies there, or a window, area, popup or modal
  // drawn over them (the last drawn wins; an open modal takes every point), or
  // a press that started on the UI is still held.
  bool is_screen_point_over_ui(double x, double y) const;
  bool any_popup_open() const;
  bool wants_keyboard() const { return wants_keyboard_; }
  // Escape was pressed in this pass while the pen pressure calibration was
  // open (the calibration takes it as its cancel).
  bool calibration_escape_pressed() const { return calibration_escape_; }
  float pixels_per_point() const { return pixels_per_point_; }

  ui::Context& context() { return ctx_; }
  ThumbnailTextures& thumbnail_textures() { return thumbnails_; }
  // For tests: the renderer's texture count (0 when it is not built).
  std::size_t renderer_texture_count() const { return renderer_ ? renderer_->texture_count() : 0; }

 private:
  bool over_ui_points(ui::Pos2 p) const;
  // Shows the pointer shape the pass asked for (none hides it).
  void apply_cursor_icon(ui::CursorIcon icon);
  void track_press(const ui::PointerButtonEvent& b);

  ui::Context ctx_;
  ui::StoreThumbnailTextures thumbnails_{ctx_.textures()};
  gpu::Device device_;
  const Clock* clock_;
  Instant start_;
  RootUi root_;
  LinkOpener open_link_;

  std::vector<ui::InputEvent> pending_events_;
  ui::Modifiers modifiers_;
  float pixels_per_point_ = 1.0f;
  bool wants_pointer_ = false;
  bool wants_keyboard_ = false;
  RootUiLayout layout_;
  // A pointer press that began over the UI: the UI keeps the pointer until
  // every button is up again.
  bool press_on_ui_ = false;
  int buttons_down_ = 0;
  // The calibration was open in the last pass; Escape was pressed under it in this one.
  bool calibration_latch_ = false;
  bool calibration_escape_ = false;
  std::optional<ui::Pos2> last_pointer_;
  std::uint32_t window_modifiers_ = 0;
  std::optional<ui::ThemePalette> palette_;
  gpu::Color backdrop_;
  // The system pointer shapes made so far, and the one in force.
  std::array<SDL_Cursor*, ui::kCursorIconCount> cursors_{};
  std::optional<ui::CursorIcon> applied_cursor_;

  // The last pass's output, until the next pass; its size in pixels.
  std::optional<ui::FrameOutput> output_;
  std::uint32_t output_width_ = 0, output_height_ = 0;
  float output_ppp_ = 1.0f;
  // Uploads and releases not yet handed to a renderer.
  ui::TexturesDelta pending_textures_;
  std::optional<ui::GuiRenderer> renderer_;
  gpu::TextureFormat renderer_format_ = gpu::TextureFormat::undefined;
};

}  // namespace tamsel::app
