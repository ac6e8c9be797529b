#pragma once
// Canvas-sized scratch images kept as 256x256 tiles that exist only where a
// tool wrote or loaded something. The CPU-painting tools (Clone and Heal)
// fill their source copy and their stroke buffers tile by tile, so a stroke
// holds memory for the tiles it touched, not for the whole canvas; a missing
// tile reads as zeros. Allocating a tile can fail (`ensure` answers false),
// which the tools turn into a refused stroke rather than a stopped process.
//
// Threads: one owner. Tiles are made on the owner's thread; once made, rows
// of different tiles, or different rows of one tile, may be written from
// pool workers at the same time.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "document/tile.h"
#include "paint/stamp_kernels.h"

namespace tamsel::paint {

inline constexpr std::uint64_t kScratchTileSide = document::kTileSide;

// Tiles across (or down) for a canvas side: ceil(side / 256).
constexpr std::uint64_t scratch_tiles_for(std::uint64_t side) {
  return (side + kScratchTileSide - 1) / kScratchTileSide;
}

// `Elem` values per pixel, `N` of them: 4 bytes for RGBA8, 1 float for a plane.
template <class Elem, std::size_t N>
class TileScratch {
 public:
  static constexpr std::size_t kTileElems = kScratchTileSide * kScratchTileSide * N;

  TileScratch() = default;
  TileScratch(std::uint64_t width, std::uint64_t height) { reset(width, height); }

  // A new size drops every tile.
  void reset(std::uint64_t width, std::uint64_t height) {
    width_ = width;
    height_ = height;
    columns_ = scratch_tiles_for(width);
    tiles_.clear();
    tiles_.resize(columns_ * scratch_tiles_for(height));
  }
  // Every tile dropped, the size kept.
  void clear() {
    for (auto& t : tiles_) t.reset();
  }

  std::uint64_t width() const { return width_; }
  std::uint64_t height() const { return height_; }
  std::uint64_t columns() const { return columns_; }
  std::uint64_t tile_count() const { return tiles_.size(); }
  std::uint64_t tiles_held() const {
    return static_cast<std::uint64_t>(std::count_if(tiles_.begin(), tiles_.end(), [](const auto& t) { return !!t; }));
  }

  // The tile's elements (256 rows of 256 x N), or null when it was never made
  // or the index is outside the grid.
  Elem* tile(std::uint64_t index) { return index < tiles_.size() ? tiles_[index].get() : nullptr; }
  const Elem* tile(std::uint64_t index) const { return index < tiles_.size() ? tiles_[index].get() : nullptr; }

  // Makes the tile (zero-filled) when missing. False when the index is
  // outside the grid or memory ran out.
  bool ensure(std::uint64_t index) {
    if (index >= tiles_.size()) return false;
    if (tiles_[index]) return true;
    tiles_[index].reset(new (std::nothrow) Elem[kTileElems]());
    return tiles_[index] != nullptr;
  }
  // The tile is dropped (reads as zeros again).
  void drop(std::uint64_t index) {
    if (index < tiles_.size()) tiles_[index].reset();
  }
  // Every tile under the inclusive rectangle (clipped to the canvas); false
  // as soon as one cannot be made.
  bool ensure_rect(const DirtyRect& rect) {
    if (width_ == 0 || height_ == 0 || rect.x0 > rect.x1 || rect.y0 > rect.y1) return true;
    const std::uint64_t c1 = std::min(rect.x1, width_ - 1) / kScratchTileSide;
    const std::uint64_t r1 = std::min(rect.y1, height_ - 1) / kScratchTileSide;
    for (std::uint64_t r = rect.y0 / kScratchTileSide; r <= r1; ++r) {
      for (std::uint64_t c = rect.x0 / kScratchTileSide; c <= c1; ++c) {
        if (!ensure(r * columns_ + c)) return false;
      }
    }
    return true;
  }

  // The pixel's first element, or null outside the canvas or in a missing tile.
  const Elem* at(std::int64_t x, std::int64_t y) const {
    if (x < 0 || y < 0 || static_cast<std::uint64_t>(x) >= width_ || static_cast<std::uint64_t>(y) >= height_) {
      return nullptr;
    }
    const auto ux = static_cast<std::uint64_t>(x), uy = static_cast<std::uint64_t>(y);
    const Elem* t = tile((uy / kScratchTileSide) * columns_ + ux / kScratchTileSide);
    return t ? t + ((uy % kScratchTileSide) * kScratchTileSide + ux % kScratchTileSide) * N : nullptr;
  }
  Elem* at(std::int64_t x, std::int64_t y) {
    return const_cast<Elem*>(static_cast<const TileScratch&>(*this).at(x, y));
  }

  // Zeroes the rectangle's pixels in the tiles that exist.
  void clear_rect(const DirtyRect& rect) {
    if (width_ == 0 || height_ == 0 || rect.x0 > rect.x1 || rect.y0 > rect.y1) return;
    const std::uint64_t x1 = std::min(rect.x1, width_ - 1), y1 = std::min(rect.y1, height_ - 1);
    for (std::uint64_t y = rect.y0; y <= y1; ++y) {
      for (std::uint64_t x = rect.x0; x <= x1;) {
        const std::uint64_t run_end = std::min(x1, (x / kScratchTileSide + 1) * kScratchTileSide - 1);
        if (Elem* p = at(static_cast<std::int64_t>(x), static_cast<std::int64_t>(y))) {
          std::fill(p, p + (run_end - x + 1) * N, Elem{});
        }
        x = run_end + 1;
      }
    }
  }

 private:
  std::uint64_t width_ = 0, height_ = 0, columns_ = 0;
  std::vector<std::unique_ptr<Elem[]>> tiles_;
};

// RGBA8 pixels (4 bytes) and one float per pixel.
using RgbaTileScratch = TileScratch<std::uint8_t, 4>;
using PlaneTileScratch = TileScratch<float, 1>;

}  // namespace tamsel::paint
