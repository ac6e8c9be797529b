#include "app/redraw_schedule.h"

#include <gtest/gtest.h>

#include <chrono>

namespace tamsel::app {
namespace {

using namespace std::chrono_literals;

struct CountingWindow final : RedrawWindow {
  int requests = 0;
  void request_redraw() override { ++requests; }
};

const Instant kNow = Instant{} + 1000s;

RedrawRecord enabled_record() {
  RedrawRecord r;
  r.enabled = true;
  return r;
}

// However often a redraw is asked for, one request is outstanding; one the
// window never answers is repeated after 20 ms, not before.
TEST(RedrawSchedule, RequestsAreNeverDoubledAndRepeatAfter20Ms) {
  RedrawRecord r = enabled_record();
  CountingWindow w;
  for (int i = 0; i < 5; ++i) request_window_redraw(r, &w, kNow);
  EXPECT_EQ(w.requests, 1);
  RedrawRecord* records[] = {&r};
  expire_unanswered_requests(records, kNow + 19ms);
  issue_redraw(r, &w, kNow + 19ms);
  EXPECT_EQ(w.requests, 1);
  expire_unanswered_requests(records, kNow + 20ms);
  issue_redraw(r, &w, kNow + 20ms);
  EXPECT_EQ(w.requests, 2);

  // Disabled (occluded) or held records issue nothing; a missing window resets.
  RedrawRecord hidden;
  request_window_redraw(hidden, &w, kNow);
  RedrawRecord held = enabled_record();
  schedule_repaint(held, kNow, {std::nullopt, 3});
  mark_redraw_wanted(held);
  held.held = true;
  issue_redraw(held, &w, kNow);
  EXPECT_EQ(w.requests, 2);
  RedrawRecord orphan = enabled_record();
  request_window_redraw(orphan, nullptr, kNow);
  EXPECT_FALSE(orphan.enabled);
  EXPECT_FALSE(orphan.wanted);
}

struct WaitCase {
  const char* name;
  TimerWaits timers;
  std::optional<Duration> repaint_in;
  std::optional<Duration> last_request_age;  // with a redraw wanted
  std::optional<Duration> expected;
};

// What is due decides the wait; nothing due waits for events.
TEST(RedrawSchedule, WaitComesFromWhatIsDue) {
  TimerWaits autosave_due;
  autosave_due.autosave = 0s;
  TimerWaits autosave_later;
  autosave_later.autosave = 30s;
  TimerWaits quit_and_shape;
  quit_and_shape.quit = 2s;
  quit_and_shape.shape_hold = 300ms;
  const WaitCase cases[] = {
      {"nothing due", {}, std::nullopt, std::nullopt, std::nullopt},
      {"autosave due now wakes after 10 ms", autosave_due, std::nullopt, std::nullopt, 10ms},
      {"autosave later", autosave_later, std::nullopt, std::nullopt, 30s},
      {"the smallest timer", quit_and_shape, std::nullopt, std::nullopt, 300ms},
      {"a GUI repaint", autosave_later, 16ms, std::nullopt, 16ms},
      {"a wanted redraw never issued: 1 ms", {}, std::nullopt, Duration::max(), 1ms},
      {"an outstanding request: its 20 ms", {}, std::nullopt, 5ms, 15ms},
      {"an overdue request: now", {}, std::nullopt, 40ms, 0ms},
  };
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.name);
    RedrawRecord r = enabled_record();
    if (c.repaint_in) r.repaint_at = kNow + *c.repaint_in;
    if (c.last_request_age) {
      r.wanted = true;
      if (*c.last_request_age != Duration::max()) {
        r.in_flight = true;
        r.last_request = kNow - *c.last_request_age;
      }
    }
    const RedrawRecord* records[] = {&r};
    EXPECT_EQ(compute_wait(c.timers, records, kNow), c.expected);
  }
}

// Playback at 24 fps wakes the loop through the record's animation deadline.
TEST(RedrawSchedule, AnimationDeadlineSetsTheTimer) {
  RedrawRecord r = enabled_record();
  AnimationWaits w;
  w.playback = std::chrono::duration_cast<Duration>(std::chrono::duration<double>(1.0 / 24));
  w.outline = 66ms;
  apply_animation_deadline(r, w, kNow);
  const RedrawRecord* records[] = {&r};
  const auto wait = compute_wait({}, records, kNow);
  ASSERT_TRUE(wait);
  const double wait_ms = std::chrono::duration<double, std::milli>(*wait).count();
  EXPECT_NEAR(wait_ms, 41.667, 0.01);

  // A deadline already due marks the record wanted instead.
  w.commit = 0ms;
  apply_animation_deadline(r, w, kNow);
  EXPECT_FALSE(r.timer_at);
  EXPECT_TRUE(r.wanted);
}

// Frames with presentation trouble hold the record with back-off by reason.
TEST(RedrawSchedule, HoldsBackOffByReasonAndCount) {
  struct Step {
    std::uint8_t reason;
    std::optional<Duration> held_for;
  };
  const Step steps[] = {{1, 16ms}, {1, 33ms}, {1, 66ms}, {1, 125ms}, {1, 250ms}, {1, 250ms}, {1, 250ms},
                        {1, 250ms}, {1, std::nullopt}, {3, 16ms}, {3, 33ms}, {4, 1s}, {4, std::nullopt}};
  RedrawRecord r = enabled_record();
  for (const Step& s : steps) {
    schedule_repaint(r, kNow, {std::nullopt, s.reason});
    EXPECT_TRUE(r.held);
    EXPECT_EQ(r.held_until, s.held_for ? std::optional<Instant>(kNow + *s.held_for) : std::nullopt);
  }
  // A presented frame releases the hold and honours the GUI's delay.
  schedule_repaint(r, kNow, {250ms, 0});
  EXPECT_FALSE(r.held);
  EXPECT_EQ(r.repaint_at, kNow + 250ms);
  EXPECT_EQ(r.last_hold_reason, 255);
  schedule_repaint(r, kNow, {0ms, 0});
  EXPECT_TRUE(r.wanted);
  EXPECT_FALSE(r.repaint_at);
}

// A deadline that has come turns into one redraw request: the loop must not
// keep waking for a repaint time already past (that spun the idle loop),
// and a hold that has run out lets the next frame try again.
TEST(RedrawSchedule, DueDeadlinesBecomeRequests) {
  struct Case {
    const char* what;
    std::optional<Instant> repaint_at, timer_at, held_until;
    bool held;
    bool wanted_after;
  };
  const Case cases[] = {
      {"repaint past", kNow - 1ms, std::nullopt, std::nullopt, false, true},
      {"repaint now", kNow, std::nullopt, std::nullopt, false, true},
      {"repaint ahead", kNow + 350ms, std::nullopt, std::nullopt, false, false},
      {"timer past", std::nullopt, kNow - 5ms, std::nullopt, false, true},
      {"hold over", std::nullopt, std::nullopt, kNow - 1ms, true, true},
      {"hold ahead", kNow - 1s, std::nullopt, kNow + 16ms, true, false},
      {"held for good", kNow - 1s, std::nullopt, std::nullopt, true, false},
  };
  for (const Case& c : cases) {
    RedrawRecord r = enabled_record();
    r.repaint_at = c.repaint_at;
    r.timer_at = c.timer_at;
    r.held_until = c.held_until;
    r.held = c.held;
    r.last_hold_reason = c.held ? 1 : 255;
    RedrawRecord* records[] = {&r};
    wake_due_redraws(records, kNow);
    EXPECT_EQ(r.wanted, c.wanted_after) << c.what;
    CountingWindow w;
    issue_redraw(r, &w, kNow);
    EXPECT_EQ(w.requests, c.wanted_after ? 1 : 0) << c.what;
    if (c.wanted_after) {
      EXPECT_FALSE(r.held) << c.what;
      EXPECT_EQ(r.last_hold_reason, c.held ? 1 : 255) << c.what << ": the back-off goes on";
      const RedrawRecord* view[] = {&r};
      // Nothing past is left to wake the loop; the pacing of the request does.
      EXPECT_EQ(compute_wait({}, view, kNow), 20ms) << c.what;
    }
  }
  // A window that is hidden keeps its deadline for when it shows again.
  RedrawRecord hidden;
  hidden.repaint_at = kNow - 1ms;
  RedrawRecord* records[] = {&hidden};
  wake_due_redraws(records, kNow);
  EXPECT_FALSE(hidden.wanted);
}

}  // namespace
}  // namespace tamsel::app

// A frame that asks for no redraw keeps the deadline an earlier frame asked
// for; the largest duration means never.
namespace tamsel::app {
namespace {
TEST(RedrawSchedule, NoDelayKeepsAnEarlierDeadlineAndTheLargestMeansNever) {
  RedrawRecord r = enabled_record();
  schedule_repaint(r, kNow, {250ms, 0});
  schedule_repaint(r, kNow, {std::nullopt, 0});
  EXPECT_EQ(r.repaint_at, kNow + 250ms);
  schedule_repaint(r, kNow, {Duration::max(), 0});
  EXPECT_FALSE(r.repaint_at);
  EXPECT_FALSE(r.wanted);
}
}  // namespace
}  // namespace tamsel::app
