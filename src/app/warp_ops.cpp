// Mesh Warp and Liquefy: their commands and pointer samples.

#include "app/operation_handlers.h"

namespace tamsel::app {

std::span<const OperationHandler> warp_operations() { return {}; }
std::span<const ToolEventHandler> warp_tool_events() { return {}; }

}  // namespace tamsel::app
