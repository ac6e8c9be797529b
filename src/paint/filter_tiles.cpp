#include "paint/filter_tiles.h"

#include <algorithm>
#include <cstring>

#include "document/document.h"
#include "paint/pixel_loops.h"

namespace tamsel::paint {

namespace {

using document::kTileSide;

struct FilterTileRegion {
  std::uint32_t x0 = 0, y0 = 0, w = 0, h = 0;
};

FilterTileRegion filter_tile_region(std::uint64_t index, std::uint64_t columns, std::uint32_t width,
                                    std::uint32_t height) {
  FilterTileRegion r;
  r.x0 = static_cast<std::uint32_t>((index % columns) * kTileSide);
  r.y0 = static_cast<std::uint32_t>((index / columns) * kTileSide);
  r.w = std::min(kTileSide, width - r.x0);
  r.h = std::min(kTileSide, height - r.y0);
  return r;
}

}  // namespace

std::vector<std::uint64_t> all_canvas_tiles(std::uint32_t width, std::uint32_t height) {
  const document::GridSize grid = document::canvas_grid_size(width, height);
  std::vector<std::uint64_t> out(grid.tile_count);
  for (std::uint64_t i = 0; i < grid.tile_count; ++i) out[i] = i;
  return out;
}

std::vector<std::uint64_t> selected_canvas_tiles(std::span<const std::uint8_t> selection, std::uint32_t width,
                                                 std::uint32_t height) {
  std::vector<std::uint64_t> out;
  const document::GridSize grid = document::canvas_grid_size(width, height);
  if (grid.columns == 0 || selection.size() < std::uint64_t(width) * height) return out;
  for (std::uint64_t t = 0; t < grid.tile_count; ++t) {
    const FilterTileRegion r = filter_tile_region(t, grid.columns, width, height);
    bool any = false;
    for (std::uint32_t y = 0; y < r.h && !any; ++y) {
      const std::uint8_t* row = selection.data() + std::size_t(r.y0 + y) * width + r.x0;
      any = std::any_of(row, row + r.w, [](std::uint8_t v) { return v != 0; });
    }
    if (any) out.push_back(t);
  }
  return out;
}

std::vector<std::pair<std::uint64_t, document::TileRef>> cut_layer_tiles(document::TileDevice& tiles,
                                                                        std::span<const std::uint8_t> image,
                                                                        std::uint32_t width, std::uint32_t height,
                                                                        std::span<const std::uint64_t> indices) {
  std::vector<std::pair<std::uint64_t, document::TileRef>> out;
  const document::GridSize grid = document::canvas_grid_size(width, height);
  if (grid.columns == 0 || image.size() / 4 < std::uint64_t(width) * height) return out;
  std::vector<std::uint64_t> wanted;
  for (const std::uint64_t i : indices)
    if (i < grid.tile_count) wanted.push_back(i);
  // The pixels of each tile are gathered on the pool; making the tiles
  // themselves stays on this thread, as the tile store asks.
  std::vector<std::vector<std::uint8_t>> pixels = collect_chunks<std::vector<std::uint8_t>>(
      loop_runs_on_pool(LoopRule::Count, wanted.size()), wanted.size(), [&](std::size_t k) {
        const FilterTileRegion r = filter_tile_region(wanted[k], grid.columns, width, height);
        std::vector<std::uint8_t> px(document::kTileBytes, 0);
        bool any = false;
        for (std::uint32_t y = 0; y < r.h; ++y) {
          const std::uint8_t* src = image.data() + (std::size_t(r.y0 + y) * width + r.x0) * 4;
          std::memcpy(px.data() + std::size_t(y) * kTileSide * 4, src, std::size_t(r.w) * 4);
          for (std::uint32_t x = 0; x < r.w && !any; ++x) any = src[x * 4 + 3] != 0 || src[x * 4] != 0 ||
                                                              src[x * 4 + 1] != 0 || src[x * 4 + 2] != 0;
        }
        if (!any) px.clear();
        return px;
      });
  out.reserve(wanted.size());
  for (std::size_t k = 0; k < wanted.size(); ++k) {
    document::TileRef tile;
    if (!pixels[k].empty()) tile = tiles.tile_from_rgba_bytes(pixels[k]);
    out.emplace_back(wanted[k], std::move(tile));
  }
  return out;
}

std::vector<std::uint64_t> write_mask_image(document::TileDevice& tiles, document::TileSlots& slots,
                                            std::span<const std::uint8_t> mask, std::uint32_t width,
                                            std::uint32_t height, std::vector<std::uint8_t>& scratch) {
  std::vector<std::uint64_t> changed;
  const document::GridSize grid = document::canvas_grid_size(width, height);
  if (grid.columns == 0 || mask.size() != std::uint64_t(width) * height || slots.size() < grid.tile_count)
    return changed;
  scratch.resize(document::kTileBytes);
  for (std::uint64_t t = 0; t < grid.tile_count; ++t) {
    const FilterTileRegion r = filter_tile_region(t, grid.columns, width, height);
    bool all_showing = true;
    for (std::uint32_t y = 0; y < r.h && all_showing; ++y) {
      const std::uint8_t* row = mask.data() + std::size_t(r.y0 + y) * width + r.x0;
      all_showing = std::all_of(row, row + r.w, [](std::uint8_t v) { return v == 255; });
    }
    if (all_showing) {
      if (slots[t]) {
        slots[t].reset();
        changed.push_back(t);
      }
      continue;
    }
    std::fill(scratch.begin(), scratch.end(), std::uint8_t{255});
    for (std::uint32_t y = 0; y < r.h; ++y) {
      const std::uint8_t* row = mask.data() + std::size_t(r.y0 + y) * width + r.x0;
      std::uint8_t* dst = scratch.data() + std::size_t(y) * kTileSide * 4;
      for (std::uint32_t x = 0; x < r.w; ++x) dst[x * 4] = dst[x * 4 + 1] = dst[x * 4 + 2] = row[x];
    }
    slots[t] = tiles.tile_from_rgba_bytes(scratch);
    changed.push_back(t);
  }
  return changed;
}

}  // namespace tamsel::paint
