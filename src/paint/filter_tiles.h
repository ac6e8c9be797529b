#pragma once
// Between canvas-sized images and a layer's 256-pixel tiles, as the filters
// use them: which tiles a run changes (every canvas tile, or those holding
// selected pixels), new pixel tiles cut from a filtered image, and a mask
// image (one byte per canvas pixel) written into a mask's tiles.
//
// Canvas tiles: ceil(W / 256) across by ceil(H / 256) down, index = row x
// across + column; the count is a 32-bit product (document::canvas_grid_size).
//
// Threads: UI thread (the tile store's rule). Cutting the image into tiles
// runs on the data-parallel pool from 8 tiles on; the tiles come out the same.

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "document/tile.h"
#include "document/tile_grid.h"

namespace tamsel::paint {

// 0 .. tile count - 1.
std::vector<std::uint64_t> all_canvas_tiles(std::uint32_t width, std::uint32_t height);

// The tiles holding at least one pixel of non-zero weight, ascending; the
// selection is one weight per canvas pixel (a shorter one gives none).
std::vector<std::uint64_t> selected_canvas_tiles(std::span<const std::uint8_t> selection, std::uint32_t width,
                                                 std::uint32_t height);

// One new tile per listed index (in list order) from a canvas-sized image of
// layer pixels (premultiplied RGBA8, W x H x 4 bytes): the tile's region,
// transparent outside the canvas; null where the region is fully
// transparent, which the layer then stores as an empty slot. Indices past the
// tile count, and an image shorter than the canvas, give nothing.
std::vector<std::pair<std::uint64_t, document::TileRef>> cut_layer_tiles(document::TileDevice& tiles,
                                                                        std::span<const std::uint8_t> image,
                                                                        std::uint32_t width, std::uint32_t height,
                                                                        std::span<const std::uint64_t> indices);

// Writes a mask image (W x H bytes, 0 hides, 255 shows) into mask slots
// (grey in red, green and blue, alpha 255; an empty slot shows everything):
// a tile whose region is all 255 becomes an empty slot, any other gets a new
// tile (white outside the canvas). Slots already empty whose region stays 255
// are left alone. Returns the changed slots, ascending; nothing when the image
// or the slots do not fit the canvas. `scratch` is a reusable tile buffer.
std::vector<std::uint64_t> write_mask_image(document::TileDevice& tiles, document::TileSlots& slots,
                                            std::span<const std::uint8_t> mask, std::uint32_t width,
                                            std::uint32_t height, std::vector<std::uint8_t>& scratch);

}  // namespace tamsel::paint
