// Copy, Cut, Paste, Paste as New Layer, Delete and Delete Outside.

#include "app/operation_handlers.h"

namespace tamsel::app {

std::span<const OperationHandler> clipboard_operations() { return {}; }

}  // namespace tamsel::app
