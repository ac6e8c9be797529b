#include "app/app_handler.h"

#include "app/graphics_setup.h"
#include "app/startup_graphics.h"
#include "gpu/graphics_init_failure.h"

namespace tamsel::app {

AppHandler::AppHandler(settings::Settings settings, InstanceGuard guard)
    : pending_settings_(std::move(settings)), guard_(std::move(guard)) {}

AppGraphicsFailureHost AppHandler::failure_host() {
  GraphicsFailureTargets t;
  t.state = state_ ? &*state_ : nullptr;
  t.main_window = window_.native();
  t.main_redraw = main_redraw_.get();
  t.checker = &graphics_checker_;
  t.quit_after_graphics_stop = &quit_after_graphics_stop_;
  return AppGraphicsFailureHost(t);
}

bool AppHandler::check_graphics_failures() {
  AppGraphicsFailureHost host = failure_host();
  return graphics_checker_.check_graphics_failures(host);
}

void AppHandler::resumed(platform::EventLoop& loop) {
  if (check_graphics_failures()) return;
  if (window_) return;
  auto window = loop.create_window("Tamsel", 1280, 800, true, true);
  if (!window) {
    // SDL refuses a Vulkan-capable window when no Vulkan driver can present:
    // the same end as a surface that cannot be made.
    auto failure = gpu::surface_creation_failure(window.error().message);
    gpu::show_graphics_init_failure(failure.detail, failure.guidance);
  }
  window_ = std::move(window).value();
  main_redraw_ = std::make_shared<WindowRedrawTarget>(window_.id());
  state_.emplace();
  state_->graphics_errors = graphics_errors_;
  state_->gpu.emplace(create_window_graphics(window_, graphics_errors_, main_redraw_));

  const WindowMetrics metrics = window_metrics(window_);
  StartupGraphicsInputs inputs{state_->gpu->device, state_->gpu->queue, state_->gpu->surface_config.format, {}};
  inputs.resources.window_width = metrics.width;
  inputs.resources.window_height = metrics.height;
  inputs.resources.scale = metrics.scale;
  create_startup_graphics(*state_, inputs);
}

void AppHandler::window_event(platform::EventLoop& loop, const platform::WindowEvent& event) {
  const bool stopped_before = graphics_checker_.graphics_stopped().has_value();
  if (check_graphics_failures()) {
    if (stopped_before && event.kind == platform::WindowEventKind::close_requested) {
      failure_host().show_graphics_stopped_dialog();
    }
    return;
  }
  switch (event.kind) {
    case platform::WindowEventKind::close_requested:
      loop.exit(0);
      break;
    default:
      break;
  }
}

void AppHandler::user_event(platform::EventLoop&, std::any event) {
  if (check_graphics_failures()) return;
  if (auto* request = std::any_cast<InstanceRequest>(&event)) {
    if (auto* open = std::get_if<OpenFileRequest>(request)) pending_opens_.push_back(OpenRequest{open->path});
    window_.raise();
  }
}

void AppHandler::new_events(platform::EventLoop&) {
  // Stopped graphics end the step here; the timed work that follows a
  // successful check comes with the redraw schedules.
  (void)check_graphics_failures();
}

void AppHandler::about_to_wait(platform::EventLoop& loop) {
  check_graphics_failures();
  loop.set_wait();
}

}  // namespace tamsel::app
