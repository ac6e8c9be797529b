#include "ui/shell/root_requests.h"

#include <algorithm>
#include <utility>

namespace tamsel::ui::shell {

void request_open_manual_page(ShellState& shell) { shell.pending_link = std::string(kManualPageAddress); }

bool is_openable_link(std::string_view address) {
  constexpr std::string_view scheme = "https://";
  if (address.size() <= scheme.size() || address.size() > kMaxLinkLength) return false;
  if (address.substr(0, scheme.size()) != scheme) return false;
  // The browser is started with the address as one argument; nothing in it
  // may read as a blank, a control character or an option.
  return std::all_of(address.begin(), address.end(), [](char c) { return c > 0x20 && c < 0x7f; });
}

std::optional<std::string> take_openable_link(ShellState& shell) {
  std::optional<std::string> link = std::exchange(shell.pending_link, std::nullopt);
  if (!link || !is_openable_link(*link)) return std::nullopt;
  return link;
}

void open_workspace_name_prompt(ShellState& shell, std::optional<std::string> name) {
  shell.workspace_name_prompt.typed_name = name.value_or(std::string());
  shell.workspace_name_prompt.present_name = std::move(name);
  shell.workspace_name_prompt.open = true;
}

}  // namespace tamsel::ui::shell
