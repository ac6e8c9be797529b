#include "app/layer_commands.h"
#include "app/operation_handlers.h"

namespace tamsel::app {

namespace {

void structure_op_new_layer(AppState& app, const commands::AppCommand&) { add_raster_layer_with_history(app); }

constexpr OperationHandler kStructureOperations[] = {
    {CommandOperation::add_raster_layer_with_history, &structure_op_new_layer},
};

}  // namespace

std::span<const OperationHandler> layer_structure_operations() { return kStructureOperations; }

}  // namespace tamsel::app
