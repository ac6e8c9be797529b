// The colour pick's pointer samples and commands, and the press
// dispatcher's temporary picks (colour and layer) under Alt.

#include "app/app_state.h"
#include "app/cmd_payloads.h"
#include "app/color_pick.h"
#include "app/operation_handlers.h"
#include "app/pointer_hover.h"
#include "app/tool_press.h"
#include "commands/tool_names.h"

namespace tamsel::app {

namespace {

void eyedropper_tool_sample(AppState& app, commands::ToolId, const platform::CanvasPointerSample& s) {
  if (s.phase == platform::PointerPhase::release) return end_pick_mode(app);
  pick_mode_sample(app, s.x, s.y);
}

// Command 425: the picked-colour word in the payload (an RGB colour also
// serves), always applied as found.
void pick_op_apply_color(AppState& app, const commands::AppCommand& command) {
  std::uint32_t word = 0;
  if (const auto* c = std::get_if<commands::ColorPayload>(&command.payload); c && c->rgba) {
    word = (std::uint32_t{(*c->rgba)[0]} << 24) | (std::uint32_t{(*c->rgba)[1]} << 16) |
           (std::uint32_t{(*c->rgba)[2]} << 8);
  } else if (const auto v = payload_integer(command)) {
    word = static_cast<std::uint32_t>(*v);
  } else {
    return;
  }
  apply_picked_color(app, word | 1u);
}

void pick_op_save_gradient(AppState& app, const commands::AppCommand&) { save_gradient_settings_if_changed(app); }

}  // namespace

std::span<const ToolEventHandler> pick_tool_events() {
  static constexpr ToolEventHandler kPickToolEvents[] = {{commands::kToolEyedropper, &eyedropper_tool_sample}};
  return kPickToolEvents;
}

std::span<const OperationHandler> pick_operations() {
  static constexpr OperationHandler kPickOperations[] = {
      {CommandOperation::sample_gradient_stop_color, &pick_op_apply_color},
      {CommandOperation::save_gradient_settings_if_changed, &pick_op_save_gradient},
  };
  return kPickOperations;
}

bool ToolPressServices::alt_layer_pick_armed(const AppState& app) const { return alt_layer_pick_applies(app); }
void ToolPressServices::pick_layer_under_pointer(AppState& app, double x, double y) {
  app::pick_layer_under_pointer(app, x, y);
}
bool ToolPressServices::alt_eyedropper_armed(const AppState& app) const {
  return alt_pick_applies(app) || app.cmd.tool_options.selected_gradient_stop.has_value();
}
void ToolPressServices::sample_canvas_color(AppState& app, double x, double y) { pick_mode_sample(app, x, y); }
void ToolPressServices::end_eyedropper_drag(AppState& app) { end_pick_mode(app); }

}  // namespace tamsel::app
