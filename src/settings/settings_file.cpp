#include "settings/settings_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <new>
#include <system_error>

#include "common/once_cell.h"
#include "platform/runtime_dir.h"
#include "platform/staging_file.h"
#include "platform/system_error_text.h"
#include "settings/config_lock.h"
#include "settings/settings_codec.h"

namespace tamsel::settings {

namespace fs = std::filesystem;
using platform::errno_text;

namespace {

// A settings file larger than this is refused before it is read into memory.
constexpr std::size_t kMaxSettingsFileBytes = 64u << 20;

struct FileRead {
  enum class Kind { ok, missing, failed } kind = Kind::ok;
  std::string bytes;
  std::string error;
};

FileRead read_whole_file(const fs::path& path) {
  FileRead out;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    out.kind = errno == ENOENT ? FileRead::Kind::missing : FileRead::Kind::failed;
    out.error = errno_text(errno);
    return out;
  }
  platform::UniqueFd owned(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    out.kind = FileRead::Kind::failed;
    out.error = errno_text(errno);
    return out;
  }
  if (!S_ISREG(st.st_mode)) {
    out.kind = FileRead::Kind::failed;
    out.error = S_ISDIR(st.st_mode) ? errno_text(EISDIR) : "not a regular file";
    return out;
  }
  if (static_cast<std::uint64_t>(st.st_size) > kMaxSettingsFileBytes) {
    out.kind = FileRead::Kind::failed;
    out.error = "the file is larger than " + std::to_string(kMaxSettingsFileBytes) + " bytes";
    return out;
  }
  out.bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buf[16384];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      out.kind = FileRead::Kind::failed;
      out.error = errno_text(errno);
      return out;
    }
    if (n == 0) break;
    if (out.bytes.size() + static_cast<std::size_t>(n) > kMaxSettingsFileBytes) {
      out.kind = FileRead::Kind::failed;
      out.error = "the file is larger than " + std::to_string(kMaxSettingsFileBytes) + " bytes";
      return out;
    }
    out.bytes.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

Error err(std::string message) { return make_error(ErrorCode::io, std::move(message)); }

}  // namespace

fs::path settings_backup_path(const fs::path& settings_path) {
  fs::path out = settings_path;
  out += ".bak";
  return out;
}

SettingsLoadOutcome load_settings_file(const fs::path& path) {
  SettingsLoadOutcome out;
  FileRead r = read_whole_file(path);
  if (r.kind == FileRead::Kind::missing) {
    out.kind = SettingsLoadOutcome::Kind::Missing;
    return out;
  }
  if (r.kind == FileRead::Kind::ok && !is_valid_utf8(r.bytes)) {
    r.kind = FileRead::Kind::failed;
    r.error = "stream did not contain valid UTF-8";
  }
  if (r.kind == FileRead::Kind::failed) {
    out.kind = SettingsLoadOutcome::Kind::Failed;
    out.message = "Could not read " + path.string() + ": " + r.error + ".";
    return out;
  }
  Result<Settings> read = read_settings_text(r.bytes);
  if (!read) {
    out.kind = SettingsLoadOutcome::Kind::Failed;
    out.message = "The settings file " + path.string() + " could not be parsed.";
    out.detail = read.error().message;
    return out;
  }
  out.kind = SettingsLoadOutcome::Kind::Loaded;
  out.settings = std::move(*read);
  normalize_loaded_settings(out.settings);
  return out;
}

Settings load_startup_settings_at(const std::optional<fs::path>& primary) {
  if (!primary) return Settings{};
  // Staging files of a save that was killed before publishing are of no use.
  if (primary->has_parent_path()) platform::remove_stale_staging_files(primary->parent_path());
  SettingsLoadOutcome p = load_settings_file(*primary);
  if (p.kind == SettingsLoadOutcome::Kind::Loaded) return std::move(p.settings);
  SettingsLoadOutcome b = load_settings_file(settings_backup_path(*primary));

  Settings result;
  std::string message;
  const bool primary_missing = p.kind == SettingsLoadOutcome::Kind::Missing;
  switch (b.kind) {
    case SettingsLoadOutcome::Kind::Loaded:
      result = std::move(b.settings);
      if (primary_missing) return result;
      message = p.message + " Tamsel is using the last readable backup for this session.";
      break;
    case SettingsLoadOutcome::Kind::Missing:
      if (primary_missing) return result;
      message = p.message + " No backup was found, so this session starts with temporary default preferences.";
      break;
    case SettingsLoadOutcome::Kind::Failed:
      message = (primary_missing ? std::string("The primary settings file was not found.") : p.message) + " " +
                b.message + " This session starts with temporary default preferences.";
      break;
  }
  auto recovery = std::make_shared<SettingsRecovery>();
  recovery->settings_path = *primary;
  recovery->reason = std::move(message);
  Result<std::string> digits = platform::random_hex_128();
  if (digits) {
    recovery->recovery_path = primary->parent_path() / ("settings-recovery-" + *digits + ".toml");
  } else {
    recovery->recovery_unavailable_reason =
        "could not name a private settings recovery file: " + digits.error().message;
  }
  result.recovery = std::move(recovery);
  return result;
}

Settings load_startup_settings() { return load_startup_settings_at(settings_file_path()); }

// ---- saving ----

namespace {

std::string recovery_first_write(SettingsRecovery& r, const std::string& bytes, bool& ok) {
  ok = false;
  Result<platform::StagedSave> prepared = platform::prepare_staged_save(*r.recovery_path);
  if (!prepared) return prepared.error().message;
  platform::StagedSave save = std::move(*prepared);
  if (Status s = platform::write_all(save.staging.file.get(), bytes); !s) {
    return platform::abandon_staged_file(std::move(save), s.error().message);
  }
  if (Status s = platform::sync_staging_file(save.staging.file.get()); !s) {
    return platform::abandon_staged_file(std::move(save), s.error().message);
  }
  // Taken once the bytes are final: size and modification time are part of it.
  Result<platform::FileIdentity> identity = platform::file_identity_of_handle(save.staging.file.get());
  if (!identity) return platform::abandon_staged_file(std::move(save), identity.error().message);
  if (Status s = platform::persist_staging_file(save); !s) return s.error().message;
  r.last_written = bytes;
  r.identity = *identity;
  ok = true;
  return {};
}

// Proves the recovery file is still exactly what this run last wrote; an empty
// text means it is.
std::string check_recovery_untouched(const SettingsRecovery& r) {
  const fs::path& path = *r.recovery_path;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    return "the settings recovery file is no longer available: " + errno_text(errno);
  }
  const std::string changed = "the settings recovery file changed outside this session; it was not replaced";
  if (S_ISLNK(st.st_mode) || S_ISDIR(st.st_mode) || static_cast<std::uint64_t>(st.st_size) != r.last_written->size()) {
    return changed;
  }
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno_text(errno);
  platform::UniqueFd owned(fd);
  Result<platform::FileIdentity> id = platform::file_identity_of_handle(fd);
  if (!id) return id.error().message;
  const std::string replaced = "the settings recovery file was replaced outside this session; it was not overwritten";
  if (!platform::same_file_object(*id, *r.identity)) return replaced;
  std::string now;
  char buf[16384];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno_text(errno);
    }
    if (n == 0) break;
    now.append(buf, static_cast<std::size_t>(n));
    if (now.size() > r.last_written->size()) return changed;
  }
  if (now != *r.last_written) return changed;
  // The same bytes in the same inode, but not as this run left them: a new
  // file that was given the inode number the deleted one freed.
  if (!(*id == *r.identity)) return replaced;
  return {};
}

std::string recovery_later_write(SettingsRecovery& r, const std::string& bytes, bool& ok) {
  ok = false;
  Result<platform::SaveDestination> dest = platform::inspect_save_destination(*r.recovery_path);
  if (!dest) return dest.error().message;
  Result<platform::StagingFile> staging = platform::create_staging_file(*dest);
  if (!staging) return staging.error().message;
  std::optional<platform::FileIdentity> kept;
  if (auto id = platform::file_identity_of_handle(staging->file.get())) kept = *id;
  auto fail = [&](const std::string& text) {
    staging->file.reset();
    return platform::fail_staged_write(staging->path, text, kept);
  };
  if (Status s = platform::preserve_destination_acl(*dest, staging->file.get()); !s) return fail(s.error().message);
  if (Status s = platform::write_all(staging->file.get(), bytes); !s) return fail(s.error().message);
  if (std::string problem = check_recovery_untouched(r); !problem.empty()) return fail(problem);
  if (Status s = platform::sync_staging_file(staging->file.get()); !s) return fail(s.error().message);
  // Taken once the bytes are final: size and modification time are part of it.
  Result<platform::FileIdentity> new_identity = platform::file_identity_of_handle(staging->file.get());
  if (!new_identity) return fail(new_identity.error().message);
  if (Status s = platform::commit_staged_file(*dest, staging->path, *r.recovery_path, true); !s) {
    staging->file.reset();
    return platform::fail_staged_commit(staging->path, s.error().message, kept);
  }
  staging->file.reset();
  r.last_written = bytes;
  r.identity = *new_identity;
  ok = true;
  return {};
}

Status recovery_save(SettingsRecovery& r, const std::string& bytes) {
  std::lock_guard lock(r.mutex);
  if (r.broken) return err("settings recovery ownership is unavailable");
  try {
    bool ok = false;
    std::string outcome;
    if (!r.recovery_path) {
      outcome = r.recovery_unavailable_reason;
    } else if (!r.last_written) {
      outcome = recovery_first_write(r, bytes, ok);
    } else if (!r.identity) {
      outcome = "settings recovery identity was not retained";
    } else {
      outcome = recovery_later_write(r, bytes, ok);
    }
    if (ok) {
      r.latest_error.reset();
      return ok_status();
    }
    r.latest_error = outcome;
    return err("settings recovery save failed: " + outcome);
  } catch (...) {
    // An update interrupted half-way leaves the state untrustworthy for good.
    r.broken = true;
    return err("settings recovery ownership is unavailable");
  }
}

}  // namespace

Status write_settings_file(const Settings& settings, const fs::path& settings_path) {
  Result<std::string> encoded = encode_settings(settings);
  if (!encoded) return make_error(ErrorCode::invalid, "settings encode failed: " + encoded.error().message);
  if (!settings.recovery) {
    if (Status s = platform::save_bytes_via_staging_file(settings_path, *encoded); !s) {
      return err("settings save failed: " + s.error().message);
    }
    // A second copy of the newest settings; its failure does not fail the save.
    (void)platform::save_bytes_via_staging_file(settings_backup_path(settings_path), *encoded);
    return ok_status();
  }
  return recovery_save(*settings.recovery, *encoded);
}

Status save_settings(const Settings& settings) {
  std::optional<fs::path> path = settings_file_path();
  if (!path) return err("settings directory is unavailable");
  return write_settings_file(settings, *path);
}

void save_settings_quietly(const Settings& settings) { (void)save_settings(settings); }

std::optional<std::string> settings_recovery_note(const std::shared_ptr<SettingsRecovery>& recovery) {
  if (!recovery) return std::nullopt;
  std::lock_guard lock(recovery->mutex);
  if (recovery->broken) {
    return "Settings recovery ownership is unavailable. The original settings and backup remain protected; "
           "restart Tamsel after preserving your documents.";
  }
  std::string note = recovery->reason;
  note += "\n\nTamsel is preserving the original settings and backup without changing them:\n";
  note += recovery->settings_path.string() + "\n" + settings_backup_path(recovery->settings_path).string();
  if (recovery->recovery_path) {
    note += "\n\nPreference changes from this session will be saved separately to:\n" +
            recovery->recovery_path->string();
  } else {
    note += "\n\nA separate recovery file could not be prepared: " + recovery->recovery_unavailable_reason;
  }
  note +=
      "\n\nBefore restoring preferences, close all Tamsel windows and keep copies of these files. Restore or repair "
      "the settings file you want to use at the original path, then reopen Tamsel. The recovery file contains this "
      "session's preferences; it is not loaded automatically.";
  if (recovery->latest_error) note += "\n\nThe latest recovery save failed: " + *recovery->latest_error;
  return note;
}

// ---- the settings folder and its migration ----

namespace {

bool is_migration_staging_name(std::string_view name) {
  constexpr std::string_view prefix = ".Tamsel.migrating-";
  if (name.size() != 50 || name.substr(0, prefix.size()) != prefix) return false;
  for (char c : name.substr(prefix.size())) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

bool exists_following_links(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0;
}

bool is_folder_following_links(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Status copy_regular_file(int src_dir, int dst_dir, const char* name) {
  int in = ::openat(src_dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (in < 0) return err(errno_text(errno));
  platform::UniqueFd src(in);
  struct stat st {};
  if (::fstat(in, &st) != 0) return err(errno_text(errno));
  if (!S_ISREG(st.st_mode)) return ok_status();  // changed kind since listing: skip it
  int out = ::openat(dst_dir, name, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out < 0) return err(errno_text(errno));
  platform::UniqueFd dst(out);
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return err(errno_text(errno));
    }
    if (n == 0) break;
    if (Status s = platform::write_all(out, std::string_view(buf, static_cast<std::size_t>(n))); !s) return s;
  }
  return ok_status();
}

Status copy_tree_at(int src_dir, const fs::path& destination, int depth) {
  // Folder trees from outside are walked with a depth limit rather than trusted.
  if (depth > 256) return err("folder tree is nested too deeply");
  if (::mkdir(destination.c_str(), 0700) != 0 && errno != EEXIST) return err(errno_text(errno));
  int dst = ::open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dst < 0) return err(errno_text(errno));
  platform::UniqueFd dst_owned(dst);
  int dup_fd = ::dup(src_dir);
  if (dup_fd < 0) return err(errno_text(errno));
  DIR* dir = ::fdopendir(dup_fd);
  if (!dir) {
    ::close(dup_fd);
    return err(errno_text(errno));
  }
  Status result = ok_status();
  errno = 0;
  while (dirent* e = ::readdir(dir)) {
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    if (::fstatat(src_dir, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      result = err(errno_text(errno));
      break;
    }
    if (S_ISDIR(st.st_mode)) {
      int sub = ::openat(src_dir, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub < 0) {
        result = err(errno_text(errno));
        break;
      }
      platform::UniqueFd sub_owned(sub);
      result = copy_tree_at(sub, destination / std::string(name), depth + 1);
    } else if (S_ISREG(st.st_mode)) {
      result = copy_regular_file(src_dir, dst, e->d_name);
    }
    // Links, FIFOs, sockets and devices are skipped: never followed or opened.
    if (!result) break;
  }
  ::closedir(dir);
  return result;
}

}  // namespace

Status copy_folder_tree(const fs::path& source, const fs::path& destination) {
  if (destination.has_parent_path()) (void)platform::create_private_folders(destination.parent_path());
  int src = ::open(source.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (src < 0) return err(errno_text(errno));
  platform::UniqueFd owned(src);
  return copy_tree_at(src, destination, 0);
}

std::optional<fs::path> resolve_settings_folder_in(const fs::path& base) {
  const fs::path folder = base / "Tamsel";
  const fs::path legacy = base / "kelvarin";
  if (exists_following_links(folder)) return folder;
  if (!is_folder_following_links(legacy)) return folder;
  Result<ConfigLock> lock = lock_config_folder(base, ".tamsel-migration.lock", 2);
  if (!lock) {
    if (exists_following_links(folder)) return folder;
    return std::nullopt;
  }
  // Leftovers of a migration that died half-way.
  std::error_code ec;
  if (DIR* dir = ::opendir(base.c_str())) {
    std::vector<std::string> stale;
    while (dirent* e = ::readdir(dir)) {
      if (!is_migration_staging_name(e->d_name)) continue;
      struct stat st {};
      if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
        stale.emplace_back(e->d_name);
      }
    }
    ::closedir(dir);
    for (const std::string& name : stale) fs::remove_all(base / name, ec);
  }
  if (exists_following_links(folder)) return folder;

  std::optional<fs::path> staging;
  for (int attempt = 0; attempt < 16 && !staging; ++attempt) {
    Result<std::string> digits = platform::random_hex_128();
    if (!digits) break;  // "migration randomness failed": the migration is skipped this run
    fs::path candidate = base / (".Tamsel.migrating-" + *digits);
    if (::mkdir(candidate.c_str(), 0700) == 0) {
      staging = candidate;
    } else if (errno != EEXIST) {
      break;
    }
  }
  if (staging) {
    Status copied = copy_folder_tree(legacy, *staging);
    bool published = false;
    if (copied) {
      published = ::renameat2(AT_FDCWD, staging->c_str(), AT_FDCWD, folder.c_str(), RENAME_NOREPLACE) == 0;
    }
    if (!published) fs::remove_all(*staging, ec);
  }
  lock->release();
  return folder;
}

const std::optional<fs::path>& settings_folder() {
  static OnceCell<std::optional<fs::path>> cell;
  return cell.get_or_init([]() -> std::optional<fs::path> {
    fs::path base;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg && fs::path(xdg).is_absolute()) {
      base = xdg;
    } else {
      const char* home = std::getenv("HOME");
      if (!home || !*home || !fs::path(home).is_absolute()) return std::nullopt;
      base = fs::path(home) / ".config";
    }
    return resolve_settings_folder_in(base);
  });
}

std::optional<fs::path> settings_file_path() {
  const auto& folder = settings_folder();
  if (!folder) return std::nullopt;
  (void)platform::create_private_folders(*folder);
  return *folder / "settings.toml";
}

}  // namespace tamsel::settings
