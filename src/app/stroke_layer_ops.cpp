#include "app/operation_handlers.h"

namespace tamsel::app {

std::span<const OperationHandler> stroke_layer_operations() { return {}; }

}  // namespace tamsel::app
