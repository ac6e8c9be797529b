#include "platform/process_info.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string_view>

#include "platform/system_error_text.h"

namespace tamsel::platform {
namespace {

Result<std::string> canonical(const std::string& path) {
  std::unique_ptr<char, decltype(&::free)> resolved(::realpath(path.c_str(), nullptr), &::free);
  if (!resolved) return make_error(ErrorCode::io, errno_text(errno));
  return std::string(resolved.get());
}

// When the file a process was started from has been deleted or replaced (a
// package upgrade renames the new program over the old one), its exe link no
// longer resolves: the system reports the old path followed by " (deleted)".
// The process still runs the program of that path, so that path is its
// executable. The suffix is believed only when the running file really has no
// name left, so a file that is merely called "… (deleted)" is not mistaken.
std::optional<std::string> replaced_executable_path(const std::string& link) {
  struct stat running {};
  if (::stat(link.c_str(), &running) != 0 || running.st_nlink != 0) return std::nullopt;
  std::string target(PATH_MAX, '\0');
  const ssize_t n = ::readlink(link.c_str(), target.data(), target.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return std::nullopt;
  target.resize(static_cast<std::size_t>(n));
  constexpr std::string_view kSuffix = " (deleted)";
  if (!std::string_view(target).ends_with(kSuffix)) return std::nullopt;
  target.resize(target.size() - kSuffix.size());
  const std::filesystem::path old_path(target);
  if (!old_path.is_absolute() || !old_path.has_filename()) return std::nullopt;
  auto folder = canonical(old_path.parent_path().string());
  if (!folder) return std::nullopt;
  return (std::filesystem::path(*folder) / old_path.filename()).string();
}

Result<std::string> executable_behind(const std::string& link) {
  auto resolved = canonical(link);
  if (resolved) return resolved;
  if (auto replaced = replaced_executable_path(link)) return std::move(*replaced);
  return resolved;
}

}  // namespace

Result<std::string> canonical_executable_path() { return executable_behind("/proc/self/exe"); }

std::optional<std::string> executable_path_of(pid_t pid) {
  if (pid <= 0) return std::nullopt;
  auto r = executable_behind("/proc/" + std::to_string(pid) + "/exe");
  if (!r) return std::nullopt;
  return std::move(r).value();
}

std::optional<std::string> executable_folder() {
  auto r = canonical_executable_path();
  if (!r) return std::nullopt;
  return std::filesystem::path(r.value()).parent_path().string();
}

pid_t current_process_id() { return ::getpid(); }
uid_t current_user_id() { return ::getuid(); }

}  // namespace tamsel::platform
