#pragma once
// A grey image (one byte per canvas pixel, 255 = shown) made into a mask
// grid: grey in the red, green and blue bytes with alpha 255, a tile left
// empty where its whole part of the image is 255. UI thread only (tiles).

#include <cstdint>
#include <optional>
#include <span>

#include "document/layer.h"

namespace tamsel::document {

// Nothing when the image is not width x height bytes.
std::optional<LayerMask> tile_grid_from_grey(TileDevice& tiles, std::span<const uint8_t> grey, uint32_t width,
                                             uint32_t height, bool enabled);

}  // namespace tamsel::document
