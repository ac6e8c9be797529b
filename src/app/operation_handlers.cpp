#include "app/operation_handlers.h"

namespace tamsel::app {

OperationBody find_operation_body(CommandOperation op) {
  using List = std::span<const OperationHandler> (*)();
  static constexpr List kLists[] = {
      layer_creation_operations, layer_structure_operations, layer_merge_operations,
      canvas_operations,         mask_and_fill_operations,   ruler_and_view_operations,
      stroke_layer_operations,
  };
  for (List list : kLists) {
    for (const OperationHandler& handler : list()) {
      if (handler.op == op) return handler.run;
    }
  }
  return nullptr;
}

bool CommandServices::perform(CommandOperation op, AppState& app, const commands::AppCommand& command) {
  OperationBody body = find_operation_body(op);
  if (!body) return false;
  body(app, command);
  return true;
}

}  // namespace tamsel::app
