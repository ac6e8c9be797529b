#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <fstream>
#include <thread>

#include "platform/file_lock.h"
#include "platform/local_socket.h"
#include "platform/process_info.h"
#include "platform/random.h"
#include "platform/runtime_dir.h"
#include "support/temp_dir.h"

extern char** environ;

namespace tamsel::platform {
namespace {

using namespace std::chrono_literals;
using tamsel::testing::TempDir;

TEST(LockFile, OneHolderAtATimeAndReleasedOnClose) {
  TempDir dir;
  auto a = LockFile::open(dir / "x.lock");
  auto b = LockFile::open(dir / "x.lock");
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_EQ(a->try_lock(), LockAttempt::locked);
  EXPECT_EQ(b->try_lock(), LockAttempt::held_elsewhere);
  auto t0 = MonotonicClock::now();
  EXPECT_EQ(b->lock_within(60ms, 10ms), LockAttempt::held_elsewhere);
  EXPECT_GE(MonotonicClock::now() - t0, 60ms);
  a->close();
  EXPECT_EQ(b->try_lock(), LockAttempt::locked);
  struct stat st{};
  ASSERT_EQ(::stat((dir / "x.lock").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(LockFile, RefusesASymbolicLink) {
  TempDir dir;
  std::filesystem::create_symlink(dir / "target", dir / "link.lock");
  EXPECT_FALSE(LockFile::open(dir / "link.lock").ok());
  EXPECT_FALSE(std::filesystem::exists(dir / "target"));
}

TEST(LocalSocket, DeliversBytesAndTellsWhoIsOnTheOtherEnd) {
  TempDir dir;
  auto listener = LocalListener::bind(dir / "s.sock");
  ASSERT_TRUE(listener.ok()) << listener.error().message;
  struct stat st{};
  ASSERT_EQ(::lstat((dir / "s.sock").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  auto client = LocalStream::connect(dir / "s.sock");
  ASSERT_TRUE(client.ok());
  auto accepted = listener->accept(1s);
  ASSERT_TRUE(accepted.ok() && accepted->has_value());
  LocalStream server = std::move(**accepted);

  auto peer = server.peer();
  ASSERT_TRUE(peer.ok());
  EXPECT_EQ(peer->uid, ::getuid());
  EXPECT_EQ(peer->pid, ::getpid());

  std::vector<std::uint8_t> payload(10'000, 0x5A);
  std::thread writer([&] {
    EXPECT_TRUE(client->write_all(payload, MonotonicClock::now() + 2s).ok());
    client->shutdown_write();
  });
  auto got = server.read_to_end(10'000, MonotonicClock::now() + 2s);
  writer.join();
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got->size(), payload.size());
  server = LocalStream();
  EXPECT_TRUE(client->wait_for_close(MonotonicClock::now() + 1s).ok());
}

TEST(LocalSocket, ReadLimitAndDeadlineAreEnforced) {
  TempDir dir;
  auto listener = LocalListener::bind(dir / "s.sock");
  ASSERT_TRUE(listener.ok());
  auto client = LocalStream::connect(dir / "s.sock");
  ASSERT_TRUE(client.ok());
  auto accepted = listener->accept(1s);
  ASSERT_TRUE(accepted.ok() && accepted->has_value());
  LocalStream server = std::move(**accepted);

  std::vector<std::uint8_t> bytes(101, 1);
  ASSERT_TRUE(client->write_all(bytes, MonotonicClock::now() + 1s).ok());
  // The client has not closed its end yet: the read gives up at the deadline.
  auto timed = server.read_to_end(1000, MonotonicClock::now() + 50ms);
  ASSERT_FALSE(timed.ok());
  EXPECT_EQ(timed.error().code, ErrorCode::timeout);

  auto client2 = LocalStream::connect(dir / "s.sock");
  auto accepted2 = listener->accept(1s);
  ASSERT_TRUE(accepted2.ok() && accepted2->has_value());
  ASSERT_TRUE(client2->write_all(bytes, MonotonicClock::now() + 1s).ok());
  client2->shutdown_write();
  auto over = (*accepted2)->read_to_end(100, MonotonicClock::now() + 1s);
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error().code, ErrorCode::limit);
}

TEST(LocalSocket, ReplacesAStaleSocketButNothingElse) {
  TempDir dir;
  {
    // A server that ended without cleaning up leaves its socket file behind.
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string p = (dir / "s.sock").string();
    std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
  }
  EXPECT_TRUE(LocalListener::bind(dir / "s.sock").ok());
  std::ofstream(dir / "file.sock") << "not a socket";
  auto refused = LocalListener::bind(dir / "file.sock");
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(std::filesystem::is_regular_file(dir / "file.sock"));
  EXPECT_EQ(LocalStream::connect(dir / "missing.sock").error().code, ErrorCode::not_found);
}

TEST(RuntimeDir, PrivateFolderCheckRefusesOpenFoldersAndLinks) {
  TempDir dir;
  std::filesystem::create_directory(dir / "open");
  ::chmod((dir / "open").c_str(), 0755);
  std::filesystem::create_directory(dir / "closed");
  ::chmod((dir / "closed").c_str(), 0700);
  std::filesystem::create_directory_symlink(dir / "closed", dir / "link");
  EXPECT_FALSE(check_private_folder(dir / "open", ::getuid()).ok());
  EXPECT_TRUE(check_private_folder(dir / "closed", ::getuid()).ok());
  EXPECT_FALSE(check_private_folder(dir / "link", ::getuid()).ok());
  EXPECT_FALSE(check_private_folder(dir / "closed", ::getuid() + 1).ok());
}

TEST(ProcessInfo, ExecutablePathsAreCanonicalAndComparable) {
  auto own = canonical_executable_path();
  ASSERT_TRUE(own.ok());
  EXPECT_TRUE(std::filesystem::path(*own).is_absolute());
  EXPECT_EQ(executable_path_of(::getpid()), *own);
  EXPECT_FALSE(executable_path_of(-1).has_value());
}

// A package upgrade renames a new program file over the one a process runs;
// the running process must still be known by the path it was started from.
TEST(ProcessInfo, ProgramFileReplacedOrDeletedAfterStartKeepsItsPath) {
  struct Case {
    const char* name;
    const char* file;
    void (*change)(const std::filesystem::path& program);
  };
  const Case cases[] = {
      {"replaced by rename", "prog",
       [](const std::filesystem::path& p) {
         std::filesystem::copy_file("/bin/sleep", p.string() + ".new");
         std::filesystem::rename(p.string() + ".new", p);
       }},
      {"deleted", "prog", [](const std::filesystem::path& p) { std::filesystem::remove(p); }},
      // A name that merely ends like the system's marker is taken as it stands.
      {"named like the marker", "prog (deleted)", [](const std::filesystem::path&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::filesystem::path program = std::filesystem::canonical(dir.path()) / c.file;
    std::filesystem::copy_file("/bin/sleep", program);
    std::string exe = program.string(), seconds = "30";
    char* argv[] = {exe.data(), seconds.data(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(::posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ), 0);
    c.change(program);
    EXPECT_EQ(executable_path_of(pid), program.string());
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
}

TEST(Random, FillsTheWholeBuffer) {
  std::array<std::uint8_t, 64> a{}, b{};
  ASSERT_TRUE(fill_system_random(a).ok());
  ASSERT_TRUE(fill_system_random(b).ok());
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace tamsel::platform
