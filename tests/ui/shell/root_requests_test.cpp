#include <gtest/gtest.h>

#include "ui/shell/root_requests.h"

namespace tamsel::ui::shell {
namespace {

TEST(RootRequests, ManualLinkIsPendingOnceAndTakenByThePass) {
  ShellState shell;
  shell.pending_link = "https://example.invalid/old";
  request_open_manual_page(shell);
  request_open_manual_page(shell);
  ASSERT_TRUE(shell.pending_link);
  EXPECT_EQ(*shell.pending_link, kManualPageAddress);
  EXPECT_EQ(take_openable_link(shell), std::string(kManualPageAddress));
  EXPECT_FALSE(shell.pending_link);
  EXPECT_FALSE(take_openable_link(shell));
}

// The address becomes a program argument of the browser launcher: only
// plain https addresses go; anything else is dropped, not opened.
TEST(RootRequests, OnlyPlainHttpsAddressesAreOpened) {
  const std::pair<std::string, bool> cases[] = {
      {"https://tamsel.app/manual/", true},
      {"http://tamsel.app/", false},
      {"file:///etc/passwd", false},
      {"https://", false},
      {"https://a b", false},
      {"https://a\nb", false},
      {"-https://a", false},
      {"https://caf\xc3\xa9.example/", false},
      {"https://" + std::string(kMaxLinkLength, 'a'), false},
  };
  for (const auto& [address, ok] : cases) {
    EXPECT_EQ(is_openable_link(address), ok) << address;
    ShellState shell;
    shell.pending_link = address;
    EXPECT_EQ(take_openable_link(shell).has_value(), ok) << address;
    EXPECT_FALSE(shell.pending_link) << "taken either way";
  }
}

TEST(RootRequests, WorkspaceNamePromptForNewAndForRename) {
  ShellState shell;
  open_workspace_name_prompt(shell, std::nullopt);
  EXPECT_TRUE(shell.workspace_name_prompt.open);
  EXPECT_EQ(shell.workspace_name_prompt.typed_name, "");
  EXPECT_FALSE(shell.workspace_name_prompt.present_name);
  open_workspace_name_prompt(shell, "Inking");
  EXPECT_EQ(shell.workspace_name_prompt.typed_name, "Inking");
  EXPECT_EQ(shell.workspace_name_prompt.present_name, std::optional<std::string>("Inking"));
}

}  // namespace
}  // namespace tamsel::ui::shell
