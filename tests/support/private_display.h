#pragma once
// A private Xvfb display for one test, so that pointer and window checks see
// no other test's windows; stopped with the object. With the helpers that
// start processes with an exact argument list and environment.
//
// Header-only; needs no X11 headers (safe beside SDL and the app's headers).

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace tamsel::testing {

// Whether `tool` is an executable in one of the PATH folders.
inline bool tool_on_path(const char* tool) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (::access((std::filesystem::path(dir) / tool).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// Starts `args` with exactly `env`, standard input from /dev/null, standard
// output into `out_fd` and errors into `err_fd` (else /dev/null). Descriptors
// without close-on-exec are inherited. -1 when it could not start.
inline pid_t spawn_process(const std::vector<std::string>& args, const std::vector<std::string>& env, int out_fd,
                           bool search_path, int err_fd = -1) {
  std::vector<char*> argv;
  std::vector<std::string> a = args;
  for (auto& s : a) argv.push_back(s.data());
  argv.push_back(nullptr);
  std::vector<std::string> e = env;
  std::vector<char*> envp;
  for (auto& s : e) envp.push_back(s.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  if (out_fd >= 0) {
    posix_spawn_file_actions_adddup2(&fa, out_fd, 1);
  } else {
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  }
  if (err_fd >= 0) {
    posix_spawn_file_actions_adddup2(&fa, err_fd, 2);
  } else {
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  }
  pid_t pid = -1;
  const int rc = search_path ? posix_spawnp(&pid, a[0].c_str(), &fa, nullptr, argv.data(), envp.data())
                             : posix_spawn(&pid, a[0].c_str(), &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  return rc == 0 ? pid : -1;
}

class PrivateDisplay {
 public:
  // A display of `width` x `height` x 24 once it accepts clients; none when
  // Xvfb is missing or did not start.
  static std::optional<PrivateDisplay> start(int width, int height) {
    if (!tool_on_path("Xvfb")) return std::nullopt;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    // The write end must survive the exec: give Xvfb a plain duplicate.
    const int inherited = ::fcntl(fds[1], F_DUPFD, 10);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    std::vector<std::string> env;
    if (const char* path = std::getenv("PATH")) env.push_back(std::string("PATH=") + path);
    const pid_t pid =
        spawn_process({"Xvfb", "-displayfd", std::to_string(inherited), "-screen", "0", screen, "-nolisten", "tcp"},
                      env, -1, true);
    ::close(inherited);
    ::close(fds[1]);
    std::string number;
    char c;
    // Xvfb writes the display number once it accepts clients.
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    PrivateDisplay display(pid);
    if (pid < 0 || number.empty()) return std::nullopt;
    display.name_ = ":" + number;
    return display;
  }

  PrivateDisplay(PrivateDisplay&& o) noexcept : pid_(std::exchange(o.pid_, -1)), name_(std::move(o.name_)) {}
  PrivateDisplay& operator=(PrivateDisplay&& o) noexcept {
    if (this != &o) {
      stop();
      pid_ = std::exchange(o.pid_, -1);
      name_ = std::move(o.name_);
    }
    return *this;
  }
  ~PrivateDisplay() { stop(); }

  // The DISPLAY value, e.g. ":12".
  const std::string& name() const { return name_; }

 private:
  explicit PrivateDisplay(pid_t pid) : pid_(pid) {}
  void stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }
  pid_t pid_ = -1;
  std::string name_;
};

}  // namespace tamsel::testing
