#pragma once
// Requests that commands and shortcuts leave in the shell state for the next
// UI pass: the manual's page to open in the web browser and the prompt that
// names a workspace. The dialog host takes them from there.
//
// UI thread only.

#include <optional>
#include <string>
#include <string_view>

#include "ui/shell_state.h"

namespace tamsel::ui::shell {

// The manual's web page.
inline constexpr std::string_view kManualPageAddress = "https://tamsel.app/manual/";

// Asks the next UI pass to open the manual's page (replacing a pending link).
void request_open_manual_page(ShellState& shell);

// Opens the workspace-name prompt: for a new workspace (no name), or to
// rename the workspace called `name`, which is then also the typed text.
void open_workspace_name_prompt(ShellState& shell, std::optional<std::string> name);

}  // namespace tamsel::ui::shell
