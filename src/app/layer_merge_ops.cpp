#include "app/operation_handlers.h"

namespace tamsel::app {

std::span<const OperationHandler> layer_merge_operations() { return {}; }

}  // namespace tamsel::app
