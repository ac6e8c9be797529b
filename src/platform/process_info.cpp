#include "platform/process_info.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>

#include "platform/system_error_text.h"

namespace tamsel::platform {
namespace {

Result<std::string> canonical(const std::string& link) {
  std::unique_ptr<char, decltype(&::free)> resolved(::realpath(link.c_str(), nullptr), &::free);
  if (!resolved) return make_error(ErrorCode::io, errno_text(errno));
  return std::string(resolved.get());
}

}  // namespace

Result<std::string> canonical_executable_path() { return canonical("/proc/self/exe"); }

std::optional<std::string> executable_path_of(pid_t pid) {
  if (pid <= 0) return std::nullopt;
  auto r = canonical("/proc/" + std::to_string(pid) + "/exe");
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
