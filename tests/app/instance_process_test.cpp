// The single-instance rules between real processes of the program: a second
// launch hands its request to the first, reports a stopped first instance as
// not responding, and takes over from one that was killed.
//
// Every wait is for a sign the program gives (its socket accepting, its exit)
// with a bound far above any start-up time, so only a real hang fails a test;
// a slow or loaded machine only makes them take longer.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/single_instance.h"
#include "platform/local_socket.h"
#include "support/temp_dir.h"
#include "test_paths.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Far above start-up under the sanitizers on a loaded machine.
constexpr std::chrono::seconds kHang = 120s;

std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class InstanceProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (tests run under xvfb-run)";
    std::filesystem::create_directory(dir_ / "rt");
    ::chmod((dir_ / "rt").c_str(), 0700);
    env_strings_ = {"XDG_RUNTIME_DIR=" + (dir_ / "rt").string(), "XDG_CONFIG_HOME=" + (dir_ / "cfg").string(),
                    "TAMSEL_MESSAGE_SINK=" + (dir_ / "sink").string(), "ASAN_OPTIONS=detect_leaks=0",
                    "SDL_AUDIODRIVER=dummy"};
    for (char** e = environ; *e; ++e) {
      std::string kv(*e);
      std::string key = kv.substr(0, kv.find('='));
      if (key != "XDG_RUNTIME_DIR" && key != "XDG_CONFIG_HOME" && key != "TAMSEL_MESSAGE_SINK" &&
          key != "ASAN_OPTIONS" && key != "XDG_SESSION_ID" && key != "SESSIONNAME")
        env_strings_.push_back(kv);
    }
  }
  void TearDown() override {
    for (pid_t p : running_) {
      ::kill(p, SIGCONT);
      ::kill(p, SIGKILL);
      ::waitpid(p, nullptr, 0);
    }
  }

  pid_t spawn(std::vector<std::string> args, std::vector<std::string> extra_env = {},
              std::string exe = TAMSEL_EXE) {
    std::vector<char*> argv;
    argv.push_back(exe.data());
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& s : extra_env) envp.push_back(s.data());  // first wins in getenv
    for (auto& s : env_strings_) envp.push_back(s.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    EXPECT_EQ(rc, 0);
    running_.push_back(pid);
    return pid;
  }

  // Waits for `pid` to exit; its exit status, or -1 on time-out.
  int wait_exit(pid_t pid, std::chrono::seconds limit) {
    auto until = Clock::now() + limit;
    while (Clock::now() < until) {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        std::erase(running_, pid);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(20ms);
    }
    return -1;
  }

  bool wait_for_log(const std::string& needle, std::chrono::seconds limit) {
    auto until = Clock::now() + limit;
    while (Clock::now() < until) {
      if (slurp(dir_ / "cfg" / "Tamsel" / "crash.log").find(needle) != std::string::npos) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  // The open-file socket of instances of `exe` started from this test.
  std::filesystem::path socket_of(const std::string& exe) const {
    const std::string canonical = std::filesystem::canonical(exe).string();
    return tamsel::app::instance_names(dir_ / "rt", tamsel::app::session_tag(), tamsel::app::instance_hash(canonical))
        .socket_path;
  }

  // Waits until an instance accepts connections on `socket`. Its server starts
  // after the event loop (and with it the quit-signal handling) exists; the
  // empty connection made here is dropped unheard.
  bool wait_until_serving(const std::filesystem::path& socket, std::chrono::seconds limit) {
    auto until = Clock::now() + limit;
    while (Clock::now() < until) {
      if (tamsel::platform::LocalStream::connect(socket).ok()) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  tamsel::testing::TempDir dir_;
  std::vector<std::string> env_strings_;
  std::vector<pid_t> running_;
};

TEST_F(InstanceProcessTest, SecondLaunchForwardsThenReportsAStoppedInstanceThenTakesOver) {
  const std::filesystem::path sink = dir_ / "sink";
  const std::filesystem::path socket = socket_of(TAMSEL_EXE);
  // Launchers may set a login-session id for one launch and not the next; both
  // are the same user on the same display, so they meet.
  pid_t first = spawn({}, {"XDG_SESSION_ID=c2", "SESSIONNAME=Console"});
  ASSERT_TRUE(wait_until_serving(socket, kHang));
  ASSERT_TRUE(wait_for_log("pid=" + std::to_string(first) + " input_trace=off", kHang));
  EXPECT_NE(slurp(dir_ / "cfg" / "Tamsel" / "crash.log").find("] headroom=n/a | session start: Tamsel 0.9.0 build "),
            std::string::npos);

  std::ofstream(dir_ / "page.png") << "x";
  EXPECT_EQ(wait_exit(spawn({(dir_ / "page.png").string()}), kHang), 0);
  EXPECT_EQ(wait_exit(spawn({}), kHang), 0);
  EXPECT_FALSE(std::filesystem::exists(sink));  // delivered: nothing was shown

  ASSERT_EQ(::kill(first, SIGSTOP), 0);
  auto t0 = Clock::now();
  EXPECT_EQ(wait_exit(spawn({}), kHang), 0);
  EXPECT_GT(Clock::now() - t0, 6s);  // both waiting phases ran out first
  EXPECT_EQ(slurp(sink),
            "Tamsel\tTamsel is already running but not responding. Close it from the taskbar or the system monitor, "
            "then try again.\n");

  ::kill(first, SIGKILL);
  ::waitpid(first, nullptr, 0);
  std::erase(running_, first);
  std::filesystem::remove(sink);
  pid_t next = spawn({});
  ASSERT_TRUE(wait_until_serving(socket, kHang));
  EXPECT_EQ(wait_exit(spawn({}), kHang), 0);
  EXPECT_FALSE(std::filesystem::exists(sink));  // handed over, not reported
  // Start-up may still be busy; the signal waits in the event loop and ends it normally.
  ::kill(next, SIGTERM);
  EXPECT_EQ(wait_exit(next, kHang), 0);
}

// A package upgrade renames a new program file over the one that runs. The
// running copy is alive and serves its socket, so a launch of the new file
// must hand its request over rather than report it as not responding.
TEST_F(InstanceProcessTest, ProgramFileReplacedUnderTheRunningCopyStillGetsTheRequest) {
  std::filesystem::create_directory(dir_ / "bin");
  const std::string program = (std::filesystem::canonical(dir_.path()) / "bin" / "tamsel").string();
  std::filesystem::copy_file(TAMSEL_EXE, program);
  pid_t first = spawn({}, {}, program);
  ASSERT_TRUE(wait_until_serving(socket_of(program), kHang));

  std::filesystem::copy_file(TAMSEL_EXE, program + ".new");
  std::filesystem::rename(program + ".new", program);
  std::ofstream(dir_ / "page.png") << "x";
  EXPECT_EQ(wait_exit(spawn({(dir_ / "page.png").string()}, {}, program), kHang), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "sink"));  // delivered, not reported
  EXPECT_EQ(::waitpid(first, nullptr, WNOHANG), 0);        // and the running copy goes on
}

TEST_F(InstanceProcessTest, NoGraphicsDeviceEndsStartUpWithTheBoxAndExitCode1) {
  pid_t p = spawn({}, {"VK_ICD_FILENAMES=" + (dir_ / "no-such-driver.json").string()});
  EXPECT_EQ(wait_exit(p, kHang), 1);
  std::string shown = slurp(dir_ / "sink");
  EXPECT_EQ(shown.rfind("Tamsel can't start\tTamsel couldn't initialize the graphics device.\\n\\n", 0), 0u)
      << shown;
  EXPECT_NE(shown.find("(Details: "), std::string::npos);
}

}  // namespace
