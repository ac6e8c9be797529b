#include "app/startup.h"

#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/notice.h"

namespace tamsel::app {
namespace {

namespace fs = std::filesystem;
using Kind = settings::SettingsLoad::Kind;

TEST(Startup, BuildIdAndSessionLine) {
  EXPECT_EQ(build_id_from_text(std::nullopt), "unstamped");
  EXPECT_EQ(build_id_from_text(std::string(" \n\r\n  ")), "unstamped");
  EXPECT_EQ(build_id_from_text(std::string("  1a2b3c \n")), "1a2b3c");
  EXPECT_EQ(session_start_line("1a2b3c", 4242, false),
            "session start: Tamsel 0.9.0 build 1a2b3c x86_64 linux pid=4242 input_trace=off");
}

TEST(Startup, RecoveryFileNameIsTheLittleEndianNumberInHex) {
  std::array<std::uint8_t, 16> bytes{};
  bytes[0] = 0x01;
  bytes[15] = 0xAB;
  EXPECT_EQ(recovery_file_name(bytes), "settings-recovery-ab000000000000000000000000000001.toml");
}

settings::SettingsLoad outcome(Kind kind, std::string text = {}, std::string locale = {}) {
  settings::SettingsLoad r;
  r.kind = kind;
  r.explanation = std::move(text);
  if (!locale.empty()) r.settings.locale = locale;
  return r;
}

TEST(Startup, PreferenceFallbackTable) {
  const fs::path primary = "/cfg/tamsel/settings.toml";
  const std::string e1 = "The settings file /cfg/tamsel/settings.toml could not be parsed.";
  const std::string e2 = "Could not read /cfg/tamsel/settings.toml.bak: Permission denied.";
  struct Row {
    settings::SettingsLoad primary, backup;
    std::string locale;       // which record was used ("" for defaults)
    std::string explanation;  // "" when no recovery record is made
  };
  const Row rows[] = {
      {outcome(Kind::loaded, "", "de"), outcome(Kind::loaded, "", "fr"), "de", ""},
      {outcome(Kind::not_found), outcome(Kind::loaded, "", "fr"), "fr", ""},
      {outcome(Kind::not_found), outcome(Kind::not_found), "", ""},
      {outcome(Kind::failed, e1), outcome(Kind::loaded, "", "fr"), "fr",
       e1 + " Tamsel is using the last readable backup for this session."},
      {outcome(Kind::failed, e1), outcome(Kind::not_found), "",
       e1 + " No backup was found, so this session starts with temporary default preferences."},
      {outcome(Kind::not_found), outcome(Kind::failed, e2), "",
       "The primary settings file was not found. " + e2 + " This session starts with temporary default preferences."},
      {outcome(Kind::failed, e1), outcome(Kind::failed, e2), "",
       e1 + " " + e2 + " This session starts with temporary default preferences."},
  };
  for (const auto& row : rows) {
    auto load = [&](const fs::path& p) { return p == primary ? row.primary : row.backup; };
    int draws = 0;
    auto random = [&](std::array<std::uint8_t, 16>& b) {
      ++draws;
      b.fill(0x11);
      return ok_status();
    };
    settings::Settings s = load_preferences(primary, load, random);
    EXPECT_EQ(s.locale.value_or(""), row.locale);
    if (row.explanation.empty()) {
      EXPECT_EQ(s.recovery, nullptr);
      EXPECT_EQ(draws, 0);
    } else {
      ASSERT_NE(s.recovery, nullptr);
      EXPECT_EQ(s.recovery->explanation, row.explanation);
      EXPECT_EQ(s.recovery->primary_path, primary);
      EXPECT_EQ(s.recovery->recovery_path,
                fs::path("/cfg/tamsel/settings-recovery-11111111111111111111111111111111.toml"));
    }
  }
}

TEST(Startup, RecoveryWithoutRandomnessSaysWhy) {
  auto load = [](const fs::path&) { return outcome(Kind::failed, "The settings file x could not be parsed."); };
  auto random = [](std::array<std::uint8_t, 16>&) -> Status { return make_error(ErrorCode::io, "no entropy"); };
  settings::Settings s = load_preferences(fs::path("/c/settings.toml"), load, random);
  ASSERT_NE(s.recovery, nullptr);
  EXPECT_FALSE(s.recovery->recovery_path.has_value());
  EXPECT_EQ(s.recovery->recovery_unavailable_reason, "could not name a private settings recovery file: no entropy");
  EXPECT_EQ(load_preferences(std::nullopt, load, random).recovery, nullptr);  // no settings folder: defaults
}

TEST(Notice, NewNoticeReplacesTitleAndBodyTogether) {
  AppState state;
  set_notice(state, "Save failed", "The disk is full.");
  set_notice(state, "", "");
  ASSERT_TRUE(state.notice.has_value());
  EXPECT_EQ(*state.notice, (Notice{"", ""}));
  set_notice(state, "Export finished", "Saved 12 frames.");
  EXPECT_EQ(*state.notice, (Notice{"Export finished", "Saved 12 frames."}));
}

}  // namespace
}  // namespace tamsel::app
