#include "ui/shell/root_requests.h"

#include <utility>

namespace tamsel::ui::shell {

void request_open_manual_page(ShellState& shell) { shell.dialogs.pending_link = std::string(kManualPageAddress); }

void open_workspace_name_prompt(ShellState& shell, std::optional<std::string> name) {
  WorkspaceNameDialog prompt;
  prompt.new_name = name.value_or(std::string());
  prompt.edit = prompt.new_name;
  prompt.previous_name = std::move(name);
  shell.dialogs.workspace_name_dialog = std::move(prompt);
}

}  // namespace tamsel::ui::shell
