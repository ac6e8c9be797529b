#include <gtest/gtest.h>

#include "ui/shell/root_requests.h"

namespace tamsel::ui::shell {
namespace {

TEST(RootRequests, TwoManualRequestsLeaveOnePendingLink) {
  ShellState shell;
  shell.dialogs.pending_link = "https://example.invalid/old";
  request_open_manual_page(shell);
  request_open_manual_page(shell);
  EXPECT_EQ(shell.dialogs.pending_link, std::optional<std::string>(std::string(kManualPageAddress)));
}

TEST(RootRequests, WorkspaceNamePromptForNewAndForRename) {
  ShellState shell;
  open_workspace_name_prompt(shell, std::nullopt);
  ASSERT_TRUE(shell.dialogs.workspace_name_dialog);
  EXPECT_EQ(shell.dialogs.workspace_name_dialog->new_name, "");
  EXPECT_FALSE(shell.dialogs.workspace_name_dialog->previous_name);
  open_workspace_name_prompt(shell, "Inking");
  EXPECT_EQ(shell.dialogs.workspace_name_dialog->edit, "Inking");
  EXPECT_EQ(shell.dialogs.workspace_name_dialog->previous_name, std::optional<std::string>("Inking"));
}

LayerEffectsEditor effects_editor_for(std::uint64_t layer_id) {
  LayerEffectsEditor editor;
  editor.layer_name = "Ink";
  editor.values.layer_id = layer_id;
  editor.list_lengths = {2, 0, 1, 0, 0, 0, 0};
  editor.second_optional = true;
  editor.counter = 9;
  return editor;
}

TEST(RootRequests, LayerEffectsEditorOpensOnlyWhenNothingElsePreviews) {
  ShellState shell;
  shell.open_filter_dialog = 3;
  open_layer_effects_dialog(shell, effects_editor_for(5));
  EXPECT_FALSE(shell.dialogs.layer_effects_editor);
  EXPECT_FALSE(shell.layer_effects_editor_open);

  shell.open_filter_dialog = kNoFilterDialog;
  open_layer_effects_dialog(shell, effects_editor_for(5));
  ASSERT_TRUE(shell.dialogs.layer_effects_editor);
  EXPECT_TRUE(shell.layer_effects_editor_open);
  const LayerEffectsEditor& open = *shell.dialogs.layer_effects_editor;
  EXPECT_EQ(open.counter, 0u);
  EXPECT_EQ(open.entry_keys[0], (std::vector<std::uint64_t>{0, 1}));
  EXPECT_EQ(open.entry_keys[2], (std::vector<std::uint64_t>{0}));
  EXPECT_TRUE(open.entry_keys[7].empty());
  EXPECT_EQ(open.entry_keys[8], (std::vector<std::uint64_t>{0}));

  // A second request leaves the open editor's working copy alone.
  open_layer_effects_dialog(shell, effects_editor_for(6));
  EXPECT_EQ(shell.dialogs.layer_effects_editor->values.layer_id, 5u);
}

TEST(RootRequests, BookExportGoesAheadOnlyFromTheSameOpeningOfItsOptions) {
  ShellState shell;
  close_book_export_options(shell);  // closed already: nothing happens
  shell.dialogs.book_export_options = BookExportOptions{};
  const auto first = shell.dialogs.book_export_options->opening;
  EXPECT_TRUE(book_export_options_hold(shell, first));
  shell.dialogs.book_export_options = BookExportOptions{};  // opened again
  EXPECT_FALSE(book_export_options_hold(shell, first));
  const auto second = shell.dialogs.book_export_options->opening;
  close_book_export_options(shell);
  EXPECT_FALSE(shell.dialogs.book_export_options);
  EXPECT_FALSE(book_export_options_hold(shell, second));
  EXPECT_FALSE(book_export_options_hold(shell, nullptr));
}

TEST(RootRequests, ABookClosePromptReplacesThePendingOne) {
  ShellState shell;
  set_pending_book_close_prompt(shell, "Issue 1", commands::PendingBookAction{2, "/tmp/other.book", 0});
  set_pending_book_close_prompt(shell, "Issue 2", commands::PendingBookAction{3, "", 0});
  ASSERT_TRUE(shell.dialogs.book_prompt);
  EXPECT_EQ(shell.dialogs.book_prompt->book_name, "Issue 2");
  EXPECT_EQ(shell.dialogs.book_prompt->action, (commands::PendingBookAction{3, "", 0}));
}

}  // namespace
}  // namespace tamsel::ui::shell
