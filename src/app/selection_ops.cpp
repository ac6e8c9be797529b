// The Select menu, Quick Mask, Modify Selection and saved selections; the selection tools' and Magic Wand's pointer samples.

#include "app/cmd_payloads.h"
#include "app/operation_handlers.h"
#include "app/selection_commands.h"

namespace tamsel::app {

namespace {

void selection_op_select_all(AppState& app, const commands::AppCommand&) { select_all(app); }
void selection_op_deselect(AppState& app, const commands::AppCommand&) { deselect(app); }
void selection_op_reselect(AppState& app, const commands::AppCommand&) { reselect(app); }
void selection_op_invert(AppState& app, const commands::AppCommand&) { invert_selection(app); }
void selection_op_layer_alpha(AppState& app, const commands::AppCommand&) { select_layer_alpha(app); }

// 341: the kind (0 Expand, 1 Contract, 2 Border, 3 Feather) and the amount in pixels.
void selection_op_modify(AppState& app, const commands::AppCommand& command) {
  const auto v = payload_values(command, 2);
  if (!v || !((*v)[0] >= 0 && (*v)[0] <= 3)) return;
  const auto kind = static_cast<document::ModifyKind>(static_cast<int>((*v)[0]));
  modify_selection(app, kind, static_cast<float>(std::clamp((*v)[1], -1e9, 1e9)));
}

}  // namespace

std::span<const OperationHandler> selection_operations() {
  static const OperationHandler kSelectionOps[] = {
      // Select menu and Modify
      {CommandOperation::select_all_command, &selection_op_select_all},
      {CommandOperation::deselect_command, &selection_op_deselect},
      {CommandOperation::reselect_command, &selection_op_reselect},
      {CommandOperation::invert_selection_command, &selection_op_invert},
      {CommandOperation::select_layer_alpha_command, &selection_op_layer_alpha},
      {CommandOperation::modify_selection_edge, &selection_op_modify},
  };
  return kSelectionOps;
}
std::span<const ToolEventHandler> selection_tool_events() { return {}; }

}  // namespace tamsel::app
