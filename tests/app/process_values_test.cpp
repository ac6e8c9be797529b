#include "app/process_values.h"

#include <gtest/gtest.h>

#include <atomic>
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
  std::atomic<int> calls{0};
  LockFn lock = [&](const std::filesystem::path& folder, const std::string& name) -> Result<platform::LockFile> {
    ++calls;
    EXPECT_EQ(name, ".autosave-session-" + session_id() + ".lock");
    auto f = platform::LockFile::open(folder / name);
    if (!f) return f.error();
    f->try_lock();
    return f;
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) threads.emplace_back([&] { autosave_session_lock(dir.path(), lock); });
  for (auto& t : threads) t.join();
  const auto& held = autosave_session_lock(dir.path() / "elsewhere", lock);
  EXPECT_EQ(calls, 1);
  ASSERT_TRUE(held.ok());
  EXPECT_TRUE((*held)->held());
  EXPECT_TRUE(aac_encoder_startup().ok());
}

}  // namespace
}  // namespace tamsel::app
