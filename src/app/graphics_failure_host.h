#pragma once
// The application handler's side of the graphics failure check: the
// controlled-retry box and repaint, the stopped state of the windows and the
// graphics-stopped dialog. The decision itself is render::GraphicsFailureChecker.
//
// Main thread only.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/app_state.h"
#include "gpu/graphics_errors.h"
#include "render/graphics_checks.h"
#include "render/graphics_recovery.h"

struct SDL_Window;

namespace tamsel::app {

// What the host reaches of the handler; any pointer may be null (no state
// before the first window, no window after it closed).
struct GraphicsFailureTargets {
  AppState* state = nullptr;
  SDL_Window* main_window = nullptr;
  gpu::RedrawTarget* main_redraw = nullptr;
  const render::GraphicsFailureChecker* checker = nullptr;
  // Set when the user chose to quit from the stopped dialog; the handler then
  // asks the event loop to exit.
  bool* quit_after_graphics_stop = nullptr;
  // The stopped dialog's boxes; null: the native boxes over the main window.
  render::MessageBoxes* boxes = nullptr;
  // Where recovery copies go; null: the autosave folder.
  const std::filesystem::path* recovery_folder = nullptr;
};

// What the recovery copies read of the application state: the live document
// when it has unsaved changes. Tabs, the Book, timelapse recordings and the
// pending edit sessions join when their areas land.
class AppRecoverySources final : public render::GraphicsRecoverySources {
 public:
  explicit AppRecoverySources(AppState& state) : state_(state) {}
  void end_pending_edits() override;
  void mark_recovery_copies_written() override;
  std::vector<render::RecoveryDocumentSource> modified_documents() override;
  std::optional<render::RecoveryBookSource> modified_book() override { return std::nullopt; }

 private:
  AppState& state_;
};

class AppGraphicsFailureHost final : public render::GraphicsFailureHost {
 public:
  explicit AppGraphicsFailureHost(GraphicsFailureTargets targets) : t_(targets) {}

  bool has_app_state() const override { return t_.state != nullptr; }
  gpu::GpuDeviceHealth* tile_device_health() override;
  void show_validation_retry_box(std::string_view title, std::string_view text) override;
  void repaint_windows_after_retry() override;
  void stop_graphics(const gpu::GraphicsFailure& failure) override;
  // Shows the dialog for the checker's recorded failure, unless quitting was
  // chosen already or nothing is recorded: save recovery copies and quit,
  // quit without new copies, or keep the session open without drawing.
  void show_graphics_stopped_dialog() override;

 private:
  GraphicsFailureTargets t_;
};

}  // namespace tamsel::app
