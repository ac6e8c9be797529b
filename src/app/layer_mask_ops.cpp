#include "app/operation_handlers.h"

namespace tamsel::app {

std::span<const OperationHandler> mask_and_fill_operations() { return {}; }

}  // namespace tamsel::app
