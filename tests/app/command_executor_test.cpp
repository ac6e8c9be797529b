// The main window's command executor and the shell's preferences, without a
// GPU: which codes change the state, what a refused new canvas leaves, and
// that the dock layouts a save records come back at the next start.

#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/command_executor.h"
#include "app/shell_command_ops.h"
#include "app/shell_preferences.h"
#include "ui/shell/dock_commands.h"
#include "ui/shell/dock_operations.h"
#include "ui/shell/home_view.h"
#include "ui/shell/strip_tool_strip.h"

namespace tamsel::app {
namespace {

TEST(CommandExecutor, PicksOnlyToolsThatExist) {
  AppState app;
  struct Case {
    std::int64_t tool;
    commands::ToolId expected;
  };
  for (const Case c : {Case{7, 7}, Case{-1, commands::kToolBrush}, Case{commands::kToolCount, commands::kToolBrush}}) {
    app.tools.active_tool = commands::kToolBrush;
    EXPECT_TRUE(execute_app_command(app, {ui::shell::kCodeSelectTool, c.tool}));
    EXPECT_EQ(app.tools.active_tool, c.expected) << c.tool;
  }
}

TEST(CommandExecutor, ARefusedNewCanvasKeepsTheHomeScreenAndSaysWhy) {
  AppState app;
  app.shell.home_visible = true;
  commands::NewDocumentPayload p;
  p.width = 0;  // no canvas of no size
  p.height = 1080;
  EXPECT_TRUE(execute_app_command(app, {ui::kCodeNewDocument, p}));
  EXPECT_TRUE(app.shell.home_visible);
  EXPECT_FALSE(app.documents.document_open);
  ASSERT_TRUE(app.notice);
  EXPECT_FALSE(app.notice->body.empty());
}

TEST(CommandExecutor, DockCommandsChangeTheDocksAndUnknownCodesAreLeft) {
  AppState app;
  app.shell.docks.left_panels_mode = ui::LeftPanelsMode::responsive;
  EXPECT_TRUE(execute_app_command(app, ui::make_set_left_panels_mode_command(ui::LeftPanelsMode::hidden)));
  EXPECT_EQ(app.shell.docks.left_panels_mode, ui::LeftPanelsMode::hidden);
  EXPECT_TRUE(app.settings.dirty) << "the mode is kept once the settings may be saved";
  EXPECT_FALSE(execute_app_command(app, {9999, commands::NoPayload{}}));
}

TEST(CommandExecutor, ShellStateCommandsKeepToTheirGuards) {
  // 603 clears the reference board, only while a document is open.
  AppState app;
  app.shell.reference.zoom = 3.0f;
  ASSERT_TRUE(execute_app_command(app, {kCodeClearReferenceBoard, commands::NoPayload{}}));
  EXPECT_EQ(app.shell.reference.zoom, 3.0f) << "no document: the board stays";
  app.documents.document_open = true;
  ASSERT_TRUE(execute_app_command(app, {kCodeClearReferenceBoard, commands::NoPayload{}}));
  EXPECT_EQ(app.shell.reference.zoom, 1.0f);
  EXPECT_TRUE(app.shell.reference.changed);

  // 534 takes sizes 0..2 only; a new size drops the thumbnails of the old one.
  app.thumbnails.cel_thumbnails[7] = ui::TextureHandle{};
  ASSERT_TRUE(execute_app_command(app, {kCodeSetAnimationThumbnailSize, std::int64_t{3}}));
  EXPECT_FALSE(app.settings.settings.anim_thumb_size);
  EXPECT_EQ(app.thumbnails.cel_thumbnails.size(), 1u);
  ASSERT_TRUE(execute_app_command(app, {kCodeSetAnimationThumbnailSize, std::int64_t{2}}));
  EXPECT_EQ(app.settings.settings.anim_thumb_size, settings::AnimThumbSize::Large);
  EXPECT_TRUE(app.thumbnails.cel_thumbnails.empty());

  // 364 acts in the vector dock mode only.
  app.shell.docks.main_dock = ui::default_dock_layout(ui::WorkspaceMode::illustration);
  const std::string illustration = settings::write_dock_layout_text(app.shell.docks.main_dock);
  ASSERT_TRUE(execute_app_command(app, {kCodeApplyVectorWorkspacePreset, std::int64_t{1}}));
  EXPECT_EQ(settings::write_dock_layout_text(app.shell.docks.main_dock), illustration);
  app.shell.docks.dock_mode = ui::WorkspaceMode::vector;
  app.settings.dirty = false;
  ASSERT_TRUE(execute_app_command(app, {kCodeApplyVectorWorkspacePreset, std::int64_t{1}}));
  EXPECT_EQ(settings::write_dock_layout_text(app.shell.docks.main_dock),
            settings::write_dock_layout_text(ui::vector_dock_layout(1)));
  EXPECT_TRUE(app.settings.dirty) << "the preset is kept";

  // 43 closes the Book's export options.
  app.shell.dialogs.book_export_options.emplace();
  ASSERT_TRUE(execute_app_command(app, {kCodeCloseBookExportOptions, commands::NoPayload{}}));
  EXPECT_FALSE(app.shell.dialogs.book_export_options);
}

TEST(ShellPreferences, SavedDockLayoutsComeBackAtTheNextStart) {
  AppState saved;
  saved.shell.docks.main_dock = ui::default_dock_layout(ui::WorkspaceMode::illustration);
  saved.shell.docks.left_dock = ui::default_left_dock(ui::WorkspaceMode::illustration);
  // A panel closed: the saved layout is not the default one.
  ASSERT_TRUE(execute_app_command(saved, ui::make_toggle_panel_command(settings::PanelTab::Navigator, false)));
  saved.shell.docks.left_panels_mode = ui::LeftPanelsMode::shown;
  settings::Settings s;
  record_shell_in_settings(saved, s);
  ASSERT_TRUE(s.dock_layout);

  AppState restarted;
  ShellPreferenceOwners owners;
  owners.restore_dock_layouts(restarted, {ui::WorkspaceMode::illustration, true, s.dock_layout, s.dock_layout_left,
                                          s.left_dock_visible});
  EXPECT_EQ(restarted.shell.docks.main_dock, saved.shell.docks.main_dock);
  EXPECT_EQ(restarted.shell.docks.left_dock, saved.shell.docks.left_dock);
  EXPECT_EQ(restarted.shell.docks.left_panels_mode, ui::LeftPanelsMode::shown);
}

}  // namespace
}  // namespace tamsel::app
