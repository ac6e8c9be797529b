#pragma once
// What the tools that paint on the CPU (Smudge, Blur) build their live stroke
// in, and the sparse per-tile images they read from.
//
// `StrokeScratch`: the canvas-sized stroke buffers (the colour buffer of
// straight sRGB colour with a coverage byte, and the coverage plane of
// unrounded coverage, as the brush worker keeps them), the opacity plane (the
// share of the coverage that is opaque paint rather than cleared ground; 1
// everywhere while unused) and the rectangles the tools grow. Buffers are
// sized under the stroke buffer cap; a plane that cannot be had refuses the
// stroke instead of stopping the process.
//
// `TiledImage`: an RGBA8 image of the canvas held as 256x256 tiles that exist
// only once written, so a stroke costs memory only where it went.
//
// Threads: plain values; the UI thread owns them, pool chunks write disjoint rows.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/result.h"
#include "paint/brush_messages.h"
#include "paint/stamp_kernels.h"

namespace tamsel::paint {

inline constexpr std::uint64_t kScratchTileSide = 256;
inline constexpr std::size_t kScratchTileBytes = kScratchTileSide * kScratchTileSide * 4;

class TiledImage {
 public:
  TiledImage() = default;
  // Drops every tile and takes the canvas size.
  void reset(std::uint64_t width, std::uint64_t height);
  std::uint64_t width() const { return width_; }
  std::uint64_t height() const { return height_; }
  std::uint64_t tiles_across() const { return across_; }
  std::uint64_t tile_count() const { return tiles_.size(); }
  bool has_tile(std::uint64_t index) const { return index < tiles_.size() && !tiles_[index].empty(); }
  // The tile's 262,144 bytes (rows of 1,024), or null when never written.
  const std::uint8_t* tile(std::uint64_t index) const;
  // Puts a whole tile in place (a buffer of another length is ignored).
  void put_tile(std::uint64_t index, std::vector<std::uint8_t> bytes);
  // The pixel's 4 bytes, or null when its tile was never written or it lies outside.
  const std::uint8_t* pixel(std::uint64_t x, std::uint64_t y) const {
    if (x >= width_ || y >= height_) return nullptr;
    const std::vector<std::uint8_t>& t = tiles_[(y / kScratchTileSide) * across_ + x / kScratchTileSide];
    return t.empty() ? nullptr : t.data() + ((y % kScratchTileSide) * kScratchTileSide + x % kScratchTileSide) * 4;
  }
  // The rectangle's pixels into `out` (rect-wide rows); absent tiles read as `fill`.
  void read_rect(const DirtyRect& rect, std::span<std::uint8_t> out, std::uint8_t fill = 0) const;
  // The rectangle `rect` of this image from `src`, an image `src_width` pixels
  // wide whose pixel (0, 0) stands for canvas pixel (src_x, src_y); tiles are
  // made (zeroed) as needed.
  void write_rect(const DirtyRect& rect, std::span<const std::uint8_t> src, std::uint64_t src_width,
                  std::uint64_t src_x, std::uint64_t src_y);

 private:
  std::uint64_t width_ = 0, height_ = 0, across_ = 0;
  std::vector<std::vector<std::uint8_t>> tiles_;
};

struct StrokeScratch {
  StrokeBuffers buffers;
  std::vector<float> opacity;
  bool opacity_in_use = false;
  // Inclusive pixel rectangles: changed since the last upload, opacity
  // written in this stroke, changed by this stroke.
  std::optional<DirtyRect> pending_upload;
  std::optional<DirtyRect> opacity_dirty;
  std::optional<DirtyRect> stroke_rect;
};

// Sizes the colour buffer and the coverage plane for the canvas (both kept
// when they fit); an error (the buffer cap) allocates nothing.
Status prepare_stroke_scratch(StrokeScratch& s, std::uint64_t width, std::uint64_t height);
// Zeroes the rectangle of the colour buffer and of the coverage plane.
void clear_scratch_rect(StrokeScratch& s, const DirtyRect& rect);
// Starts using the opacity plane (zeroed when its size differs): 1.0 over the
// stroke rectangle, which also grows the opacity-dirty and pending upload
// rectangles.
void begin_opacity_plane(StrokeScratch& s);
// Ends the opacity plane's use: zero over the opacity-dirty rectangle, which is taken.
void end_opacity_plane(StrokeScratch& s);

// A rectangle grown by `r` on every side, kept inside width x height.
DirtyRect grow_rect_within(const DirtyRect& rect, std::uint64_t r, std::uint64_t width, std::uint64_t height);
// The rectangle of the 256-pixel tile `index`, clipped to width x height.
DirtyRect scratch_tile_rect(std::uint64_t index, std::uint64_t tiles_across, std::uint64_t width,
                            std::uint64_t height);
// Tiles across (or down) for a side of `pixels`.
inline std::uint64_t scratch_tiles_for(std::uint64_t pixels) { return (pixels + kScratchTileSide - 1) / kScratchTileSide; }

}  // namespace tamsel::paint
