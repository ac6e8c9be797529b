#pragma once
// Requests that commands and shortcuts leave in the shell state for the next
// UI pass: a link to open in the web browser and the prompt that names a
// workspace.
//
// UI thread only.

#include <optional>
#include <string>
#include <string_view>

#include "ui/shell_state.h"

namespace tamsel::ui::shell {

// The manual's web page.
inline constexpr std::string_view kManualPageAddress = "https://tamsel.app/manual/";
// Longest address handed to the browser.
inline constexpr std::size_t kMaxLinkLength = 2048;

// Asks the next UI pass to open the manual's page (replacing a pending link).
void request_open_manual_page(ShellState& shell);

// Whether `address` may go to the browser: an https address of printable
// ASCII without blanks, at most kMaxLinkLength long.
bool is_openable_link(std::string_view address);

// Takes the pending link out of the shell state; returns it when it may be
// opened (any other is dropped).
std::optional<std::string> take_openable_link(ShellState& shell);

// Opens the workspace-name prompt: for a new workspace (no name), or to
// rename the workspace called `name`, which is then also the typed text.
void open_workspace_name_prompt(ShellState& shell, std::optional<std::string> name);

}  // namespace tamsel::ui::shell
