// Copy, Cut, Paste, Paste as New Layer, Delete and Delete Outside.

#include "app/operation_handlers.h"
#include "app/selection_delete.h"

namespace tamsel::app {
namespace {

constexpr OperationHandler kClipboardOperations[] = {
    // Delete, Delete Outside and Cut (selection_delete.h).
    {CommandOperation::clear_pixels_in_selection, &clear_pixels_in_selection_operation},
    {CommandOperation::cut_command, &cut_operation},
};

}  // namespace

std::span<const OperationHandler> clipboard_operations() { return kClipboardOperations; }

}  // namespace tamsel::app
