#pragma once
// Requests that commands, shortcuts, the Book code and the per-frame update
// leave in the shell state for the next UI pass: the manual's page to open in
// the web browser, the prompt that names a workspace, the Layer Effects
// editor, the Book's export options and unsaved-pages prompt, and the update
// checker's state. The dialog host takes them from there.
//
// UI thread only.

#include <memory>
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

// Opens the Layer Effects editor on the working copy of a layer's effects,
// with one key per entry (`list_lengths` and the two optional flags of
// `editor` give the entries). Refused (and `editor` dropped) while a filter
// or adjustment dialog or another Layer Effects editor is open: the editor
// previews into the same layer those dialogs preview into.
void open_layer_effects_dialog(ShellState& shell, LayerEffectsEditor editor);

// Closes the Book's export options; an export that was started from them no
// longer goes ahead. Nothing happens when they are closed already.
void close_book_export_options(ShellState& shell);
// Whether the Book's export options are open with this opening's handle.
bool book_export_options_hold(const ShellState& shell, const std::shared_ptr<const BookExportOpening>& opening);

// Asks whether to save the Book's unsaved pages before `follow_up` (closing
// it, opening another...), replacing a pending prompt.
void set_pending_book_close_prompt(ShellState& shell, std::string book_name, commands::PendingBookAction follow_up);

// Keeps the update checker's state for the UI (each frame).
void store_update_status_view(ShellState& shell, UpdateStatusView view);

}  // namespace tamsel::ui::shell
