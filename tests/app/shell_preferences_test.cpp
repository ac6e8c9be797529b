// The shell's preferences across a quit: what the user changed during a run
// (dock layouts, tool strips, theme) is written by the quit's last save and
// restored by the next start in the same home folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "app/app_state.h"
#include "app/preference_restore.h"
#include "app/program_services.h"
#include "app/quit_completion.h"
#include "app/shell_preferences.h"
#include "commands/tool_strips.h"
#include "settings/settings_file.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "ui/shell/dock_operations.h"
#include "ui/shell/theme_ops.h"

namespace tamsel::app {
namespace {

QuitStep quit_save_run_to_end(AppState& app, ProgramServices& services) {
  app.quit.request = io::QuitRequest{};
  return finish_quit_step(&app, services.quit_host(), Instant{});
}

TEST(ShellPreferencesQuit, ChangesOfARunAreWrittenAtQuitAndComeBackAtTheNextStart) {
  tamsel::testing::TempDir home;
  tamsel::testing::ScopedEnv config("XDG_CONFIG_HOME", (home / "config").string());
  ProgramServices services;
  const std::optional<std::filesystem::path> file = settings::settings_file_path();
  ASSERT_TRUE(file);

  // Before the loaded settings were applied, the quit writes nothing: the
  // user's file would be replaced with defaults.
  {
    AppState early;
    ASSERT_EQ(quit_save_run_to_end(early, services), QuitStep::exit);
    EXPECT_FALSE(std::filesystem::exists(*file));
  }

  AppState first;
  first.settings.applied = true;
  ui::move_panel_tabs_to_dock(first.shell.docks, {settings::PanelTab::Color}, true);
  ui::ThemeState theme{first.current_palette, first.active_custom_theme};
  ui::toggle_light_dark_theme(theme, nullptr);
  first.current_palette = theme.current_palette;
  // A tool that shares its slot by default gets a slot of its own.
  std::optional<commands::ToolId> grouped;
  for (const auto& slot : first.tool_strips.raster) {
    if (slot.size() > 1) grouped = slot.back();
  }
  ASSERT_TRUE(grouped);
  ASSERT_TRUE(commands::move_raster_tool_to_own_slot(first.tool_strips, *grouped, 0));
  // Nothing else saved these changes during the run.
  ASSERT_FALSE(std::filesystem::exists(*file));

  ASSERT_EQ(quit_save_run_to_end(first, services), QuitStep::exit);
  EXPECT_FALSE(first.notice.has_value());
  ASSERT_TRUE(std::filesystem::exists(*file));

  AppState second;
  restore_preferences(second, settings::load_startup_settings(), services.preference_owners());
  EXPECT_EQ(settings::write_dock_layout_text(second.shell.docks.main_dock),
            settings::write_dock_layout_text(first.shell.docks.main_dock));
  EXPECT_EQ(settings::write_dock_layout_text(second.shell.docks.left_dock),
            settings::write_dock_layout_text(first.shell.docks.left_dock));
  EXPECT_TRUE(ui::dock_holds_tab(second.shell.docks.left_dock, settings::PanelTab::Color));
  EXPECT_EQ(second.current_palette, first.current_palette);
  EXPECT_NE(second.current_palette, ui::default_theme_palette());
  EXPECT_EQ(second.tool_strips.raster, first.tool_strips.raster);
  EXPECT_NE(second.tool_strips.raster, commands::default_raster_tool_layout());
}

}  // namespace
}  // namespace tamsel::app
