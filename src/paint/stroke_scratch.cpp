#include "paint/stroke_scratch.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "common/panic.h"

namespace tamsel::paint {

void TiledImage::reset(std::uint64_t width, std::uint64_t height) {
  width_ = width;
  height_ = height;
  across_ = scratch_tiles_for(width);
  tiles_.clear();
  tiles_.resize(static_cast<std::size_t>(across_ * scratch_tiles_for(height)));
}

const std::uint8_t* TiledImage::tile(std::uint64_t index) const {
  return has_tile(index) ? tiles_[index].data() : nullptr;
}

void TiledImage::put_tile(std::uint64_t index, std::vector<std::uint8_t> bytes) {
  if (index >= tiles_.size() || bytes.size() != kScratchTileBytes) return;
  tiles_[index] = std::move(bytes);
}

void TiledImage::read_rect(const DirtyRect& rect, std::span<std::uint8_t> out, std::uint8_t fill) const {
  const std::uint64_t w = rect.x1 - rect.x0 + 1, h = rect.y1 - rect.y0 + 1;
  if (rect.x1 >= width_ || rect.y1 >= height_ || out.size() < w * h * 4) panic("tiled image read outside");
  for (std::uint64_t y = rect.y0; y <= rect.y1; ++y) {
    std::uint8_t* dst = out.data() + (y - rect.y0) * w * 4;
    for (std::uint64_t x = rect.x0; x <= rect.x1;) {
      // One run inside one tile.
      const std::uint64_t run = std::min(rect.x1 + 1, (x / kScratchTileSide + 1) * kScratchTileSide) - x;
      const std::uint8_t* src = pixel(x, y);
      if (src) {
        std::memcpy(dst + (x - rect.x0) * 4, src, run * 4);
      } else {
        std::memset(dst + (x - rect.x0) * 4, fill, run * 4);
      }
      x += run;
    }
  }
}

void TiledImage::write_rect(const DirtyRect& rect, std::span<const std::uint8_t> src, std::uint64_t src_width,
                            std::uint64_t src_x, std::uint64_t src_y) {
  if (rect.x1 >= width_ || rect.y1 >= height_ || rect.x0 < src_x || rect.y0 < src_y ||
      rect.x1 - src_x >= src_width || ((rect.y1 - src_y) * src_width + rect.x1 - src_x + 1) * 4 > src.size()) {
    panic("tiled image write outside");
  }
  for (std::uint64_t y = rect.y0; y <= rect.y1; ++y) {
    for (std::uint64_t x = rect.x0; x <= rect.x1;) {
      const std::uint64_t run = std::min(rect.x1 + 1, (x / kScratchTileSide + 1) * kScratchTileSide) - x;
      std::vector<std::uint8_t>& t = tiles_[(y / kScratchTileSide) * across_ + x / kScratchTileSide];
      if (t.empty()) t.assign(kScratchTileBytes, 0);
      std::memcpy(t.data() + ((y % kScratchTileSide) * kScratchTileSide + x % kScratchTileSide) * 4,
                  src.data() + ((y - src_y) * src_width + (x - src_x)) * 4, run * 4);
      x += run;
    }
  }
}

Status prepare_stroke_scratch(StrokeScratch& s, std::uint64_t width, std::uint64_t height) {
  return ensure_stroke_buffers(s.buffers, width, height);
}

void clear_scratch_rect(StrokeScratch& s, const DirtyRect& rect) {
  StrokeBuffers& b = s.buffers;
  if (b.width == 0 || b.height == 0 || rect.x0 > rect.x1 || rect.y0 > rect.y1) return;
  const std::uint64_t x1 = std::min(rect.x1, b.width - 1), y1 = std::min(rect.y1, b.height - 1);
  if (rect.x0 > x1 || rect.y0 > y1) return;
  for (std::uint64_t y = rect.y0; y <= y1; ++y) {
    std::fill_n(b.coverage.begin() + static_cast<std::ptrdiff_t>(y * b.width + rect.x0), x1 - rect.x0 + 1, 0.0f);
    std::fill_n(b.color.begin() + static_cast<std::ptrdiff_t>((y * b.width + rect.x0) * 4), (x1 - rect.x0 + 1) * 4,
                std::uint8_t{0});
  }
}

namespace {

void fill_opacity_rect(StrokeScratch& s, const DirtyRect& rect, float value) {
  const std::uint64_t w = s.buffers.width, h = s.buffers.height;
  if (w == 0 || h == 0 || s.opacity.size() != w * h) return;
  const std::uint64_t x1 = std::min(rect.x1, w - 1), y1 = std::min(rect.y1, h - 1);
  for (std::uint64_t y = rect.y0; y <= y1 && rect.x0 <= x1; ++y) {
    std::fill_n(s.opacity.begin() + static_cast<std::ptrdiff_t>(y * w + rect.x0), x1 - rect.x0 + 1, value);
  }
}

}  // namespace

void begin_opacity_plane(StrokeScratch& s) {
  const std::uint64_t n = s.buffers.width * s.buffers.height;
  if (s.opacity.size() != n) {
    s.opacity.clear();
    s.opacity.shrink_to_fit();
    s.opacity.assign(n, 0.0f);
  }
  s.opacity_in_use = true;
  if (s.stroke_rect) {
    fill_opacity_rect(s, *s.stroke_rect, 1.0f);
    s.opacity_dirty = merge_rects(s.opacity_dirty, s.stroke_rect);
    s.pending_upload = merge_rects(s.pending_upload, s.stroke_rect);
  }
}

void end_opacity_plane(StrokeScratch& s) {
  s.opacity_in_use = false;
  if (const auto r = std::exchange(s.opacity_dirty, std::nullopt); r && r->y0 <= r->y1) fill_opacity_rect(s, *r, 0.0f);
}

DirtyRect grow_rect_within(const DirtyRect& rect, std::uint64_t r, std::uint64_t width, std::uint64_t height) {
  return {rect.x0 > r ? rect.x0 - r : 0, rect.y0 > r ? rect.y0 - r : 0, std::min(rect.x1 + r, width - 1),
          std::min(rect.y1 + r, height - 1)};
}

DirtyRect scratch_tile_rect(std::uint64_t index, std::uint64_t tiles_across, std::uint64_t width,
                            std::uint64_t height) {
  const std::uint64_t x0 = (index % tiles_across) * kScratchTileSide, y0 = (index / tiles_across) * kScratchTileSide;
  return {x0, y0, std::min(x0 + kScratchTileSide, width) - 1, std::min(y0 + kScratchTileSide, height) - 1};
}

}  // namespace tamsel::paint
