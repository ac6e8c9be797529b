// The Transform session's commands, Layer Move, Edit Transform and Rasterize Transform; the Transform tool's pointer samples.

#include "app/operation_handlers.h"

namespace tamsel::app {

std::span<const OperationHandler> transform_operations() { return {}; }
std::span<const ToolEventHandler> transform_tool_events() { return {}; }

}  // namespace tamsel::app
