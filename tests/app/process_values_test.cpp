#include "app/process_values.h"

#include <gtest/gtest.h>

#include <thread>

#include "support/temp_dir.h"

namespace tamsel::app {
namespace {

TEST(ProcessValues, AutosaveIntervalReadsAsItsTableSays) {
  struct Case {
    const char* raw;
    std::uint64_t secs;
  };
  const Case cases[] = {
      {nullptr, 120}, {"", 120},      {"4", 120},      {"5", 5},
      {"+30", 30},    {"-30", 120},   {" 30", 120},    {"30s", 120},
      {"+", 120},     {"86400", 86400}, {"18446744073709551615", 18446744073709551615ull},
      {"18446744073709551616", 120},  {"\xFF" "30", 120},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_autosave_interval(c.raw), c.secs) << (c.raw ? c.raw : "(unset)");
}

TEST(ProcessValues, ClassicSaveSwitch) {
  EXPECT_FALSE(parse_classic_save(nullptr));
  EXPECT_FALSE(parse_classic_save(""));
  EXPECT_FALSE(parse_classic_save("0"));
  for (const char* on : {"1", "00", "no", "false", "\xFF"}) EXPECT_TRUE(parse_classic_save(on)) << on;
}

TEST(ProcessValues, SessionIdFormat) {
  EXPECT_EQ(format_session_id(4242, 1'700'000'000ull * 1'000'000'000ull, 0), "4242-17979cfe362a0000-0");
  EXPECT_EQ(format_session_id(1, 0, 0), "1-0-0");
  const std::string& id = session_id();
  EXPECT_EQ(&id, &session_id());  // built once
  EXPECT_EQ(id.rfind(std::to_string(::getpid()) + "-", 0), 0u);
  EXPECT_EQ(id.substr(id.size() - 2), "-0");
  EXPECT_FALSE(input_trace_enabled());
}

TEST(ProcessValues, AutosaveSessionLockIsTakenOnceInTheFirstFolder) {
  tamsel::testing::TempDir dir;
  std::vector<std::thread> threads;
  std::vector<const void*> seen(8);
  for (int i = 0; i < 8; ++i) threads.emplace_back([&, i] { seen[i] = &autosave_session_lock(dir / "autosave"); });
  for (auto& t : threads) t.join();
  const auto& held = autosave_session_lock(dir / "elsewhere");
  for (const void* p : seen) EXPECT_EQ(p, &held);
  ASSERT_TRUE(held.ok()) << held.error().message;
  const auto lock_path = dir / "autosave" / (".autosave-session-" + session_id() + ".lock");
  EXPECT_EQ((*held)->path(), lock_path);
  EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere"));
  // Another process (here: another open file) sees the session as alive.
  auto other = platform::LockFile::open(lock_path);
  ASSERT_TRUE(other.ok());
  EXPECT_EQ(other->try_lock(), platform::LockAttempt::held_elsewhere);
  EXPECT_TRUE(aac_encoder_startup().ok());
}

}  // namespace
}  // namespace tamsel::app
