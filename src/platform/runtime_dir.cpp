#include "platform/runtime_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/system_error_text.h"

namespace tamsel::platform {

namespace fs = std::filesystem;

Status check_private_folder(const fs::path& dir, uid_t uid) {
  struct stat st{};
  if (::lstat(dir.c_str(), &st) != 0) return make_error(ErrorCode::io, dir.string() + ": " + errno_text(errno));
  if (!S_ISDIR(st.st_mode)) return make_error(ErrorCode::permission, dir.string() + " is not a folder");
  if (st.st_uid != uid) return make_error(ErrorCode::permission, dir.string() + " belongs to another user");
  if ((st.st_mode & 077) != 0) return make_error(ErrorCode::permission, dir.string() + " is open to other users");
  return ok_status();
}

Status create_private_folders(const fs::path& folder) {
  fs::path partial;
  for (const fs::path& part : folder) {
    partial /= part;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return make_error(ErrorCode::io, errno_text(errno));
  }
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return make_error(ErrorCode::io, errno_text(errno));
  if (!S_ISDIR(st.st_mode)) return make_error(ErrorCode::io, errno_text(ENOTDIR));
  return ok_status();
}

Result<fs::path> private_runtime_dir() {
  const uid_t uid = ::getuid();
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg && *xdg && fs::path(xdg).is_absolute()) {
    if (check_private_folder(xdg, uid)) return fs::path(xdg);
  }
  fs::path dir = fs::path("/tmp") / ("tamsel-" + std::to_string(uid));
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    return make_error(ErrorCode::io, dir.string() + ": " + errno_text(errno));
  }
  Status ok = check_private_folder(dir, uid);
  if (!ok) return ok.error();
  return dir;
}

}  // namespace tamsel::platform
