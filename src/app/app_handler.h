#pragma once
// The application handler: owned by the event loop for the life of the
// process, on the main thread. It holds the pending settings until the first
// window, the single-instance guard, the window and the application state.

#include <deque>
#include <optional>
#include <string>

#include "app/app_state.h"
#include "app/single_instance.h"
#include "platform/event_loop.h"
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
  void about_to_wait(platform::EventLoop& loop) override;

  const std::deque<OpenRequest>& pending_opens() const { return pending_opens_; }

 private:
  std::optional<settings::Settings> pending_settings_;
  InstanceGuard guard_;
  platform::Window window_;
  std::optional<AppState> state_;
  std::deque<OpenRequest> pending_opens_;
};

}  // namespace tamsel::app
