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

}  // namespace
}  // namespace tamsel::ui::shell
