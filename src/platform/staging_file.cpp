#include "platform/staging_file.h"

#include "platform/random.h"
#include "platform/system_error_text.h"

#include <acl/libacl.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/acl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <vector>

namespace tamsel::platform {

namespace fs = std::filesystem;

namespace {

std::mutex g_hook_mutex;
StagingFaultHook g_hook;

Status run_hook(StagingStep step, const fs::path& staging) {
  StagingFaultHook hook;
  {
    std::lock_guard lock(g_hook_mutex);
    hook = g_hook;
  }
  if (!hook) return ok_status();
  return hook(step, staging);
}

Error io_error(std::string message) { return make_error(ErrorCode::io, std::move(message)); }

FileIdentity identity_from_stat(const struct stat& st) {
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                      static_cast<std::uint64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
                      static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
}

std::string changed_text(const fs::path& path) {
  return "destination changed while the save was being prepared: " + path.string();
}

bool has_final_name(const fs::path& p) {
  const fs::path name = p.filename();
  return !name.empty() && name != "." && name != "..";
}

void sync_folder_of(const fs::path& file) {
  // A failed folder flush leaves the rename done but maybe not yet durable; the
  // destination itself is whole either way, so the save is not reported failed.
  (void)flush_folder_of(file);
}

// Reads the file back from the start and compares it with what was written.
Status verify_read_back(int fd, std::string_view bytes) {
  std::vector<char> buf(64 * 1024);
  std::size_t off = 0;
  for (;;) {
    ssize_t n = ::pread(fd, buf.data(), buf.size(), static_cast<off_t>(off));
    if (n < 0) {
      if (errno == EINTR) continue;
      return io_error("could not read back staging file: " + errno_text(errno));
    }
    if (n == 0) break;
    const auto got = static_cast<std::size_t>(n);
    if (off + got > bytes.size() || bytes.compare(off, got, std::string_view(buf.data(), got)) != 0) {
      return io_error("staging file read-back did not match the written bytes");
    }
    off += got;
  }
  if (off != bytes.size()) return io_error("staging file read-back did not match the written bytes");
  return ok_status();
}

}  // namespace

void set_staging_fault_hook(StagingFaultHook hook) {
  std::lock_guard lock(g_hook_mutex);
  g_hook = std::move(hook);
}

Result<FileIdentity> file_identity_of_handle(int fd) {
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) return io_error("could not verify file identity");
  return identity_from_stat(st);
}

bool same_file_object(const FileIdentity& a, const FileIdentity& b) {
  return a.device == b.device && a.inode == b.inode;
}

Result<std::string> random_hex_128() {
  if (Status s = run_hook(StagingStep::random, {}); !s) return s.error();
  std::uint8_t bytes[16];
  if (Status s = fill_system_random(bytes); !s) return s.error();
  // One little-endian 128-bit number, most significant digit first.
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(32);
  for (int i = 15; i >= 0; --i) {
    out.push_back(kHex[bytes[i] >> 4]);
    out.push_back(kHex[bytes[i] & 0xF]);
  }
  return out;
}

bool is_staging_file_name(std::string_view name) {
  constexpr std::string_view prefix = ".tamsel-tmp-";
  if (name.size() != prefix.size() + 32 || name.substr(0, prefix.size()) != prefix) return false;
  for (char c : name.substr(prefix.size())) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

Result<SaveDestination> inspect_save_destination(const fs::path& destination) {
  if (!has_final_name(destination)) return make_error(ErrorCode::invalid, "invalid destination path");
  SaveDestination out;
  out.path = destination;
  struct stat st {};
  if (::lstat(destination.c_str(), &st) != 0) {
    if (errno == ENOENT) return out;
    return io_error("could not inspect destination: " + errno_text(errno));
  }
  const std::string shown = destination.string();
  if (S_ISLNK(st.st_mode)) {
    return make_error(ErrorCode::invalid, "destination is a symbolic link and was not replaced: " + shown +
                                              ". Save to the resolved file path instead");
  }
  if (!S_ISREG(st.st_mode)) return make_error(ErrorCode::invalid, "destination is not a regular file: " + shown);
  if ((st.st_mode & S_IWUSR) == 0) return make_error(ErrorCode::permission, "destination is read-only: " + shown);
  int fd = ::open(destination.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    return io_error("could not open existing destination " + shown + " safely: " + errno_text(errno));
  }
  UniqueFd held(fd);
  struct stat fst {};
  if (::fstat(fd, &fst) != 0) return io_error(errno_text(errno));
  if (!S_ISREG(fst.st_mode)) return make_error(ErrorCode::invalid, "destination is not a regular file: " + shown);
  out.identity = identity_from_stat(fst);
  out.held = std::move(held);
  return out;
}

Result<StagingFile> create_staging_file(const SaveDestination& destination) {
  if (!has_final_name(destination.path)) return make_error(ErrorCode::invalid, "invalid destination path");
  constexpr int kAttempts = 16;
  const fs::path parent = destination.path.parent_path();
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    Result<std::string> digits = random_hex_128();
    if (!digits) return io_error("could not create secure staging name: " + digits.error().message);
    const std::string name = ".tamsel-tmp-" + *digits;
    fs::path staging = parent.empty() ? fs::path(name) : parent / name;
    int fd = ::open(staging.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return io_error("could not create staging file: " + errno_text(errno));
    }
    // Held until the file is published or abandoned: tells a later sweep that its writer lives.
    (void)::flock(fd, LOCK_EX | LOCK_NB);
    return StagingFile{std::move(staging), UniqueFd(fd)};
  }
  return io_error("could not create staging file after " + std::to_string(kAttempts) +
                  " collision-safe attempts");
}

Status preserve_destination_acl(SaveDestination& destination, int staging_fd) {
  if (!destination.held.valid()) return ok_status();
  UniqueFd held = std::move(destination.held);
  struct stat st {};
  if (::fstat(held.get(), &st) != 0) {
    return io_error("could not inspect destination permissions: " + errno_text(errno));
  }
  // Group first (best effort: only groups the user belongs to), then the mode.
  (void)::fchown(staging_fd, static_cast<uid_t>(-1), st.st_gid);
  if (::fchmod(staging_fd, st.st_mode & 07777) != 0) {
    return io_error("could not preserve destination permissions: " + errno_text(errno));
  }
  acl_t acl = ::acl_get_fd(held.get());
  if (acl == nullptr) {
    if (errno == ENOTSUP || errno == ENOSYS) return ok_status();  // no ACLs on this file system
    return io_error("could not read destination ACL: " + errno_text(errno));
  }
  Status result = ok_status();
  int trivial = ::acl_equiv_mode(acl, nullptr);
  if (trivial < 0) {
    result = io_error("could not inspect destination ACL: " + errno_text(errno));
  } else if (trivial != 0 && ::acl_set_fd(staging_fd, acl) != 0) {
    result = io_error("could not preserve destination ACL: " + errno_text(errno));
  }
  ::acl_free(acl);
  return result;
}

Status commit_staged_file(SaveDestination& destination, const fs::path& staging_path, const fs::path& destination_path,
                          bool write_through) {
  bool nothing_there = false;
  struct stat st {};
  if (::lstat(destination.path.c_str(), &st) != 0) {
    if (errno != ENOENT) return io_error(errno_text(errno));
    if (destination.identity) return io_error(changed_text(destination.path));
    nothing_there = true;
  } else if (S_ISREG(st.st_mode)) {
    int fd = ::open(destination.path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return io_error(errno_text(errno));
    Result<FileIdentity> now = file_identity_of_handle(fd);
    ::close(fd);
    if (!now) return now.error();
    if (!destination.identity || !(*destination.identity == *now)) return io_error(changed_text(destination.path));
  } else if (destination.identity) {
    return io_error(changed_text(destination.path));
  }
  destination.held.reset();
  if (Status s = run_hook(StagingStep::before_commit, staging_path); !s) return s;
  if (nothing_there) {
    // Nothing stood there: publish without replacing anything that appeared since.
    if (::renameat2(AT_FDCWD, staging_path.c_str(), AT_FDCWD, destination_path.c_str(), RENAME_NOREPLACE) != 0) {
      if (errno == EEXIST) return io_error(changed_text(destination.path));
      return io_error(errno_text(errno));
    }
  } else if (::rename(staging_path.c_str(), destination_path.c_str()) != 0) {
    return io_error(errno_text(errno));
  }
  if (write_through) sync_folder_of(destination_path);
  return ok_status();
}

std::string fail_staged_write(const fs::path& staging_path, std::string_view text,
                              const std::optional<FileIdentity>& staging_identity) {
  if (staging_identity) {
    int fd = ::open(staging_path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      struct stat st {};
      // The staging file was written since its identity was taken, so only
      // the file object itself is compared.
      bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                  same_file_object(identity_from_stat(st), *staging_identity);
      ::close(fd);
      if (same && ::unlink(staging_path.c_str()) == 0) return "write failed: " + std::string(text);
    }
  }
  return "write failed: " + std::string(text) + "; Tamsel retained the staging file at " + staging_path.string() +
         " because it could not confirm the file at that path is the one this save created";
}

Status write_all(int fd, std::string_view bytes) {
  std::size_t off = 0;
  while (off < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + off, bytes.size() - off);
    if (n < 0) {
      if (errno == EINTR) continue;
      return io_error(errno_text(errno));
    }
    if (n == 0) return io_error("the write accepted no bytes");
    off += static_cast<std::size_t>(n);
  }
  return ok_status();
}

Status flush_folder_of(const fs::path& file) {
  fs::path parent = file.parent_path();
  if (parent.empty()) parent = ".";
  int dfd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return io_error(errno_text(errno));
  const int rc = ::fsync(dfd);
  const int err = errno;
  ::close(dfd);
  if (rc != 0) return io_error(errno_text(err));
  return ok_status();
}

Status sync_staging_file(int fd) {
  if (::fsync(fd) != 0) return io_error("could not sync staging file: " + errno_text(errno));
  return ok_status();
}

Status save_bytes_via_staging_file(const fs::path& destination, std::string_view bytes) {
  Result<SaveDestination> dest = inspect_save_destination(destination);
  if (!dest) return dest.error();
  Result<StagingFile> staging = create_staging_file(*dest);
  if (!staging) return staging.error();
  std::optional<FileIdentity> identity;
  if (auto id = file_identity_of_handle(staging->file.get())) identity = *id;
  auto fail = [&](const std::string& text) -> Status {
    staging->file.reset();
    return io_error(fail_staged_write(staging->path, text, identity));
  };
  if (Status s = preserve_destination_acl(*dest, staging->file.get()); !s) return fail(s.error().message);
  if (Status s = write_all(staging->file.get(), bytes); !s) return fail(s.error().message);
  if (Status s = run_hook(StagingStep::after_write, staging->path); !s) return fail(s.error().message);
  if (Status s = sync_staging_file(staging->file.get()); !s) return fail(s.error().message);
  if (Status s = verify_read_back(staging->file.get(), bytes); !s) return fail(s.error().message);
  // The staging file stays open (and locked) through the rename so that a
  // concurrent sweep never takes it for a dead writer's leftover.
  if (Status s = commit_staged_file(*dest, staging->path, destination, true); !s) return fail(s.error().message);
  return ok_status();
}

Result<StagedSave> prepare_staged_save(const fs::path& destination) {
  Result<SaveDestination> dest = inspect_save_destination(destination);
  if (!dest) return dest.error();
  Result<StagingFile> staging = create_staging_file(*dest);
  if (!staging) return staging.error();
  StagedSave save{std::move(*dest), std::move(*staging), std::nullopt, destination};
  if (auto id = file_identity_of_handle(save.staging.file.get())) save.staging_identity = *id;
  if (Status s = preserve_destination_acl(save.destination, save.staging.file.get()); !s) {
    save.staging.file.reset();
    return io_error(fail_staged_write(save.staging.path, s.error().message, save.staging_identity));
  }
  return save;
}

Status persist_staging_file(StagedSave& save) {
  if (Status s = run_hook(StagingStep::before_commit, save.staging.path); !s) {
    save.staging.file.reset();
    return io_error(fail_staged_write(save.staging.path, s.error().message, save.staging_identity));
  }
  if (::renameat2(AT_FDCWD, save.staging.path.c_str(), AT_FDCWD, save.destination_path.c_str(), RENAME_NOREPLACE) !=
      0) {
    const int err = errno;
    save.staging.file.reset();
    return io_error(fail_staged_write(save.staging.path, errno_text(err), save.staging_identity));
  }
  save.staging.file.reset();
  sync_folder_of(save.destination_path);
  return ok_status();
}

std::string abandon_staged_file(StagedSave&& save, std::string_view text) {
  save.staging.file.reset();
  save.destination.held.reset();
  return fail_staged_write(save.staging.path, text, save.staging_identity);
}

void remove_stale_staging_files(const fs::path& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  const int dfd = ::dirfd(dir);
  while (dirent* e = ::readdir(dir)) {
    if (!is_staging_file_name(e->d_name)) continue;
    int fd = ::openat(dfd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      struct stat now {};
      // Unlink only the very file that was checked.
      if (::fstatat(dfd, e->d_name, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == st.st_dev &&
          now.st_ino == st.st_ino) {
        (void)::unlinkat(dfd, e->d_name, 0);
      }
    }
    ::close(fd);
  }
  ::closedir(dir);
}

}  // namespace tamsel::platform
