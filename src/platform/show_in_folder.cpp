#include "platform/show_in_folder.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <system_error>
#include <thread>

extern char** environ;

namespace tamsel::platform {

namespace {

bool folder_uri_byte_is_plain(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~' || c == '/';
}

std::filesystem::path folder_absolute(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::path abs = std::filesystem::absolute(path, ec);
  return ec ? path : abs.lexically_normal();
}

}  // namespace

std::string file_uri(const std::filesystem::path& absolute_path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (const char ch : absolute_path.native()) {
    const auto c = static_cast<unsigned char>(ch);
    if (folder_uri_byte_is_plain(c)) {
      uri.push_back(ch);
    } else {
      uri.push_back('%');
      uri.push_back(kHex[c >> 4]);
      uri.push_back(kHex[c & 0xF]);
    }
  }
  return uri;
}

std::vector<std::vector<std::string>> show_in_folder_plan(const std::filesystem::path& path, bool file_exists) {
  const std::filesystem::path abs = folder_absolute(path);
  std::vector<std::vector<std::string>> plan;
  if (file_exists) {
    plan.push_back({"dbus-send", "--session", "--print-reply", "--reply-timeout=5000",
                    "--dest=org.freedesktop.FileManager1", "--type=method_call", "/org/freedesktop/FileManager1",
                    "org.freedesktop.FileManager1.ShowItems", "array:string:" + file_uri(abs), "string:"});
  }
  const std::filesystem::path parent = abs.parent_path();
  if (!parent.empty() && parent != abs) plan.push_back({"xdg-open", file_uri(parent)});
  return plan;
}

bool run_program_and_wait(const std::vector<std::string>& argv) {
  if (argv.empty()) return false;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void show_in_folder(const std::filesystem::path& path, std::function<bool(const std::vector<std::string>&)> run) {
  std::error_code ec;
  const bool exists = std::filesystem::exists(path, ec) && !ec;
  auto plan = show_in_folder_plan(path, exists);
  if (plan.empty()) return;
  std::thread([plan = std::move(plan), run = std::move(run)] {
    for (const auto& argv : plan) {
      if (run(argv)) return;
    }
  }).detach();
}

}  // namespace tamsel::platform
