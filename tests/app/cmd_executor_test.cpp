// The executor's guards in their order, its preparation steps, the Book
// redirections and the ownership of every command code.

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "app/cmd_routes.h"
#include "app/command_executor.h"
#include "cmd_test_support.h"
#include "ui/hosted_dialogs.h"

namespace tamsel::app {
namespace {

using testing::CommandTestApp;

// Every guard of the executor with the codes it lets through and the ones it
// drops. A command that passes the guards reaches the preparation steps,
// which the recording services see.
TEST(CommandExecutor, GuardsDropWhatTheStateForbids) {
  struct Case {
    const char* state;
    std::function<void(CommandTestApp&)> set;
    std::uint16_t code;
    bool runs;
  };
  const auto quit = [](CommandTestApp& t) { t.app.quit.pending_close = true; };
  const auto calibration = [](CommandTestApp& t) { t.app.shell.dialogs.pressure_calibration.emplace(); };
  const auto filter_preview = [](CommandTestApp& t) { t.app.shell.filter_preview_open = true; };
  const auto effects_preview = [](CommandTestApp& t) { t.app.shell.layer_effects_preview_open = true; };
  const auto stroke = [](CommandTestApp& t) { t.app.hub.live_stroke.stroke_in_progress = true; };
  const auto lasso = [](CommandTestApp& t) { t.services->selection_gesture = true; };
  const auto replace_prompt = [](CommandTestApp& t) { t.app.shell.dialogs.replace_prompt.kind = 0; };
  const auto lossy_prompt = [](CommandTestApp& t) { t.app.shell.dialogs.export_fidelity_prompt.emplace(); };
  const auto book_export = [](CommandTestApp& t) { t.services->book_export = true; };
  const Case cases[] = {
      {"quit", quit, 68, false},           {"quit", quit, 50, false},
      {"quit", quit, 490, true},           {"calibration", calibration, 312, true},
      {"calibration", calibration, 313, true}, {"calibration", calibration, 50, false},
      {"filter preview", filter_preview, 615, true}, {"filter preview", filter_preview, 99, true},
      {"filter preview", filter_preview, 107, true}, {"filter preview", filter_preview, 74, false},
      {"filter preview", filter_preview, 68, false}, {"effects preview", effects_preview, 615, false},
      {"effects preview", effects_preview, 101, true}, {"stroke", stroke, 74, false},
      {"stroke", stroke, 73, false},       {"stroke", stroke, 68, true},
      {"stroke", stroke, 86, true},        {"lasso", lasso, 367, false},
      {"lasso", lasso, 369, true},         {"replace prompt", replace_prompt, 68, false},
      {"replace prompt", replace_prompt, 622, true}, {"replace prompt", replace_prompt, 617, true},
      {"lossy prompt", lossy_prompt, 625, true}, {"lossy prompt", lossy_prompt, 620, false},
      {"book export", book_export, 44, true}, {"book export", book_export, 50, false},
  };
  for (const Case& c : cases) {
    CommandTestApp t;
    c.set(t);
    execute_app_command(t.app, {c.code, commands::NoPayload{}});
    EXPECT_EQ(t.services->called("run_queued_fills"), c.runs) << c.state << ", code " << c.code;
  }
}

TEST(CommandExecutor, ABookExportTurnsAFilterPreviewRequestIntoItsCancel) {
  CommandTestApp t;
  t.services->book_export = true;
  EXPECT_FALSE(execute_app_command(t.app, {615, commands::NoPayload{}}));
  EXPECT_TRUE(t.services->called("cancel_filter_preview"));
  EXPECT_TRUE(t.services->called("close_filter_dialog"));
  EXPECT_FALSE(t.services->called("run_queued_fills"));
}

TEST(CommandExecutor, AnOpenBookRedirectsOrRefusesDocumentCommands) {
  struct Case {
    std::uint16_t code;
    const char* call;    // the Book's own operation, or ""
    const char* notice;  // the refusal's title, or ""
  };
  const Case cases[] = {{50, "save_book", ""},
                        {51, "choose_book_save_path", ""},
                        {486, "close_book", ""},
                        {374, "", "Book page size is fixed"},
                        {614, "", "Book page size is fixed"},
                        {1, "", "Book is open"},
                        {508, "", "Book is open"},
                        {68, "", ""}};
  for (const Case& c : cases) {
    CommandTestApp t;
    t.services->book = true;
    execute_app_command(t.app, {c.code, commands::NoPayload{}});
    const bool redirected = *c.call != '\0';
    if (redirected) {
      EXPECT_TRUE(t.services->called(c.call)) << c.code;
    }
    if (*c.notice) {
      ASSERT_TRUE(t.app.notice) << c.code;
      EXPECT_EQ(t.app.notice->title, c.notice);
    } else {
      EXPECT_FALSE(t.app.notice) << c.code;
    }
    const bool runs_on = !redirected && !*c.notice;
    EXPECT_EQ(t.services->called("run_queued_fills"), runs_on) << c.code;
  }
}

TEST(CommandExecutor, PreparationStepsPrecedeTheFamilies) {
  struct Case {
    std::uint16_t code;
    bool ruler_edit_committed, tool_sessions_committed, rulers_synced;
  };
  const Case cases[] = {
      {68, false, false, false},  // undo keeps the pending ruler edit to back out of
      {67, false, false, false},  // redo
      {69, true, false, false},   // layers come before the rulers in the chain
      {332, true, true, true},    // deselect commits tool sessions; the edit family follows the rulers
      {341, true, true, true},
      {441, true, false, true},   // help
  };
  for (const Case& c : cases) {
    CommandTestApp t;
    execute_app_command(t.app, {c.code, commands::NoPayload{}});
    EXPECT_EQ(t.services->called("commit_ruler_edit"), c.ruler_edit_committed) << c.code;
    EXPECT_EQ(t.services->called("commit_pending_edits"), c.tool_sessions_committed) << c.code;
    EXPECT_EQ(t.services->called("sync_rulers"), c.rulers_synced) << c.code;
  }
}

// Every code from 0 to 700 has exactly one owner, or is one of the seven
// numbers no command uses; the families hold the sizes the chain gives them.
TEST(CommandRoutes, EveryCodeHasOneOwner) {
  std::map<CommandFamily, int> counts;
  for (std::uint32_t code = 0; code <= kLastCommandCode; ++code) {
    const auto owner = command_owner(static_cast<std::uint16_t>(code));
    const bool unowned =
        std::find(kUnownedCodes.begin(), kUnownedCodes.end(), code) != kUnownedCodes.end();
    EXPECT_NE(owner.has_value(), unowned) << code;
    if (owner) ++counts[*owner];
  }
  const std::map<CommandFamily, int> expected = {
      {CommandFamily::file, 54},          {CommandFamily::book, 31},        {CommandFamily::layer, 92},
      {CommandFamily::vector, 141},       {CommandFamily::palette, 8},      {CommandFamily::brush_setting, 45},
      {CommandFamily::theme_symmetry, 8}, {CommandFamily::ruler_guide, 22}, {CommandFamily::brush_preset, 23},
      {CommandFamily::help, 26},          {CommandFamily::edit, 57},        {CommandFamily::image, 108},
      {CommandFamily::animation, 79}};
  EXPECT_EQ(counts, expected);
  EXPECT_FALSE(command_owner(701));
  EXPECT_FALSE(command_owner(commands::kCodeEndOfCommands));
}

TEST(CommandExecutor, UnusedCodesAreDroppedWithoutRunning) {
  CommandTestApp t;
  EXPECT_FALSE(execute_app_command(t.app, {438, commands::NoPayload{}}));
  EXPECT_FALSE(execute_app_command(t.app, {9999, commands::NoPayload{}}));
  EXPECT_FALSE(t.app.notice);
}

}  // namespace
}  // namespace tamsel::app
