#include "settings/config_lock.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/runtime_dir.h"
#include "platform/system_error_text.h"

namespace tamsel::settings {

namespace fs = std::filesystem;

Result<ConfigLock> lock_config_folder(const fs::path& folder, std::string_view file_name,
                                      std::uint32_t wait_seconds) {
  if (Status made = platform::create_private_folders(folder); !made) {
    return make_error(ErrorCode::io, "could not create the lock folder (" + made.error().message + ")");
  }
  const fs::path path = folder / fs::path(std::string(file_name));
  auto file = platform::LockFile::open(path);
  if (!file) return make_error(ErrorCode::io, "could not open the config lock (" + file.error().message + ")");
  switch (file->lock_within(std::chrono::seconds(wait_seconds), std::chrono::milliseconds(10))) {
    case platform::LockAttempt::locked:
      return ConfigLock(std::move(file).value());
    case platform::LockAttempt::held_elsewhere:
      return make_error(ErrorCode::busy,
                        "timed out waiting for another Tamsel process to finish updating " + path.string());
    case platform::LockAttempt::failed:
      break;
  }
  return make_error(ErrorCode::io,
                    "could not lock " + path.string() + " (" + platform::errno_text(file->last_errno()) + ")");
}

}  // namespace tamsel::settings
