#pragma once
// Where a tile of a layer's row-major grid goes when the canvas is drawn, and
// the residency of one optional tile slot for a render.
//
// `render_tile_grid_cell` is pure (any thread); `render_optional_layer_tile`
// runs where the tile device is used (the UI thread).

#include <cstdint>
#include <optional>
#include <span>

#include "common/result.h"
#include "document/tile.h"
#include "render/gpu_tile_device.h"

namespace tamsel::render {

struct TileGridCell {
  std::uint64_t column = 0;
  std::uint64_t row = 0;
  std::uint64_t x = 0;  // column x tile width
  std::uint64_t y = 0;  // row x tile height
  friend bool operator==(const TileGridCell&, const TileGridCell&) = default;
};

// The cell of tile `index` in a grid of `columns` columns (index mod columns,
// index div columns) and its pixel origin. Zero columns is a broken invariant.
TileGridCell render_tile_grid_cell(std::uint64_t index, std::uint64_t columns, std::uint64_t tile_width,
                                   std::uint64_t tile_height);

// Makes the tile in slot `index` resident; none when the slot is empty or
// past the list, the device's error when it cannot be made resident.
Result<std::optional<ResidentTile>> render_optional_layer_tile(GpuTileDevice& tiles,
                                                               std::span<const document::TileRef> slots,
                                                               std::uint64_t index);

}  // namespace tamsel::render
