#include "app/new_events_timers.h"

#include "app/app_state.h"

namespace tamsel::app {

namespace {

bool timer_ran_out(const std::optional<Duration>& wait) { return wait && *wait <= Duration::zero(); }

}  // namespace

TimerWaits state_timer_waits(const AppState& app, Instant now) {
  TimerWaits timers;
  if (app.timers.next_autosave) timers.autosave = until(*app.timers.next_autosave, now);
  // Hold-to-shape: the brush tools only; a clock that went back waits the full pause.
  if (app.tools.active_tool <= 3 && app.timers.shape_hold_armed && app.timers.shape_hold_rest) {
    timers.shape_hold = after(kShapeHoldPause, *app.timers.shape_hold_rest, now);
  }
  if (app.timers.liquefy_next_step) timers.liquefy = until(*app.timers.liquefy_next_step, now);
  return timers;
}

bool timed_work_due(const TimerWaits& t) {
  return timer_ran_out(t.background) || timer_ran_out(t.autosave) || timer_ran_out(t.shape_hold) ||
         timer_ran_out(t.liquefy) || timer_ran_out(t.quit) || timer_ran_out(t.touch);
}

}  // namespace tamsel::app
