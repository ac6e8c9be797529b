#include "app/operation_handlers.h"

#include "app/tool_press.h"

namespace tamsel::app {

OperationBody find_operation_body(CommandOperation op) {
  using List = std::span<const OperationHandler> (*)();
  static constexpr List kLists[] = {
      layer_creation_operations, layer_structure_operations, layer_merge_operations,
      canvas_operations,         mask_and_fill_operations,   ruler_and_view_operations,
      stroke_layer_operations,   selection_operations,       clipboard_operations,
      transform_operations,      warp_operations,            retained_transform_operations,
  };
  for (List list : kLists) {
    for (const OperationHandler& handler : list()) {
      if (handler.op == op) return handler.run;
    }
  }
  return nullptr;
}

ToolEventBody find_tool_event_body(commands::ToolId tool) {
  using List = std::span<const ToolEventHandler> (*)();
  static constexpr List kLists[] = {selection_tool_events, transform_tool_events, warp_tool_events, pick_tool_events};
  for (List list : kLists) {
    for (const ToolEventHandler& handler : list()) {
      if (handler.tool == tool) return handler.run;
    }
  }
  return nullptr;
}

void ToolPressServices::tool_event(AppState& app, commands::ToolId tool, const platform::CanvasPointerSample& sample) {
  if (ToolEventBody body = find_tool_event_body(tool)) body(app, tool, sample);
}

bool CommandServices::perform(CommandOperation op, AppState& app, const commands::AppCommand& command) {
  OperationBody body = find_operation_body(op);
  if (!body) return false;
  body(app, command);
  return true;
}

}  // namespace tamsel::app
