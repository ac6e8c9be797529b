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

void open_layer_effects_dialog(ShellState& shell, LayerEffectsEditor editor) {
  if (shell.open_filter_dialog != kNoFilterDialog || shell.dialogs.layer_effects_editor) return;
  for (std::size_t kind = 0; kind < editor.entry_keys.size(); ++kind) {
    std::uint32_t entries = 0;
    if (kind < editor.list_lengths.size()) entries = editor.list_lengths[kind];
    else entries = (kind == editor.list_lengths.size() ? editor.first_optional : editor.second_optional) ? 1 : 0;
    std::vector<std::uint64_t>& keys = editor.entry_keys[kind];
    keys.resize(entries);
    for (std::uint32_t i = 0; i < entries; ++i) keys[i] = i;
  }
  editor.counter = 0;
  shell.dialogs.layer_effects_editor = std::move(editor);
  shell.layer_effects_editor_open = true;
}

void close_book_export_options(ShellState& shell) { shell.dialogs.book_export_options.reset(); }

bool book_export_options_hold(const ShellState& shell, const std::shared_ptr<const BookExportOpening>& opening) {
  return opening && shell.dialogs.book_export_options && shell.dialogs.book_export_options->opening == opening;
}

void set_pending_book_close_prompt(ShellState& shell, std::string book_name, commands::PendingBookAction follow_up) {
  shell.dialogs.book_prompt = BookPrompt{std::move(book_name), std::move(follow_up)};
}

void store_update_status_view(ShellState& shell, UpdateStatusView view) { shell.update_status = std::move(view); }

}  // namespace tamsel::ui::shell
