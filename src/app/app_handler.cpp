#include "app/app_handler.h"

#include "app/graphics_setup.h"
#include "gpu/graphics_init_failure.h"

namespace tamsel::app {

AppHandler::AppHandler(settings::Settings settings, InstanceGuard guard)
    : pending_settings_(std::move(settings)), guard_(std::move(guard)) {}

void AppHandler::resumed(platform::EventLoop& loop) {
  if (window_) return;
  auto window = loop.create_window("Tamsel", 1280, 800, true, true);
  if (!window) {
    // SDL refuses a Vulkan-capable window when no Vulkan driver can present:
    // the same end as a surface that cannot be made.
    auto failure = gpu::surface_creation_failure(window.error().message);
    gpu::show_graphics_init_failure(failure.detail, failure.guidance);
  }
  window_ = std::move(window).value();
  state_.emplace();
  state_->graphics_errors = std::make_shared<gpu::GraphicsErrorState>();
  state_->gpu.emplace(create_window_graphics(window_, state_->graphics_errors));
}

void AppHandler::window_event(platform::EventLoop& loop, const platform::WindowEvent& event) {
  switch (event.kind) {
    case platform::WindowEventKind::close_requested:
      loop.exit(0);
      break;
    default:
      break;
  }
}

void AppHandler::user_event(platform::EventLoop&, std::any event) {
  if (auto* request = std::any_cast<InstanceRequest>(&event)) {
    if (auto* open = std::get_if<OpenFileRequest>(request)) pending_opens_.push_back(OpenRequest{open->path});
    window_.raise();
  }
}

void AppHandler::about_to_wait(platform::EventLoop& loop) { loop.set_wait(); }

}  // namespace tamsel::app
