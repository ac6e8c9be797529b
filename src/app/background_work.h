#pragma once
// Background work as the event loop sees it: which jobs run, which finished
// and wait to be collected, and how soon the handler must run again for them
// (the wake interval). The loop sleeps when nothing happens; this keeps it
// from sleeping through a finished save, an export's progress, audio or a
// quit that waits for saves.
//
// A worker reports its end through a JobCompletion that it sets as its last
// act; the UI thread reads it without locking. (A count of the job's shared
// owners orders nothing and cannot serve as that signal.)
//
// UI thread, except JobCompletion::mark_done.

#include <atomic>
#include <memory>
#include <optional>

#include "common/clock.h"

namespace tamsel::app {

struct AppState;

class JobCompletion {
 public:
  // The worker's last act: everything it wrote before is visible to done().
  void mark_done() { done_.store(true, std::memory_order_release); }
  bool done() const { return done_.load(std::memory_order_acquire); }

 private:
  std::atomic<bool> done_{false};
};

// A running job: present while it runs, finished once its worker marked it done.
using JobHandle = std::shared_ptr<const JobCompletion>;

inline bool job_finished(const JobHandle& job) { return job && job->done(); }

// The jobs whose pollers live elsewhere; each one's owner sets and clears its
// field as the job starts and is collected.
struct BackgroundWork {
  JobHandle document_save;
  JobHandle recovery_save;
  JobHandle timelapse_export;
  JobHandle animation_export_worker;
  bool animation_export_progress = false;  // the export's progress record
  bool vector_export = false;
  bool book_export_request = false;
  bool book_page_export = false;  // a page export with progress is running
  bool audio_output = false;      // an output stream plays
  bool audio_undecoded = false;   // the timeline's audio track still decodes
  bool timed_work_active = false; // timed work with a deadline, an item or a countdown

  // Any save or export job (not counting one that is still starting).
  bool any_job() const {
    return document_save || recovery_save || timelapse_export || animation_export_worker ||
           animation_export_progress || vector_export || book_export_request || book_page_export;
  }
  bool book_export_running() const { return book_export_request || book_page_export; }
};

inline constexpr Duration kWakeProgressPoll = std::chrono::milliseconds(33);
inline constexpr Duration kWakeJobPoll = std::chrono::milliseconds(100);

// How soon the handler must run again for background work, from `now`; keeps
// `wake_deadline` (which only moves earlier while set, and is cleared when
// nothing needs polling). None: no background work needs the loop.
std::optional<Duration> background_work_wake_interval(std::optional<Instant>& wake_deadline, const AppState* app,
                                                      Instant now);

}  // namespace tamsel::app
