#pragma once
// The end of a quit. The quit check accepts a close request; the first step
// here starts the hold that waits for saves and exports; once the hold is
// ready, everything is checked again at the shutdown boundary, the settings
// and the brush library are written for the last time, a staged update
// installer runs and the session's recovery files go. Whenever exiting would
// lose something, the quit is cancelled with a notice that says why, and the
// user quits again after acting on it: a quit never drops work silently.
//
// UI thread only.

#include <optional>
#include <string>

#include "common/clock.h"

namespace tamsel::app {

struct AppState;

// What the quit's steps call of the file operations, the brush store, the
// updater and the timeline. The defaults fit an application without them.
class QuitHost {
 public:
  virtual ~QuitHost() = default;
  // Stops playback, back to the start ("application closing").
  virtual void stop_playback(AppState&) {}
  virtual void cancel_book_export(AppState&) {}
  // Starts waiting for saves and exports; sets the hold's ready flag when
  // none is starting or running. The default checks the job records.
  virtual void hold_quit_for_pending_work(AppState& app);
  virtual bool has_unsaved_documents(const AppState&) { return false; }
  // Redraws the strokes of the layer that a re-render request names, if any.
  virtual void rerender_pending_layer(AppState&) {}
  // The final settings write; the error text when it failed.
  virtual std::optional<std::string> save_settings(AppState&) { return std::nullopt; }
  // The brush library: whether it may be written at all (false when the
  // existing store could not be loaded safely), whether it changed, and the
  // write of the user presets (the error text when it failed).
  virtual bool brush_library_protected() const { return false; }
  virtual bool brush_library_changed(const AppState&) const { return false; }
  virtual std::optional<std::string> save_user_brushes(AppState&) { return std::nullopt; }
  virtual void mark_brush_library_saved(AppState&) {}
  // Runs an installer staged to run at quit; false when exiting must not go on.
  virtual bool run_staged_installer(AppState&) { return true; }
  virtual void discard_recovery_files_on_exit(AppState&) {}
};

inline constexpr Duration kQuitHoldDeadline = std::chrono::seconds(3);

enum class QuitStep {
  exit,     // end the event loop
  waiting,  // the hold still waits for background work
  redraw,   // the quit was cancelled or stays requested: redraw the main window
};

// One step of a requested quit (the placement of the Reference window is
// the caller's to record first). Without a state the loop simply ends.
QuitStep finish_quit_step(AppState* app, QuitHost& host, Instant now);

// A quit can go on: its hold is ready, or it was requested and no hold runs yet.
bool quit_can_progress(const AppState& app);

}  // namespace tamsel::app
