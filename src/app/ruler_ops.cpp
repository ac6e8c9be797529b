#include "app/operation_handlers.h"

namespace tamsel::app {

std::span<const OperationHandler> ruler_and_view_operations() { return {}; }

}  // namespace tamsel::app
