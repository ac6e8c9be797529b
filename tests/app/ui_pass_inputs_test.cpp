// The UI pass inputs: status and pending-work texts, the one-shot requests,
// and what the record passes on from the settings and the state.

#include "app/ui_pass_inputs.h"

#include <gtest/gtest.h>

#include <vector>

namespace tamsel::app {
namespace {

TEST(UiPassInputs, StatusTextPutsAPendingSaveOrExportFirst) {
  const io::SaveRequest save{"/w/a.tamsel", false};
  const io::SaveRequest export_request{"/w/a.png", true};
  struct Case {
    std::optional<io::SaveRequest> pending;
    bool book_export;
    std::optional<std::string_view> text;
  };
  const Case cases[] = {
      {save, false, "Saving\xE2\x80\xA6"},
      {export_request, false, "Exporting\xE2\x80\xA6"},
      {export_request, true, "Exporting\xE2\x80\xA6"},  // the pending request wins over a Book export
      {std::nullopt, true, "Exporting Book pages..."},
      {std::nullopt, false, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(frame_status_text(c.pending, c.book_export), c.text);
}

TEST(UiPassInputs, TextsForWaitingWorkAndFailingBackups) {
  EXPECT_EQ(pending_work_summary({}), "background work");
  EXPECT_EQ(pending_work_summary({"document save", "timelapse"}), "document save, timelapse");
  EXPECT_EQ(crash_recovery_warning_text("disk full"),
            "Tamsel could not save a crash-recovery backup: disk full\n\nUntil a backup succeeds, a crash could "
            "lose unsaved work, so save your work. Tamsel keeps trying.");
}

TEST(UiPassInputs, OneShotRequestsReachExactlyOnePass) {
  AppState app;
  app.shell.ui_request_539 = true;
  const ui::UiPassInputs first = gather_ui_pass_inputs(app, {});
  EXPECT_TRUE(first.ui_request_539);
  EXPECT_FALSE(first.ui_request_541);
  EXPECT_FALSE(app.shell.ui_request_539);
  EXPECT_FALSE(gather_ui_pass_inputs(app, {}).ui_request_539);
}

TEST(UiPassInputs, PassesOnSettingsPaletteAndWaitingWork) {
  AppState app;
  settings::Settings& s = app.settings.settings;
  s.workspaces.resize(2);
  s.workspaces[0].name = "Inking";
  s.workspaces[1].name = "Colour";
  s.show_home_on_startup.reset();
  s.burn_panels_into_export.reset();
  s.command_favorites = {"undo"};
  const std::vector<commands::CommandCatalogEntry> catalog = {
      {"undo", "Undo", "", 1, commands::ShortcutAction::fixed(0), commands::Availability::always_available},
      {"redo", "Redo", "", 1, commands::ShortcutAction::fixed(1), commands::Availability::always_available}};
  app.services.ui_inputs.command_catalog = [&](const AppState&) {
    commands::CommandCatalogView v;
    v.entries = catalog;
    return v;
  };
  app.shell.home_visible = true;
  s.home_recent.push_back({});

  ui::UiPassInputs in = gather_ui_pass_inputs(app, {});
  EXPECT_EQ(in.workspace_names, (std::vector<std::string>{"Inking", "Colour"}));
  EXPECT_TRUE(in.home.show_home_on_startup) << "absent counts as on";
  EXPECT_TRUE(in.settings_flags.burn_panels_into_export);
  EXPECT_EQ(in.home.rows.size(), 1u);
  EXPECT_FALSE(in.home.show_intro) << "there are recent entries";
  EXPECT_FALSE(in.palette_rows) << "palette closed";
  ASSERT_EQ(in.quick_access.size(), 1u);
  EXPECT_FALSE(in.pending_work_text);

  app.shell.command_palette_open = true;
  app.shell.command_palette_query = "re";
  app.quit.pending_close = true;
  app.services.ui_inputs.describe_pending_work = [](const AppState&) {
    return std::vector<std::string>{"vector export"};
  };
  in = gather_ui_pass_inputs(app, {});
  ASSERT_TRUE(in.palette_rows);
  EXPECT_EQ(in.palette_rows->front().id, "redo");
  EXPECT_EQ(in.pending_work_text, "vector export");
}

}  // namespace
}  // namespace tamsel::app
