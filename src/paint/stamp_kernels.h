#pragma once
// Dab stamping kernels: the round (or elliptical) procedural tip and the tip
// image, deposited into a coverage buffer (one float per pixel, 0..1) and a
// straight-alpha RGBA8 colour buffer, with paper texture, paper grain and dual
// tip. Only the dab's clipped box is visited; boxes of 32,768 pixels or more are
// split by rows over the data-parallel pool, and a whole batch of dabs can be
// stamped in row bands over the pool (stamp_dab_batch). Rows write disjoint
// slices and the per-pixel arithmetic does not depend on the split, so results
// are identical at any thread count. The plain round dab (one colour, no
// texture, grain or dual tip) takes a vectorised row with the same arithmetic.
//
// Threads: callable from any thread; a stamper returns after all its rows.
// The target's buffers must not be touched by anyone else meanwhile.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "paint/brush_data.h"
#include "paint/stroke_smoother.h"

namespace tamsel::paint {

// Inclusive pixel rectangle; rectangles merge by minimum and maximum.
struct DirtyRect {
  uint64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  friend bool operator==(const DirtyRect&, const DirtyRect&) = default;
};
std::optional<DirtyRect> merge_rects(std::optional<DirtyRect> a, std::optional<DirtyRect> b);

// The pixel buffers a stamper writes: `width` x `height` pixels, rows
// `coverage_stride` floats and `color_stride` bytes apart.
struct StampTarget {
  float* coverage = nullptr;
  uint8_t* color = nullptr;
  uint64_t width = 0;
  uint64_t height = 0;
  std::size_t coverage_stride = 0;
  std::size_t color_stride = 0;
};

// Read-only settings shared by every stamp of a batch.
struct StampContext {
  uint64_t width = 0;   // canvas size (the stamp target's)
  uint64_t height = 0;
  SharedTexture paper_texture;
  SharedTexture dual_tip;
  float texture_rotation = 0;
  float paper_grain = 0;
  uint8_t r = 0, g = 0, b = 0;   // stroke colour
  uint8_t per_stamp_jitter = 0;  // dabs carry their own colours
  uint8_t darken_overlap = 0;
};

// Boxes at or above this many pixels are split over the pool.
inline constexpr std::size_t kParallelDabPixels = 32768;

// One stamp of a batch: the dab and its tip image (none: the round stamper).
struct StampJob {
  Dab dab;
  const TipImage* tip = nullptr;
};

// Rows per work item when a batch is spread over the pool.
inline constexpr std::size_t kBatchBandRows = 16;

// Stamps a whole batch in order, as many single stamper calls would, and
// returns the union of their rectangles. The rows the batch covers are cut
// into bands; each band runs every stamp over its own rows in batch order, so
// each pixel sees the dabs in the same order at any thread count and the
// result is bit-identical to stamping one dab after another. The bands go to
// the pool when the boxes add up to kParallelDabPixels, which also gives
// many small dabs several cores. A set stop flag ends each band at its next
// stamp; the buffers then hold part of the batch.
std::optional<DirtyRect> stamp_dab_batch(std::span<const StampJob> jobs, const StampContext& ctx,
                                         const StampTarget& target, const std::atomic<bool>* stop = nullptr);

std::optional<DirtyRect> stamp_round_dab_rows(const Dab& dab, const StampContext& ctx, const StampTarget& target);
std::optional<DirtyRect> stamp_tip_image_dab_rows(const Dab& dab, const TipImage& tip, const StampContext& ctx,
                                                  const StampTarget& target);

// Samplers. A tip of zero width or height samples as 0; a texture of zero size
// is a factor of 1.
float sample_tip_bilinear(const TipImage& tip, float px, float py);
float sample_paper_texture(const BrushTexture& tex, float gx, float gy);
// Combines the coverage `w` with the paper texture value `g` (0..1) by the
// texture's mode. The dab deposit and the ribbon both go through it, so a
// ribbon takes the paper exactly as dabs do.
float apply_paper_texture_mode(TextureMode mode, float w, float g);
float sample_second_tip(const BrushTexture& tex, float su, float sv);

}  // namespace tamsel::paint
