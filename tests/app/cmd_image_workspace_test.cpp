// The command palette's guards: a modal window, a live preview or a pending
// canvas edit keeps it from opening and its entries from running (the entry
// is not remembered among the recent ones either).

#include <gtest/gtest.h>

#include "app/command_executor.h"
#include "cmd_test_support.h"

namespace tamsel::app {
namespace {

TEST(CommandPaletteGuards, BlockedStatesNeitherOpenThePaletteNorRunEntries) {
  const struct {
    const char* what;
    void (*block)(AppState&);
  } cases[] = {
      {"modal window", [](AppState& a) { a.shell.modal_dialog = 3u; }},
      {"filter preview", [](AppState& a) { a.shell.filter_preview_open = true; }},
      {"pending canvas edit", [](AppState& a) { a.services.ui_inputs.has_pending_canvas_edit = [](const AppState&) { return true; }; }},
  };
  for (const auto& c : cases) {
    testing::CommandTestApp t;
    int saves = 0;
    testing::count_settings_saves(t.app, saves);
    t.app.documents.document.emplace();
    t.app.documents.document_open = true;
    t.app.canvas.view.rotation = 1.0f;
    c.block(t.app);

    execute_app_command(t.app, {645, {}});
    EXPECT_FALSE(t.app.shell.command_palette_open) << c.what;
    t.app.shell.command_palette_open = true;  // opened before the state began
    execute_app_command(t.app, {646, std::optional<std::string>("rotate_reset")});
    EXPECT_EQ(t.app.canvas.view.rotation, 1.0f) << c.what;
    EXPECT_TRUE(t.app.settings.settings.command_recents.empty()) << c.what;
    EXPECT_EQ(saves, 0) << c.what;
  }
}

}  // namespace
}  // namespace tamsel::app
