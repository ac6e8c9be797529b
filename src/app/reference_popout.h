#pragma once
// The reference pop-out window: the reference board in a top-level window of
// its own, with its own GUI context, GPU surface and GUI renderer. Image
// files dropped on it join the board, Control+V pastes into the board,
// closing it returns the board to the Reference panel, and its place and size
// are remembered for the next start. The event handler routes the window's
// events here and paces its redraws with the pop-out's redraw record.
//
// UI thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/redraw_schedule.h"
#include "commands/app_command.h"
#include "gpu/graphics_context.h"
#include "gpu/graphics_errors.h"
#include "platform/event_loop.h"
#include "ui/context.h"
#include "ui/gui_renderer.h"
#include "ui/widgets/theme.h"

namespace tamsel::app {

struct AppState;

// The reference board's paste command, run by Control+V in the pop-out.
inline constexpr std::uint16_t kCodePasteIntoReferenceBoard = 602;

// The pop-out window as the handler sees it.
class PopoutWindow : public RedrawWindow {
 public:
  virtual std::uint32_t id() const = 0;
  virtual bool minimised() const = 0;
  // The outer position (window system units); none when unknown.
  virtual std::optional<std::pair<std::int32_t, std::int32_t>> outer_position() const = 0;
  // The inner size in physical pixels.
  virtual std::pair<std::uint32_t, std::uint32_t> inner_size() const = 0;
  // Un-minimises it and gives it the focus; asks for the user's attention
  // when it still lacks the focus.
  virtual void bring_to_front() = 0;
};

// What one redraw of the pop-out did.
struct PopoutDraw {
  // 0 presented; 1 surface (re)configured, 2 timed out, 3 nothing to draw
  // into, 4 a graphics failure was recorded.
  std::uint8_t hold_reason = 0;
  std::optional<Duration> repaint_after;          // the GUI's wish for another frame
  std::vector<commands::AppCommand> commands;     // queued by the pop-out's GUI pass
  // The window's first surface could not be set up: the notice's detail.
  std::optional<std::string> unavailable;
};

// The pop-out's GUI and GPU side.
class PopoutPresenter {
 public:
  virtual ~PopoutPresenter() = default;
  // Hands the event to the GUI's input for its next pass; true when the GUI takes it.
  virtual bool gui_event(const platform::WindowEvent& event, std::uint32_t modifiers) = 0;
  // The window's new inner size (physical pixels, both above 0).
  virtual void resized(std::uint32_t width, std::uint32_t height) = 0;
  // The surface again after the application came back.
  virtual void reconfigure() = 0;
  // The redraw: surface, theme, board textures, GUI pass, render and present.
  virtual PopoutDraw draw(AppState& app) = 0;
};

// The pop-out record the handler holds while the window exists. The
// presenter (with the surface) goes before the window it draws into.
struct ReferencePopout {
  std::shared_ptr<PopoutWindow> window;
  std::unique_ptr<PopoutPresenter> presenter;
  std::uint32_t modifiers = 0;  // the pop-out's own modifier state
};

// The pop-out's root frame: one panel over the whole window (8-point inner
// margin, the palette's panel colour made opaque, a 1-point separator-colour
// outline, square corners) around `content`.
void show_popout_root_ui(const ui::ThemePalette& palette, ui::Context& ctx,
                         const std::function<void(ui::Ui&)>& content);

// What the board's content draws from.
struct ReferenceBoardView {
  const ui::ThemePalette* palette = nullptr;
  bool interactive = true;  // no modal dialog is open
  const std::unordered_map<std::uint64_t, ui::TextureHandle>* textures = nullptr;
  const std::vector<std::uint64_t>* order = nullptr;  // image ids in board order
  bool document_open = false;
  bool pick_wanted = false;
  bool drop_highlight = false;
};
// The board's images, each fitted to the panel's width, in board order; the
// drop highlight outlines the panel. Commands the content queues go to `commands`.
void show_reference_board_content(ui::Ui& ui, const ReferenceBoardView& view,
                                  std::vector<commands::AppCommand>& commands);

// The board back in the Reference panel: not popped out, no drop rectangle
// or highlight, and `reference_popped_out` cleared.
void dock_reference_board(AppState& app);

// The notice body for a dropped file that is not an image.
std::string unsupported_reference_drop_body(const std::string& path);

// The presenter of a real window: a surface made from the application's
// graphics instance on `window`, configured for the device; failures are
// recorded in `errors` under the label "reference".
std::unique_ptr<PopoutPresenter> make_gpu_popout_presenter(const platform::Window& window, const gpu::GpuContext& gpu,
                                                           std::shared_ptr<gpu::GraphicsErrorState> errors);
// The handler's view of a real pop-out window.
std::shared_ptr<PopoutWindow> make_sdl_popout_window(platform::Window window);

}  // namespace tamsel::app
