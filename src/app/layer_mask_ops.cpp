#include "app/layer_mask_ops.h"

#include <iterator>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "app/autosave.h"
#include "app/cmd_payloads.h"
#include "app/cmd_services.h"
#include "app/embedded_original.h"
#include "app/layer_fill_ops.h"
#include "app/operation_handlers.h"
#include "app/notice.h"
#include "app/pending_shape.h"
#include "app/selection_store.h"
#include "document/edit_history.h"
#include "document/mask_grid.h"
#include "document/selection_channels.h"
#include "document/tile_snapshots.h"
#include "paint/pixel_premultiply.h"
#include "render/canvas_invalidation.h"

namespace tamsel::app {

namespace {

document::Document* mask_document(AppState& app) {
  return app.documents.document_open && app.documents.document ? &*app.documents.document : nullptr;
}

document::Layer* mask_active_layer(AppState& app) {
  document::Document* doc = mask_document(app);
  if (!doc || doc->active_layer >= doc->layers.size()) return nullptr;
  return &doc->layers[doc->active_layer];
}

// The canvas notice that dismisses itself.
void mask_timed_notice(AppState& app, std::string title, std::string body) {
  ui::CanvasNotice n;
  n.title = std::move(title);
  n.body = std::move(body);
  app.shell.canvas_notice = std::move(n);
  app.frame.redraw_requested = true;
}

// A mask changed: the layers under it are drawn again.
void mask_changed(AppState& app) {
  render::invalidate_canvas_after_edit(app.canvas.invalidation);
  app.canvas.render_needed = true;
  app.documents.modified = true;
  app.frame.redraw_requested = true;
}

// The selection as a mask (each byte inverted when `outside`); none when the
// selection does not cover the canvas.
std::optional<document::LayerMask> mask_from_selection_bytes(AppState& app, bool outside) {
  document::TileDevice* tiles = live_tile_device(app);
  const document::SelectionMask& sel = app.documents.selection;
  if (!tiles) return std::nullopt;
  if (!outside) {
    return document::tile_grid_from_grey(*tiles, sel.mask, app.documents.canvas_width, app.documents.canvas_height,
                                         true);
  }
  std::vector<std::uint8_t> grey(sel.mask.size());
  for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<std::uint8_t>(255 - sel.mask[i]);
  return document::tile_grid_from_grey(*tiles, grey, app.documents.canvas_width, app.documents.canvas_height, true);
}

void give_active_layer_mask(AppState& app, document::LayerMask mask) {
  document::Layer& layer = *mask_active_layer(app);
  layer.mask = std::move(mask);
  app.documents.document->revision += 1;
  document::push_history_entry(app.documents.history, document::HistoryEntry(document::entry::MaskAdded{layer.id}));
  app.cmd.mask_paint_target = 1;
  mask_changed(app);
}

// The active layer's mask as `remove_layer_mask_with_history` records it.
std::optional<LayerMaskSnapshot> snapshot_layer_mask(AppState& app, const document::Layer& layer) {
  document::TileDevice* tiles = live_tile_device(app);
  if (!layer.mask || !tiles) return std::nullopt;
  auto packed = document::snapshot_all_tiles(*tiles, layer.mask->slots);
  if (!packed) return std::nullopt;
  LayerMaskSnapshot snap{std::move(*packed), layer.mask->enabled, std::nullopt, layer.vector_mask};
  if (layer.painted_mask) {
    auto painted = document::snapshot_all_tiles(*tiles, layer.painted_mask->slots);
    if (!painted) return std::nullopt;
    snap.painted = document::PaintedMaskSnapshot{std::move(*painted), layer.painted_mask->enabled};
  }
  return snap;
}

void mask_op_add(AppState& app, const commands::AppCommand&) { add_layer_mask(app); }
void mask_op_from_selection(AppState& app, const commands::AppCommand& c) {
  mask_from_selection(app, payload_integer(c).value_or(0) == 1);
}
void mask_op_folder(AppState& app, const commands::AppCommand& c) {
  const auto id = payload_id(c);
  if (!id) return;
  if (c.code == 492) add_folder_mask(app, *id);
  if (c.code == 493) delete_folder_mask(app, *id);
  if (c.code == 494) toggle_folder_mask_enabled(app, *id);
}
void mask_op_to_selection(AppState& app, const commands::AppCommand&) { mask_to_selection(app); }
void mask_op_export_original(AppState& app, const commands::AppCommand&) { export_original(app); }
void mask_op_apply(AppState& app, const commands::AppCommand&) { apply_layer_mask(app); }
void mask_op_delete(AppState& app, const commands::AppCommand&) { delete_layer_mask(app); }
void mask_op_toggle(AppState& app, const commands::AppCommand&) { toggle_layer_mask_enabled(app); }

}  // namespace

void add_layer_mask(AppState& app) {
  document::Layer* layer = mask_active_layer(app);
  if (!layer || layer->mask || layer->locked) return;
  give_active_layer_mask(app, document::LayerMask{document::TileSlots(layer->pixels.slots.size()), true});
}

void mask_from_selection(AppState& app, bool outside) {
  document::Layer* layer = mask_active_layer(app);
  if (!layer || layer->mask || !app.documents.selection.has_selection || layer->locked) return;
  auto mask = mask_from_selection_bytes(app, outside);
  if (!mask) return;
  give_active_layer_mask(app, std::move(*mask));
}

void add_folder_mask(AppState& app, std::uint64_t folder_id) {
  document::Document* doc = mask_document(app);
  if (!doc || !document::find_folder(*doc, folder_id)) return;
  if (doc->folder_masks.contains(folder_id)) {
    mask_timed_notice(app, "This folder already has a mask", "Delete the existing folder mask first to replace it.");
    return;
  }
  document::FolderMask mask{document::TileSlots(doc->grid_tile_count), true};
  if (app.documents.selection.has_selection) {
    auto from_selection = mask_from_selection_bytes(app, false);
    if (!from_selection) return;
    mask.slots = std::move(from_selection->slots);
  }
  (void)document::set_folder_mask(*doc, folder_id, std::move(mask));
  document::push_history_entry(app.documents.history,
                               document::HistoryEntry(document::entry::FolderMaskAdded{folder_id}));
  mask_changed(app);
}

void delete_folder_mask(AppState& app, std::uint64_t folder_id) {
  document::Document* doc = mask_document(app);
  document::TileDevice* tiles = live_tile_device(app);
  if (!doc || !tiles) return;
  const auto it = doc->folder_masks.find(folder_id);
  if (it == doc->folder_masks.end()) return;
  auto packed = document::snapshot_all_tiles(*tiles, it->second.slots);
  if (!packed) return;
  const bool enabled = it->second.enabled;
  (void)document::set_folder_mask(*doc, folder_id, std::nullopt);
  document::push_history_entry(app.documents.history, document::HistoryEntry(document::entry::FolderMaskTiles{
                                                          folder_id, std::move(*packed), enabled}));
  mask_changed(app);
}

void toggle_folder_mask_enabled(AppState& app, std::uint64_t folder_id) {
  document::Document* doc = mask_document(app);
  if (!doc || !doc->folder_masks.contains(folder_id)) return;
  std::optional<document::FolderMask> mask = document::set_folder_mask(*doc, folder_id, std::nullopt);
  const bool before = mask->enabled;
  mask->enabled = !before;
  (void)document::set_folder_mask(*doc, folder_id, std::move(mask));
  document::push_history_entry(app.documents.history,
                               document::HistoryEntry(document::entry::FolderMaskToggled{folder_id, before}));
  mask_changed(app);
}

void delete_layer_mask(AppState& app) {
  document::Layer* layer = mask_active_layer(app);
  if (!layer || layer->locked) return;
  CommandServices& services = command_services(app);
  services.leave_vector_mask_edit(app);
  app.frame.redraw_requested = true;
  services.commit_pending_edits(app);
  layer = mask_active_layer(app);
  if (!layer) return;
  auto snap = snapshot_layer_mask(app, *layer);
  if (!snap) return;
  remove_layer_mask_with_history(app, layer->id, std::move(*snap));
}

void remove_layer_mask_with_history(AppState& app, std::uint64_t layer_id, LayerMaskSnapshot snapshot) {
  document::Document* doc = mask_document(app);
  document::Layer* layer = doc ? document::find_layer(*doc, layer_id) : nullptr;
  if (!layer) return;
  layer->mask.reset();
  layer->vector_mask.reset();
  layer->painted_mask.reset();
  document::push_history_entry(
      app.documents.history,
      document::HistoryEntry(document::entry::MaskRemoved{layer_id, std::move(snapshot.vector_mask),
                                                          std::move(snapshot.tiles), std::move(snapshot.painted),
                                                          snapshot.enabled}));
  doc->revision += 1;
  app.cmd.mask_paint_target = 0;
  mask_changed(app);
}

void toggle_layer_mask_enabled(AppState& app) {
  document::Layer* layer = mask_active_layer(app);
  if (!layer || layer->locked || !layer->mask) return;
  if (app.pending_shape.shape) commit_pending_shape(app);
  layer = mask_active_layer(app);
  if (!layer || !layer->mask) return;
  document::LayerAttributeSnapshot before = document::capture_layer_attributes(*layer);
  layer->mask->enabled = !layer->mask->enabled;
  document::push_history_entry(app.documents.history, document::HistoryEntry(document::entry::LayerAttributes{
                                                          layer->id, std::move(before)}));
  app.documents.document->revision += 1;
  mask_changed(app);
}

void apply_layer_mask(AppState& app) {
  if (!mask_document(app)) return;
  if (app.documents.timeline.frame_count > 1) {
    set_notice(app, "Unavailable with a multi-frame animation",
               "Apply Layer Mask cannot preserve the document's other animation frames. The mask has been kept.");
    return;
  }
  document::Layer* layer = mask_active_layer(app);
  if (!layer || layer->locked) return;
  const bool generated = layer->vector_strokes || layer->vector_content || layer->fill || layer->adjustment ||
                         layer->clone_link || layer->colorize || layer->text;
  if (layer->mask && layer->mask->enabled && generated) {
    set_notice(app, "Rasterize the layer first",
               "This layer generates its pixels from editable content. Rasterize it before applying its mask; the "
               "mask has been kept.");
    return;
  }
  CommandServices& services = command_services(app);
  services.leave_vector_mask_edit(app);
  app.frame.redraw_requested = true;
  services.commit_pending_edits(app);
  document::TileDevice* tiles = live_tile_device(app);
  layer = mask_active_layer(app);
  if (!tiles || !tiles->health().ok() || !layer || !layer->mask) return;
  if (!tiles->read_back_gpu_newer_tiles().ok()) return;
  const std::uint32_t width = app.documents.canvas_width, height = app.documents.canvas_height;
  const std::vector<std::uint8_t> grey = document::grey_from_mask_grid(layer->mask->slots, width, height);
  auto snap = snapshot_layer_mask(app, *layer);
  if (!snap) return;
  std::optional<document::TileSlots> new_slots;
  document::TileSnapshotList old_tiles;
  std::vector<std::uint64_t> indices;
  if (layer->mask->enabled) {
    std::vector<std::uint8_t> rgba = document::canvas_rgba_from_slots(layer->pixels.slots, width, height);
    bool changed = false;
    for (std::size_t i = 0; i < grey.size(); ++i) {
      std::uint8_t* px = &rgba[i * 4];
      const unsigned m = grey[i];
      if (m == 255 || px[3] == 0) continue;
      const auto a = static_cast<std::uint8_t>((px[3] * m + 127) / 255);
      if (a == px[3]) continue;
      // Only the pixels whose alpha changes are converted, so the rest keep their bytes.
      std::span<std::uint8_t> pixel(px, 4);
      paint::unpremultiply_srgb_pixel(pixel);
      px[3] = a;
      paint::premultiply_srgb_pixel(pixel);
      changed = true;
    }
    if (changed) {
      new_slots = document::slots_from_canvas_rgba(*tiles, rgba, width, height);
      for (std::uint64_t i = 0; i < layer->pixels.slots.size(); ++i) indices.push_back(i);
      auto packed = document::snapshot_tiles_at_indices(*tiles, layer->pixels.slots, indices);
      if (!new_slots || !packed) return;
      old_tiles = std::move(*packed);
    }
  }
  const std::uint64_t layer_id = layer->id;
  document::EditHistory& h = app.documents.history;
  document::begin_history_group(h);
  remove_layer_mask_with_history(app, layer_id, std::move(*snap));
  if (new_slots) {
    document::push_history_entry(h, document::HistoryEntry(document::entry::LayerTiles{layer_id, h.edit_frame,
                                                                                         std::move(old_tiles)}));
    put_layer_slots(app, layer_id, std::move(*new_slots));
  }
  document::end_history_group(h);
  mask_changed(app);
}

void mask_to_selection(AppState& app) {
  if (!mask_document(app)) return;
  command_services(app).commit_pending_edits(app);
  document::TileDevice* tiles = live_tile_device(app);
  const document::Layer* layer = mask_active_layer(app);
  if (!tiles || !tiles->health().ok() || !layer || !layer->mask) return;
  if (!tiles->read_back_gpu_newer_tiles().ok()) return;
  document::SelectionMask& sel = app.documents.selection;
  const std::uint32_t width = app.documents.canvas_width, height = app.documents.canvas_height;
  if (sel.mask.size() != std::size_t{width} * height) return;
  const std::vector<std::uint8_t> grey = document::grey_from_mask_grid(layer->mask->slots, width, height);
  const std::vector<std::uint8_t> before = sel.mask;
  // The mask's own edges are taken as they are: no feathering.
  document::combine_grey_into_selection(sel, grey, app.cmd.tool_options.selection_combine_mode);
  if (!sel.has_selection) {
    mask_timed_notice(app, "Nothing in this mask to select",
                      "The layer mask is completely black, so its visible area is empty.");
  }
  record_whole_selection_change(app, before);
  update_selection_toolbar_anchor(app);
  app.frame.redraw_requested = true;
}

std::span<const OperationHandler> mask_and_fill_operations() {
  static const OperationHandler kMaskOps[] = {
      {CommandOperation::create_layer_mask, &mask_op_add},
      {CommandOperation::create_folder_mask, &mask_op_folder},
      {CommandOperation::remove_folder_mask, &mask_op_folder},
      {CommandOperation::toggle_folder_mask, &mask_op_folder},
      {CommandOperation::mask_from_selection, &mask_op_from_selection},
      {CommandOperation::selection_from_mask, &mask_op_to_selection},
      {CommandOperation::bake_layer_mask, &mask_op_apply},
      {CommandOperation::remove_layer_mask, &mask_op_delete},
      {CommandOperation::write_embedded_original, &mask_op_export_original},
      {CommandOperation::toggle_layer_mask, &mask_op_toggle},
  };
  static const std::vector<OperationHandler> all = [] {
    std::vector<OperationHandler> list(std::begin(kMaskOps), std::end(kMaskOps));
    const auto fills = fill_and_adjustment_operations();
    list.insert(list.end(), fills.begin(), fills.end());
    return list;
  }();
  return all;
}

}  // namespace tamsel::app
