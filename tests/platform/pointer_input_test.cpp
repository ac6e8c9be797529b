// Mouse pointer samples, and real pointer drags under the X display: xdotool
// moves the X server's test pointer over a bare window of the event loop.

#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <any>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/event_loop.h"
#include "platform/mouse_pointer.h"
#include "platform/xinput_pen.h"

namespace tamsel::platform {
namespace {

using namespace std::chrono_literals;

TEST(MousePointer, LeftButtonStrokeGivesStartMovesAndEnd) {
  MousePenState st;
  EXPECT_FALSE(mouse_button_sample(st, MouseButton::right, true)) << "only the left button paints";
  EXPECT_FALSE(st.button_down);
  EXPECT_FALSE(mouse_move_sample(st, 10, 20)) << "no button held: position only";
  const auto press = mouse_button_sample(st, MouseButton::left, true);
  ASSERT_TRUE(press);
  EXPECT_EQ(press->phase, PointerPhase::press);
  EXPECT_EQ(press->x, 10);
  EXPECT_EQ(press->y, 20) << "the press starts at the last moved-to position";
  EXPECT_EQ(press->pressure, 1.0f);
  EXPECT_FALSE(mouse_button_sample(st, MouseButton::middle, false));
  EXPECT_TRUE(st.button_down) << "another button's release leaves the stroke alone";
  const auto m1 = mouse_move_sample(st, 11, 21), m2 = mouse_move_sample(st, 12.5, 22);
  ASSERT_TRUE(m1 && m2);
  const auto release = mouse_button_sample(st, MouseButton::left, false);
  ASSERT_TRUE(release);
  EXPECT_EQ(release->phase, PointerPhase::release);
  EXPECT_EQ(release->pressure, 0.0f);
  EXPECT_EQ(release->x, 12.5);
  EXPECT_LE(press->time, m1->time);
  EXPECT_LE(m1->time, m2->time);
  EXPECT_LE(m2->time, release->time);
  EXPECT_EQ(m2->tilt_x, 0.0f);
  EXPECT_FALSE(mouse_move_sample(st, 1, 1));
}

TEST(MonitorArea, UnknownMonitorIsEmptyAndItsWorkAreaIsTheMonitor) {
  const MonitorArea a = monitor_rect_and_work_area(999);
  EXPECT_EQ(a, MonitorArea{});
}

// Drives one drag with xdotool over a window of the event loop and records
// what reaches the pointer-sample paths.
class DragRecorder : public ApplicationHandler {
 public:
  explicit DragRecorder(XInputPenSource* pen) : pen_(pen) {}
  ~DragRecorder() override {
    if (driver_.joinable()) driver_.join();
  }

  // Window-relative points of the drag: start, two moves (the release is at the last).
  static constexpr int kPoints[3][2] = {{40, 50}, {90, 60}, {130, 95}};

  std::vector<PointerSample> mouse_samples;
  int mouse_buttons = 0;
  int driver_status = -1;
  bool timed_out = false;
  std::uint32_t window_id = 0;

  void resumed(EventLoop& loop) override {
    start_ = MonotonicClock::now();
    auto w = loop.create_window("drag", 200, 150, false);
    if (!w.ok()) {
      loop.exit(1);
      return;
    }
    window_ = std::move(w.value());
    window_id = window_.id();
    if (pen_) pen_->attach_pen_input(window_);
    SDL_AddEventWatch(&DragRecorder::watch, this);
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(window_.native(), &wx, &wy);
    auto at = [&](int i) {
      return std::to_string(wx + kPoints[i][0]) + " " + std::to_string(wy + kPoints[i][1]);
    };
    const std::string cmd = "xdotool sleep 0.3 mousemove --sync " + at(0) + " sleep 0.1 mousedown 1 mousemove --sync " +
                            at(1) + " mousemove --sync " + at(2) + " mouseup 1 >/dev/null 2>&1";
    EventProxy proxy = loop.create_proxy();
    driver_ = std::thread([cmd, proxy] { proxy.send(std::any(std::system(cmd.c_str()))); });
  }
  void window_event(EventLoop&, const WindowEvent&) override {}
  void user_event(EventLoop&, std::any e) override {
    driver_status = std::any_cast<int>(e);
    done_at_ = MonotonicClock::now();
  }
  void about_to_wait(EventLoop& loop) override {
    const Instant now = MonotonicClock::now();
    if (done_at_ && now >= *done_at_ + 300ms) return finish(loop);  // late X events have arrived
    if (now >= start_ + 20s) {
      timed_out = true;
      return finish(loop);
    }
    loop.set_wait_until(done_at_ ? *done_at_ + 300ms : start_ + 20s);
  }

 private:
  void finish(EventLoop& loop) {
    SDL_DelEventWatch(&DragRecorder::watch, this);
    window_ = Window();  // before the window layer ends with the loop
    loop.exit(0);
  }

  static int SDLCALL watch(void* data, SDL_Event* e) {
    auto* self = static_cast<DragRecorder*>(data);
    if (e->type == SDL_MOUSEMOTION && e->motion.windowID == self->window_id) {
      if (auto s = mouse_move_sample(self->mouse_, e->motion.x, e->motion.y)) self->mouse_samples.push_back(*s);
    } else if ((e->type == SDL_MOUSEBUTTONDOWN || e->type == SDL_MOUSEBUTTONUP) &&
               e->button.windowID == self->window_id) {
      ++self->mouse_buttons;
      const MouseButton b = e->button.button == SDL_BUTTON_LEFT ? MouseButton::left : MouseButton::other;
      if (auto s = mouse_button_sample(self->mouse_, b, e->type == SDL_MOUSEBUTTONDOWN)) {
        self->mouse_samples.push_back(*s);
      }
    }
    return 1;
  }

  XInputPenSource* pen_;
  Window window_;
  MousePenState mouse_;
  std::thread driver_;
  Instant start_{};
  std::optional<Instant> done_at_;
};

// A display of the drag's own, so that windows and pointers of tests running
// beside it cannot come between xdotool and the window.
class PrivateDisplay {
 public:
  PrivateDisplay() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    char c = 0;
    while (pid_ > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (number.empty()) return;
    if (const char* old = std::getenv("DISPLAY")) saved_ = old;
    ::setenv("DISPLAY", (":" + number).c_str(), 1);
    ok_ = true;
  }
  ~PrivateDisplay() {
    if (ok_) saved_ ? ::setenv("DISPLAY", saved_->c_str(), 1) : ::unsetenv("DISPLAY");
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool ok() const { return ok_; }

 private:
  pid_t pid_ = -1;
  bool ok_ = false;
  std::optional<std::string> saved_;
};

bool run_drag(DragRecorder& recorder, std::string& why) {
  if (std::system("command -v xdotool >/dev/null 2>&1 && command -v Xvfb >/dev/null 2>&1") != 0) {
    why = "xdotool or Xvfb is not installed";
    return false;
  }
  PrivateDisplay display;
  if (!display.ok()) {
    why = "no private X display";
    return false;
  }
  auto loop = EventLoop::create();
  if (!loop.ok()) {
    why = "no display: " + loop.error().message;
    return false;
  }
  EXPECT_EQ((*loop)->run(recorder), 0);
  EXPECT_FALSE(recorder.timed_out);
  EXPECT_EQ(recorder.driver_status, 0);
  return true;
}

TEST(PointerDrag, RealMouseDragReachesTheWindowAsSamplesInOrder) {
  DragRecorder rec(nullptr);
  std::string why;
  if (!run_drag(rec, why)) GTEST_SKIP() << why;
  const auto& p = DragRecorder::kPoints;
  ASSERT_EQ(rec.mouse_samples.size(), 4u);
  const PointerPhase phases[] = {PointerPhase::press, PointerPhase::move, PointerPhase::move, PointerPhase::release};
  const int at[] = {0, 1, 2, 2};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rec.mouse_samples[i].phase, phases[i]);
    EXPECT_EQ(rec.mouse_samples[i].x, p[at[i]][0]);
    EXPECT_EQ(rec.mouse_samples[i].y, p[at[i]][1]);
    EXPECT_EQ(rec.mouse_samples[i].pressure, i == 3 ? 0.0f : 1.0f);
    if (i > 0) {
      EXPECT_LE(rec.mouse_samples[i - 1].time, rec.mouse_samples[i].time);
    }
  }
}

// The test pointer taken as a pen: the drag arrives as pen samples through
// XInput 2 (no pressure valuator: full pressure while touching), and the mouse
// events the server makes of it never reach the window layer's queue.
TEST(PointerDrag, PenDragArrivesAsPenSamplesAndNotAsMouse) {
  const std::string test_pointer = "Virtual core XTEST pointer";
  XInputPenSource pen({test_pointer});
  DragRecorder rec(&pen);
  std::string why;
  if (!run_drag(rec, why)) GTEST_SKIP() << why;
  if (!pen.attached()) GTEST_SKIP() << "no XInput 2.2 on this display";
  EXPECT_EQ(rec.mouse_buttons, 0) << "the pen's mouse buttons were filtered";
  EXPECT_TRUE(rec.mouse_samples.empty());

  // The test pointer's own events lag the server's pointer warps by one
  // position and give no hover: check the contact's ends, its order and that
  // it passed through the middle point.
  std::vector<PenSample> contact;
  for (const auto& s : pen.take_pen_samples()) {
    if (!s.hover) contact.push_back(s);
  }
  ASSERT_GE(contact.size(), 3u);
  const auto& p = DragRecorder::kPoints;
  EXPECT_EQ(contact.front().phase, PointerPhase::press);
  EXPECT_EQ(contact.front().x, p[0][0]);
  EXPECT_EQ(contact.front().y, p[0][1]);
  EXPECT_EQ(contact.back().phase, PointerPhase::release);
  EXPECT_EQ(contact.back().x, p[2][0]);
  EXPECT_EQ(contact.back().y, p[2][1]);
  EXPECT_EQ(contact.back().pressure, 0.0f) << "contact ends: no pressure";
  bool passed_middle = false;
  for (std::size_t i = 0; i < contact.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(registered_pointer_device_name(contact[i].device), test_pointer);
    if (i > 0) {
      EXPECT_LE(contact[i - 1].time, contact[i].time);
      EXPECT_LE(contact[i - 1].x, contact[i].x) << "in the drag's order";
    }
    if (i == 0 || i + 1 == contact.size()) continue;
    EXPECT_EQ(contact[i].phase, PointerPhase::move);
    EXPECT_EQ(contact[i].pressure, 1.0f) << "no pressure valuator: full pressure while touching";
    passed_middle |= contact[i].x == p[1][0] && contact[i].y == p[1][1];
  }
  EXPECT_TRUE(passed_middle);
  EXPECT_NEAR(contact.back().time, seconds_since_start(), 2.0) << "event times on the input clock";
}

}  // namespace
}  // namespace tamsel::platform
