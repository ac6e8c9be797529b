#include "paint/stroke_tiles.h"

#include <algorithm>
#include <cstring>

#include "common/parallel.h"

namespace tamsel::paint {

std::vector<StrokeTile> tiles_under_rect(const DirtyRect& r) {
  std::vector<StrokeTile> out;
  if (r.x1 < r.x0 || r.y1 < r.y0) return out;
  for (uint64_t row = r.y0 / kStrokeTileSide; row <= r.y1 / kStrokeTileSide; ++row) {
    for (uint64_t col = r.x0 / kStrokeTileSide; col <= r.x1 / kStrokeTileSide; ++col) {
      const uint64_t tx0 = col * kStrokeTileSide, ty0 = row * kStrokeTileSide;
      out.push_back({col, row,
                     {std::max(r.x0, tx0), std::max(r.y0, ty0), std::min(r.x1, tx0 + kStrokeTileSide - 1),
                      std::min(r.y1, ty0 + kStrokeTileSide - 1)}});
    }
  }
  return out;
}

bool copy_stroke_tile_rgba(const StrokeBuffers& b, uint64_t column, uint64_t row, std::span<uint8_t> out) {
  if (out.size() != kStrokeTileSide * kStrokeTileSide * 4) return false;
  if (column >= (b.width + kStrokeTileSide - 1) / kStrokeTileSide ||
      row >= (b.height + kStrokeTileSide - 1) / kStrokeTileSide || b.color.size() < b.width * b.height * 4) {
    return false;
  }
  std::fill(out.begin(), out.end(), uint8_t{0});
  const uint64_t x0 = column * kStrokeTileSide, y0 = row * kStrokeTileSide;
  const uint64_t w = std::min(kStrokeTileSide, b.width - x0), h = std::min(kStrokeTileSide, b.height - y0);
  for (uint64_t y = 0; y < h; ++y) {
    std::memcpy(out.data() + y * kStrokeTileSide * 4, b.color.data() + ((y0 + y) * b.width + x0) * 4, w * 4);
  }
  return true;
}

std::vector<PackedStrokeTile> pack_stroke_tiles(const std::atomic<bool>* stop, const StrokeBuffers& b,
                                                const DirtyRect& rect) {
  auto stopped = [stop] { return stop && stop->load(std::memory_order_relaxed); };
  if (b.width == 0 || b.height == 0 || rect.x0 >= b.width || rect.y0 >= b.height) return {};
  const DirtyRect clipped{rect.x0, rect.y0, std::min(rect.x1, b.width - 1), std::min(rect.y1, b.height - 1)};
  const auto under = tiles_under_rect(clipped);
  std::vector<PackedStrokeTile> out(under.size());
  std::atomic<bool> failed{false};
  parallel_for_rows(under.size(), 1, [&](std::size_t begin, std::size_t end) {
    std::vector<uint8_t> rgba(document::kTileBytes);
    for (std::size_t i = begin; i < end; ++i) {
      if (stopped() || !copy_stroke_tile_rgba(b, under[i].column, under[i].row, rgba)) {
        failed.store(true, std::memory_order_relaxed);
        return;
      }
      out[i] = {under[i].column, under[i].row,
                std::make_shared<const document::PackedTile>(document::pack_tile_rle(rgba))};
    }
  });
  if (failed.load() || stopped()) return {};
  return out;
}

}  // namespace tamsel::paint
