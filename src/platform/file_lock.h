#pragma once
// Advisory whole-file locks (flock) that the system drops when the holding
// process ends, however it ends. Used for the single-instance guard and for
// lock files that mark a folder or session as in use.

#include <filesystem>

#include "common/clock.h"
#include "common/result.h"
#include "platform/unique_fd.h"

namespace tamsel::platform {

enum class LockAttempt { locked, held_elsewhere, failed };

class LockFile {
 public:
  // Opens (creating with mode 0600) the lock file; refuses a symbolic link.
  static Result<LockFile> open(const std::filesystem::path& path);

  LockFile() = default;
  LockFile(LockFile&&) noexcept = default;
  LockFile& operator=(LockFile&&) noexcept = default;

  // One non-waiting try for the exclusive lock. On `failed`, `last_errno()`
  // tells why.
  LockAttempt try_lock();
  // Tries every `step` until locked, held elsewhere past `timeout`, or failed.
  LockAttempt lock_within(Duration timeout, Duration step);

  bool held() const { return held_; }
  int last_errno() const { return last_errno_; }
  const std::filesystem::path& path() const { return path_; }
  // Drops the lock and closes the file.
  void close();

 private:
  UniqueFd fd_;
  std::filesystem::path path_;
  bool held_ = false;
  int last_errno_ = 0;
};

}  // namespace tamsel::platform
