#include "document/recovery_snapshots.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>

#include "common/once_cell.h"
#include "document/recovery_files.h"
#include "platform/staging_file.h"
#include "platform/system_error_text.h"
#include "platform/unique_fd.h"
#include "settings/recent_lists.h"

namespace tamsel::document {

namespace {

// Advances once per naming attempt and never goes back.
std::atomic<std::uint64_t> snapshot_name_counter{0};
// Advances each time a namespace is built (once per process).
std::atomic<std::uint64_t> namespace_sequence{0};

bool is_namespace_hex_run(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!ok) return false;
  }
  return true;
}

enum class ExclusiveCreate { created, exists, failed };

// Creates an empty file that must not exist yet (never through a link).
ExclusiveCreate create_exclusive_file(const std::filesystem::path& path, int& err) {
  platform::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (fd.valid()) return ExclusiveCreate::created;
  err = errno;
  return err == EEXIST ? ExclusiveCreate::exists : ExclusiveCreate::failed;
}

void remove_snapshot_file_quietly(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

Error snapshot_reservation_error(int err) {
  return make_error(ErrorCode::io, "could not reserve recovery snapshot: " + platform::errno_text(err));
}

}  // namespace

std::string format_recovery_namespace(std::uint64_t pid, std::uint64_t unix_nanos, std::uint64_t sequence) {
  std::string out;
  auto append = [&out](std::uint64_t value, int base) {
    char digits[24];  // a u64 has at most 20 decimal digits
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value, base).ptr);
  };
  append(pid, 10);
  out += '-';
  append(unix_nanos, 16);
  out += '-';
  append(sequence, 16);
  return out;
}

const std::string& recovery_session_namespace() {
  static OnceCell<std::string> cell;
  return cell.get_or_init([] {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    return format_recovery_namespace(static_cast<std::uint64_t>(::getpid()),
                                     ns < 0 ? 0 : static_cast<std::uint64_t>(ns), namespace_sequence.fetch_add(1));
  });
}

bool is_valid_recovery_namespace(std::string_view text) {
  const auto first = text.find('-');
  if (first == std::string_view::npos) return false;
  const auto second = text.find('-', first + 1);
  if (second == std::string_view::npos || text.find('-', second + 1) != std::string_view::npos) return false;
  std::string_view pid = text.substr(0, first);
  if (!pid.empty() && pid.front() == '+') pid.remove_prefix(1);
  if (pid.empty()) return false;
  for (char c : pid) {
    if (c < '0' || c > '9') return false;
  }
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(pid.data(), pid.data() + pid.size(), value, 10);
  if (ec != std::errc() || end != pid.data() + pid.size()) return false;
  return is_namespace_hex_run(text.substr(first + 1, second - first - 1)) && is_namespace_hex_run(text.substr(second + 1));
}

// ---------------------------------------------------------------- reservation

RecoveryReservation::RecoveryReservation(RecoveryReservation&& other) noexcept
    : snapshot_(std::move(other.snapshot_)), marker_(std::move(other.marker_)), kept_(other.kept_) {
  other.snapshot_.clear();
  other.marker_.clear();
}

RecoveryReservation& RecoveryReservation::operator=(RecoveryReservation&& other) noexcept {
  if (this != &other) {
    release();
    snapshot_ = std::move(other.snapshot_);
    marker_ = std::move(other.marker_);
    kept_ = other.kept_;
    other.snapshot_.clear();
    other.marker_.clear();
  }
  return *this;
}

RecoveryReservation::~RecoveryReservation() { release(); }

void RecoveryReservation::keep() {
  kept_ = true;
  if (!marker_.empty()) remove_snapshot_file_quietly(marker_);
}

void RecoveryReservation::release() {
  if (!marker_.empty()) remove_snapshot_file_quietly(marker_);
  if (!kept_ && !snapshot_.empty()) remove_snapshot_file_quietly(snapshot_);
  marker_.clear();
  snapshot_.clear();
}

Result<RecoveryReservation> reserve_recovery_snapshot(const std::filesystem::path& folder,
                                                      std::string_view recovery_namespace, std::string_view key,
                                                      std::string_view extension) {
  if (!is_valid_recovery_namespace(recovery_namespace)) {
    return make_error(ErrorCode::invalid, std::string(kInvalidRecoveryNamespace));
  }
  for (std::uint32_t attempt = 0; attempt < kRecoveryReserveAttempts; ++attempt) {
    const std::uint64_t counter = snapshot_name_counter.fetch_add(1);
    std::string name = "gpu-failure-";
    name += recovery_namespace;
    name += "--";
    name += std::to_string(counter);
    name += '-';
    name += key;
    const auto snapshot = folder / (name + "." + std::string(extension));
    const auto marker = folder / (name + ".reserve");
    int err = 0;
    switch (create_exclusive_file(marker, err)) {
      case ExclusiveCreate::exists: continue;
      case ExclusiveCreate::failed: return snapshot_reservation_error(err);
      case ExclusiveCreate::created: break;
    }
    switch (create_exclusive_file(snapshot, err)) {
      case ExclusiveCreate::exists:
        remove_snapshot_file_quietly(marker);
        continue;
      case ExclusiveCreate::failed:
        remove_snapshot_file_quietly(marker);
        return snapshot_reservation_error(err);
      case ExclusiveCreate::created: break;
    }
    return RecoveryReservation(snapshot, marker);
  }
  return make_error(ErrorCode::exists, std::string(kNoUniqueRecoveryName));
}

std::filesystem::path recovery_sidecar_path(const std::filesystem::path& snapshot) {
  auto meta = snapshot;
  meta.replace_extension(".meta");
  return meta;
}

Result<std::filesystem::path> write_recovery_snapshot(const std::filesystem::path& folder,
                                                      std::string_view recovery_namespace, std::string_view key,
                                                      std::string_view extension,
                                                      const std::optional<std::filesystem::path>& own_path,
                                                      const RecoverySnapshotWriter& write) {
  auto reservation = reserve_recovery_snapshot(folder, recovery_namespace, key, extension);
  if (!reservation) return std::move(reservation).error();
  if (Status written = write(reservation->snapshot_path()); !written) return written.error();
  reservation->keep();
  const std::filesystem::path snapshot = reservation->snapshot_path();
  // A copy of a file that itself lives in the recovery folder names no source:
  // the next launch must not offer to replace a recovery file with it.
  std::string source;
  if (own_path && !own_path->empty() && !is_inside_folder(*own_path, folder)) source = own_path->string();
  const auto meta = recovery_sidecar_path(snapshot);
  if (!platform::save_bytes_via_staging_file(meta, source)) remove_snapshot_file_quietly(meta);
  return snapshot;
}

std::optional<settings::ConfigLock> try_lock_autosave_session(const std::filesystem::path& folder,
                                                              std::string_view session) {
  auto lock = settings::lock_config_folder(folder, session_lock_file_name(session), 0);
  if (!lock) return std::nullopt;
  return std::move(lock).value();
}

std::optional<settings::HomeRecentEntry> forget_recent_paths(settings::Settings& settings,
                                                            const std::filesystem::path& path) {
  auto drop_equal = [&path](std::vector<std::filesystem::path>& list) {
    std::erase_if(list, [&path](const std::filesystem::path& p) { return settings::recent_paths_equal(p, path); });
  };
  drop_equal(settings.recent_files);
  drop_equal(settings.recent_books);
  std::optional<settings::HomeRecentEntry> removed;
  for (const auto& entry : settings.home_recent) {
    if (settings::recent_paths_equal(entry.path, path)) {
      removed = entry;
      break;
    }
  }
  if (removed) (void)settings::remove_recent_entry(settings, path);
  return removed;
}

}  // namespace tamsel::document
