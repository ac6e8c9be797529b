#pragma once
// The timer step of the event handler, run when new events arrive and again
// before the loop waits: due repaint deadlines become redraw requests, due
// timed work runs, and a pending quit moves on. The pieces here decide; the
// handler applies them to its windows and state.
//
// UI thread. Every function takes the current instant.

#include <optional>

#include "app/redraw_schedule.h"
#include "common/clock.h"

namespace tamsel::app {

struct AppState;

inline constexpr Duration kShapeHoldPause = std::chrono::milliseconds(800);

// The handler's timers that live in the application state: the next
// autosave, the pen's rest before hold-to-shape and Liquefy's next step.
TimerWaits state_timer_waits(const AppState& app, Instant now);

// Timed work is due when any timer has run out (no timer: nothing is due).
bool timed_work_due(const TimerWaits& timers);

}  // namespace tamsel::app
