#pragma once
// The application handler's side of the graphics failure check: the
// controlled-retry box and repaint, the stopped state of the windows and the
// graphics-stopped dialog. The decision itself is render::GraphicsFailureChecker.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <string_view>

#include "app/app_state.h"
#include "gpu/graphics_errors.h"
#include "render/graphics_checks.h"

struct SDL_Window;

namespace tamsel::app {

inline constexpr std::string_view kGraphicsStoppedDialogTitle = "Tamsel graphics stopped";
// The dialog's text for the recorded failure's kind.
std::string graphics_stopped_dialog_text(gpu::GraphicsFailureKind kind);

// What the host reaches of the handler; any pointer may be null (no state
// before the first window, no window after it closed).
struct GraphicsFailureTargets {
  AppState* state = nullptr;
  SDL_Window* main_window = nullptr;
  gpu::RedrawTarget* main_redraw = nullptr;
  const render::GraphicsFailureChecker* checker = nullptr;
  const bool* quit_after_graphics_stop = nullptr;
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
  // chosen already or nothing is recorded. The dialog offers no choice yet:
  // dismissing it keeps the session open without drawing.
  void show_graphics_stopped_dialog() override;

 private:
  GraphicsFailureTargets t_;
};

}  // namespace tamsel::app
