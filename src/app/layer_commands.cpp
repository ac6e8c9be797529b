#include "app/layer_commands.h"

#include <optional>
#include <utility>

#include "app/app_state.h"
#include "app/cmd_services.h"
#include "app/effect_bundles.h"
#include "document/edit_history.h"
#include "render/canvas_invalidation.h"

namespace tamsel::app {

namespace {

bool layer_cmd_live_preview_open(const AppState& app) {
  const ui::ShellState& s = app.shell;
  return s.open_filter_dialog != ui::kNoFilterDialog || s.gui_popup_open || s.filter_preview_open ||
         app.filters.preview.has_value() || app.filters.mask_preview.has_value() || s.layer_effects_editor_open ||
         s.layer_effects_preview_open || app.layer_effects.session.has_value();
}

}  // namespace

// The new layer's undo step and the canvas marks every insert shares. The
// structure taken before the insert comes back on undo with the active layer
// and the selection, which removing the layer alone would leave on the layer
// above it.
void record_inserted_layer(AppState& app, std::size_t index,
                               std::optional<document::LayerStructureSnapshot> before) {
  document::EditHistory& h = app.documents.history;
  if (before) {
    document::begin_history_group(h);
    document::push_history_entry(h, document::HistoryEntry(document::entry::LayerStack{std::move(*before)}));
  }
  document::push_history_entry(h, document::HistoryEntry(document::entry::LayerInserted{index}));
  if (before) document::end_history_group(h);
  render::invalidate_canvas_after_edit(app.canvas.invalidation);
  app.canvas.render_needed = true;
  app.documents.modified = true;
  app.cmd.layers_panel_refresh = true;
}

bool layer_command_guard_passes(AppState& app) {
  if (!app.documents.document_open || !app.documents.document) return false;
  if (layer_cmd_live_preview_open(app)) return false;
  const auto& pending_edit = app.services.ui_inputs.has_pending_canvas_edit;
  if (pending_edit && pending_edit(app)) return false;
  if (app.shape_tool.drag_start.has_value()) return false;
  return !command_services(app).selection_gesture_active(app);
}

void run_layer_command_prologue(AppState& app) {
  CommandServices& services = command_services(app);
  services.leave_vector_mask_edit(app);
  app.frame.redraw_requested = true;
  services.commit_pending_edits(app);
}

bool begin_layer_command(AppState& app) {
  if (!layer_command_guard_passes(app)) return false;
  run_layer_command_prologue(app);
  return app.documents.document_open && app.documents.document.has_value();
}

document::TileDevice* usable_layer_tiles(AppState& app) {
  document::TileDevice* tiles = app.canvas.tile_store.device.get();
  return tiles && tiles->health().ok() ? tiles : nullptr;
}

void add_raster_layer_with_history(AppState& app) {
  if (!begin_layer_command(app)) return;
  if (!usable_layer_tiles(app)) return;
  auto before = capture_layer_structure_or_notify(app);
  if (!before) return;
  document::Document& doc = *app.documents.document;
  const std::size_t index = document::insert_new_raster_layer(doc, doc.active_layer + 1);
  record_inserted_layer(app, index, std::move(before));
}

void new_layer_when_painting_on_paper(AppState& app) {
  if (!app.documents.document || app.documents.document->active_layer != 0) return;
  CommandServices& services = command_services(app);
  services.sync_rulers_to_active_layer(app);
  document::Document& doc = *app.documents.document;
  // Painting goes on even when the structure cannot be read: the step then
  // only removes the layer.
  std::optional<document::LayerStructureSnapshot> before;
  if (document::TileDevice* tiles = usable_layer_tiles(app)) {
    if (auto snapshot = document::capture_layer_structure(doc, *tiles, false)) before = std::move(snapshot).value();
  }
  const std::size_t index = document::insert_new_raster_layer(doc, 1);
  record_inserted_layer(app, index, std::move(before));
  services.hand_ruler_to_layer(app, doc.layers[index].id);
}

}  // namespace tamsel::app
