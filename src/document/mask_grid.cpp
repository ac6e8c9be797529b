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

std::vector<uint8_t> grey_from_mask_grid(const TileSlots& slots, uint32_t width, uint32_t height) {
  std::vector<uint8_t> grey(std::size_t{width} * height, 255);
  const uint64_t columns = canvas_grid_size(width, height).columns;
  for (uint64_t slot = 0; slot < slots.size(); ++slot) {
    if (!slots[slot]) continue;
    const uint64_t x0 = (slot % columns) * kTileSide, y0 = (slot / columns) * kTileSide;
    if (x0 >= width || y0 >= height) continue;
    const std::vector<uint8_t> rgba = slots[slot]->rgba();
    const uint64_t w = std::min<uint64_t>(kTileSide, width - x0), h = std::min<uint64_t>(kTileSide, height - y0);
    for (uint64_t y = 0; y < h; ++y)
      for (uint64_t x = 0; x < w; ++x) grey[(y0 + y) * width + x0 + x] = rgba[(y * kTileSide + x) * 4];
  }
  return grey;
}

std::vector<uint8_t> canvas_rgba_from_slots(const TileSlots& slots, uint32_t width, uint32_t height) {
  std::vector<uint8_t> rgba(std::size_t{width} * height * 4, 0);
  const uint64_t columns = canvas_grid_size(width, height).columns;
  for (uint64_t slot = 0; slot < slots.size(); ++slot) {
    if (!slots[slot]) continue;
    const uint64_t x0 = (slot % columns) * kTileSide, y0 = (slot / columns) * kTileSide;
    if (x0 >= width || y0 >= height) continue;
    const std::vector<uint8_t> tile = slots[slot]->rgba();
    const uint64_t w = std::min<uint64_t>(kTileSide, width - x0), h = std::min<uint64_t>(kTileSide, height - y0);
    for (uint64_t y = 0; y < h; ++y) {
      std::copy_n(&tile[y * kTileSide * 4], w * 4, &rgba[((y0 + y) * width + x0) * 4]);
    }
  }
  return rgba;
}

std::optional<TileSlots> slots_from_canvas_rgba(TileDevice& tiles, std::span<const uint8_t> rgba, uint32_t width,
                                                uint32_t height) {
  if (rgba.size() != std::size_t{width} * height * 4) return std::nullopt;
  const GridSize grid = canvas_grid_size(width, height);
  const uint64_t rows = (uint64_t(height) + kTileSide - 1) / kTileSide;
  TileSlots slots(grid.columns * rows);
  std::vector<uint8_t> tile(kTileBytes);
  for (uint64_t row = 0; row < rows; ++row) {
    for (uint64_t col = 0; col < grid.columns; ++col) {
      const uint64_t x0 = col * kTileSide, y0 = row * kTileSide;
      const uint64_t w = std::min<uint64_t>(kTileSide, width - x0), h = std::min<uint64_t>(kTileSide, height - y0);
      std::fill(tile.begin(), tile.end(), uint8_t{0});
      bool content = false;
      for (uint64_t y = 0; y < h; ++y) {
        const uint8_t* src = &rgba[((y0 + y) * width + x0) * 4];
        std::copy_n(src, w * 4, &tile[y * kTileSide * 4]);
        for (uint64_t x = 0; x < w && !content; ++x) content = src[x * 4 + 3] != 0;
      }
      if (content) slots[row * grid.columns + col] = tiles.new_tile_from_raw(tile);
    }
  }
  return slots;
}

void combine_grey_into_selection(SelectionMask& sel, std::span<const uint8_t> grey, uint8_t mode) {
  if (grey.size() != sel.mask.size()) return;
  for (std::size_t i = 0; i < grey.size(); ++i) {
    const uint8_t s = sel.mask[i], g = grey[i];
    switch (mode) {
      case 1: sel.mask[i] = std::max(s, g); break;
      case 2: sel.mask[i] = std::min<uint8_t>(s, uint8_t(255 - g)); break;
      case 3: sel.mask[i] = std::min(s, g); break;
      default: sel.mask[i] = g; break;
    }
  }
  refresh_selection_after_edit(sel);
}

}  // namespace tamsel::document
