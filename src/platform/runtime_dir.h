#pragma once
// The per-user folder for sockets and lock files of running instances.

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

}  // namespace tamsel::platform
