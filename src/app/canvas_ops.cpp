#include "app/operation_handlers.h"

namespace tamsel::app {

std::span<const OperationHandler> canvas_operations() { return {}; }

}  // namespace tamsel::app
