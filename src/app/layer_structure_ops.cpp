#include "app/operation_handlers.h"

namespace tamsel::app {

std::span<const OperationHandler> layer_structure_operations() { return {}; }

}  // namespace tamsel::app
