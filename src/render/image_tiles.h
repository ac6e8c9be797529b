#pragma once
// A canvas-sized image turned into new layer tiles on the GPU. Commands that
// compute a layer's new pixels as one image (merging, rasterizing, applying a
// mask) put the result back into the layer through this.
//
// The image is the canvas as W x H x 4 bytes, R G B A, rows top to bottom
// without gaps, with the values tiles store (colour premultiplied by alpha,
// sRGB-encoded); the tiles end up holding exactly these bytes.
//
// UI thread only.

#include <cstdint>
#include <span>
#include <vector>

#include "common/result.h"
#include "document/tile.h"
#include "gpu/device.h"
#include "render/gpu_tile_device.h"
#include "render/layer_readback.h"

namespace tamsel::render {

// One canvas tile's new content; a null tile empties the slot.
struct TileReplacement {
  std::uint64_t index = 0;
  document::TileRef tile;
};

// ceil(W / 256) x ceil(H / 256) in 32-bit arithmetic; 4,294,967,295 when the
// product does not fit.
std::uint32_t canvas_tile_total(CanvasSize canvas);

// Whether any pixel of tile `index`'s region of the image has a non-zero
// alpha byte (colour alone does not count). An index whose row lies below the
// canvas, or an image of the wrong length, has none.
bool image_tile_has_alpha(std::span<const std::uint8_t> image, CanvasSize canvas, std::uint64_t index);

// One replacement per index, in the given order: none for a region without
// alpha (no tile, no GPU work); else a new tile made resident for writing
// whose slot receives the region in one texture write (transparent outside
// the canvas), held only on the GPU until read back. Refused, before any tile
// is made, when the canvas is empty, when the image is not exactly W x H x 4
// bytes or when the device reports a failure; a failed residency drops every
// tile made so far and answers its error.
Result<std::vector<TileReplacement>> upload_image_tiles(GpuTileDevice& tiles, std::span<const std::uint8_t> image,
                                                        CanvasSize canvas,
                                                        std::span<const std::uint64_t> indices);

}  // namespace tamsel::render
