// The Select menu, Quick Mask, Modify Selection and saved selections; the selection tools' and Magic Wand's pointer samples.

#include "app/operation_handlers.h"

namespace tamsel::app {

std::span<const OperationHandler> selection_operations() { return {}; }
std::span<const ToolEventHandler> selection_tool_events() { return {}; }

}  // namespace tamsel::app
