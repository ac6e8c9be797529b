#include "app/first_window.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/app_handler.h"
#include "app/preference_restore.h"
#include "app/update_check.h"
#include "paint/brush_library.h"
#include "paint/brush_session.h"
#include "support/temp_dir.h"

namespace tamsel::app {
namespace {

// The main window's size from the settings.
TEST(FirstWindow, WindowSizeFromSettings) {
  const auto size_of = [](std::optional<std::uint32_t> w, std::optional<std::uint32_t> h, bool logical) {
    settings::Settings s;
    s.window_width = w;
    s.window_height = h;
    s.window_size_is_logical = logical;
    return main_window_size(&s);
  };
  EXPECT_EQ(main_window_size(nullptr), (MainWindowSize{1280, 800, true}));
  EXPECT_EQ(size_of(500, 300, true), (MainWindowSize{640, 480, true}));
  EXPECT_EQ(size_of(500, 300, false), (MainWindowSize{640, 480, false}));
  EXPECT_EQ(size_of(1600, 900, true), (MainWindowSize{1600, 900, true}));
  EXPECT_EQ(size_of(1600, std::nullopt, true), (MainWindowSize{1280, 800, true}));
}

// The previous run's crash is offered once: not when its marker was reported.
TEST(FirstWindow, CrashReportTakesTheLastUnreportedMarker) {
  const std::string log = "===== Tamsel panic @ unix 1600000000 a\n===== Tamsel panic @ unix 1700000000 b\n";
  EXPECT_EQ(unreported_crash(log, std::nullopt), 1700000000u);
  EXPECT_EQ(unreported_crash(log, 1600000000u), 1700000000u);
  EXPECT_EQ(unreported_crash(log, 1700000000u), std::nullopt);
  EXPECT_EQ(unreported_crash("===== Tamsel panic @ unix x\n", std::nullopt), std::nullopt);
  EXPECT_EQ(unreported_crash("session start\n", std::nullopt), std::nullopt);
}

// The automatic update check runs at most once a day.
TEST(FirstWindow, UpdateCheckDueOncePerDay) {
  const std::uint64_t now = 1'800'000'000;
  EXPECT_TRUE(automatic_update_check_due(std::nullopt, now));
  EXPECT_FALSE(automatic_update_check_due(now - 23 * 3600, now));
  EXPECT_TRUE(automatic_update_check_due(now - 86'400, now));
  EXPECT_FALSE(automatic_update_check_due(now + 500, now));  // a clock that went back
}

// The first argument that names an existing file (not a folder or a link,
// not inside the autosave folder) is the one opened.
TEST(FirstWindow, CommandLineFileSkipsFoldersLinksAndRecoveryFiles) {
  tamsel::testing::TempDir dir;
  std::ofstream(dir / "a.tamsel") << "x";
  std::ofstream(dir / "recovery.tamsel") << "x";
  std::filesystem::create_symlink(dir / "a.tamsel", dir / "link.tamsel");
  struct AutosaveAware final : HandlerServices {
    std::filesystem::path recovery;
    bool is_inside_autosave_dir(const std::filesystem::path& p) const override { return p == recovery; }
  } services;
  services.recovery = dir / "recovery.tamsel";
  const auto pick = [&](std::vector<std::string> args) { return startup_file_argument(args, services); };
  EXPECT_EQ(pick({dir.path().string(), (dir / "a.tamsel").string()}), (dir / "a.tamsel").string());
  EXPECT_EQ(pick({(dir / "link.tamsel").string(), (dir / "missing").string()}), std::nullopt);
  EXPECT_EQ(pick({(dir / "recovery.tamsel").string()}), std::nullopt);
}

// The selected preset is the first "Blend", else the first preset.
TEST(FirstWindow, DefaultPresetIsTheFirstBlend) {
  const auto named = [](std::vector<std::string> names) {
    std::vector<paint::BrushData> presets;
    for (auto& n : names) {
      presets.push_back(paint::default_brush());
      presets.back().name = n;
    }
    return paint::select_default_preset(presets);
  };
  EXPECT_EQ(named({"Round", "Blend", "Blend"}), 1u);
  EXPECT_EQ(named({"Round", "Pencil"}), 0u);
  EXPECT_EQ(named({}), 0u);
}

}  // namespace
}  // namespace tamsel::app

namespace tamsel::app {
namespace {

// The loaded settings are applied at start: a run on backup preferences
// says so, queued behind the brush library's notice so the user learns of
// both, and an unreported crash is noted.
TEST(FirstWindow, LoadedSettingsAreAppliedWithTheirNotices) {
  struct Library final : PreferenceOwners {
    paint::BrushLibraryLoad load = paint::BrushLibraryProtected{paint::BrushLibraryProtected::Reason::newer_version, 9};
    paint::BrushLibraryLoad load_brush_library() override { return load; }
  };
  struct Restoring final : HandlerServices {
    Library owners;
    PreferenceOwners& preference_owners() override { return owners; }
  } services;
  settings::Settings loaded;
  loaded.recovery = std::make_shared<settings::SettingsRecovery>();
  loaded.recovery->settings_path = "/home/u/.config/Tamsel/settings.toml";
  loaded.recovery->reason = "The settings file could not be parsed.";
  loaded.playback_policy = settings::PlaybackPolicy::EveryFrame;
  loaded.crash_log_reported = 1;
  AppState app;
  apply_startup_settings(app, std::move(loaded), services, "===== Tamsel panic @ unix 2 x\n");
  EXPECT_TRUE(app.settings.applied);
  ASSERT_TRUE(app.notice);
  EXPECT_EQ(app.notice->title, "Brush library protected");
  dismiss_notice(app);
  ASSERT_TRUE(app.notice);
  EXPECT_EQ(app.notice->title, "Settings recovery");
  EXPECT_EQ(app.notice->body.rfind("The settings file could not be parsed.", 0), 0u);
  dismiss_notice(app);
  EXPECT_FALSE(app.notice);
  EXPECT_EQ(app.playback.policy, animation::PlaybackPolicy::every_frame);
  ASSERT_TRUE(app.crash_report);
  EXPECT_EQ(app.crash_report->marker, 2u);
  EXPECT_FALSE(app.shell.show_pen_input_notice);

  paint::set_brush_library_protected(false);

  // An ordinary run: no notice, the pen-input notice is asked for once; the
  // first start's seeded palette is saved by the first frame, a later start
  // saves nothing.
  Restoring plain;
  plain.owners.load = std::monostate{};
  AppState ordinary;
  apply_startup_settings(ordinary, settings::Settings{}, plain, std::nullopt);
  EXPECT_FALSE(ordinary.notice);
  EXPECT_TRUE(ordinary.settings.dirty);
  EXPECT_TRUE(ordinary.shell.show_pen_input_notice);
  AppState later;
  apply_startup_settings(later, ordinary.settings.settings, plain, std::nullopt);
  EXPECT_FALSE(later.settings.dirty);
}

}  // namespace
}  // namespace tamsel::app
