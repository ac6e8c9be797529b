// The single-instance rules between real processes of the program: a second
// launch hands its request to the first, reports a stopped first instance as
// not responding, and takes over from one that was killed.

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

#include "support/temp_dir.h"
#include "test_paths.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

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

  pid_t spawn(std::vector<std::string> args, std::vector<std::string> extra_env = {}) {
    std::vector<char*> argv;
    std::string exe = TAMSEL_EXE;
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

  bool wait_for_socket(std::chrono::seconds limit) {
    auto until = Clock::now() + limit;
    while (Clock::now() < until) {
      for (auto& e : std::filesystem::directory_iterator(dir_ / "rt"))
        if (e.path().extension() == ".sock") return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  tamsel::testing::TempDir dir_;
  std::vector<std::string> env_strings_;
  std::vector<pid_t> running_;
};

TEST_F(InstanceProcessTest, SecondLaunchForwardsThenReportsAStoppedInstanceThenTakesOver) {
  pid_t first = spawn({});
  ASSERT_TRUE(wait_for_socket(20s));
  ASSERT_TRUE(wait_for_log("pid=" + std::to_string(first) + " input_trace=off", 5s));
  EXPECT_NE(slurp(dir_ / "cfg" / "Tamsel" / "crash.log").find("] headroom=n/a | session start: Tamsel 0.9.0 build "),
            std::string::npos);

  std::ofstream(dir_ / "page.png") << "x";
  auto t0 = Clock::now();
  EXPECT_EQ(wait_exit(spawn({(dir_ / "page.png").string()}), 10s), 0);
  EXPECT_LT(Clock::now() - t0, 3s);
  EXPECT_EQ(wait_exit(spawn({}), 10s), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "sink"));  // delivered: nothing was shown

  ASSERT_EQ(::kill(first, SIGSTOP), 0);
  t0 = Clock::now();
  EXPECT_EQ(wait_exit(spawn({}), 15s), 0);
  auto waited = Clock::now() - t0;
  EXPECT_GT(waited, 6s);
  EXPECT_LT(waited, 10s);
  EXPECT_EQ(slurp(dir_ / "sink"),
            "Tamsel\tTamsel is already running but not responding. Close it from the taskbar or Task Manager, then "
            "try again.\n");

  ::kill(first, SIGKILL);
  ::waitpid(first, nullptr, 0);
  std::erase(running_, first);
  pid_t next = spawn({});
  ASSERT_TRUE(wait_for_log("pid=" + std::to_string(next) + " input_trace=off", 20s));
  // A launch that is handed over proves the new instance serves requests (its loop is up).
  EXPECT_EQ(wait_exit(spawn({}), 20s), 0);
  ::kill(next, SIGTERM);  // a quit request from the system ends the loop normally
  EXPECT_EQ(wait_exit(next, 10s), 0);
}

TEST_F(InstanceProcessTest, NoGraphicsDeviceEndsStartUpWithTheBoxAndExitCode1) {
  pid_t p = spawn({}, {"VK_ICD_FILENAMES=" + (dir_ / "no-such-driver.json").string()});
  EXPECT_EQ(wait_exit(p, 30s), 1);
  std::string shown = slurp(dir_ / "sink");
  EXPECT_EQ(shown.rfind("Tamsel can't start\tTamsel couldn't initialize the graphics device.\\n\\n", 0), 0u)
      << shown;
  EXPECT_NE(shown.find("(Details: "), std::string::npos);
}

}  // namespace
