#include "app/layer_pixel_replacement.h"

#include <algorithm>

#include "app/app_state.h"
#include "app/tool_pixel_changes.h"
#include "document/edit_history.h"
#include "render/canvas_invalidation.h"

namespace tamsel::app {

namespace {

render::CanvasSize replacement_canvas(const AppState& app) {
  return {app.documents.canvas_width, app.documents.canvas_height};
}

// The dirty indices that lie on the canvas (the invalidation map has no others).
void mark_replaced_tiles_dirty(AppState& app, std::span<const std::uint64_t> dirty) {
  const std::uint64_t total = render::canvas_tile_total(replacement_canvas(app));
  std::vector<std::uint64_t> on_canvas;
  on_canvas.reserve(dirty.size());
  for (const std::uint64_t index : dirty)
    if (index < total && index < app.canvas.invalidation.canvas_dirty_tiles.size()) on_canvas.push_back(index);
  render::mark_canvas_tiles_dirty(app.canvas.invalidation, on_canvas);
  app.frame.redraw_requested = true;
}

// The layer's old tiles as one undo entry, with the frame being edited.
void push_layer_tiles_entry(AppState& app, std::uint64_t layer_id, document::TileSnapshotList previous) {
  document::push_history_entry(app.documents.history,
                               document::HistoryEntry(document::entry::LayerTiles{
                                   layer_id, app.documents.history.edit_frame, std::move(previous)}));
}

}  // namespace

std::vector<std::uint64_t> all_canvas_tile_indices(const AppState& app) {
  std::vector<std::uint64_t> all(render::canvas_tile_total(replacement_canvas(app)));
  for (std::uint64_t i = 0; i < all.size(); ++i) all[i] = i;
  return all;
}

Result<std::vector<render::TileReplacement>> render_to_new_tile_grid(AppState& app,
                                                                     std::span<const std::uint8_t> image,
                                                                     std::span<const std::uint64_t> indices) {
  if (!app.documents.document || !app.canvas.tile_store.device)
    return make_error(ErrorCode::invalid, "no document with a tile store is open");
  return render::upload_image_tiles(*app.canvas.tile_store.device, image, replacement_canvas(app), indices);
}

void replace_layer_tiles(AppState& app, std::uint64_t layer_id, std::vector<render::TileReplacement> replacements,
                         std::span<const std::uint64_t> dirty) {
  if (!app.documents.document) return;
  document::Document& doc = *app.documents.document;
  document::Layer* layer = document::find_layer(doc, layer_id);
  if (!layer) return;
  for (render::TileReplacement& r : replacements) {
    if (r.index >= layer->pixels.slots.size()) continue;
    (void)document::put_grid_tile(layer->pixels, r.index, std::move(r.tile));
  }
  doc.revision += 1;
  mark_replaced_tiles_dirty(app, dirty);
}

void record_tile_replacement(AppState& app, std::uint64_t layer_id, render::TileCopies copies,
                             std::span<const std::uint64_t> tiles) {
  push_layer_tiles_entry(app, layer_id, std::move(copies.previous));
  std::vector<render::TileReplacement> replacements;
  replacements.reserve(copies.replacements.size());
  for (auto& [index, tile] : copies.replacements) replacements.push_back({index, std::move(tile)});
  replace_layer_tiles(app, layer_id, std::move(replacements), tiles);
}

Status replace_layer_pixels_from_render(AppState& app, LayerChangeServices& services, std::uint64_t layer_id,
                                        std::span<const std::uint8_t> image) {
  if (!app.documents.document || !app.canvas.tile_store.device)
    return make_error(ErrorCode::invalid, "no document with a tile store is open");
  if (!services.refuse_ambiguous_effect_owner(app, layer_id)) return ok_status();
  const std::vector<std::uint64_t> all = all_canvas_tile_indices(app);
  const document::Layer* layer = document::find_layer(*app.documents.document, layer_id);
  if (!layer) return ok_status();
  auto fresh = render_to_new_tile_grid(app, image, all);
  if (!fresh) return std::move(fresh).error();
  auto before = document::snapshot_tiles_at_indices(*app.canvas.tile_store.device, layer->pixels.slots, all);
  if (!before) return std::move(before).error();  // the new tiles go with `fresh`
  push_layer_tiles_entry(app, layer_id, std::move(*before));
  replace_layer_tiles(app, layer_id, std::move(*fresh), all);
  notify_layer_pixels_changed(app, services, layer_id, all, false, kToolPixelChange, 0);
  return ok_status();
}

void restore_layer_tiles_from_snapshots(AppState& app, std::uint64_t layer_id,
                                        const document::TileSnapshotList& snapshots) {
  if (!app.documents.document || !app.canvas.tile_store.device) return;
  document::Document& doc = *app.documents.document;
  document::Layer* layer = document::find_layer(doc, layer_id);
  if (!layer) return;
  std::vector<std::uint64_t> dirty;
  dirty.reserve(snapshots.size());
  for (const document::TileSnapshotItem& item : snapshots) dirty.push_back(item.slot);
  document::put_back_tile_list(*app.canvas.tile_store.device, layer->pixels, snapshots);
  doc.revision += 1;
  mark_replaced_tiles_dirty(app, dirty);
}

}  // namespace tamsel::app
