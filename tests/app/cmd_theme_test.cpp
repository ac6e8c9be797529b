// The custom theme, symmetry and perspective guide commands: the theme
// previewed, kept or reverted, the symmetry mode, and the vanishing point
// selection, snapping and clearing.

#include <gtest/gtest.h>

#include "app/command_executor.h"
#include "cmd_test_support.h"
#include "ui/shell/theme_ops.h"

namespace tamsel::app {
namespace {

using testing::CommandTestApp;

commands::AppCommand theme_cmd(std::uint16_t code, commands::CommandPayload payload = commands::NoPayload{}) {
  return {code, std::move(payload)};
}

TEST(ThemeCommands, APreviewIsRevertedWithoutTouchingTheSettings) {
  CommandTestApp t;
  const settings::Settings before = t.app.settings.settings;
  const ui::ThemePalette stored_look = t.app.current_palette;
  const commands::CustomThemePayload warm{{120, 60, 30}, {250, 180, 40}, std::nullopt, std::nullopt};

  execute_app_command(t.app, theme_cmd(307, warm));
  EXPECT_NE(t.app.current_palette, stored_look);
  EXPECT_TRUE(t.app.active_custom_theme);
  EXPECT_EQ(t.app.settings.settings, before);

  execute_app_command(t.app, theme_cmd(309));
  EXPECT_EQ(t.app.current_palette, stored_look);
  EXPECT_EQ(t.app.settings.settings, before);

  execute_app_command(t.app, theme_cmd(308, warm));
  ASSERT_TRUE(t.app.settings.settings.custom_theme);
  EXPECT_EQ(t.app.settings.settings.custom_theme->accent, (settings::RgbColor{250, 180, 40}));
  EXPECT_TRUE(t.app.settings.dirty) << "kept for the next save";
}

TEST(ThemeCommands, SymmetryModeIsStoredAsGiven) {
  CommandTestApp t;
  for (const std::int64_t mode : {4, 0, 2}) {
    execute_app_command(t.app, theme_cmd(451, mode));
    EXPECT_EQ(t.app.pointer_tools.symmetry.mode, mode);
  }
}

// The guide's other settings come through the rulers-and-guides family:
// sectors clamped to 2..24 (fewer than 3 is 2), the kaleidoscope and the
// guide itself switched, and Recenter putting the axis back at the canvas
// centre as one ruler edit.
TEST(SymmetryCommands, SectorsMirrorSwitchAndRecenter) {
  CommandTestApp t;
  SymmetryGuide& guide = t.app.pointer_tools.symmetry;
  const std::pair<std::int64_t, std::uint32_t> sectors[] = {{0, 2}, {1, 2}, {2, 2}, {3, 3}, {24, 24}, {100, 24}};
  for (const auto& [given, stored] : sectors) {
    execute_app_command(t.app, theme_cmd(452, given));
    EXPECT_EQ(guide.sectors, stored) << given;
  }
  execute_app_command(t.app, theme_cmd(453));
  EXPECT_TRUE(guide.kaleidoscope);
  execute_app_command(t.app, theme_cmd(453));
  EXPECT_FALSE(guide.kaleidoscope) << "two clicks cancel out";
  t.app.frame.redraw_requested = false;
  execute_app_command(t.app, theme_cmd(482));
  EXPECT_FALSE(guide.enabled);
  EXPECT_TRUE(t.app.frame.redraw_requested);
  execute_app_command(t.app, theme_cmd(482));
  EXPECT_TRUE(guide.enabled);

  t.app.documents.canvas_width = 300;
  t.app.documents.canvas_height = 101;
  guide.centre = paint::Vec2{5, 6};
  guide.axis_angle = 1.0f;
  execute_app_command(t.app, theme_cmd(454));
  ASSERT_TRUE(guide.centre);
  EXPECT_EQ(*guide.centre, (paint::Vec2{150.0f, 50.5f}));
  EXPECT_EQ(guide.axis_angle, 0.0f);
  EXPECT_EQ(t.services->recorded_ruler_edits.size(), 1u) << "the recentring is one ruler edit";
}

TEST(PerspectiveCommands, ModeSwitchSelectsTheFirstPointItStillNeeds) {
  struct Case {
    std::array<bool, 3> placed;
    std::int64_t mode;
    std::optional<std::uint8_t> selected;
  };
  const Case cases[] = {
      {{false, false, false}, 1, 0}, {{true, false, false}, 1, std::nullopt}, {{true, false, false}, 2, 1},
      {{true, true, false}, 2, std::nullopt}, {{true, true, false}, 3, 2}, {{true, true, true}, 3, std::nullopt},
      {{false, true, true}, 3, 0}, {{false, false, false}, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    CommandTestApp t;
    t.app.pointer_tools.placing_vanishing_point = 1;
    for (std::size_t i = 0; i < 3; ++i) t.app.pointer_tools.vanishing_points[i].set = c.placed[i];
    execute_app_command(t.app, theme_cmd(464, c.mode));
    EXPECT_EQ(t.app.pointer_tools.vanishing_point_count, c.mode);
    EXPECT_EQ(t.app.pointer_tools.placing_vanishing_point, c.selected) << c.mode;
  }
}

TEST(PerspectiveCommands, SelectionSnapAndClearing) {
  CommandTestApp t;
  PointerToolState& p = t.app.pointer_tools;
  p.vanishing_point_count = 2;
  execute_app_command(t.app, theme_cmd(465, std::int64_t{2}));
  EXPECT_FALSE(p.placing_vanishing_point) << "mode 2 uses two points";
  execute_app_command(t.app, theme_cmd(465, std::int64_t{1}));
  EXPECT_EQ(p.placing_vanishing_point, 1);
  p.vanishing_point_count = 3;
  execute_app_command(t.app, theme_cmd(465, std::int64_t{2}));
  EXPECT_EQ(p.placing_vanishing_point, 2);

  execute_app_command(t.app, theme_cmd(466));
  EXPECT_TRUE(p.snap_to_perspective);
  execute_app_command(t.app, theme_cmd(466));
  EXPECT_FALSE(p.snap_to_perspective);

  p.vanishing_points = {VanishingPointSlot{true, 1, 2}, VanishingPointSlot{true, 3, 4}, VanishingPointSlot{}};
  execute_app_command(t.app, theme_cmd(467));
  for (const VanishingPointSlot& slot : p.vanishing_points) EXPECT_FALSE(slot.set);
  EXPECT_EQ(p.placing_vanishing_point, 0);
  EXPECT_EQ(t.services->recorded_ruler_edits.size(), 1u) << "the clearing is one ruler edit";
}

}  // namespace
}  // namespace tamsel::app
