#include "platform/event_loop.h"

#include <gtest/gtest.h>

#include <any>
#include <chrono>
#include <string>
#include <vector>

namespace tamsel::platform {
namespace {

// Records the order in which the loop calls its handler.
class RecordingHandler : public ApplicationHandler {
 public:
  std::vector<std::string> calls;
  EventProxy proxy;

  void resumed(EventLoop& loop) override {
    calls.push_back("resumed");
    proxy = loop.create_proxy();
    proxy.send(std::any(1));
  }
  void new_events(EventLoop&) override { calls.push_back("new_events"); }
  void window_event(EventLoop&, const WindowEvent&) override {}
  void user_event(EventLoop&, std::any event) override {
    calls.push_back("user " + std::to_string(std::any_cast<int>(event)));
  }
  void about_to_wait(EventLoop& loop) override {
    calls.push_back("about_to_wait");
    ++waits_;
    if (waits_ == 1) {
      // A deadline that passes: the loop wakes without an event.
      loop.set_wait_until(MonotonicClock::now() + std::chrono::milliseconds(10));
    } else if (waits_ == 2) {
      proxy.send(std::any(2));  // an event that ends the next wait
      loop.set_wait();
    } else {
      loop.exit(7);
    }
  }

 private:
  int waits_ = 0;
};

// Every wake-up, by a deadline or by an event, starts with new_events, and the
// event that ended the wait is delivered after it.
TEST(EventLoop, EveryWakeUpStartsWithNewEvents) {
  auto loop = EventLoop::create();
  if (!loop.ok()) GTEST_SKIP() << "no display: " << loop.error().message;
  RecordingHandler handler;
  EXPECT_EQ((*loop)->run(handler), 7);
  const std::vector<std::string> expected{"resumed",    "new_events", "user 1",        "about_to_wait",
                                          "new_events", "about_to_wait", "new_events", "user 2",
                                          "about_to_wait"};
  EXPECT_EQ(handler.calls, expected);
}

}  // namespace
}  // namespace tamsel::platform
