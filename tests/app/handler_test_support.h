#pragma once
// An event handler for tests: the clock and services are the test's, and a
// state on the same clock is handed over with the test's main window.

#include <functional>
#include <memory>

#include "app/app_handler.h"

namespace tamsel::app::testing_support {

// `prepare` may fill the state before the hand-over; `pen` is the pen source (none: no pen).
inline std::unique_ptr<AppHandler> make_handed_over_handler(const Clock& clock,
                                                            std::shared_ptr<HandlerServices> services,
                                                            std::shared_ptr<HandlerWindow> window,
                                                            const std::function<void(AppState&)>& prepare = {},
                                                            std::shared_ptr<platform::PenInputSource> pen = {}) {
  AppHandlerOptions options;
  options.clock = &clock;
  options.services = std::move(services);
  options.pen_source = std::move(pen);
  auto handler = std::make_unique<AppHandler>(settings::Settings{}, InstanceGuard{}, options);
  AppState app;
  app.clock = &clock;
  if (prepare) prepare(app);
  handler->hand_over(std::move(window), std::move(app));
  return handler;
}

}  // namespace tamsel::app::testing_support
