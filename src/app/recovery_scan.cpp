#include "app/recovery_scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>
#include <string_view>

#include "app/process_values.h"
#include "common/utf.h"
#include "document/recovery_files.h"
#include "platform/staging_file.h"
#include "platform/system_error_text.h"
#include "platform/unique_fd.h"
#include "settings/config_lock.h"

namespace tamsel::app {

namespace {

namespace fs = std::filesystem;

bool has_recovery_extension(const fs::path& file) {
  const fs::path ext = file.extension();  // none for a bare ".kelvarin"
  return ext == ".kelvarin" || ext == ".tamselbook";
}

// Calls `visit(name, stat)` for every regular file of `folder`; links,
// folders and everything else are skipped without being followed.
template <class Visit>
Status for_each_regular_file(const fs::path& folder, Visit&& visit) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return make_error(ErrorCode::io, platform::errno_text(errno));
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    const int err = errno;
    ::close(fd);
    return make_error(ErrorCode::io, platform::errno_text(err));
  }
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (!entry) break;
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    struct stat st {};
    if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    visit(name, st);
  }
  const int err = errno;
  ::closedir(dir);
  if (err != 0) return make_error(ErrorCode::io, platform::errno_text(err));
  return ok_status();
}

std::optional<std::timespec> modification_time(const fs::path& file) {
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0) return std::nullopt;
  return st.st_mtim;
}

bool is_book_copy(const fs::path& file) { return file.extension() == ".tamselbook"; }

std::string_view trim_white_space(std::string_view s) {
  auto white_at = [&](std::size_t at, std::size_t& len) {
    char32_t cp = 0;
    len = decode_utf8_at(s, at, cp);
    return is_unicode_white_space(cp);
  };
  std::size_t len = 0;
  while (!s.empty() && white_at(0, len)) s.remove_prefix(len);
  // From the end: step back to the start of the last character.
  while (!s.empty()) {
    std::size_t start = s.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    if (!white_at(start, len) || start + len != s.size()) break;
    s.remove_suffix(len);
  }
  return s;
}

// The lock file of a session of another process that has ended: removed while
// this process holds it, so no instance can take it up in between.
void remove_stale_session_lock(const fs::path& folder, const std::string& id) {
  auto lock = settings::lock_config_folder(folder, document::session_lock_file_name(id), 0);
  if (!lock) return;  // its instance runs, or the file cannot be opened: it stays
  std::error_code ec;
  fs::remove(lock->path(), ec);
  lock->release();
}

// Leftovers of writes that never finished: staging files whose writer is
// gone, and the reservation markers and still-empty reserved snapshots of
// sessions that ended (claimed by this scan, or whose lock can be taken now).
void sweep_recovery_leftovers(const RecoveryScanInputs& in) {
  platform::remove_stale_staging_files(in.folder);
  std::map<std::string, std::vector<std::string>> by_session;
  (void)for_each_regular_file(in.folder, [&](std::string_view name, const struct stat& st) {
    std::string probe(name);
    if (name.ends_with(".reserve")) {
      probe = std::string(name.substr(0, name.size() - 8)) + ".kelvarin";
    } else if (st.st_size != 0) {
      return;
    }
    if (!document::is_generated_recovery_name(probe)) return;
    auto id = document::recovery_session_id(fs::path(probe));
    if (id && *id != in.own_session_id) by_session[*id].emplace_back(name);
  });
  for (const auto& [id, names] : by_session) {
    std::optional<settings::ConfigLock> taken;
    bool held = false;
    {
      std::lock_guard guard(in.claimed->mutex);
      held = in.claimed->locks.contains(std::make_pair(in.folder, id));
    }
    if (!held) {
      auto lock = settings::lock_config_folder(in.folder, document::session_lock_file_name(id), 0);
      if (!lock) continue;  // its instance still runs
      taken.emplace(std::move(lock).value());
    }
    for (const std::string& name : names) {
      std::error_code ec;
      fs::remove(in.folder / name, ec);
    }
    if (taken) {
      // A session with nothing but leftovers left no recovery file either.
      std::error_code ec;
      fs::remove(taken->path(), ec);
      taken->release();
    }
  }
}

}  // namespace

Result<std::vector<fs::path>> list_recovery_files(const fs::path& folder) {
  std::vector<fs::path> files;
  auto listed = for_each_regular_file(folder, [&](std::string_view name, const struct stat& st) {
    if (st.st_size > 0 && has_recovery_extension(fs::path(name))) files.push_back(folder / name);
  });
  if (!listed) return listed.error();
  return files;
}

std::vector<RecoveryCandidate> claim_orphaned_recovery_files(const fs::path& folder, const std::vector<fs::path>& files,
                                                             HeldLockFiles& claimed) {
  std::map<std::string, bool> decided;  // session id -> claimed, for this scan
  auto session_claimed = [&](const std::string& id) {
    if (auto it = decided.find(id); it != decided.end()) return it->second;
    std::lock_guard guard(claimed.mutex);
    const auto key = std::make_pair(folder, id);
    bool ok = claimed.locks.contains(key);
    if (!ok) {
      auto lock = settings::lock_config_folder(folder, document::session_lock_file_name(id), 0);
      if (lock) {
        claimed.locks.insert_or_assign(key, std::move(*lock));
        ok = true;
      }
    }
    decided.emplace(id, ok);
    return ok;
  };
  std::vector<RecoveryCandidate> out;
  for (const fs::path& file : files) {
    if (auto id = document::recovery_session_id(file); id && !session_claimed(*id)) continue;
    out.push_back({file, std::nullopt, modification_time(file)});
  }
  return out;
}

std::optional<fs::path> read_recovery_sidecar(const fs::path& recovery_file, const fs::path& autosave_folder) {
  fs::path sidecar = recovery_file;
  sidecar.replace_extension("meta");
  // Not waiting on a pipe, not following a link, only a regular file.
  platform::UniqueFd fd(::open(sidecar.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!fd.valid()) return std::nullopt;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::uint64_t>(st.st_size) > kMaxRecoverySidecarBytes) {
    return std::nullopt;
  }
  std::string text(kMaxRecoverySidecarBytes + 1, '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = ::read(fd.get(), text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > kMaxRecoverySidecarBytes) return std::nullopt;  // grew since it was measured
  text.resize(got);
  // The companion holds the path's own bytes: a name that is not UTF-8 comes
  // back byte for byte (and is not trimmed, since white space cannot be told).
  if (text.find('\0') != std::string::npos) return std::nullopt;
  const std::string_view path = is_valid_utf8(text) ? trim_white_space(text) : std::string_view(text);
  if (path.empty()) return std::nullopt;
  fs::path source{std::string(path)};
  if (document::is_inside_folder(source, autosave_folder)) return std::nullopt;
  return source;
}

void sort_recovery_candidates(std::vector<RecoveryCandidate>& candidates) {
  // Rank: 0 snapshots, 1 dated Book copies, 2 undated Book copies.
  auto rank = [](const RecoveryCandidate& c) { return !is_book_copy(c.file) ? 0 : c.modified ? 1 : 2; };
  std::stable_sort(candidates.begin(), candidates.end(), [&](const RecoveryCandidate& a, const RecoveryCandidate& b) {
    const int ra = rank(a), rb = rank(b);
    if (ra != rb) return ra < rb;
    if (ra == 1) {
      const std::timespec& ta = *a.modified;
      const std::timespec& tb = *b.modified;
      if (ta.tv_sec != tb.tv_sec) return ta.tv_sec > tb.tv_sec;
      if (ta.tv_nsec != tb.tv_nsec) return ta.tv_nsec > tb.tv_nsec;
    }
    return a.file < b.file;
  });
}

void scan_recovery_folder(const RecoveryScanInputs& in, RecoveryScanState& state) {
  state.scan_failed = false;
  auto files = list_recovery_files(in.folder);
  if (!files) {
    state.scan_failed = true;
    return;
  }

  std::set<std::string> sessions_with_files;
  for (const fs::path& f : *files)
    if (auto id = document::recovery_session_id(f)) sessions_with_files.insert(std::move(*id));

  // Lock files of ended sessions that left nothing behind; a failed listing
  // only means none is removed.
  std::vector<std::string> stale;
  (void)for_each_regular_file(in.folder, [&](std::string_view name, const struct stat&) {
    const std::size_t affixes = document::kSessionLockPrefix.size() + document::kSessionLockSuffix.size();
    if (name.size() < affixes || !name.starts_with(document::kSessionLockPrefix) ||
        !name.ends_with(document::kSessionLockSuffix) || !is_valid_utf8(name)) {
      return;
    }
    const std::string id(name.substr(document::kSessionLockPrefix.size(), name.size() - affixes));
    if (document::is_valid_session_id(id) && id != in.own_session_id && !sessions_with_files.contains(id))
      stale.push_back(id);
  });
  for (const std::string& id : stale) remove_stale_session_lock(in.folder, id);

  std::vector<RecoveryCandidate> candidates = claim_orphaned_recovery_files(in.folder, *files, *in.claimed);
  sort_recovery_candidates(candidates);
  sweep_recovery_leftovers(in);

  for (const RecoveryCandidate& c : candidates) {
    if (auto index = document::recovery_tab_index(c.file)) {
      // The largest index cannot be followed: keep it rather than wrap to 0.
      const std::uint64_t next = *index == UINT64_MAX ? UINT64_MAX : *index + 1;
      state.next_tab_index = std::max(state.next_tab_index, next);
    }
  }
  for (RecoveryCandidate& c : candidates) c.source_document = read_recovery_sidecar(c.file, in.folder);

  state.file_paths.clear();
  for (const RecoveryCandidate& c : candidates) state.file_paths.push_back(c.file);
  state.offer_pending = !candidates.empty();
  state.candidates = std::move(candidates);
}

void scan_autosave_folder(RecoveryScanState& state) {
  const auto folder = document::autosave_dir();
  if (!folder) return;
  (void)autosave_session_lock(*folder);  // its failure is no reason to skip the scan
  scan_recovery_folder({*folder, session_id(), &held_lock_files()}, state);
}

}  // namespace tamsel::app
