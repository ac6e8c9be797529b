#include "platform/file_dialog.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <optional>
#include <utility>
#include <cstdlib>

#include "platform/unique_fd.h"

extern char** environ;

namespace tamsel::platform {

namespace {

std::string file_dialog_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

void file_dialog_add_filters(std::vector<std::string>& argv, const std::vector<FileDialogFilter>& filters) {
  for (const FileDialogFilter& f : filters) {
    std::string line = "--file-filter=" + f.name + " |";
    for (const std::string& ext : f.extensions) {
      line += " *." + ext;
      if (const std::string upper = file_dialog_upper(ext); upper != ext) line += " *." + upper;
    }
    argv.push_back(std::move(line));
  }
}

// Runs `argv` with its standard output in a pipe; the exit status and the
// output, or none when the program could not be started.
std::optional<std::pair<int, std::string>> file_dialog_run_capturing(const std::vector<std::string>& argv) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  UniqueFd read_end(fds[0]);
  UniqueFd write_end(fds[1]);
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return std::nullopt;
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, write_end.get(), STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  write_end.reset();
  if (spawned != 0) return std::nullopt;
  std::string output;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(read_end.get(), buffer, sizeof buffer);
    if (n > 0) {
      output.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  // A program the spawner could not find exits with 127 from the child.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return std::nullopt;
  return std::pair{WIFEXITED(status) ? WEXITSTATUS(status) : -1, std::move(output)};
}

}  // namespace

std::filesystem::path default_dialog_folder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  std::error_code ec;
  std::filesystem::path here = std::filesystem::current_path(ec);
  return ec ? std::filesystem::path("/") : here;
}

std::vector<std::string> open_file_dialog_argv(const OpenFileDialogRequest& request) {
  std::vector<std::string> argv = {"zenity", "--file-selection", "--title=" + request.title};
  if (!request.start_folder.empty()) {
    // A trailing separator makes the chooser open the folder itself.
    argv.push_back("--filename=" + (request.start_folder / "").string());
  }
  if (request.several) {
    argv.push_back("--multiple");
    argv.push_back("--separator=\n");
  }
  file_dialog_add_filters(argv, request.filters);
  return argv;
}

std::vector<std::string> save_file_dialog_argv(const SaveFileDialogRequest& request) {
  std::vector<std::string> argv = {"zenity", "--file-selection", "--save", "--title=" + request.title};
  const std::filesystem::path folder = request.start_folder.empty() ? default_dialog_folder() : request.start_folder;
  argv.push_back("--filename=" + (folder / request.file_name).string());
  file_dialog_add_filters(argv, request.filters);
  return argv;
}

std::vector<std::filesystem::path> parse_open_file_dialog_output(std::string_view output, bool several) {
  std::vector<std::filesystem::path> paths;
  while (!output.empty()) {
    const std::size_t end = output.find('\n');
    const std::string_view line = output.substr(0, end);
    if (!line.empty()) paths.emplace_back(std::string(line));
    if (end == std::string_view::npos) break;
    output.remove_prefix(end + 1);
  }
  if (!several && paths.size() > 1) paths.resize(1);
  return paths;
}

Result<std::optional<std::vector<std::filesystem::path>>> show_open_file_dialog(const OpenFileDialogRequest& request) {
  const auto ran = file_dialog_run_capturing(open_file_dialog_argv(request));
  if (!ran) {
    return make_error(ErrorCode::unsupported,
                      "No file chooser could be started. Install zenity to choose files from Tamsel.");
  }
  // 0: files chosen; 1: cancelled or closed; anything else is a failure of the chooser.
  if (ran->first == 1) return std::optional<std::vector<std::filesystem::path>>{};
  if (ran->first != 0) return make_error(ErrorCode::io, "The file chooser stopped unexpectedly.");
  std::vector<std::filesystem::path> paths = parse_open_file_dialog_output(ran->second, request.several);
  if (paths.empty()) return std::optional<std::vector<std::filesystem::path>>{};
  return std::optional<std::vector<std::filesystem::path>>{std::move(paths)};
}

Result<std::optional<std::filesystem::path>> show_save_file_dialog(const SaveFileDialogRequest& request) {
  const auto ran = file_dialog_run_capturing(save_file_dialog_argv(request));
  if (!ran) {
    return make_error(ErrorCode::unsupported,
                      "No file chooser could be started. Install zenity to choose files from Tamsel.");
  }
  if (ran->first == 1) return std::optional<std::filesystem::path>{};
  if (ran->first != 0) return make_error(ErrorCode::io, "The file chooser stopped unexpectedly.");
  std::vector<std::filesystem::path> paths = parse_open_file_dialog_output(ran->second, false);
  if (paths.empty()) return std::optional<std::filesystem::path>{};
  return std::optional<std::filesystem::path>{std::move(paths.front())};
}

}  // namespace tamsel::platform
