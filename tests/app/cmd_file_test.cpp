// The file, document and preference commands: preference clamps, the
// watermark record, the dialogs' open state, the hand-overs to file
// operations and the refusal without a document.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/cmd_families.h"
#include "app/cmd_routes.h"
#include "app/command_executor.h"
#include "cmd_test_support.h"

namespace tamsel::app {
namespace {

using testing::CommandTestApp;

TEST(FileCommands, PreferenceValuesAreClampedAsStored) {
  struct Case {
    std::uint16_t code;
    commands::CommandPayload value;
    float expected;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {64, 0.2, 1.0f},  {64, 70.0, 50.0f}, {64, 22.5, 22.5f},                                  // watermark scale
      {65, 1.5, 1.0f},  {65, -0.5, 0.0f},  {65, 0.25, 0.25f},                                  // watermark opacity
      {66, std::int64_t{1000}, 512.0f}, {66, std::int64_t{40}, 40.0f},                          // margin
      {609, 3.0, 2.0f}, {609, 0.5, 0.6f},  {609, inf, 1.0f}, {609, std::nan(""), 1.0f}, {609, 1.25, 1.25f},
  };
  for (const Case& c : cases) {
    CommandTestApp t;
    ASSERT_TRUE(execute_app_command(t.app, {c.code, c.value})) << c.code;
    const settings::Settings& s = t.app.settings.settings;
    float stored = 0.0f;
    switch (c.code) {
      case 64: stored = s.watermark->scale_pct; break;
      case 65: stored = s.watermark->opacity; break;
      case 66: stored = static_cast<float>(s.watermark->margin_px); break;
      default:
        stored = *s.ui_scale;
        EXPECT_EQ(t.app.shell.ui_scale, stored) << "the live scale follows";
    }
    EXPECT_FLOAT_EQ(stored, c.expected) << c.code;
  }
}

TEST(FileCommands, TheFirstWatermarkSettingCreatesTheDefaultRecord) {
  CommandTestApp t;
  execute_app_command(t.app, {63, std::int64_t{0}});  // top left
  ASSERT_TRUE(t.app.settings.settings.watermark);
  settings::WatermarkSettings expected;
  expected.corner = settings::WatermarkCorner::TopLeft;
  EXPECT_EQ(*t.app.settings.settings.watermark, expected);
  EXPECT_FLOAT_EQ(expected.scale_pct, 15.0f);
  EXPECT_EQ(expected.margin_px, 24u);

  // Switching the watermark on without an image asks for its settings window.
  execute_app_command(t.app, {58, true});
  EXPECT_TRUE(t.app.settings.settings.watermark_enabled);
  EXPECT_TRUE(t.app.shell.dialogs.watermark_window_open);
}

TEST(FileCommands, DialogsOpenCloseAndRememberTheirChoices) {
  CommandTestApp t;
  ui::HostedDialogs& d = t.app.shell.dialogs;
  execute_app_command(t.app, {536, std::int64_t{3}});
  EXPECT_EQ(d.export_as_dialog, ui::kNoDialogKind) << "a choice with the dialog closed changes nothing";
  EXPECT_EQ(t.app.cmd.last_export_format, 0);
  execute_app_command(t.app, {535, commands::NoPayload{}});
  execute_app_command(t.app, {536, std::int64_t{3}});
  execute_app_command(t.app, {537, commands::NoPayload{}});
  EXPECT_EQ(d.export_as_dialog, ui::kNoDialogKind);
  execute_app_command(t.app, {535, commands::NoPayload{}});
  EXPECT_EQ(d.export_as_dialog, 3) << "opens with the last chosen format";

  execute_app_command(t.app, {539, std::int64_t{1}});
  EXPECT_EQ(d.import_dialog, 2);
  execute_app_command(t.app, {538, commands::NoPayload{}});
  execute_app_command(t.app, {539, std::int64_t{1}});
  execute_app_command(t.app, {540, commands::NoPayload{}});
  execute_app_command(t.app, {538, commands::NoPayload{}});
  EXPECT_EQ(d.import_dialog, 1);

  execute_app_command(t.app, {607, std::int64_t{3}});
  EXPECT_EQ(d.modify_selection_dialog.kind, 3);
  EXPECT_FLOAT_EQ(d.modify_selection_dialog.amount, 4.0f);

  t.app.cmd.new_document_dialog.width = 640.0f;
  execute_app_command(t.app, {508, commands::ModeSwitchChoice{2, 1}});
  EXPECT_TRUE(d.new_document_dialog);
  NewDocumentDialogState fresh;
  fresh.kind = 2;
  fresh.flag = 1;
  EXPECT_EQ(t.app.cmd.new_document_dialog, fresh) << "2048 x 2048 at 72 on white";
}

TEST(FileCommands, AFilterDialogOpensOnlyWhenNoneIsOpen) {
  CommandTestApp t;
  execute_app_command(t.app, {608, commands::FilterDialogValues{4, {1.0, 2.0}}});
  EXPECT_EQ(t.app.shell.open_filter_dialog, 4);
  ASSERT_TRUE(t.app.cmd.filter_dialog_request);
  // With that dialog open, the live-preview guard already drops another one;
  // the family itself also ignores it when only the effects editor is open.
  CommandTestApp u;
  u.app.shell.layer_effects_editor_open = true;
  EXPECT_TRUE(run_file_command(u.app, {608, commands::FilterDialogValues{5, {}}}));
  EXPECT_EQ(u.app.shell.open_filter_dialog, ui::kNoFilterDialog);
}

TEST(FileCommands, PreferenceTogglesAndTheHomeScreen) {
  CommandTestApp t;
  for (const auto& [value, on] : {std::pair{1, true}, {2, true}, {0, false}}) {
    execute_app_command(t.app, {16, std::int64_t{value}});
    EXPECT_EQ(t.app.settings.settings.show_home_on_startup, on) << value;
  }
  execute_app_command(t.app, {18, true});
  EXPECT_EQ(t.app.settings.settings.palm_rejection, true);
  execute_app_command(t.app, {13, commands::NoPayload{}});
  EXPECT_TRUE(t.app.settings.settings.home_intro_dismissed);
  EXPECT_TRUE(t.app.settings.dirty) << "kept for the next save while the settings are not applied yet";

  // Dismissing the recovery offer shows the home screen only without a document.
  t.app.settings.settings.show_home_on_startup = true;
  t.app.recovery.offer_pending = true;
  t.app.documents.document_open = true;
  execute_app_command(t.app, {8, commands::NoPayload{}});
  EXPECT_FALSE(t.app.recovery.offer_pending);
  EXPECT_FALSE(t.app.shell.home_visible);
  t.app.documents.document_open = false;
  execute_app_command(t.app, {8, commands::NoPayload{}});
  EXPECT_TRUE(t.app.shell.home_visible);
}

TEST(FileCommands, FileFlowsAreHandedOverAndSaveNeedsADocument) {
  CommandTestApp t;
  execute_app_command(t.app, {50, commands::NoPayload{}});
  ASSERT_TRUE(t.app.notice);
  EXPECT_EQ(t.app.notice->title, "No document open");
  EXPECT_TRUE(t.services->performed.empty());

  t.app.documents.document_open = true;
  const std::pair<std::uint16_t, CommandOperation> hand_overs[] = {
      {1, CommandOperation::open_document_dialog}, {9, CommandOperation::open_native_document},
      {50, CommandOperation::save_document_command}, {51, CommandOperation::save_document_as_command},
      {57, CommandOperation::export_svg_command}};
  for (const auto& [code, op] : hand_overs) {
    t.services->performed.clear();
    execute_app_command(t.app, {code, commands::NoPayload{}});
    ASSERT_EQ(t.services->performed.size(), 1u) << code;
    EXPECT_EQ(t.services->performed[0], op) << code;
  }

  // Clearing the recent documents forgets each home entry of a document; Books stay.
  t.services->performed.clear();
  settings::Settings& s = t.app.settings.settings;
  s.recent_files = {"/tmp/a.tamsel", "/tmp/b.tamsel"};
  s.recent_books = {"/tmp/c.tamselbook"};
  const auto entry = [](const char* path, settings::RecentKind kind) {
    settings::HomeRecentEntry e;
    e.path = path;
    e.kind = kind;
    return e;
  };
  s.home_recent = {entry("/tmp/a.tamsel", settings::RecentKind::document),
                   entry("/tmp/c.tamselbook", settings::RecentKind::book),
                   entry("/tmp/d.tamsel", settings::RecentKind::document)};
  execute_app_command(t.app, {10, commands::NoPayload{}});
  EXPECT_TRUE(s.recent_files.empty());
  EXPECT_EQ(s.recent_books.size(), 1u);
  ASSERT_EQ(s.home_recent.size(), 1u);
  EXPECT_EQ(s.home_recent[0].path, "/tmp/c.tamselbook");
  EXPECT_TRUE(t.services->performed.empty()) << "nothing is handed over";

  execute_app_command(t.app, {15, commands::OutputTarget{"/tmp/out.png", 0}});
  execute_app_command(t.app, {14, std::filesystem::path("/tmp/x y.tamsel")});
  EXPECT_EQ(t.services->shown_in_folder,
            (std::vector<std::filesystem::path>{"/tmp/out.png", "/tmp/x y.tamsel"}));
}

// The family takes every code the chain gives it, also with a payload it
// cannot read.
TEST(FileCommands, TheFamilyConsumesEveryCodeItOwns) {
  for (std::uint16_t code = 0; code <= kLastCommandCode; ++code) {
    if (command_owner(code) != CommandFamily::file || code == 81) continue;  // 81 changes the process language
    CommandTestApp t;
    EXPECT_TRUE(run_file_command(t.app, {code, commands::NoPayload{}})) << code;
  }
}

}  // namespace
}  // namespace tamsel::app
