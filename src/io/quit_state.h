#pragma once
// The pending quit as the event handler and the frame see it. The quit flow
// (unsaved-changes prompts, saves that hold the quit) fills it in when it
// lands; until then a quit is ready as soon as it is asked for.
//
// UI thread only.

#include <filesystem>
#include <optional>

#include "common/clock.h"

namespace tamsel::io {

struct QuitRequest {
  bool ready = false;  // nothing holds the quit any longer
  // The hold that waits for background work: set by the first quit step,
  // it bounds how long the loop keeps polling (the hold never exits by timeout).
  std::optional<Instant> hold_deadline;
  std::optional<Instant> hold_started;
};

struct QuitState {
  std::optional<QuitRequest> request;
  // Quit after the queued saves: set by the quit prompt and by a close of the
  // last document with unsaved changes.
  bool quit_after_save = false;
  bool quit_after_save_confirmed = false;
  // Set by the command that installs a downloaded update when the program quits.
  bool install_update_on_quit = false;
  // The document-tab switch turns this into a quit request.
  bool quit_after_tab_switch = false;
  // A quit or close waits for background work to finish; meanwhile the
  // executor refuses every command but the one that cancels the wait.
  bool pending_close = false;
  // Recovery copies were written after graphics stopped: the clean exit then
  // keeps this session's periodic recovery files.
  bool recovery_copies_written = false;
};

// Ends the quit in progress: the hold and every quit flag are cleared.
inline void cancel_quit(QuitState& quit) {
  quit.request.reset();
  quit.quit_after_save = false;
  quit.quit_after_save_confirmed = false;
  quit.install_update_on_quit = false;
  quit.quit_after_tab_switch = false;
}

// A save or export queued by a command; the frame runs it one frame later.
struct SaveRequest {
  std::filesystem::path destination;
  bool is_export = false;
  friend bool operator==(const SaveRequest&, const SaveRequest&) = default;
};

}  // namespace tamsel::io
