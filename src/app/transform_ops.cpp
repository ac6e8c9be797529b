// The Transform session's commands, Layer Move, Edit Transform and Rasterize Transform; the Transform tool's pointer samples.

#include "app/operation_handlers.h"

#include "app/app_state.h"
#include "app/cmd_payloads.h"
#include "app/transform_session.h"

namespace tamsel::app {

namespace {

void transform_op_commit(AppState& app, const commands::AppCommand&) { commit_transform_session(app); }
void transform_op_cancel(AppState& app, const commands::AppCommand&) { cancel_transform_session(app); }
// 375 horizontal, 376 vertical.
void transform_op_flip(AppState& app, const commands::AppCommand& command) {
  flip_transform_session(app, command.code == 375);
}
// 378: the mode byte.
void transform_op_mode(AppState& app, const commands::AppCommand& command) {
  if (const auto mode = payload_byte(command)) set_transform_mode(app, *mode);
}
// 334: the field number and its value.
void transform_op_numeric(AppState& app, const commands::AppCommand& command) {
  const auto v = payload_values(command, 2);
  if (!v || !((*v)[0] >= 0.0 && (*v)[0] <= 4.0)) return;
  set_transform_numeric_field(app, static_cast<std::uint32_t>((*v)[0]), static_cast<float>((*v)[1]));
}
void transform_op_layer_move(AppState& app, const commands::AppCommand&) { run_layer_move(app); }

void transform_tool_sample(AppState& app, commands::ToolId, const platform::CanvasPointerSample& sample) {
  transform_tool_pointer(app, static_cast<std::uint8_t>(sample.phase), sample.x, sample.y);
}

}  // namespace

std::span<const OperationHandler> transform_operations() {
  static const OperationHandler kTransformOps[] = {
      {CommandOperation::commit_transform_session, &transform_op_commit},
      {CommandOperation::cancel_transform_session, &transform_op_cancel},
      {CommandOperation::flip_transform_session, &transform_op_flip},
      {CommandOperation::set_transform_mode, &transform_op_mode},
      {CommandOperation::set_transform_numeric_field, &transform_op_numeric},
      {CommandOperation::run_layer_move, &transform_op_layer_move},
  };
  return kTransformOps;
}

std::span<const ToolEventHandler> transform_tool_events() {
  static const ToolEventHandler kTransformEvents[] = {{kToolTransform, &transform_tool_sample}};
  return kTransformEvents;
}

}  // namespace tamsel::app
