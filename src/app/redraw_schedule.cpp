#include "app/redraw_schedule.h"

#include <algorithm>

namespace tamsel::app {

namespace {

using std::chrono::milliseconds;

void take_smaller(std::optional<Duration>& best, const std::optional<Duration>& candidate) {
  if (candidate && (!best || *candidate < *best)) best = candidate;
}

void take_earlier(std::optional<Instant>& best, const std::optional<Instant>& candidate) {
  if (candidate && (!best || *candidate < *best)) best = candidate;
}

// The hold steps by reason; other reasons wait one second once.
std::optional<Duration> hold_step(std::uint8_t reason, std::uint8_t count) {
  static constexpr std::array<int, 8> kSurface = {16, 33, 66, 125, 250, 250, 250, 250};
  static constexpr std::array<int, 5> kNothingPresented = {16, 33, 66, 125, 250};
  if (reason == 1 || reason == 2) {
    if (count < kSurface.size()) return milliseconds(kSurface[count]);
    return std::nullopt;
  }
  if (reason == 3) {
    if (count < kNothingPresented.size()) return milliseconds(kNothingPresented[count]);
    return std::nullopt;
  }
  if (count == 0) return std::chrono::seconds(1);
  return std::nullopt;
}

bool pacing_applies(const RedrawRecord& r) { return r.enabled && !r.held && (r.wanted || r.in_flight); }

}  // namespace

void RedrawRecord::reset(bool wanted_after) {
  *this = RedrawRecord{};
  wanted = wanted_after;
}

bool answer_redraw(RedrawRecord& r) {
  r.in_flight = false;
  r.last_request.reset();
  if (!r.enabled || r.held) return false;
  r.wanted = false;
  r.held_until.reset();
  return true;
}

void mark_redraw_wanted(RedrawRecord& r) {
  r.wanted = true;
  r.held = false;
  r.held_until.reset();
}

void issue_redraw(RedrawRecord& r, RedrawWindow* window, Instant now) {
  if (!(r.enabled && r.wanted && !r.in_flight && !r.held)) return;
  if (!window) {
    r.reset();
    return;
  }
  r.in_flight = true;
  r.last_request = now;
  window->request_redraw();
}

void request_window_redraw(RedrawRecord& r, RedrawWindow* window, Instant now) {
  mark_redraw_wanted(r);
  issue_redraw(r, window, now);
}

void schedule_repaint(RedrawRecord& r, Instant now, const RepaintRequest& request) {
  if (request.hold_reason == 0) {
    r.held = false;
    r.held_until.reset();
    r.last_hold_reason = 255;
    r.hold_count = 0;
    // No delay keeps a deadline an earlier frame asked for; the largest
    // duration means never.
    if (!request.delay) return;
    if (request.delay->count() <= 0) {
      r.repaint_at.reset();
      r.wanted = true;
    } else if (*request.delay == Duration::max()) {
      r.repaint_at.reset();
    } else {
      r.repaint_at = checked_add(now, *request.delay);
    }
    return;
  }
  if (r.last_hold_reason == request.hold_reason) {
    if (r.hold_count < 255) ++r.hold_count;
  } else {
    r.last_hold_reason = request.hold_reason;
    r.hold_count = 0;
  }
  r.held = true;
  const std::optional<Duration> step = hold_step(request.hold_reason, r.hold_count);
  r.held_until = step ? checked_add(now, *step) : std::nullopt;
}

void expire_unanswered_requests(std::span<RedrawRecord* const> records, Instant now) {
  const bool any = std::any_of(records.begin(), records.end(), [](const RedrawRecord* r) { return pacing_applies(*r); });
  if (!any) return;
  for (RedrawRecord* r : records) {
    if (r->last_request && now - *r->last_request >= kRedrawRepeat) {
      r->in_flight = false;
      r->last_request.reset();
    }
  }
}

void wake_due_redraws(std::span<RedrawRecord* const> records, Instant now) {
  for (RedrawRecord* r : records) {
    if (!r->enabled) continue;
    const auto due = [now](const std::optional<Instant>& at) { return at && *at <= now; };
    if (r->held) {
      // The hold keeps its reason and count, so a failing frame backs off further.
      if (!due(r->held_until)) continue;
      r->held = false;
      r->held_until.reset();
      r->wanted = true;
      continue;
    }
    // Each deadline that came is spent; one still ahead stays.
    bool came = false;
    for (std::optional<Instant>* at : {&r->repaint_at, &r->timer_at}) {
      if (!due(*at)) continue;
      at->reset();
      came = true;
    }
    if (came) r->wanted = true;
  }
}

void apply_animation_deadline(RedrawRecord& r, const AnimationWaits& w, Instant now) {
  std::optional<Duration> smallest;
  take_smaller(smallest, w.outline);
  take_smaller(smallest, w.playback);
  take_smaller(smallest, w.commit);
  take_smaller(smallest, w.thumbnails);
  if (!smallest) {
    r.timer_at.reset();
  } else if (smallest->count() <= 0) {
    r.timer_at.reset();
    r.wanted = true;
  } else {
    r.timer_at = checked_add(now, *smallest);
  }
}

std::optional<Duration> compute_wait(const TimerWaits& t, std::span<const RedrawRecord* const> records,
                                     Instant now) {
  std::optional<Duration> timer;
  take_smaller(timer, t.autosave);
  take_smaller(timer, t.shape_hold);
  take_smaller(timer, t.liquefy);
  take_smaller(timer, t.quit);
  take_smaller(timer, t.touch);
  take_smaller(timer, t.background);
  if (timer && timer->count() <= 0) timer = kDueTimerWait;

  std::optional<Instant> deadline;
  for (const RedrawRecord* r : records) {
    if (!r->enabled) continue;
    if (r->held) {
      take_earlier(deadline, r->held_until);
    } else {
      take_earlier(deadline, r->repaint_at);
      take_earlier(deadline, r->timer_at);
    }
  }
  std::optional<Duration> redraw;
  if (deadline) redraw = until(*deadline, now);

  std::optional<Duration> pacing;
  for (const RedrawRecord* r : records) {
    if (!pacing_applies(*r)) continue;
    take_smaller(pacing, r->last_request ? after(kRedrawRepeat, *r->last_request, now) : kFirstRequestPacing);
  }

  std::optional<Duration> wait;
  take_smaller(wait, timer);
  take_smaller(wait, redraw);
  take_smaller(wait, pacing);
  return wait;
}

Duration until(Instant t, Instant now) { return t > now ? t - now : Duration::zero(); }

Duration after(Duration n, Instant t, Instant now) {
  if (t > now) return n;
  const Duration elapsed = now - t;
  return elapsed >= n ? Duration::zero() : n - elapsed;
}

}  // namespace tamsel::app
