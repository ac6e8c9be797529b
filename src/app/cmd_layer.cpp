// The layer, folder, mask and stroke-layer commands (69-80, 82-96, 102-122,
// 124-128, 338-339, 491-502, 529-532, 672-692). Most hand the command to the
// layer-structure, selection, paper and vector-stroke operations that own the
// change (they check their own guards, record history and report refusals);
// the flag and label changes, layer selection, the mask target and overlay,
// clone layers (new, break link, offset) and the stroke tools' options are
// made here.

#include <algorithm>
#include <utility>

#include "app/app_state.h"
#include "app/clone_layers.h"
#include "app/cmd_families.h"
#include "app/cmd_payloads.h"
#include "app/cmd_services.h"
#include "app/selection_store.h"

namespace tamsel::app {

namespace {

// The codes whose whole work is an operation of another area.
constexpr CodeOperation kLayerHandOvers[] = {
    {69, CommandOperation::add_raster_layer_with_history},
    {70, CommandOperation::insert_layer_below_active},
    {71, CommandOperation::duplicate_active_layer},
    {72, CommandOperation::insert_paper_layer},
    {73, CommandOperation::delete_active_layer},
    {74, CommandOperation::merge_active_layer_down},
    {75, CommandOperation::merge_visible_layers},
    {77, CommandOperation::rasterize_generated_layer},
    {82, CommandOperation::store_selection_channel},
    {83, CommandOperation::selection_from_channel},
    {84, CommandOperation::change_channel_name},
    {85, CommandOperation::remove_selection_channel},
    {89, CommandOperation::set_layer_visibility},
    {92, CommandOperation::toggle_layer_clipping},
    {93, CommandOperation::rename_layer_at},
    {94, CommandOperation::rename_folder_by_id},
    {95, CommandOperation::set_active_layer_blend_mode},
    {96, CommandOperation::set_active_layer_opacity},
    {102, CommandOperation::create_solid_fill_layer},
    {103, CommandOperation::create_gradient_fill_layer},
    {104, CommandOperation::create_adjustment_layer},
    {105, CommandOperation::replace_adjustment_params},
    {106, CommandOperation::load_color_lookup_file},
    {108, CommandOperation::set_fill_layer_color},
    {109, CommandOperation::set_fill_layer_gradient},
    {110, CommandOperation::set_fill_layer_pattern},
    {111, CommandOperation::set_fill_pattern_placement},
    {112, CommandOperation::replace_embedded_original},
    {113, CommandOperation::write_embedded_original},
    {114, CommandOperation::group_layers_into_folder},
    {115, CommandOperation::create_empty_folder},
    {117, CommandOperation::delete_folder_with_contents},
    {118, CommandOperation::dissolve_folder},
    {119, CommandOperation::change_folder_visibility},
    {121, CommandOperation::change_folder_blend_mode},
    {122, CommandOperation::change_folder_opacity},
    {126, CommandOperation::move_layer_in_stack},
    {127, CommandOperation::move_layer_beside_effects},
    {128, CommandOperation::move_folder_in_stack},
    {338, CommandOperation::selection_from_mask},
    {339, CommandOperation::selection_from_vector_mask},
    {491, CommandOperation::create_layer_mask},
    {492, CommandOperation::create_folder_mask},
    {493, CommandOperation::remove_folder_mask},
    {494, CommandOperation::toggle_folder_mask},
    {495, CommandOperation::mask_from_selection},
    {496, CommandOperation::trace_selection_to_vector_mask},
    {497, CommandOperation::bake_layer_mask},
    {498, CommandOperation::remove_layer_mask},
    {499, CommandOperation::toggle_layer_mask},
    {501, CommandOperation::toggle_vector_mask_editing},
    {529, CommandOperation::change_paper_color},
    {531, CommandOperation::switch_paper_visibility},
    {532, CommandOperation::fold_paper_layer},
    {672, CommandOperation::convert_to_stroke_layer},
    {673, CommandOperation::flatten_stroke_layer},
    {674, CommandOperation::open_vectorize},
    {675, CommandOperation::launch_vectorize_trace},
    {676, CommandOperation::commit_vectorize_trace},
    {677, CommandOperation::abort_vectorize_trace},
    {684, CommandOperation::begin_vector_stroke_edit},
    {685, CommandOperation::remove_selected_strokes},
    {686, CommandOperation::recolor_selected_strokes},
    {689, CommandOperation::rebrush_selected_strokes},
};

// The layer at the payload's index; none when no document is open or the
// index is past the layer list.
document::Layer* layer_cmd_layer_at(AppState& app, std::optional<std::uint64_t> index) {
  if (!index || !app.documents.document_open || !app.documents.document) return nullptr;
  auto& layers = app.documents.document->layers;
  return *index < layers.size() ? &layers[*index] : nullptr;
}

document::Folder* layer_cmd_folder(AppState& app, std::uint64_t id) {
  if (!app.documents.document_open || !app.documents.document) return nullptr;
  return document::find_folder(*app.documents.document, id);
}

// 86, 87, 88: the layer selection.
void layer_cmd_select(AppState& app, const commands::AppCommand& command) {
  document::Layer* layer = layer_cmd_layer_at(app, payload_id(command));
  if (!layer) return;
  CommandServices& services = command_services(app);
  document::Document& doc = *app.documents.document;
  const auto index = static_cast<std::size_t>(*payload_id(command));
  if (command.code != 87 && index == doc.active_layer) {
    services.finish_text_edit(app);
    services.commit_selection_shape(app);
  } else {
    services.leave_vector_mask_edit(app);
    services.commit_pending_edits(app);
  }
  if (command.code == 86) {
    document::select_single_layer(doc, index);
  } else if (command.code == 87) {
    document::toggle_layer_selection(doc, index);
  } else {
    document::select_layer_range(doc, index);
  }
  services.exit_stale_group_isolation(app);
  app.cmd.layers_panel_refresh = true;
  app.frame.redraw_requested = true;
}

void layer_cmd_set_label(AppState& app, std::optional<std::uint8_t>* label, const commands::AppCommand& command) {
  const auto* p = std::get_if<commands::TargetPayload>(&command.payload);
  if (!label || !p) return;
  std::optional<std::uint8_t> wanted;
  if (p->value) {
    if (!(*p->value >= 0.0 && *p->value <= 255.0)) return;
    wanted = static_cast<std::uint8_t>(*p->value);
  }
  if (*label == wanted) return;
  *label = wanted;
  mark_document_changed_outside_history(app);
}

std::optional<std::uint64_t> layer_cmd_target(const commands::AppCommand& command) {
  if (const auto* p = std::get_if<commands::TargetPayload>(&command.payload)) return p->target;
  return std::nullopt;
}

bool layer_cmd_set_option(AppState& app, const commands::AppCommand& command) {
  StrokeToolOptions& o = app.cmd.stroke_tools;
  settings::Settings& s = app.settings.settings;
  const auto byte = payload_byte(command);
  const auto real = payload_real(command);
  switch (command.code) {
    case 500:
      if (!byte) return true;
      if (*byte != 0) {
        command_services(app).leave_vector_mask_edit(app);
        command_services(app).commit_pending_edits(app);
      }
      app.cmd.mask_paint_target = *byte;
      return true;
    case 502:
      if (real) {
        app.cmd.mask_overlay_strength = clamp_real(*real, 0.0f, 250.0f, app.cmd.mask_overlay_strength);
        store_feather_option(app, app.cmd.mask_overlay_strength);
      }
      return true;
    case 678: if (byte) o.eraser_mode = *byte; return true;
    case 679:
      if (!byte) return true;
      command_services(app).commit_stroke_edit_session(app);
      o.edit_mode = *byte;
      return true;
    case 680: if (byte) o.scale_width = *byte != 0; return true;
    case 683: if (byte) o.show_editable_paths = *byte != 0; return true;
    case 690: if (byte) o.edit_all_lines = *byte != 0; return true;
    case 681: if (real) o.size = clamp_real(*real, 5.0f, 500.0f, o.size); return true;
    case 682: if (real) o.strength = clamp_real(*real, 0.2f, 20.0f, o.strength); return true;
    case 691:
    case 692:
      if (!byte) return true;
      (command.code == 691 ? s.vector_snap_to_control_points : s.vector_magnet) = *byte != 0;
      save_settings_now(app);
      return true;
    default:
      return false;
  }
}

}  // namespace

void mark_document_changed_outside_history(AppState& app) {
  app.documents.document->revision += 1;
  app.documents.modified = true;
  app.canvas.render_needed = true;
  app.frame.redraw_requested = true;
}

bool run_layer_command(AppState& app, const commands::AppCommand& command) {
  const std::uint16_t code = command.code;
  if (hand_over_by_table(kLayerHandOvers, app, command)) return true;
  switch (code) {
    case 107:
      // A value drag ended: its solve runs now, and the next change is a step of its own.
      flush_deferred_colorize_solve(app);
      app.documents.history.merge_layer_settings = false;
      app.documents.history.merge_attributes = false;
      return true;
    case 76:
      app.cmd.layers_panel_refresh = true;
      return true;
    case 78:
      add_clone_layer(app);
      return true;
    case 79:
      if (app.documents.document_open && app.documents.document) {
        const document::Document& doc = *app.documents.document;
        if (doc.active_layer < doc.layers.size()) break_clone_link(app, doc.layers[doc.active_layer].id);
      }
      return true;
    case 80:
      if (const auto packed = payload_integer(command)) set_clone_offset(app, static_cast<std::uint64_t>(*packed));
      return true;
    case 86:
    case 87:
    case 88:
      layer_cmd_select(app, command);
      return true;
    case 90:
    case 91:
      if (document::Layer* layer = layer_cmd_layer_at(app, payload_id(command))) {
        if (code == 90) {
          layer->alpha_locked = !layer->alpha_locked;
        } else {
          layer->locked = !layer->locked;
        }
        mark_document_changed_outside_history(app);
        if (code == 91) command_services(app).leave_stale_vector_mask_edit(app);
      }
      return true;
    case 116:
      if (const auto id = payload_id(command)) {
        command_services(app).leave_vector_mask_edit(app);
        command_services(app).commit_pending_edits(app);
        if (layer_cmd_folder(app, *id)) {
          app.documents.document->selected_folder = document::SelectedFolder{*id, document::next_change_stamp()};
          app.cmd.layers_panel_refresh = true;
          app.frame.redraw_requested = true;
        }
      }
      return true;
    case 120:
      if (const auto id = payload_id(command)) {
        if (document::Folder* folder = layer_cmd_folder(app, *id)) {
          folder->collapsed = !folder->collapsed;
          app.frame.redraw_requested = true;
        }
      }
      return true;
    case 124:
      if (const auto target = layer_cmd_target(command)) {
        document::Layer* layer = layer_cmd_layer_at(app, target);
        layer_cmd_set_label(app, layer ? &layer->color_label : nullptr, command);
      }
      return true;
    case 125:
      if (const auto target = layer_cmd_target(command)) {
        document::Folder* folder = layer_cmd_folder(app, *target);
        layer_cmd_set_label(app, folder ? &folder->color_label : nullptr, command);
      }
      return true;
    case 530:
      app.cmd.paper_popup_open = false;
      return true;
    case 687:
    case 688:
      if (const auto v = payload_real(command)) {
        const float clamped = code == 687 ? clamp_real(*v, 0.1f, 2048.0f, 1.0f) : clamp_real(*v, 0.0f, 1.0f, 1.0f);
        const CommandOperation op = code == 687 ? CommandOperation::set_selected_stroke_width
                                                : CommandOperation::set_selected_stroke_opacity;
        (void)command_services(app).perform(op, app, commands::AppCommand{code, static_cast<double>(clamped)});
      }
      return true;
    default:
      return layer_cmd_set_option(app, command);
  }
}

}  // namespace tamsel::app
