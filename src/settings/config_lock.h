#pragma once
// Cross-process exclusive locks on named lock files (flock), used by the
// settings folder migration and the autosave session lock. The lock excludes
// processes, not threads; waiting polls every 10 ms on the caller's thread.

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "common/result.h"
#include "platform/file_lock.h"

namespace tamsel::settings {

// A held lock; released when dropped or by `release`. The lock file stays.
class ConfigLock {
 public:
  ConfigLock() = default;
  explicit ConfigLock(platform::LockFile lock) : lock_(std::move(lock)) {}
  bool held() const { return lock_.held(); }
  const std::filesystem::path& path() const { return lock_.path(); }
  void release() { lock_.close(); }

 private:
  platform::LockFile lock_;
};

// Creates `folder` (with parents, mode 0700), opens or creates `file_name` in it
// without following a link, and takes its exclusive lock, waiting at most
// `wait_seconds` (0: exactly one attempt). Errors: "could not create the lock
// folder ({error})", "could not open the config lock ({error})", "could not lock
// {path} ({error})", "timed out waiting for another Tamsel process to finish
// updating {path}".
Result<ConfigLock> lock_config_folder(const std::filesystem::path& folder, std::string_view file_name,
                                      std::uint32_t wait_seconds);

}  // namespace tamsel::settings
