#pragma once
// Canvas images and the tile slots that hold them. Masks as grey images: one
// byte per canvas pixel, 255 = shown. A mask grid
// holds the grey in the red, green and blue bytes with alpha 255, a tile left
// empty where its whole part of the image is 255. UI thread only (tiles).

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "document/apply_history_entry.h"
#include "document/layer.h"

namespace tamsel::document {

// Nothing when the image is not width x height bytes.
std::optional<LayerMask> tile_grid_from_grey(TileDevice& tiles, std::span<const uint8_t> grey, uint32_t width,
                                             uint32_t height, bool enabled);

// The mask as one grey byte per canvas pixel (the red byte of each tile
// pixel, 255 where a slot is empty). Reads the CPU copies of the tiles: the
// caller reads GPU-newer tiles back first.
std::vector<uint8_t> grey_from_mask_grid(const TileSlots& slots, uint32_t width, uint32_t height);

// A layer's pixels as one canvas image (width x height x 4, rows packed),
// transparent where a slot is empty; from the CPU copies, as above.
std::vector<uint8_t> canvas_rgba_from_slots(const TileSlots& slots, uint32_t width, uint32_t height);

// A canvas image cut into one new tile per canvas slot; a slot whose part of
// the image has no alpha is left empty. Nothing when the image is not
// width x height x 4 bytes.
std::optional<TileSlots> slots_from_canvas_rgba(TileDevice& tiles, std::span<const uint8_t> rgba, uint32_t width,
                                                uint32_t height);

// Combines a grey image into the selection by mode (0 replace, 1 add,
// 2 subtract, 3 intersect) and recomputes its bounds; nothing when the sizes
// differ. Queues the whole mask for the GPU copy.
void combine_grey_into_selection(SelectionMask& selection, std::span<const uint8_t> grey, uint8_t mode);

}  // namespace tamsel::document
