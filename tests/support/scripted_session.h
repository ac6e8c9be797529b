#pragma once
// Scripted sessions of the real program: a private Xvfb display, a fresh
// HOME with its own XDG folders, the program started there, driven with
// xdotool and close requests, watched through screenshots (ImageMagick's
// `import`), process CPU time and the files it leaves; a killed program can
// be started again in the same HOME. Everything is torn down afterwards (no
// process or folder is left behind).
//
//   ScriptedSessionOptions options;
//   options.executable = TAMSEL_EXE;
//   auto s = ScriptedSession::start(options);
//   if (!s.ok()) GTEST_SKIP() << s.why_not;
//   auto window = s.session->wait_for_window("Tamsel", 60s);
//
// Header-only; link X11 (close requests are sent as a window manager would).

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/private_display.h"
#include "support/temp_dir.h"

extern char** environ;

namespace tamsel::testing {

struct ScriptedSessionOptions {
  std::filesystem::path executable;
  std::vector<std::string> arguments;
  // Written to the settings folder before the program starts (none: no file).
  std::optional<std::string> settings_toml;
  // Extra "NAME=value" entries; they win over the inherited environment.
  std::vector<std::string> environment;
  int screen_width = 1600;
  int screen_height = 1000;
};

// An RGB screenshot.
struct Screenshot {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
  struct Pixel {
    int r = 0, g = 0, b = 0;
  };
  Pixel at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {};
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

struct WindowGeometry {
  int x = 0, y = 0, width = 0, height = 0;
};

class ScriptedSession {
 public:
  struct Started {
    std::unique_ptr<ScriptedSession> session;
    std::string why_not;  // why no session could start (tools or display missing)
    bool ok() const { return session != nullptr; }
  };

  static Started start(const ScriptedSessionOptions& options) {
    for (const char* tool : {"Xvfb", "xdotool", "import"}) {
      if (!tool_on_path(tool)) return {nullptr, std::string(tool) + " is not installed"};
    }
    std::unique_ptr<ScriptedSession> s(new ScriptedSession());
    if (s->dir_.path().empty()) return {nullptr, "no temporary folder"};
    s->server_ = PrivateDisplay::start(options.screen_width, options.screen_height);
    if (!s->server_) return {nullptr, "Xvfb did not start"};
    s->display_ = s->server_->name();
    s->make_home(options);
    s->options_ = options;
    if (!s->start_program(options)) return {nullptr, "the program did not start"};
    return {std::move(s), {}};
  }

  ~ScriptedSession() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  ScriptedSession(const ScriptedSession&) = delete;
  ScriptedSession& operator=(const ScriptedSession&) = delete;

  pid_t pid() const { return pid_; }
  const std::string& display() const { return display_; }
  std::filesystem::path home() const { return dir_.path() / "home"; }
  std::filesystem::path config_dir() const { return home() / ".config" / "Tamsel"; }
  std::filesystem::path crash_log() const { return config_dir() / "crash.log"; }
  std::filesystem::path message_sink() const { return dir_.path() / "messages"; }
  std::filesystem::path program_errors_file() const { return dir_.path() / "program-errors"; }
  // Why the program is gone, for a failure message: its exit status and the
  // end of its error output.
  std::string end_report() {
    const bool alive = running();
    std::string errors = read_file(program_errors_file());
    if (errors.size() > 4000) errors.erase(0, errors.size() - 4000);
    // Error boxes go to the message sink rather than to the error stream.
    std::string boxes = read_file(message_sink());
    if (boxes.size() > 2000) boxes.erase(0, boxes.size() - 2000);
    return (alive ? std::string("still running") : "exit status " + std::to_string(exit_code_)) + "\n" + errors + boxes;
  }

  // The id of the first visible window whose name is exactly `name`.
  std::optional<std::string> wait_for_window(const std::string& name, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      if (!running()) {
        if (!retry_failed_graphics_start()) break;
        continue;
      }
      std::string out;
      if (run_tool({"xdotool", "search", "--onlyvisible", "--name", "^" + name + "$"}, &out) == 0) {
        std::istringstream lines(out);
        std::string id;
        if (std::getline(lines, id) && !id.empty()) return id;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return std::nullopt;
  }

  std::optional<WindowGeometry> geometry(const std::string& window) {
    std::string out;
    if (run_tool({"xdotool", "getwindowgeometry", "--shell", window}, &out) != 0) return std::nullopt;
    WindowGeometry g;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      const auto eq = line.find('=');
      if (eq == std::string::npos) continue;
      const std::string key = line.substr(0, eq);
      const int value = std::atoi(line.c_str() + eq + 1);
      if (key == "X") g.x = value;
      if (key == "Y") g.y = value;
      if (key == "WIDTH") g.width = value;
      if (key == "HEIGHT") g.height = value;
    }
    return g;
  }

  // Runs xdotool with these arguments on the session's display; its exit status.
  int xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    return run_tool(args, nullptr);
  }

  // The whole screen.
  std::optional<Screenshot> screenshot() {
    const std::filesystem::path file = dir_.path() / "screen.ppm";
    if (run_tool({"import", "-window", "root", "-depth", "8", "ppm:" + file.string()}, nullptr) != 0) return std::nullopt;
    return read_ppm(file);
  }

  // Takes screenshots until `check` accepts one, or the time runs out (the last one taken).
  template <class Check>
  std::optional<Screenshot> screenshot_until(Check check, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    std::optional<Screenshot> shot;
    do {
      shot = screenshot();
      if (shot && check(*shot)) return shot;
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    } while (std::chrono::steady_clock::now() < until && running());
    return shot;
  }

  // Sends the window a close request, as a window manager's close button does.
  bool request_close(const std::string& window) {
    Display* d = XOpenDisplay(display_.c_str());
    if (!d) return false;
    const Window w = static_cast<Window>(std::stoul(window));
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(d, w, False, NoEventMask, &e);
    XFlush(d);
    XCloseDisplay(d);
    return sent != 0;
  }

  // Asks the program to end, as the system does at log-out.
  void terminate() {
    if (pid_ > 0) ::kill(pid_, SIGTERM);
  }

  // Ends the program at once, as a crash or a power cut would: nothing of it
  // runs any more (wait for it with wait_exit).
  void kill_now() {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
  }

  // Starts the program again, on the same display with the same HOME and
  // options, once the last run has ended; false while it still runs.
  bool start_again() {
    if (running()) return false;
    start_retries_ = 0;
    return start_program(options_);
  }

  // The program's user and system CPU time so far, in seconds.
  std::optional<double> cpu_seconds() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(text.substr(close + 2));
    std::vector<std::string> f;
    for (std::string v; fields >> v;) f.push_back(v);
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    if (f.size() < 13) return std::nullopt;
    const double ticks = static_cast<double>(::sysconf(_SC_CLK_TCK));
    return (std::stod(f[11]) + std::stod(f[12])) / ticks;
  }

  bool running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      pid_ = -1;
      return false;
    }
    return true;
  }

  // The program's exit status once it ended, or nothing on time-out.
  std::optional<int> wait_exit(std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (running()) {
      if (std::chrono::steady_clock::now() >= until) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return exit_code_;
  }

  static std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

 private:
  ScriptedSession() = default;

  std::vector<std::string> tool_environment() const {
    std::vector<std::string> env{"DISPLAY=" + display_, "HOME=" + home().string()};
    if (const char* path = std::getenv("PATH")) env.push_back(std::string("PATH=") + path);
    return env;
  }

  // Runs a helper tool on the display; its exit status (its output into `out`).
  int run_tool(const std::vector<std::string>& args, std::string* out) {
    int fds[2] = {-1, -1};
    if (out && ::pipe2(fds, O_CLOEXEC) != 0) return -1;
    const pid_t pid = spawn_process(args, tool_environment(), out ? fds[1] : -1, true);
    if (out) {
      ::close(fds[1]);
      char buffer[4096];
      for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) out->append(buffer, static_cast<std::size_t>(n));
      ::close(fds[0]);
    }
    if (pid < 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  void make_home(const ScriptedSessionOptions& options) {
    namespace fs = std::filesystem;
    fs::create_directories(home() / ".config");
    fs::create_directories(home() / ".local" / "share");
    fs::create_directories(home() / ".cache");
    fs::create_directories(dir_.path() / "runtime");
    ::chmod((dir_.path() / "runtime").c_str(), 0700);
    if (options.settings_toml) {
      fs::create_directories(config_dir());
      ::chmod(config_dir().c_str(), 0700);
      std::ofstream(config_dir() / "settings.toml") << *options.settings_toml;
    }
  }

  // A start on a display that is busy starting other programs now and then
  // fails to get its window or graphics device, which the program reports in
  // a box and ends with status 1. Such a start is tried again (twice at most),
  // with the box shown in the test's output.
  bool retry_failed_graphics_start() {
    if (exit_code_ != 1 || start_retries_ >= 2) return false;
    const std::string boxes = read_file(message_sink());
    if (boxes.find("initialize the graphics device") == std::string::npos) return false;
    std::cerr << "[ retry ] the program could not start its graphics: " << boxes << "\n";
    std::filesystem::remove(message_sink());
    ++start_retries_;
    return start_program(options_);
  }

  bool start_program(const ScriptedSessionOptions& options) {
    std::vector<std::string> env = options.environment;
    const std::vector<std::string> own = {
        "DISPLAY=" + display_,
        "HOME=" + home().string(),
        "XDG_CONFIG_HOME=" + (home() / ".config").string(),
        "XDG_DATA_HOME=" + (home() / ".local" / "share").string(),
        "XDG_CACHE_HOME=" + (home() / ".cache").string(),
        "XDG_RUNTIME_DIR=" + (dir_.path() / "runtime").string(),
        "TAMSEL_MESSAGE_SINK=" + message_sink().string(),
        "SDL_AUDIODRIVER=dummy",
        // Drivers unloaded at exit leave unattributable leak reports.
        "ASAN_OPTIONS=detect_leaks=0",
    };
    env.insert(env.end(), own.begin(), own.end());
    for (char** e = environ; *e; ++e) {
      const std::string kv(*e);
      const std::string key = kv.substr(0, kv.find('='));
      bool replaced = false;
      for (const auto& mine : env) replaced = replaced || mine.compare(0, key.size() + 1, key + "=") == 0;
      if (!replaced && key != "XDG_SESSION_ID" && key != "SESSIONNAME" && key != "WAYLAND_DISPLAY") env.push_back(kv);
    }
    std::vector<std::string> args{options.executable.string()};
    args.insert(args.end(), options.arguments.begin(), options.arguments.end());
    // The program's own error output is kept for the test's failure messages.
    const int err = ::open(program_errors_file().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    pid_ = spawn_process(args, env, -1, false, err);
    if (err >= 0) ::close(err);
    return pid_ > 0;
  }

  static std::optional<Screenshot> read_ppm(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, max = 0;
    if (!(in >> magic >> width >> height >> max) || magic != "P6" || max != 255 || width <= 0 || height <= 0) {
      return std::nullopt;
    }
    in.get();
    Screenshot s;
    s.width = width;
    s.height = height;
    s.rgb.resize(static_cast<std::size_t>(width) * height * 3);
    if (!in.read(reinterpret_cast<char*>(s.rgb.data()), static_cast<std::streamsize>(s.rgb.size()))) {
      return std::nullopt;
    }
    return s;
  }

  TempDir dir_;
  std::optional<PrivateDisplay> server_;
  std::string display_;
  pid_t pid_ = -1;
  ScriptedSessionOptions options_;
  int start_retries_ = 0;
  int exit_code_ = -1;
};

}  // namespace tamsel::testing
