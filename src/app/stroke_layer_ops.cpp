// The stroke-layer commands: a new stroke layer, rasterizing stroke and
// vector layers, and removing or restyling the selected strokes.

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/app_state.h"
#include "app/cmd_payloads.h"
#include "app/notice.h"
#include "app/operation_handlers.h"
#include "app/stroke_layer_edit.h"
#include "app/stroke_lifecycle.h"
#include "app/tool_pixel_changes.h"
#include "document/edit_history.h"
#include "document/layer_snapshots.h"
#include "render/canvas_invalidation.h"

namespace tamsel::app {

namespace {

document::Layer* stroke_ops_active_layer(AppState& app) {
  if (!app.documents.document_open || !app.documents.document) return nullptr;
  document::Document& doc = *app.documents.document;
  return doc.active_layer < doc.layers.size() ? &doc.layers[doc.active_layer] : nullptr;
}

}  // namespace

void add_stroke_layer(AppState& app) {
  if (!app.documents.document_open || !app.documents.document) return;
  CommandServices& services = command_services(app);
  services.leave_vector_mask_edit(app);
  app.frame.redraw_requested = true;
  services.commit_pending_edits(app);
  document::Document& doc = *app.documents.document;
  const std::size_t index = document::insert_new_stroke_layer(doc);
  document::push_history_entry(app.documents.history, document::HistoryEntry(document::entry::LayerInserted{index}));
  render::invalidate_canvas_after_edit(app.canvas.invalidation);
  app.cmd.layers_panel_refresh = true;
  app.documents.modified = true;
}

void rasterize_vector_layer(AppState& app) {
  document::Layer* layer = stroke_ops_active_layer(app);
  if (!layer || !layer->vector_content) return;
  if (app.shell.workspace_mode == ui::WorkspaceMode::animation || app.documents.timeline.frame_count >= 2) {
    set_notice(app, "Unavailable with an animation",
               "A vector layer cannot be rasterized in the Animation workspace or in a document with more than one "
               "frame, because only the frame shown would be baked.");
    return;
  }
  const bool pending_edit =
      app.services.ui_inputs.has_pending_canvas_edit && app.services.ui_inputs.has_pending_canvas_edit(app);
  if (app.shell.open_filter_dialog != ui::kNoFilterDialog || pending_edit || app.pending_shape.shape) return;
  command_services(app).commit_pending_edits(app);
  auto& store = app.canvas.tile_store.device;
  if (!store || store->device_health()) return;
  layer = stroke_ops_active_layer(app);
  if (!layer || !document::detach_vector_content_with_undo(*app.documents.document, app.documents.history, layer->id)) {
    return;
  }
  app.documents.modified = true;
  app.cmd.layers_panel_refresh = true;
  app.frame.redraw_requested = true;
}

void rasterize_stroke_layer(AppState& app) {
  document::Layer* layer = stroke_ops_active_layer(app);
  if (!layer) return;
  if (layer->vector_content) return rasterize_vector_layer(app);
  if (!layer->vector_strokes || layer->locked) return;
  // The pixels kept are the strokes' painting: a stale cache is painted first.
  if (layer->vector_strokes->stale) {
    const auto index = app.documents.document->active_layer;
    rerender_layer_strokes_in_rect(app, index, {0, 0, float(app.documents.canvas_width), float(app.documents.canvas_height)});
    layer = stroke_ops_active_layer(app);
    if (!layer || !layer->vector_strokes || layer->vector_strokes->stale) return;
  }
  const std::uint64_t layer_id = layer->id;
  std::optional<document::VectorStrokes> content = std::exchange(layer->vector_strokes, std::nullopt);
  document::push_history_entry(app.documents.history,
                               document::HistoryEntry(document::entry::LayerStrokes{layer_id, std::move(content)}));
  app.stroke_layers.selected.clear();
  app.stroke_layers.selection_owner.reset();
  notify_layer_pixels_changed(app, default_layer_change_services(), layer_id, {}, false, kToolPixelChange, 0);
  app.documents.modified = true;
  app.cmd.layers_panel_refresh = true;
  app.frame.redraw_requested = true;
}

namespace {

void op_add_stroke_layer(AppState& app, const commands::AppCommand&) { add_stroke_layer(app); }
void op_rasterize_stroke_layer(AppState& app, const commands::AppCommand&) { rasterize_stroke_layer(app); }
void op_delete_selected_strokes(AppState& app, const commands::AppCommand&) { delete_selected_strokes(app); }

void op_recolor_selected_strokes(AppState& app, const commands::AppCommand&) {
  const paint::MainColor c = app.brush.main_color;
  restyle_selected_strokes(app, [c](document::VectorStroke& s) { s.color = {c.r, c.g, c.b}; });
}

void op_rebrush_selected_strokes(AppState& app, const commands::AppCommand&) {
  const auto brush = std::make_shared<const paint::BrushData>(active_brush_preset(app, commands::kToolBrush));
  restyle_selected_strokes(app, [&brush](document::VectorStroke& s) { s.brush = brush; });
}

// The stroke's brush with one value changed (the default brush for a stroke without one).
template <class Change>
void restyle_selected_brushes(AppState& app, Change change) {
  restyle_selected_strokes(app, [&change](document::VectorStroke& s) {
    paint::BrushData b = s.brush ? *s.brush : paint::default_brush();
    change(b);
    s.brush = std::make_shared<const paint::BrushData>(std::move(b));
  });
}

void op_set_selected_stroke_width(AppState& app, const commands::AppCommand& command) {
  const auto v = payload_real(command);
  if (!v || !std::isfinite(*v)) return;
  const float width = std::clamp(static_cast<float>(*v), 0.1f, 2048.0f);
  restyle_selected_brushes(app, [width](paint::BrushData& b) { b.size = width; });
}

void op_set_selected_stroke_opacity(AppState& app, const commands::AppCommand& command) {
  const auto v = payload_real(command);
  if (!v || !std::isfinite(*v)) return;
  const float opacity = std::clamp(static_cast<float>(*v), 0.0f, 1.0f);
  restyle_selected_brushes(app, [opacity](paint::BrushData& b) { b.opacity = opacity; });
}

constexpr OperationHandler kStrokeLayerOperations[] = {
    {CommandOperation::convert_to_stroke_layer, &op_add_stroke_layer},
    {CommandOperation::flatten_stroke_layer, &op_rasterize_stroke_layer},
    {CommandOperation::remove_selected_strokes, &op_delete_selected_strokes},
    {CommandOperation::recolor_selected_strokes, &op_recolor_selected_strokes},
    {CommandOperation::set_selected_stroke_width, &op_set_selected_stroke_width},
    {CommandOperation::set_selected_stroke_opacity, &op_set_selected_stroke_opacity},
    {CommandOperation::rebrush_selected_strokes, &op_rebrush_selected_strokes},
};

}  // namespace

std::span<const OperationHandler> stroke_layer_operations() { return kStrokeLayerOperations; }

}  // namespace tamsel::app
