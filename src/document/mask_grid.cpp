#include "document/mask_grid.h"

#include <algorithm>
#include <vector>

#include "document/document.h"

namespace tamsel::document {

std::optional<LayerMask> tile_grid_from_grey(TileDevice& tiles, std::span<const uint8_t> grey, uint32_t width,
                                             uint32_t height, bool enabled) {
  if (grey.size() != uint64_t(width) * height) return std::nullopt;
  const GridSize grid = canvas_grid_size(width, height);
  const uint64_t rows = (uint64_t(height) + kTileSide - 1) / kTileSide;
  LayerMask mask;
  mask.enabled = enabled;
  mask.slots.resize(grid.columns * rows);
  std::vector<uint8_t> buffer(kTileBytes);
  for (uint64_t row = 0; row < rows; ++row) {
    for (uint64_t col = 0; col < grid.columns; ++col) {
      const uint64_t x0 = col * kTileSide, y0 = row * kTileSide;
      const uint64_t w = std::min<uint64_t>(kTileSide, width - x0), h = std::min<uint64_t>(kTileSide, height - y0);
      bool all_shown = true;
      for (uint64_t y = 0; y < h && all_shown; ++y) {
        const auto line = grey.subspan((y0 + y) * width + x0, w);
        all_shown = std::all_of(line.begin(), line.end(), [](uint8_t v) { return v == 255; });
      }
      if (all_shown) continue;
      std::fill(buffer.begin(), buffer.end(), uint8_t{255});
      for (uint64_t y = 0; y < h; ++y) {
        for (uint64_t x = 0; x < w; ++x) {
          const uint8_t v = grey[(y0 + y) * width + x0 + x];
          uint8_t* p = &buffer[(y * kTileSide + x) * 4];
          p[0] = p[1] = p[2] = v;
        }
      }
      mask.slots[row * grid.columns + col] = tiles.new_tile_from_raw(buffer);
    }
  }
  return mask;
}

}  // namespace tamsel::document
