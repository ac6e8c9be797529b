// The swatch palette commands: their effects on the palettes kept in the
// settings, each change saved to the settings file, the refusals with their
// texts, and the GIMP palette import through the Open dialog.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/command_executor.h"
#include "cmd_test_support.h"
#include "settings/gpl_palette.h"
#include "settings/settings_file.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "test_paths.h"

namespace tamsel::app {
namespace {

using settings::RgbColor;
using settings::SwatchPalette;
using testing::CommandTestApp;

commands::AppCommand palette_cmd(std::uint16_t code, commands::CommandPayload payload = commands::NoPayload{}) {
  return {code, std::move(payload)};
}

commands::SwatchPayload swatch(std::array<std::uint8_t, 3> color, std::uint64_t palette, std::uint64_t index) {
  return {color, palette, index};
}

struct PaletteCommandTest : ::testing::Test {
  tamsel::testing::TempDir home;
  tamsel::testing::ScopedEnv config{"XDG_CONFIG_HOME", (home / "config").string()};
  CommandTestApp t;
  void SetUp() override {
    t.app.settings.applied = true;
    t.app.settings.settings.swatch_palettes = {{"Basics", {{0, 0, 0}, {255, 255, 255}}}};
  }
  const std::vector<SwatchPalette>& palettes() { return t.app.settings.settings.swatch_palettes; }
  std::uint64_t active() { return t.app.settings.settings.active_swatch_palette; }
  // The settings as the file on disk holds them.
  settings::Settings saved() {
    const auto file = settings::settings_file_path();
    EXPECT_TRUE(file && std::filesystem::exists(*file));
    return settings::load_settings_file(*file).settings;
  }
};

TEST_F(PaletteCommandTest, EachCommandChangesThePalettesAndTheFileKeepsThem) {
  struct Step {
    commands::AppCommand command;
    std::vector<SwatchPalette> palettes;
    std::uint64_t active;
  };
  const SwatchPalette basics{"Basics", {{0, 0, 0}, {255, 255, 255}}};
  const Step steps[] = {
      {palette_cmd(252), {basics, {"Palette 2", {}}}, 1},
      {palette_cmd(257, swatch({1, 2, 3}, 9, 9)), {basics, {"Palette 2", {{1, 2, 3}}}}, 1},
      {palette_cmd(259, swatch({9, 8, 7}, 1, 0)), {basics, {"Palette 2", {{9, 8, 7}}}}, 1},
      {palette_cmd(259, swatch({9, 8, 7}, 1, 1)), {basics, {"Palette 2", {{9, 8, 7}}}}, 1},  // no such swatch
      {palette_cmd(255, commands::PaletteRename{1, "  Skin\ttones "}), {basics, {"Skin\ttones", {{9, 8, 7}}}}, 1},
      {palette_cmd(255, commands::PaletteRename{1, " \t "}), {basics, {"Skin\ttones", {{9, 8, 7}}}}, 1},
      {palette_cmd(255, commands::PaletteRename{2, "Far"}), {basics, {"Skin\ttones", {{9, 8, 7}}}}, 1},
      {palette_cmd(258, swatch({}, 0, 2)), {basics, {"Skin\ttones", {{9, 8, 7}}}}, 1},
      {palette_cmd(258, swatch({}, 0, 0)), {{"Basics", {{255, 255, 255}}}, {"Skin\ttones", {{9, 8, 7}}}}, 1},
      {palette_cmd(256, std::int64_t{2}), {{"Basics", {{255, 255, 255}}}, {"Skin\ttones", {{9, 8, 7}}}}, 1},
      {palette_cmd(256, std::int64_t{0}), {{"Basics", {{255, 255, 255}}}, {"Skin\ttones", {{9, 8, 7}}}}, 0},
      {palette_cmd(257, swatch({4, 5, 6}, 1, 0)),
       {{"Basics", {{255, 255, 255}, {4, 5, 6}}}, {"Skin\ttones", {{9, 8, 7}}}}, 0},
      {palette_cmd(254, std::int64_t{5}), {{"Basics", {{255, 255, 255}, {4, 5, 6}}}, {"Skin\ttones", {{9, 8, 7}}}},
       0},
      {palette_cmd(254, std::int64_t{0}), {{"Skin\ttones", {{9, 8, 7}}}}, 0},
  };
  for (const Step& step : steps) {
    EXPECT_TRUE(execute_app_command(t.app, step.command));
    EXPECT_EQ(palettes(), step.palettes) << step.command.code;
    EXPECT_EQ(active(), step.active) << step.command.code;
    const settings::Settings file = saved();
    EXPECT_EQ(file.swatch_palettes, step.palettes) << step.command.code;
    EXPECT_EQ(file.active_swatch_palette, step.active) << step.command.code;
  }
  EXPECT_FALSE(t.app.notice.has_value());
}

TEST_F(PaletteCommandTest, DeletingTheActiveLastPaletteSelectsTheNewLast) {
  t.app.settings.settings.swatch_palettes = {{"A", {}}, {"B", {}}, {"C", {}}};
  t.app.settings.settings.active_swatch_palette = 2;
  execute_app_command(t.app, palette_cmd(254, std::int64_t{2}));
  EXPECT_EQ(active(), 1u);
  execute_app_command(t.app, palette_cmd(254, std::int64_t{0}));
  execute_app_command(t.app, palette_cmd(254, std::int64_t{0}));
  EXPECT_TRUE(palettes().empty());
  EXPECT_EQ(active(), 0u);
  execute_app_command(t.app, palette_cmd(257, swatch({1, 1, 1}, 0, 0)));
  EXPECT_TRUE(palettes().empty()) << "no active palette takes the swatch";
}

TEST_F(PaletteCommandTest, SixtyFourPalettesRefuseANewOneAndAnImport) {
  t.app.settings.settings.swatch_palettes.assign(settings::kMaxSwatchPalettes, SwatchPalette{"P", {}});
  execute_app_command(t.app, palette_cmd(252));
  ASSERT_TRUE(t.app.notice);
  EXPECT_EQ(t.app.notice->title, "Could not add palette");
  EXPECT_EQ(t.app.notice->body, "You already have 64 palettes, the most Tamsel keeps. Delete one and try again.");

  t.services->dialog_answer = std::vector<std::filesystem::path>{
      std::filesystem::path(TAMSEL_TEST_DATA) / "settings/gpl/Classic_4.gpl"};
  execute_app_command(t.app, palette_cmd(253));
  EXPECT_EQ(t.app.notice->title, "Could not import palette");
  EXPECT_EQ(t.app.notice->body, "You already have 64 palettes, the most Tamsel keeps. Delete one and import again.");
  EXPECT_EQ(palettes().size(), settings::kMaxSwatchPalettes);
  EXPECT_FALSE(std::filesystem::exists(*settings::settings_file_path())) << "nothing changed, nothing saved";
}

TEST_F(PaletteCommandTest, ImportAsksForOneGimpPaletteAndAddsItAsTheActiveOne) {
  const auto sample = std::filesystem::path(TAMSEL_TEST_DATA) / "settings/gpl/Classic_4.gpl";
  t.services->dialog_answer = std::vector<std::filesystem::path>{sample};
  EXPECT_TRUE(execute_app_command(t.app, palette_cmd(253)));

  ASSERT_EQ(t.services->dialog_requests.size(), 1u);
  const platform::OpenFileDialogRequest& request = t.services->dialog_requests[0];
  EXPECT_FALSE(request.several);
  ASSERT_EQ(request.filters.size(), 1u);
  EXPECT_EQ(request.filters[0].name, "GIMP palette");
  EXPECT_EQ(request.filters[0].extensions, std::vector<std::string>{"gpl"});
  EXPECT_TRUE(t.services->called("leave_vector_mask_edit"));

  const auto expected = settings::read_gimp_palette(sample);
  ASSERT_TRUE(expected);
  ASSERT_EQ(palettes().size(), 2u);
  EXPECT_EQ(palettes()[1], expected.value());
  EXPECT_EQ(active(), 1u);
  EXPECT_TRUE(t.app.frame.redraw_requested);
  EXPECT_EQ(saved().swatch_palettes, palettes());
}

TEST_F(PaletteCommandTest, ImportRefusalsAndCancelLeaveThePalettes) {
  const std::filesystem::path bad = home / "bad.gpl";
  std::ofstream(bad) << "GIMP palette\n255 0 0\n";
  const std::filesystem::path missing = home / "missing.gpl";
  struct Case {
    std::optional<std::vector<std::filesystem::path>> answer;
    std::optional<std::string> failure;
    std::string body_start;  // empty: no notice
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, ""},  // cancelled
      {std::vector{bad}, std::nullopt, "missing GIMP Palette header on line 1"},
      {std::vector{missing}, std::nullopt, "could not open " + missing.string() + ": "},
      {std::nullopt, "no chooser", "no chooser"},
  };
  for (const Case& c : cases) {
    t.app.notice.reset();
    t.services->dialog_answer = c.answer;
    t.services->dialog_failure = c.failure;
    execute_app_command(t.app, palette_cmd(253));
    ASSERT_EQ(t.app.notice.has_value(), !c.body_start.empty()) << c.body_start;
    if (t.app.notice) {
      EXPECT_EQ(t.app.notice->title, "Could not import palette");
      EXPECT_TRUE(t.app.notice->body.starts_with(c.body_start)) << t.app.notice->body;
    }
    EXPECT_EQ(palettes().size(), 1u);
  }
}

}  // namespace
}  // namespace tamsel::app
