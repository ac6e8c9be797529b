#pragma once
// Recorders that build one history entry for several callers and push it.
// UI thread only.

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/result.h"
#include "document/edit_history.h"

namespace tamsel::document {

// `MaskTiles` with snapshots of the listed mask slots (and the whole painted
// mask). Nothing for a layer without mask; a read error pushes nothing.
Status record_mask_tiles_history(EditHistory& h, TileDevice& tiles, const Layer& layer,
                                 std::span<const uint64_t> mask_slots);
// `EmbeddedContents`; nothing when the layer has no embedded file.
Status record_embedded_contents(EditHistory& h, TileDevice& tiles, const Layer& layer,
                                std::span<const uint64_t> slots, std::optional<uint32_t> frame);
// `LayerTiles` with snapshots of the listed pixel slots, taken before an edit.
Status record_layer_tiles(EditHistory& h, TileDevice& tiles, const Layer& layer, std::span<const uint64_t> slots,
                          std::optional<uint32_t> frame);
// `CloneLink`, coalesced with the previous `CloneLink` entry of the same layer.
void record_clone_link_change(EditHistory& h, uint64_t layer_id, std::optional<CloneSource> previous);
void record_vector_objects_edit(EditHistory& h, uint64_t layer_id, std::vector<VectorNodeRef> previous_roots,
                                const ObjectSelection& selection);
void record_artboard_edit(EditHistory& h, Deliverables previous,
                          std::optional<std::pair<uint64_t, uint64_t>> merge_key);
void record_canvas_snapshot(EditHistory& h, const CanvasRecord& canvas, ViewContext view, std::vector<Layer> layers,
                            std::size_t active_layer, std::vector<SelectionChannel> channels,
                            std::unordered_map<uint64_t, FolderMask> folder_masks, const AnimationTimeline& timeline);

}  // namespace tamsel::document
