// The tool, selection, clipboard and transform commands (331-337, 340-343,
// 345-348, 365-406). The Select menu, the clipboard and the Transform,
// Crop, Mesh Warp and Liquefy sessions are handed to the operations that own
// them; picking a tool, the tool strip layout and the options of the Fill,
// Liquefy, Mesh Warp, Smudge, Clone and eyedropper tools and Enclose and
// Fill are kept here.

#include <algorithm>
#include <cmath>

#include "app/app_state.h"
#include "app/cmd_families.h"
#include "app/cmd_payloads.h"
#include "app/cmd_services.h"
#include "app/enclose_fill.h"
#include "app/notice.h"
#include "app/tool_fill_selection.h"
#include "commands/tool_names.h"
#include "ui/shell/strip_tool_strip.h"

namespace tamsel::app {

namespace {

constexpr commands::ToolId kEditToolTransform = 13;
constexpr commands::ToolId kEditToolLayerMove = 24;

// The codes whose whole work is an operation of another area.
constexpr CodeOperation kEditHandOvers[] = {
    {332, CommandOperation::select_all_command},
    {333, CommandOperation::deselect_command},
    {336, CommandOperation::reselect_command},
    {337, CommandOperation::select_layer_alpha_command},
    {340, CommandOperation::invert_selection_command},
    {341, CommandOperation::modify_selection_edge},
    {345, CommandOperation::copy_command},
    {346, CommandOperation::cut_command},
    {347, CommandOperation::paste_command},
    {348, CommandOperation::paste_as_new_layer_command},
    {367, CommandOperation::clear_pixels_in_selection},
    {368, CommandOperation::clear_pixels_in_selection},
    {370, CommandOperation::commit_transform_session},
    {371, CommandOperation::cancel_transform_session},
    {372, CommandOperation::apply_crop},
    {373, CommandOperation::cancel_crop},
    {374, CommandOperation::crop_canvas_to_selection},
    {378, CommandOperation::set_transform_mode},
    {380, CommandOperation::commit_mesh_warp_session},
    {381, CommandOperation::cancel_mesh_warp_session},
    {382, CommandOperation::reset_mesh_warp_grid},
    {394, CommandOperation::switch_quick_mask},
};

const document::Layer* edit_cmd_active_layer(const AppState& app) {
  if (!app.documents.document_open || !app.documents.document) return nullptr;
  const document::Document& doc = *app.documents.document;
  return doc.active_layer < doc.layers.size() ? &doc.layers[doc.active_layer] : nullptr;
}

// Makes `tool` the active tool, committing the previous tool's sessions
// first (pending_edits.h, which also refuses Transform and Layer Move on a
// vector layer outside the Vector workspace). Layer Move does not take a text
// layer: the tool stays as it was and a notice says why.
void edit_cmd_select_tool(AppState& app, commands::ToolId tool) {
  if (tool >= commands::kToolCount) return;
  if (const document::Layer* layer = edit_cmd_active_layer(app)) {
    if (tool == kEditToolLayerMove && layer->text) {
      set_notice(app, "Layer Move", "Move a text layer with the Text tool, or rasterize it first.");
      return;
    }
  }
  if (tool != app.tools.active_tool) command_services(app).commit_pending_edits(app);
  if (app.mode_services.select_tool) {
    app.mode_services.select_tool(app, tool);
  } else {
    select_tool(app, tool);
  }
  apply_ruler_tool_choice(app, tool);
  app.frame.redraw_requested = true;
}

// 369 Free Transform: the Transform tool, and the tool before it comes back
// when the session that choosing it opened ends.
void edit_cmd_free_transform(AppState& app) {
  const commands::ToolId before = app.tools.active_tool;
  const bool open_before = app.transform.session.has_value();
  edit_cmd_select_tool(app, kEditToolTransform);
  if (!open_before && app.transform.session && before != kEditToolTransform) app.transform.remembered_tool = before;
}

// 342, 343, 379: the raster tool strip's layout, saved when it changed.
void edit_cmd_tool_strip(AppState& app, const commands::AppCommand& command) {
  bool changed = false;
  if (command.code == 342) {
    const auto v = payload_values(command, 2);
    if (v && (*v)[0] >= 0 && (*v)[0] < commands::kToolCount && (*v)[1] >= 0) {
      changed = commands::move_raster_tool_to_own_slot(app.tool_strips, static_cast<commands::ToolId>((*v)[0]),
                                                       static_cast<std::uint64_t>((*v)[1]));
    }
  } else if (command.code == 343) {
    if (const auto tool = payload_byte(command); tool && *tool < commands::kToolCount) {
      changed = commands::regroup_raster_tool(app.tool_strips, *tool);
    }
  } else {
    commands::reset_tool_strip_layout(app.tool_strips, app.shell.workspace_mode == ui::WorkspaceMode::vector);
    changed = true;
  }
  if (!changed) return;
  save_settings_now(app);
  app.frame.redraw_requested = true;
}

// 334, 335, 383-386: the Liquefy and Mesh Warp settings change only while no
// session of their tool is open.
bool edit_cmd_session_option(AppState& app, const commands::AppCommand& command) {
  CanvasToolOptions& o = app.cmd.tool_options;
  const auto byte = payload_byte(command);
  const auto real = payload_real(command);
  const bool liquefy_free = !app.warp.liquefy;
  switch (command.code) {
    case 334:
      if (payload_values(command, 2)) {
        (void)command_services(app).perform(CommandOperation::set_transform_numeric_field, app, command);
      }
      return true;
    case 335:
      if (const auto v = payload_integer(command); v && !app.warp.mesh) {
        o.mesh_warp_grid = document::clamp_mesh_grid_size(*v);
      }
      return true;
    case 383: if (byte && *byte <= 3 && liquefy_free) o.liquefy.mode = *byte; return true;
    case 384: if (real && liquefy_free) o.liquefy.size = clamp_real(*real, 12.0f, 1024.0f, o.liquefy.size); return true;
    case 385:
      if (real && liquefy_free) o.liquefy.strength = clamp_real(*real, 0.0f, 1.0f, o.liquefy.strength);
      return true;
    case 386: if (byte && liquefy_free) o.liquefy.reverse = *byte != 0; return true;
    default: return false;
  }
}

// 387, 390, 396-404: the Fill tool's options, clamped as the tool takes them.
bool edit_cmd_fill_option(AppState& app, const commands::AppCommand& command) {
  settings::FillToolOptions& f = app.tools.fill;
  const auto v = payload_integer(command);
  if (!v) return command.code == 387 || command.code == 390 || (command.code >= 396 && command.code <= 404);
  const bool flag = *v != 0;
  switch (command.code) {
    case 387: f.tolerance_percent = static_cast<std::uint8_t>(std::clamp<std::int64_t>(*v, 0, 100)); return true;
    case 390: f.sample_all_layers = flag; return true;
    case 396: f.expand = static_cast<std::int32_t>(std::clamp<std::int64_t>(*v, -20, 20)); return true;
    case 397: f.close_gap = static_cast<std::uint32_t>(std::clamp<std::int64_t>(*v, 0, 16)); return true;
    case 398: f.contiguous = flag; return true;
    case 399: f.wall_canvas_edge = flag; return true;
    case 400: f.aa = static_cast<std::uint8_t>(std::clamp<std::int64_t>(*v, 0, 3)); return true;
    case 401: f.soft_edge = flag; return true;
    case 402: f.sample = *v < 3 ? 1 : *v < 5 ? 3 : 5; return true;
    case 403: f.expand_mode = *v <= 0 ? 0 : *v == 1 ? 1 : 2; return true;
    case 404: f.gradient = flag; return true;
    default: return false;
  }
}

// 406: the reference layer that Fill and the Magic Wand read.
void edit_cmd_reference_layer(AppState& app, const commands::AppCommand& command) {
  const auto* p = std::get_if<commands::TargetPayload>(&command.payload);
  if (!p || !p->value || !app.documents.document_open || !app.documents.document) return;
  document::Document& doc = *app.documents.document;
  if (p->target >= doc.layers.size()) return;
  if (document::set_exclusive_reference_layer(doc, static_cast<std::size_t>(p->target), *p->value != 0.0)) {
    mark_document_changed_outside_history(app);
  }
}

// Options of the other tools and the eyedropper.
bool edit_cmd_tool_option(AppState& app, const commands::AppCommand& command) {
  CanvasToolOptions& o = app.cmd.tool_options;
  const auto byte = payload_byte(command);
  switch (command.code) {
    case 366: if (byte && *byte <= 3) o.selection_combine_mode = *byte; return true;
    case 377:
      o.transform_lock_aspect = !o.transform_lock_aspect;
      app.frame.redraw_requested = true;
      return true;
    case 388:
      if (const auto v = payload_integer(command); v && *v >= 0) {
        app.settings.settings.eyedropper.radius = static_cast<std::uint16_t>(std::min<std::int64_t>(*v, 300));
      }
      return true;
    case 389: if (byte) app.settings.settings.eyedropper.sample_merged = *byte != 0; return true;
    case 391: if (byte) o.smudge_sample_all_layers = *byte != 0; return true;
    case 392:
      if (const auto v = payload_real(command)) {
        const float size = std::isfinite(*v) ? clamp_real(*v, 0.05f, 1.0f, 0.15f) : 0.15f;
        (void)command_services(app).perform(CommandOperation::store_smudge_sample_size, app,
                                            commands::AppCommand{command.code, static_cast<double>(size)});
      }
      return true;
    case 393:
      if (byte) {
        o.clone_aligned = *byte != 0;
        o.clone_source_offset.reset();
      }
      return true;
    case 405:
      if (byte) {
        app.shell.view.smart_shape = *byte != 0;
        app.settings.settings.smart_shape = *byte != 0;
        save_settings_now(app);
      }
      return true;
    default:
      return false;
  }
}

}  // namespace

bool run_edit_command(AppState& app, const commands::AppCommand& command) {
  if (hand_over_by_table(kEditHandOvers, app, command)) return true;
  if (edit_cmd_session_option(app, command) || edit_cmd_fill_option(app, command) ||
      edit_cmd_tool_option(app, command)) {
    return true;
  }
  switch (command.code) {
    case ui::shell::kCodeSelectTool:
      if (const auto tool = payload_byte(command)) {
        if (*tool == kEditToolLayerMove && app.shell.workspace_mode != ui::WorkspaceMode::vector) {
          (void)command_services(app).perform(CommandOperation::run_layer_move, app, command);
        } else {
          edit_cmd_select_tool(app, *tool);
        }
      }
      return true;
    case 369:
      edit_cmd_free_transform(app);
      return true;
    case 342:
    case 343:
    case 379:
      edit_cmd_tool_strip(app, command);
      return true;
    case 375:
    case 376:
      (void)command_services(app).perform(CommandOperation::flip_transform_session, app, command);
      return true;
    case 365:
      fill_selection(app);
      return true;
    case 406:
      edit_cmd_reference_layer(app, command);
      return true;
    case 395:
      run_enclose_and_fill(app);
      return true;
    default:
      return false;
  }
}

}  // namespace tamsel::app
