#include "document/history_recorders.h"

namespace tamsel::document {

Status record_mask_tiles_history(EditHistory& h, TileDevice& tiles, const Layer& layer,
                                 std::span<const uint64_t> mask_slots) {
  if (!layer.mask) return ok_status();
  auto snap = snapshot_tiles_at_indices(tiles, layer.mask->slots, mask_slots);
  if (!snap) return snap.error();
  std::optional<PaintedMaskSnapshot> painted;
  if (layer.painted_mask) {
    auto p = snapshot_all_tiles(tiles, layer.painted_mask->slots);
    if (!p) return p.error();
    painted = PaintedMaskSnapshot{std::move(*p), layer.painted_mask->enabled};
  }
  push_history_entry(h, HistoryEntry(entry::MaskTiles{layer.id, layer.vector_mask, std::move(*snap), std::move(painted)}));
  return ok_status();
}

Status record_embedded_contents(EditHistory& h, TileDevice& tiles, const Layer& layer,
                                std::span<const uint64_t> slots, std::optional<uint32_t> frame) {
  if (!layer.embedded_file) return ok_status();
  auto snap = snapshot_tiles_at_indices(tiles, layer.pixels.slots, slots);
  if (!snap) return snap.error();
  push_history_entry(h, HistoryEntry(entry::EmbeddedContents{layer.id, frame, std::move(*snap),
                                                             std::make_unique<EmbeddedFile>(*layer.embedded_file)}));
  return ok_status();
}

Status record_layer_tiles(EditHistory& h, TileDevice& tiles, const Layer& layer, std::span<const uint64_t> slots,
                          std::optional<uint32_t> frame) {
  auto snap = snapshot_tiles_at_indices(tiles, layer.pixels.slots, slots);
  if (!snap) return snap.error();
  push_history_entry(h, HistoryEntry(entry::LayerTiles{layer.id, frame, std::move(*snap)}));
  return ok_status();
}

void record_clone_link_change(EditHistory& h, uint64_t layer_id, std::optional<CloneSource> previous) {
  bool merge = false;
  if (!h.open_group && h.merge_layer_settings && !h.undo.empty())
    if (const auto* last = h.undo.back().as<entry::CloneLink>()) merge = last->layer_id == layer_id;
  if (!merge) push_history_entry(h, HistoryEntry(entry::CloneLink{layer_id, previous}));
  h.merge_layer_settings = true;
}

void record_vector_objects_edit(EditHistory& h, uint64_t layer_id, std::vector<VectorNodeRef> previous_roots,
                                const ObjectSelection& selection) {
  push_history_entry(h, HistoryEntry(entry::VectorObjects{layer_id, std::move(previous_roots),
                                                          std::make_unique<ObjectSelection>(selection)}));
}

void record_artboard_edit(EditHistory& h, Deliverables previous,
                          std::optional<std::pair<uint64_t, uint64_t>> merge_key) {
  h.revision += 1;
  if (merge_key && merge_key == h.artboard_merge_key && !h.open_group && h.redo.empty() && !h.undo.empty() &&
      h.undo.back().kind() == HistoryKind::Artboards)
    return;
  push_history_entry(h, HistoryEntry(entry::Artboards{std::move(previous)}));
  h.artboard_merge_key = merge_key;
}

void record_canvas_snapshot(EditHistory& h, const CanvasRecord& canvas, ViewContext view, std::vector<Layer> layers,
                            std::size_t active_layer, std::vector<SelectionChannel> channels,
                            std::unordered_map<uint64_t, FolderMask> folder_masks, const AnimationTimeline& timeline) {
  entry::CanvasSnapshot s;
  s.canvas = canvas;
  s.view = std::move(view);
  s.layers = std::move(layers);
  s.active_layer = active_layer;
  s.channels = std::move(channels);
  s.folder_masks = std::move(folder_masks);
  s.timeline = std::make_unique<AnimationTimeline>(timeline);
  push_history_entry(h, HistoryEntry(std::move(s)));
}

}  // namespace tamsel::document
