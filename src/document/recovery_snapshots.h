#pragma once
// Crash-recovery snapshot files: the per-process recovery namespace that every
// snapshot name carries, collision-proof snapshot names reserved with a
// marker file, the write of one snapshot with its ".meta" sidecar, the
// autosave session lock, and forgetting a restored file in the recent lists.
//
// Names: "gpu-failure-<namespace>--<counter>-<key>.<extension>" beside
// "gpu-failure-<namespace>--<counter>-<key>.reserve" while it is reserved, and
// "gpu-failure-<namespace>--<counter>-<key>.meta" naming the source file.
//
// Threads: any. The snapshot counter is one process-wide atomic, so names are
// unique within the process; across processes the namespace (process id,
// start time) and the exclusive creation of both files keep them apart.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "settings/config_lock.h"
#include "settings/settings.h"

namespace tamsel::document {

inline constexpr std::string_view kInvalidRecoveryNamespace = "invalid GPU recovery session namespace";
inline constexpr std::string_view kNoUniqueRecoveryName = "could not reserve a unique recovery snapshot name";
inline constexpr std::string_view kRecoveryFolderUnavailable = "the recovery directory is unavailable";
inline constexpr std::uint32_t kRecoveryReserveAttempts = 64;

// "<pid in decimal>-<unix nanoseconds in lowercase hex>-<sequence in lowercase hex>".
std::string format_recovery_namespace(std::uint64_t pid, std::uint64_t unix_nanos, std::uint64_t sequence);
// This process's namespace, built once on first use (the clock before 1970
// counts as 0).
const std::string& recovery_session_namespace();
// Three parts split at '-': a decimal number within 32 bits (one optional
// leading '+'), then two non-empty runs of hexadecimal digits (either case).
bool is_valid_recovery_namespace(std::string_view text);

// A reserved snapshot name: both files exist (empty) when it is made. When it
// is dropped the marker is deleted, and the snapshot too unless it was kept;
// deletion failures are ignored.
class RecoveryReservation {
 public:
  RecoveryReservation(std::filesystem::path snapshot, std::filesystem::path marker)
      : snapshot_(std::move(snapshot)), marker_(std::move(marker)) {}
  RecoveryReservation(RecoveryReservation&& other) noexcept;
  RecoveryReservation& operator=(RecoveryReservation&& other) noexcept;
  RecoveryReservation(const RecoveryReservation&) = delete;
  RecoveryReservation& operator=(const RecoveryReservation&) = delete;
  ~RecoveryReservation();

  const std::filesystem::path& snapshot_path() const { return snapshot_; }
  const std::filesystem::path& marker_path() const { return marker_; }
  bool kept() const { return kept_; }
  // The snapshot was written: it stays, and the marker is deleted now.
  void keep();

 private:
  void release();
  std::filesystem::path snapshot_;
  std::filesystem::path marker_;
  bool kept_ = false;
};

// Reserves the next free name in `folder` (at most 64 counter values, each
// either file already present costing one). Errors: kInvalidRecoveryNamespace,
// "could not reserve recovery snapshot: <system text>", kNoUniqueRecoveryName.
// A failed reservation leaves no marker behind.
Result<RecoveryReservation> reserve_recovery_snapshot(const std::filesystem::path& folder,
                                                      std::string_view recovery_namespace, std::string_view key,
                                                      std::string_view extension);

// Writes one snapshot: reserves a name, lets `write` fill the reserved path
// (the native writer or the Book writer, both staged), and on success keeps
// it, deletes the marker and writes the ".meta" sidecar holding `own_path`'s
// text (empty when there is none or it lies inside `folder`); a sidecar that
// cannot be written is deleted, and the snapshot still counts. A failed write
// drops the reservation, so neither file stays. Answers the snapshot's path.
using RecoverySnapshotWriter = std::function<Status(const std::filesystem::path& reserved)>;
Result<std::filesystem::path> write_recovery_snapshot(const std::filesystem::path& folder,
                                                      std::string_view recovery_namespace, std::string_view key,
                                                      std::string_view extension,
                                                      const std::optional<std::filesystem::path>& own_path,
                                                      const RecoverySnapshotWriter& write);

// The ".meta" sidecar beside a snapshot.
std::filesystem::path recovery_sidecar_path(const std::filesystem::path& snapshot);

// ".autosave-session-<session>.lock" in `folder`, taken without waiting;
// nothing when another holder has it (or it cannot be opened).
std::optional<settings::ConfigLock> try_lock_autosave_session(const std::filesystem::path& folder,
                                                              std::string_view session);

// Removes `path` from the recent file and recent Book lists (compared
// component by component, the others keep their order) and then its home
// screen entry, which is returned.
std::optional<settings::HomeRecentEntry> forget_recent_paths(settings::Settings& settings,
                                                            const std::filesystem::path& path);

}  // namespace tamsel::document
