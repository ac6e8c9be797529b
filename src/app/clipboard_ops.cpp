// Copy, Cut, Paste, Paste as New Layer, Delete and Delete Outside.

#include "app/app_state.h"
#include "app/clipboard_paste.h"
#include "app/operation_handlers.h"
#include "app/pixel_clipboard.h"
#include "app/selection_delete.h"

namespace tamsel::app {
namespace {

// ---- Copy, Paste and Paste as New Layer
void run_copy_command(AppState& app, const commands::AppCommand&) { copy_to_clipboard(app); }
void run_paste_command(AppState& app, const commands::AppCommand&) { paste_onto_active_layer(app); }
void run_paste_as_new_layer_command(AppState& app, const commands::AppCommand&) { paste_as_new_layer(app); }

constexpr OperationHandler kClipboardOperations[] = {
    {CommandOperation::copy_command, &run_copy_command},
    {CommandOperation::paste_command, &run_paste_command},
    {CommandOperation::paste_as_new_layer_command, &run_paste_as_new_layer_command},
    // Delete, Delete Outside and Cut (selection_delete.h).
    {CommandOperation::clear_pixels_in_selection, &clear_pixels_in_selection_operation},
    {CommandOperation::cut_command, &cut_operation},
};

}  // namespace

std::span<const OperationHandler> clipboard_operations() { return kClipboardOperations; }

}  // namespace tamsel::app
