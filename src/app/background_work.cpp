#include "app/background_work.h"

#include <algorithm>

#include "app/app_state.h"

namespace tamsel::app {

namespace {

// The quit hold's wish while it waits: at once when nothing holds it any
// more, else the time left until its deadline, polled at least every 100 ms.
std::optional<Duration> quit_hold_wake(const AppState& app, Instant now) {
  const auto& request = app.quit.request;
  if (!request || !request->hold_deadline || request->ready) return std::nullopt;
  if (app.frame.pending_save_request) return Duration::zero();
  if (!app.background.any_job()) return Duration::zero();
  const Duration left = *request->hold_deadline > now ? *request->hold_deadline - now : Duration::zero();
  return std::min(left, kWakeJobPoll);
}

void keep_smallest_wake(std::optional<Duration>& best, std::optional<Duration> candidate) {
  if (candidate && (!best || *candidate < *best)) best = candidate;
}

}  // namespace

std::optional<Duration> background_work_wake_interval(std::optional<Instant>& wake_deadline, const AppState* app,
                                                      Instant now) {
  if (!app) {
    wake_deadline.reset();
    return std::nullopt;
  }
  const BackgroundWork& w = app->background;
  std::optional<Duration> interval = quit_hold_wake(*app, now);
  if (job_finished(w.document_save) || job_finished(w.timelapse_export) || job_finished(w.recovery_save) ||
      job_finished(w.animation_export_worker)) {
    keep_smallest_wake(interval, Duration::zero());
  }
  if (w.book_page_export || w.animation_export_progress) keep_smallest_wake(interval, kWakeProgressPoll);
  if (w.audio_output || w.audio_undecoded || w.document_save || w.timelapse_export || w.recovery_save ||
      w.animation_export_worker || w.vector_export || w.book_export_request || w.timed_work_active) {
    keep_smallest_wake(interval, kWakeJobPoll);
  }
  if (!interval) {
    wake_deadline.reset();
    return std::nullopt;
  }
  if (*interval == Duration::zero()) {
    wake_deadline = now;
  } else {
    const std::optional<Instant> candidate = checked_add(now, *interval);
    if (!candidate) {
      wake_deadline.reset();
      return std::nullopt;
    }
    if (!wake_deadline || *candidate < *wake_deadline) wake_deadline = candidate;
  }
  return *wake_deadline > now ? *wake_deadline - now : Duration::zero();
}

}  // namespace tamsel::app
