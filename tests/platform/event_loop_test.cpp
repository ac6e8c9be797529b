#include "platform/event_loop.h"

#include <gtest/gtest.h>

#include <any>
#include <cmath>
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

#include <SDL.h>

namespace tamsel::platform {
namespace {

// Collects the window events of one pass and then ends the loop.
class WindowEventRecorder : public ApplicationHandler {
 public:
  std::vector<WindowEvent> events;
  std::vector<SDL_Event> to_push;
  void resumed(EventLoop&) override {
    for (SDL_Event& e : to_push) SDL_PushEvent(&e);
  }
  void window_event(EventLoop&, const WindowEvent& event) override { events.push_back(event); }
  void user_event(EventLoop&, std::any) override {}
  void about_to_wait(EventLoop& loop) override { loop.exit(0); }
};

// Keys arrive with their physical code, state and repeat flag, and a key
// that changes the modifiers is followed by the new modifier state; mouse
// buttons and the wheel keep their meaning.
TEST(EventLoop, KeysAreFollowedByTheirModifierState) {
  auto loop = EventLoop::create();
  if (!loop.ok()) GTEST_SKIP() << "no display: " << loop.error().message;
  auto window = (*loop)->create_window("events", 64, 64);
  ASSERT_TRUE(window.ok());
  const std::uint32_t id = window->id();
  WindowEventRecorder h;
  const auto key_event = [&](SDL_Scancode code, std::uint32_t type, std::uint16_t mod, std::uint8_t repeat) {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = id;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.keysym.scancode = code;
    e.key.keysym.mod = mod;
    return e;
  };
  h.to_push.push_back(key_event(SDL_SCANCODE_LCTRL, SDL_KEYDOWN, KMOD_LCTRL, 0));
  h.to_push.push_back(key_event(SDL_SCANCODE_Z, SDL_KEYDOWN, KMOD_LCTRL, 1));
  h.to_push.push_back(key_event(SDL_SCANCODE_LCTRL, SDL_KEYUP, KMOD_NONE, 0));
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.windowID = id;
  wheel.wheel.preciseY = -1.0f;
  wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  h.to_push.push_back(wheel);
  SDL_Event press{};
  press.type = SDL_MOUSEBUTTONDOWN;
  press.button.windowID = id;
  press.button.button = SDL_BUTTON_MIDDLE;
  press.button.state = SDL_PRESSED;
  h.to_push.push_back(press);
  EXPECT_EQ((*loop)->run(h), 0);

  std::vector<WindowEvent> mine;
  for (const auto& e : h.events) {
    if (e.window == id && e.kind != WindowEventKind::occluded && e.kind != WindowEventKind::redraw_requested &&
        e.kind != WindowEventKind::focused && e.kind != WindowEventKind::resized &&
        e.kind != WindowEventKind::moved && e.kind != WindowEventKind::cursor_entered &&
        e.kind != WindowEventKind::cursor_moved) {
      mine.push_back(e);
    }
  }
  ASSERT_EQ(mine.size(), 7u);
  EXPECT_EQ(mine[0].kind, WindowEventKind::key_input);
  EXPECT_EQ(mine[0].key.code, key::control_left);
  EXPECT_TRUE(mine[0].key.pressed);
  EXPECT_EQ(mine[1].kind, WindowEventKind::modifiers_changed);
  EXPECT_EQ(mine[1].modifiers, kModControl);
  EXPECT_EQ(mine[2].key.code, key::z);
  EXPECT_TRUE(mine[2].key.repeat);
  EXPECT_FALSE(mine[3].key.pressed);
  EXPECT_EQ(mine[4].kind, WindowEventKind::modifiers_changed);
  EXPECT_EQ(mine[4].modifiers, 0u);
  EXPECT_EQ(mine[5].kind, WindowEventKind::mouse_wheel);
  EXPECT_TRUE(mine[5].wheel.lines);
  EXPECT_EQ(mine[5].wheel.dy, -1.0f);
  EXPECT_EQ(mine[6].kind, WindowEventKind::mouse_input);
  EXPECT_EQ(mine[6].button, MouseButton::middle);
  EXPECT_TRUE(mine[6].pressed);
}


// Fingers arrive as touch events in window pixels, one id per contact from
// down to up; the window system's mouse copy of a finger is dropped, so a
// touch never also paints as the mouse.
TEST(EventLoop, FingersBecomeTouchesAndNotMouseInput) {
  auto loop = EventLoop::create();
  if (!loop.ok()) GTEST_SKIP() << "no display: " << loop.error().message;
  auto window = (*loop)->create_window("touch", 64, 48);
  ASSERT_TRUE(window.ok());
  const std::uint32_t id = window->id();
  std::uint32_t pw = 0, ph = 0;
  window->inner_size(pw, ph);
  WindowEventRecorder h;
  const auto finger = [&](std::uint32_t type, SDL_FingerID f, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 5;
    e.tfinger.fingerId = f;
    e.tfinger.x = x;
    e.tfinger.y = y;
    e.tfinger.windowID = id;
    return e;
  };
  h.to_push.push_back(finger(SDL_FINGERDOWN, 0, 0.5f, 0.25f));
  SDL_Event copy{};
  copy.type = SDL_MOUSEMOTION;
  copy.motion.windowID = id;
  copy.motion.which = SDL_TOUCH_MOUSEID;
  copy.motion.x = 17;
  copy.motion.y = 3;
  h.to_push.push_back(copy);
  h.to_push.push_back(finger(SDL_FINGERMOTION, 0, 1.5f, 0.5f));  // past the edge: clamped
  h.to_push.push_back(finger(SDL_FINGERMOTION, 9, 0.5f, 0.5f));  // never down: dropped
  h.to_push.push_back(finger(SDL_FINGERUP, 0, 1.0f, 0.5f));
  h.to_push.push_back(finger(SDL_FINGERDOWN, 0, 0.0f, 0.0f));   // the same finger again: a new contact
  EXPECT_EQ((*loop)->run(h), 0);

  std::vector<WindowEvent> touches;
  for (const auto& e : h.events) {
    // (The display's own pointer may move too; the copy is known by its place.)
    const bool the_copy = e.kind == WindowEventKind::cursor_moved && e.y == 3.0 * ph / 48;
    EXPECT_FALSE(the_copy) << "a finger's mouse copy reached the handler";
    if (e.kind == WindowEventKind::touch) touches.push_back(e);
  }
  ASSERT_EQ(touches.size(), 4u);
  EXPECT_EQ(touches[0].window, id);
  EXPECT_EQ(touches[0].touch.phase, TouchPhase::started);
  EXPECT_DOUBLE_EQ(touches[0].x, 0.5 * pw);
  EXPECT_DOUBLE_EQ(touches[0].y, 0.25 * ph);
  EXPECT_EQ(touches[1].touch.phase, TouchPhase::moved);
  EXPECT_DOUBLE_EQ(touches[1].x, pw);
  EXPECT_EQ(touches[2].touch.phase, TouchPhase::ended);
  EXPECT_EQ(touches[2].touch.id, touches[0].touch.id);
  EXPECT_EQ(touches[3].touch.phase, TouchPhase::started);
  EXPECT_NE(touches[3].touch.id, touches[0].touch.id);
}

// Finger numbers repeat across devices: each (device, finger) contact gets its own id.
TEST(TouchContacts, OneIdPerContactAcrossDevices) {
  TouchContacts t;
  const auto a = t.contact(1, 0, TouchPhase::started, 7);
  const auto b = t.contact(2, 0, TouchPhase::started, 7);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a->contact.id, b->contact.id);
  EXPECT_EQ(t.contact(2, 0, TouchPhase::moved, 0)->contact.id, b->contact.id);
  // A contact stays with the window it began on.
  EXPECT_EQ(t.contact(2, 0, TouchPhase::moved, 0)->window, 7u);
  EXPECT_FALSE(t.contact(3, 0, TouchPhase::ended, 7));
  EXPECT_EQ(t.contact(1, 0, TouchPhase::ended, 7)->contact.id, a->contact.id);
  EXPECT_FALSE(t.contact(1, 0, TouchPhase::moved, 7));
  EXPECT_EQ(t.open_count(), 1u);
  const auto nan = touch_position_in_pixels(std::nanf(""), -0.5f, 100, 50);
  EXPECT_EQ(nan[0], 0.0);
  EXPECT_EQ(nan[1], 0.0);
}

}  // namespace
}  // namespace tamsel::platform
