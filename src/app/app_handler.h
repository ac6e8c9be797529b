#pragma once
// The application handler: owned by the event loop for the life of the
// process, on the main thread. It holds the pending settings until the first
// window, the single-instance guard, the window and the application state.
//
// Every entry first runs the graphics failure check; once graphics are
// stopped, entries do nothing further (the loop waits without a deadline and
// a close request shows the graphics-stopped dialog again).

#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "app/app_state.h"
#include "app/graphics_failure_host.h"
#include "app/single_instance.h"
#include "app/window_redraw.h"
#include "platform/event_loop.h"
#include "render/graphics_checks.h"
#include "settings/settings.h"

namespace tamsel::app {

// Files that wait until the application is idle.
struct OpenRequest {
  std::string path;
};

class AppHandler final : public platform::ApplicationHandler {
 public:
  AppHandler(settings::Settings settings, InstanceGuard guard);

  void resumed(platform::EventLoop& loop) override;
  void window_event(platform::EventLoop& loop, const platform::WindowEvent& event) override;
  void user_event(platform::EventLoop& loop, std::any event) override;
  void new_events(platform::EventLoop& loop) override;
  void about_to_wait(platform::EventLoop& loop) override;

  const std::deque<OpenRequest>& pending_opens() const { return pending_opens_; }
  const std::optional<AppState>& state() const { return state_; }
  const platform::Window& window() const { return window_; }
  const render::GraphicsFailureChecker& graphics_failures() const { return graphics_checker_; }

  // True when graphics are stopped (already, or by this check).
  bool check_graphics_failures();

 private:
  AppGraphicsFailureHost failure_host();

  std::optional<settings::Settings> pending_settings_;
  InstanceGuard guard_;
  // Made before the window so the device callbacks can record into it.
  std::shared_ptr<gpu::GraphicsErrorState> graphics_errors_ = std::make_shared<gpu::GraphicsErrorState>();
  render::GraphicsFailureChecker graphics_checker_{graphics_errors_};
  bool quit_after_graphics_stop_ = false;
  platform::Window window_;
  std::shared_ptr<WindowRedrawTarget> main_redraw_;
  std::optional<AppState> state_;
  std::deque<OpenRequest> pending_opens_;
};

}  // namespace tamsel::app
