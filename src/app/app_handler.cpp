#include "app/app_handler.h"

#include "common/panic.h"

namespace tamsel::app {

AppHandler::AppHandler(settings::Settings settings, InstanceGuard guard)
    : pending_settings_(std::move(settings)), guard_(std::move(guard)) {}

void AppHandler::resumed(platform::EventLoop& loop) {
  if (window_) return;
  auto window = loop.create_window("Tamsel", 1280, 800);
  if (!window) panic("failed to create the main window: " + window.error().message);
  window_ = std::move(window).value();
  state_.emplace();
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
