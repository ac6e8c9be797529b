#pragma once
// The pending quit as the event handler and the frame see it. The quit flow
// (unsaved-changes prompts, saves that hold the quit) fills it in when it
// lands; until then a quit is ready as soon as it is asked for.
//
// UI thread only.

#include <filesystem>
#include <optional>

namespace tamsel::io {

struct QuitRequest {
  bool ready = false;  // nothing holds the quit any longer
};

struct QuitState {
  std::optional<QuitRequest> request;
  // Quit after the queued saves: set by the quit prompt and by a close of the
  // last document with unsaved changes.
  bool quit_after_save = false;
  bool quit_after_save_confirmed = false;
  // A quit or close waits for background work to finish; meanwhile the
  // executor refuses every command but the one that cancels the wait.
  bool pending_close = false;
  // Recovery copies were written after graphics stopped: the clean exit then
  // keeps this session's periodic recovery files.
  bool recovery_copies_written = false;
};

// A save or export queued by a command; the frame runs it one frame later.
struct SaveRequest {
  std::filesystem::path destination;
  bool is_export = false;
  friend bool operator==(const SaveRequest&, const SaveRequest&) = default;
};

}  // namespace tamsel::io
