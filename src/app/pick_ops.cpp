// The colour pick's pointer samples.

#include "app/operation_handlers.h"

namespace tamsel::app {

std::span<const ToolEventHandler> pick_tool_events() { return {}; }

}  // namespace tamsel::app
