#include "settings/config_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "settings/settings_file.h"

namespace tamsel::settings {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tamsel-lock-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path dir_;
};

using ConfigLockTest = TempDir;
using MigrationTest = TempDir;

// Forks a child that holds the lock until it is killed; returns its pid.
pid_t hold_lock_in_child(const fs::path& folder, const char* name) {
  int pipefd[2];
  if (::pipe(pipefd) != 0) return -1;
  pid_t child = ::fork();
  if (child == 0) {
    ::close(pipefd[0]);
    Result<ConfigLock> lock = lock_config_folder(folder, name, 0);
    char c = lock.ok() ? 'y' : 'n';
    (void)::write(pipefd[1], &c, 1);
    for (;;) ::pause();
  }
  ::close(pipefd[1]);
  char c = 0;
  (void)::read(pipefd[0], &c, 1);
  ::close(pipefd[0]);
  return c == 'y' ? child : -1;
}

TEST_F(ConfigLockTest, CreatesFolderLocksAndKeepsTheFile) {
  const fs::path folder = dir_ / "a" / "b";
  Result<ConfigLock> lock = lock_config_folder(folder, ".x.lock", 2);
  ASSERT_TRUE(lock.ok()) << lock.error().message;
  EXPECT_TRUE(lock->held());
  lock->release();
  EXPECT_TRUE(fs::exists(folder / ".x.lock"));
  EXPECT_TRUE(lock_config_folder(folder, ".x.lock", 0).ok());
}

TEST_F(ConfigLockTest, SecondProcessTimesOutAndProbeAnswersAtOnce) {
  pid_t child = hold_lock_in_child(dir_, ".autosave-session-abc.lock");
  ASSERT_GT(child, 0);
  const std::string expected =
      "timed out waiting for another Tamsel process to finish updating " + (dir_ / ".autosave-session-abc.lock").string();

  auto start = Clock::now();
  Result<ConfigLock> probe = lock_config_folder(dir_, ".autosave-session-abc.lock", 0);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
  ASSERT_FALSE(probe.ok());
  EXPECT_EQ(probe.error().message, expected);

  start = Clock::now();
  Result<ConfigLock> waited = lock_config_folder(dir_, ".autosave-session-abc.lock", 2);
  const auto elapsed = Clock::now() - start;
  ASSERT_FALSE(waited.ok());
  EXPECT_EQ(waited.error().message, expected);
  EXPECT_GE(elapsed, std::chrono::milliseconds(1990));
  EXPECT_LT(elapsed, std::chrono::milliseconds(3500));

  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_TRUE(lock_config_folder(dir_, ".autosave-session-abc.lock", 1).ok());
}

TEST_F(ConfigLockTest, FailureTexts) {
  std::ofstream(dir_ / "file") << "x";
  Result<ConfigLock> r = lock_config_folder(dir_ / "file" / "sub", "l", 0);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message.rfind("could not create the lock folder (", 0), 0u);
  fs::create_symlink(dir_ / "elsewhere", dir_ / "link.lock");
  r = lock_config_folder(dir_, "link.lock", 0);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message.rfind("could not open the config lock (", 0), 0u);
}

TEST_F(MigrationTest, ExistingOrAbsentFoldersAreUsedAsTheyAre) {
  EXPECT_EQ(resolve_settings_folder_in(dir_), dir_ / "Tamsel");
  EXPECT_TRUE(fs::is_empty(dir_));  // nothing created

  fs::create_directory(dir_ / "Tamsel");
  fs::create_directory(dir_ / "kelvarin");
  EXPECT_EQ(resolve_settings_folder_in(dir_), dir_ / "Tamsel");
  EXPECT_FALSE(fs::exists(dir_ / ".tamsel-migration.lock"));

  fs::remove(dir_ / "Tamsel");
  fs::remove(dir_ / "kelvarin");
  std::ofstream(dir_ / "kelvarin") << "a file";
  EXPECT_EQ(resolve_settings_folder_in(dir_), dir_ / "Tamsel");
  EXPECT_FALSE(fs::exists(dir_ / "Tamsel"));
}

TEST_F(MigrationTest, LegacyTreeIsCopiedWithoutLinksOrFifosAndStaleStagingGoes) {
  const fs::path legacy = dir_ / "kelvarin";
  fs::create_directories(legacy / "brushes" / "deep");
  std::ofstream(legacy / "settings.toml") << "locale = \"de\"\n";
  std::ofstream(legacy / "brushes" / "deep" / "b.bin") << "brush";
  std::ofstream(dir_ / "secret") << "outside";
  fs::create_symlink(dir_ / "secret", legacy / "link");
  ASSERT_EQ(::mkfifo((legacy / "pipe").c_str(), 0600), 0);
  const fs::path stale = dir_ / ".Tamsel.migrating-0123456789ABCDEF0123456789abcdef";
  const fs::path not_stale = dir_ / ".Tamsel.migrating-0123";
  fs::create_directories(stale / "x");
  fs::create_directories(not_stale);

  EXPECT_EQ(resolve_settings_folder_in(dir_), dir_ / "Tamsel");
  const fs::path folder = dir_ / "Tamsel";
  std::ifstream in(folder / "settings.toml");
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "locale = \"de\"");
  EXPECT_TRUE(fs::exists(folder / "brushes" / "deep" / "b.bin"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "link")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "pipe")));
  EXPECT_TRUE(fs::exists(fs::symlink_status(legacy / "link")));  // legacy unchanged
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(not_stale));
  EXPECT_TRUE(fs::exists(dir_ / ".tamsel-migration.lock"));
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  for (const auto& e : fs::directory_iterator(dir_)) {
    const std::string n = e.path().filename().string();
    EXPECT_FALSE(n.size() == 50 && n.rfind(".Tamsel.migrating-", 0) == 0) << n;
  }
}

TEST_F(MigrationTest, HeldMigrationLockLeavesTheRunWithoutAFolder) {
  fs::create_directory(dir_ / "kelvarin");
  pid_t child = hold_lock_in_child(dir_, ".tamsel-migration.lock");
  ASSERT_GT(child, 0);
  EXPECT_EQ(resolve_settings_folder_in(dir_), std::nullopt);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(resolve_settings_folder_in(dir_), dir_ / "Tamsel");
  EXPECT_TRUE(fs::is_directory(dir_ / "Tamsel"));
}

}  // namespace
}  // namespace tamsel::settings
