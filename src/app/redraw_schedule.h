#pragma once
// Redraw bookkeeping of the windows and the loop's wake-up time. Input never
// draws: it marks a redraw as wanted, at most one request per window is
// outstanding with the window system, and an unanswered request is repeated
// after 20 ms. When the loop is about to wait, the earliest of the timers, the
// redraw deadlines and the pacing decides how long it may sleep; with nothing
// due it sleeps until the next event.
//
// UI thread. Every function takes the current instant, so tests drive it with
// a clock of their own.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "common/clock.h"

namespace tamsel::app {

inline constexpr Duration kRedrawRepeat = std::chrono::milliseconds(20);
inline constexpr Duration kDueTimerWait = std::chrono::milliseconds(10);
inline constexpr Duration kFirstRequestPacing = std::chrono::milliseconds(1);

// A window's side of a redraw request; empty when the window is gone.
class RedrawWindow {
 public:
  virtual ~RedrawWindow() = default;
  virtual void request_redraw() = 0;
};

struct RedrawRecord {
  std::optional<Instant> last_request;  // when the outstanding request was issued
  std::optional<Instant> repaint_at;    // when the GUI asked to be repainted
  std::optional<Instant> timer_at;      // the earliest animation deadline
  std::optional<Instant> held_until;    // used instead of the two above while held
  bool enabled = false;                 // the window exists and is not occluded
  bool wanted = false;
  bool in_flight = false;
  bool held = false;
  std::uint8_t last_hold_reason = 255;
  std::uint8_t hold_count = 0;

  // Clears the instants and flags (`wanted` as given).
  void reset(bool wanted_after = false);
};

// Marks a redraw as wanted (and no longer held).
void mark_redraw_wanted(RedrawRecord& record);
// Passes the request to the window when it is enabled, wanted and neither in
// flight nor held; a missing window resets the record.
void issue_redraw(RedrawRecord& record, RedrawWindow* window, Instant now);
// The window system answered with a redraw: the request is no longer in
// flight; true (and the record no longer wanted) when the window is enabled
// and not held, so a frame runs.
bool answer_redraw(RedrawRecord& record);
// Both: the redraw request procedure.
void request_window_redraw(RedrawRecord& record, RedrawWindow* window, Instant now);

// What a frame asks of the next redraw: the GUI's delay, and a hold reason
// (0 none; 1 to 4 for presentation trouble, the frame's outcome code).
struct RepaintRequest {
  std::optional<Duration> delay;
  std::uint8_t hold_reason = 0;
};
// Applies a frame's request to its window's record: a delay sets
// `repaint_at` (zero marks the record wanted, the largest duration clears it,
// no delay keeps an earlier one); a hold backs off by reason and count, and
// past its last step waits until input marks the record again.
void schedule_repaint(RedrawRecord& record, Instant now, const RepaintRequest& request);

// The repeat rule of about-to-wait: when any record is enabled, not held and
// wanted or in flight, every request issued 20 ms ago or more counts as lost.
void expire_unanswered_requests(std::span<RedrawRecord* const> records, Instant now);

// A deadline that has come (the GUI's repaint, an animation timer, the end
// of a hold) marks its enabled record wanted, so the next issue requests the
// redraw instead of the loop waking for it again and again.
void wake_due_redraws(std::span<RedrawRecord* const> records, Instant now);

// Animation deadlines of the main window, as durations from now.
struct AnimationWaits {
  std::optional<Duration> outline;
  std::optional<Duration> playback;
  std::optional<Duration> commit;
  std::optional<Duration> thumbnails;
};
// Sets the main record's `timer_at` from the smallest wait (a zero wait
// marks the record wanted instead).
void apply_animation_deadline(RedrawRecord& record, const AnimationWaits& waits, Instant now);

// Timer waits of the handler (autosave, shape hold, Liquefy, quit, touch,
// background work).
struct TimerWaits {
  std::optional<Duration> autosave;
  std::optional<Duration> shape_hold;
  std::optional<Duration> liquefy;
  std::optional<Duration> quit;
  std::optional<Duration> touch;
  std::optional<Duration> background;
};
// How long the loop may sleep: the smallest of the timer wait (a zero timer
// wait becomes 10 ms, so a due timer cannot spin the loop), the redraw
// deadlines and the pacing of outstanding redraws. Nothing: wait for events.
std::optional<Duration> compute_wait(const TimerWaits& timers, std::span<const RedrawRecord* const> records,
                                     Instant now);

// "Until T": zero once T has passed. "N after T": N less the time since T,
// zero once N has passed, N while T lies ahead.
Duration until(Instant t, Instant now);
Duration after(Duration n, Instant t, Instant now);

}  // namespace tamsel::app
