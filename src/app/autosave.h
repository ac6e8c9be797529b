#pragma once
// Autosave over the application state: the per-frame tick that takes at most
// one crash-recovery snapshot when one is due (io/autosave_schedule.h), the
// event loop's autosave wake-up, the immediate backup that secures all owed
// work and waits for it, and the snapshots themselves: encoded on the UI
// thread with the native writer's container form, written by the one backup
// worker (io/recovery_backup.h) with a first-in first-out queue behind it,
// collected without blocking, failures recorded for the status bar and
// retried one interval later, and a target's files removed when it is saved,
// closed or replaced (at once, or when its running backup ends).
//
// Document tabs with parked documents and the open Book are not part of the
// state yet: the live document is the one target (its tab id 0).
//
// UI thread only; the worker touches nothing here.

#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "common/clock.h"
#include "io/autosave_schedule.h"
#include "io/recovery_backup.h"

namespace tamsel::document {
class TileDevice;
}

namespace tamsel::app {

struct AppState;

inline constexpr Duration kImmediateBackupDeadline = std::chrono::seconds(25);
inline constexpr Duration kImmediateBackupSleep = std::chrono::milliseconds(15);
inline constexpr std::string_view kNoRecoveryFolderText = "the recovery directory is unavailable";

struct AutosaveState {
  // The autosave folder; none: the settings folder's "autosave" (tests give their own).
  std::optional<std::filesystem::path> folder;
  // The tile store of the live document; null: the canvas's.
  document::TileDevice* tiles = nullptr;
  // Seconds between snapshots (KELVARIN_AUTOSAVE_SECS), read once at start-up.
  Duration interval;
  // The instant of the last snapshot taken or failed; the first tick sets it.
  std::optional<Instant> last_backup;
  std::unique_ptr<io::RecoveryWorker> worker = std::make_unique<io::RecoveryWorker>();
  std::deque<io::BackupJob> queue;
  std::optional<io::StoredSignature> last_live_signature;
  // Kept until a later backup of that target succeeds or it is cancelled.
  std::optional<std::pair<io::RecoveryTarget, std::string>> last_failure;
  std::optional<io::RecoveryTarget> remove_when_done;
  bool suspended = false;
  // Counts as unsaved changes beside the document's own dirty test.
  bool forced_dirty = false;
  // This run has recovery files of its own (a snapshot was started or a
  // restored file was moved under this session's names).
  bool session_files = false;

  AutosaveState();
};

// The tile store the live document's tiles live on.
document::TileDevice* live_tile_device(const AppState& app);

// The autosave folder with this run's session lock taken (once per process),
// or none without a settings folder.
std::optional<std::filesystem::path> autosave_folder(const AppState& app);

// The start-up recovery offer waits for an answer on screen.
bool recovery_offer_shown(const AppState& app);
// No save pending or running, no quit requested, no recovery offer on screen,
// autosave not suspended.
bool autosave_guards_hold(const AppState& app);
// No stroke, pending shape, filter dialog or preview, and no modal dialog.
bool autosave_edit_guards_hold(const AppState& app);
// The live document has unsaved changes (or the forced-dirty mark).
bool live_document_unsaved(const AppState& app);
io::AutosaveView autosave_view(const AppState& app);

void autosave_tick(AppState& app);
std::optional<Duration> next_autosave_wakeup(const AppState& app);
// Takes every owed snapshot at once and waits for the backups (and a running
// background save) to finish, at most `deadline`.
void start_recovery_backup_now(AppState& app, Duration deadline = kImmediateBackupDeadline);

io::RecoverySignature capture_recovery_signature(const AppState& app);
// The live document's snapshot job; none when nothing can be built (the
// failure is then recorded).
std::optional<io::BackupJob> build_live_recovery_job(AppState& app);
void spawn_recovery_backup(AppState& app, io::BackupJob job);
void poll_recovery_backup(AppState& app);
void record_recovery_failure(AppState& app, io::RecoveryTarget target, std::string message);
void cancel_tab_recovery(AppState& app, io::RecoveryTarget target);
// Deletes the target's document file and companion, ignoring failures.
void remove_recovery_files(const AppState& app, io::RecoveryTarget target);
// Deletes every listed recovery file with its companion; only files named in
// a generated recovery form directly inside the autosave folder.
void remove_pending_recovery_files(AppState& app);

// The clean exit: the running backup is waited for, queued ones dropped, and
// this session's snapshot files removed, unless recovery copies were written
// after graphics stopped or the live document still has unsaved changes
// (those must survive for the next start).
void discard_session_recovery_files(AppState& app);

}  // namespace tamsel::app
