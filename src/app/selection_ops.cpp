// The Select menu, Quick Mask, Modify Selection and saved selections; the selection tools' and Magic Wand's pointer samples.

#include "app/cmd_payloads.h"
#include "app/operation_handlers.h"
#include "app/quick_mask.h"
#include "app/selection_channel_ops.h"
#include "app/selection_commands.h"
#include "app/selection_tools.h"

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

// A channel command's channel id: a target record's, or a plain id.
std::optional<std::uint64_t> selection_ops_channel_id(const commands::AppCommand& c) {
  if (const auto* t = std::get_if<commands::TargetPayload>(&c.payload)) return t->target;
  return payload_id(c);
}

void selection_ops_save_channel(AppState& app, const commands::AppCommand&) { save_selection_channel(app); }

// 83: the combine mode in the target record's value, the channel id as its target.
void selection_ops_load_channel(AppState& app, const commands::AppCommand& c) {
  const auto* t = std::get_if<commands::TargetPayload>(&c.payload);
  if (!t) return;
  const double mode = t->value.value_or(0.0);
  const std::uint8_t byte = mode >= 0 && mode <= 255 ? static_cast<std::uint8_t>(mode) : 0;
  load_selection_channel(app, t->target, document::selection_mode_from_byte(byte));
}

void selection_ops_rename_channel(AppState& app, const commands::AppCommand& c) {
  if (const auto* t = std::get_if<commands::TargetPayload>(&c.payload)) rename_selection_channel(app, t->target, t->text);
}

void selection_ops_delete_channel(AppState& app, const commands::AppCommand& c) {
  if (const auto id = selection_ops_channel_id(c)) delete_selection_channel(app, *id);
}

void selection_ops_quick_mask(AppState& app, const commands::AppCommand&) { toggle_quick_mask(app); }

void selection_ops_tool_event(AppState& app, commands::ToolId tool, const platform::CanvasPointerSample& s) {
  selection_tool_pointer(app, tool, s);
}

// Rect and Ellipse Select, Lasso, Polygon Select and the Magic Wand.
constexpr ToolEventHandler kSelectionToolEvents[] = {
    {9, &selection_ops_tool_event},  {10, &selection_ops_tool_event}, {11, &selection_ops_tool_event},
    {12, &selection_ops_tool_event}, {15, &selection_ops_tool_event},
};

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
      // Saved selections and Quick Mask
      {CommandOperation::store_selection_channel, &selection_ops_save_channel},
      {CommandOperation::selection_from_channel, &selection_ops_load_channel},
      {CommandOperation::change_channel_name, &selection_ops_rename_channel},
      {CommandOperation::remove_selection_channel, &selection_ops_delete_channel},
      {CommandOperation::switch_quick_mask, &selection_ops_quick_mask},
  };
  return kSelectionOps;
}
std::span<const ToolEventHandler> selection_tool_events() { return kSelectionToolEvents; }

}  // namespace tamsel::app
