#pragma once
// The start-up scan of the autosave folder: lock files of instances that
// ended with nothing left behind are removed, the recovery files of instances
// that ended without cleaning up are claimed (their session lock is taken and
// held until this process ends) and become the recovery candidates the shell
// offers. Files of an instance that still runs are never touched. Symbolic
// links in the folder are never followed.
//
// Main thread, once per process.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace tamsel::app {

struct HeldLockFiles;

inline constexpr std::uint64_t kMaxRecoverySidecarBytes = 65'536;

struct RecoveryCandidate {
  std::filesystem::path file;
  std::optional<std::filesystem::path> source_document;  // from the ".meta" sidecar
  std::optional<std::timespec> modified;                  // when the file's metadata could be read
};

// What the scan leaves in the application state.
struct RecoveryScanState {
  std::vector<RecoveryCandidate> candidates;
  std::vector<std::filesystem::path> file_paths;  // the candidates' files, in the same order
  bool offer_pending = false;                     // at least one candidate
  bool scan_failed = false;                       // the folder could not be listed
  std::uint64_t next_tab_index = 0;               // new snapshots never reuse a candidate's tab index
};

// One listing: regular files (not links) above zero bytes ending ".kelvarin"
// or ".tamselbook", in listing order.
Result<std::vector<std::filesystem::path>> list_recovery_files(const std::filesystem::path& folder);

// The recovery files of sessions that can be claimed: files of no session,
// and files of a session this process holds or whose lock it can take now
// (then held in `claimed` until exit). Each candidate carries its time.
std::vector<RecoveryCandidate> claim_orphaned_recovery_files(const std::filesystem::path& folder,
                                                             const std::vector<std::filesystem::path>& files,
                                                             HeldLockFiles& claimed);

// The source document named by a recovery file's ".meta" sidecar: at most
// 65,536 bytes, the path's own bytes (UTF-8 text is trimmed of white space;
// other bytes are taken as they are, so such a path comes back as itself);
// nothing when missing, unreadable, too large, empty, holding a NUL byte, or
// inside the autosave folder.
std::optional<std::filesystem::path> read_recovery_sidecar(const std::filesystem::path& recovery_file,
                                                           const std::filesystem::path& autosave_folder);

// Snapshots before Book copies; dated Book copies newest first; the rest by path.
void sort_recovery_candidates(std::vector<RecoveryCandidate>& candidates);

struct RecoveryScanInputs {
  std::filesystem::path folder;  // the autosave folder
  std::string own_session_id;    // this process's id: its own lock is never touched
  HeldLockFiles* claimed = nullptr;
};

// The scan over a known folder, after the caller has taken its own session lock.
void scan_recovery_folder(const RecoveryScanInputs& inputs, RecoveryScanState& state);

// The start-up entry: the autosave folder of the settings folder (nothing
// happens when it is unknown), this process's session lock taken first, the
// process-wide table of claimed sessions.
void scan_autosave_folder(RecoveryScanState& state);

}  // namespace tamsel::app
