#include "settings/config_lock.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/system_error_text.h"

namespace tamsel::settings {

namespace fs = std::filesystem;

namespace {

// mkdir -p with mode 0700 for every folder it creates.
int create_folders(const fs::path& folder) {
  fs::path partial;
  for (const fs::path& part : folder) {
    partial /= part;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  }
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  return 0;
}

}  // namespace

Result<ConfigLock> lock_config_folder(const fs::path& folder, std::string_view file_name,
                                      std::uint32_t wait_seconds) {
  if (int err = create_folders(folder); err != 0) {
    return make_error(ErrorCode::io, "could not create the lock folder (" + platform::errno_text(err) + ")");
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
