#include "app/crash_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "common/named_thread.h"
#include "support/temp_dir.h"

namespace tamsel::app {
namespace {

using tamsel::testing::TempDir;

std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class CrashLogTest : public ::testing::Test {
 protected:
  void SetUp() override { set_crash_log_folder_for_tests(dir_.path() / "deep" / "tamsel"); }
  void TearDown() override { set_crash_log_folder_for_tests(std::nullopt); }
  std::filesystem::path log() const { return dir_.path() / "deep" / "tamsel" / "crash.log"; }
  TempDir dir_;
};

TEST_F(CrashLogTest, RecordCreatesFolderAndHasTheFixedShape) {
  EXPECT_FALSE(crash_log_location().has_value());
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "deep"));  // the location query creates nothing
  append_crash_log("open 8000x6000: decoded");
  ASSERT_EQ(crash_log_location(), log());
  std::string text = slurp(log());
  ASSERT_EQ(text.front(), '[');
  size_t close = text.find("] headroom=n/a | open 8000x6000: decoded\n");
  ASSERT_NE(close, std::string::npos);
  std::uint64_t stamp = std::stoull(text.substr(1, close - 1));
  EXPECT_NEAR(static_cast<double>(stamp), static_cast<double>(unix_time_seconds()), 5.0);
  // The log may be the first to make the settings folder: closed to others, whatever the umask allows.
  for (const char* made : {"deep", "deep/tamsel"}) {
    struct stat st {};
    ASSERT_EQ(::stat((dir_.path() / made).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << made;
  }
}

TEST_F(CrashLogTest, SizeCapHoldsExactly) {
  std::filesystem::create_directories(log().parent_path());
  {
    std::ofstream(log(), std::ios::binary) << std::string(kCrashLogCap, 'x');
  }
  append_crash_log("kept");
  std::string kept = slurp(log());
  EXPECT_EQ(kept.substr(0, kCrashLogCap), std::string(kCrashLogCap, 'x'));  // exactly the cap: not truncated

  {
    std::ofstream(log(), std::ios::binary) << std::string(kCrashLogCap + 1, 'x');
  }
  append_crash_log("after");
  std::string text = slurp(log());
  ASSERT_EQ(text.rfind(std::string(kCrashLogTruncationLine), 0), 0u);
  EXPECT_EQ(kCrashLogTruncationLine.size(), 45u);
  EXPECT_NE(text.find("] headroom=n/a | after\n"), std::string::npos);
  EXPECT_LT(text.size(), 200u);
}

TEST_F(CrashLogTest, PanicEntryIsWrittenEvenAboveTheCapAndReadBack) {
  std::filesystem::create_directories(log().parent_path());
  {
    std::ofstream(log(), std::ios::binary) << std::string(kCrashLogCap + 10, 'x');
  }
  PanicInfo info;
  info.message = "layer id 7 missing from the tree";
  info.file = "src/document/layer_tree.cpp";
  info.line = 120;
  info.column = 9;
  write_panic_to_crash_log(info);
  PanicInfo anonymous = info;
  anonymous.has_message = false;
  write_panic_to_crash_log(anonymous);

  std::string text = slurp(log());
  EXPECT_GT(text.size(), kCrashLogCap + 10);
  std::string entry = text.substr(kCrashLogCap + 10);
  EXPECT_EQ(entry.rfind("\n===== Tamsel panic @ unix ", 0), 0u);
  EXPECT_NE(entry.find(" =====\nlocation: src/document/layer_tree.cpp:120:9\n"
                       "message: layer id 7 missing from the tree\nanchor: install_panic_logger=0x"),
            std::string::npos);
  EXPECT_NE(entry.find(" arch=x86_64\nbacktrace:\n"), std::string::npos);
  EXPECT_NE(entry.find("message: <non-string panic payload>\n"), std::string::npos);
  auto stamp = last_panic_time(text);
  ASSERT_TRUE(stamp.has_value());
  EXPECT_NEAR(static_cast<double>(*stamp), static_cast<double>(unix_time_seconds()), 5.0);
}

TEST(CrashLogRead, LastPanicTimeTakesTheLastMarker) {
  EXPECT_EQ(last_panic_time("x\n===== Tamsel panic @ unix 12 =====\n..\n===== Tamsel panic @ unix 345 =====\n"),
            345u);
  EXPECT_FALSE(last_panic_time("[1] headroom=n/a | session start").has_value());
  EXPECT_FALSE(last_panic_time("===== Tamsel panic @ unix  =====").has_value());
}

TEST_F(CrashLogTest, LocationIgnoresAFolderNamedCrashLog) {
  std::filesystem::create_directories(log());
  EXPECT_FALSE(crash_log_location().has_value());
  append_crash_log("cannot be written");  // never fails to the caller
}

TEST_F(CrashLogTest, WorkerPanicLeavesAnEntryAndTheProcessGoesOn) {
  PanicHook before = take_panic_hook();
  install_panic_logger();
  auto t = spawn_named_thread("save-worker", [] { panic("staging file vanished"); });
  ASSERT_TRUE(t.ok());
  t->join();
  set_panic_hook(before);
  std::set_terminate(nullptr);
  EXPECT_NE(slurp(log()).find("message: staging file vanished\n"), std::string::npos);
}

TEST_F(CrashLogTest, MainThreadPanicLogsAndExits101) {
  // "fast" forks without re-running the fixture, so the child writes into this test's folder.
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(
      {
        install_panic_logger();
        panic("failed to create event loop");
      },
      ::testing::ExitedWithCode(101), "failed to create event loop");
  std::string text = slurp(log());
  EXPECT_NE(text.find("===== Tamsel panic @ unix "), std::string::npos);
  EXPECT_NE(text.find("message: failed to create event loop\n"), std::string::npos);
}

}  // namespace
}  // namespace tamsel::app
