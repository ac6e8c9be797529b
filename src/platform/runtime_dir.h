#pragma once
// Private per-user folders: the one for sockets and lock files of running
// instances, and the making of folders closed to other users.

#include <filesystem>

#include "common/result.h"

namespace tamsel::platform {

// $XDG_RUNTIME_DIR when it is set to an absolute folder owned by this user and
// closed to others; otherwise "/tmp/tamsel-<uid>", created with mode 0700 and
// checked to be a real folder (not a link) owned by this user and closed to
// others.
Result<std::filesystem::path> private_runtime_dir();

// Checks that `dir` is a folder (not a link) owned by `uid` with no access for
// group or others.
Status check_private_folder(const std::filesystem::path& dir, uid_t uid);

// Creates `folder` and every missing parent with mode 0700; folders that exist
// are left as they are. Fails with the system's text when a folder cannot be
// made or `folder` is not a folder in the end.
Status create_private_folders(const std::filesystem::path& folder);

}  // namespace tamsel::platform
