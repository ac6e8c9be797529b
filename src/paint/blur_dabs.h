#pragma once
// The Blur tool's paint model: each dab lays a box-blurred copy of the
// target into the stroke buffers. The blurred copy is made tile by tile from
// a copy of the target as it was before the stroke, only where dabs come
// near, and every batch of dabs that overlaps the previous batch blurs the
// overlap once more, so working over one place keeps softening it. Both
// copies are sparse per tile (`TiledImage`); reading the target's pixels is
// the caller's (`BlurSourceLoader`).
//
// Pixels of both copies are premultiplied in gamma space (a mask target is
// opaque grey), so averaging weights every colour by its alpha.
//
// Threads: the UI thread owns a stroke; the box blur passes and large dabs
// run on the pool over disjoint rows.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "paint/stroke_scratch.h"
#include "paint/stroke_smoother.h"
#include "paint/symmetry.h"

namespace tamsel::paint {

inline constexpr std::uint64_t kMaxBlurRadius = 24;

// The blur radius of a stroke: the brush's value when above 0, else size / 6,
// rounded (halves away from zero), at least 1 and at most 24.
std::uint64_t blur_radius_for(float size, float value);
// The brush's blur radius value (0: follow the size).
float blur_radius_value(const BrushData& brush);

struct BlurStroke {
  std::uint64_t radius = 1;
  // Dabs emitted by the smoother and not yet applied.
  std::vector<Dab> queue;
  // The target before the stroke, and its box blur; valid where the flags say.
  TiledImage source;
  TiledImage blurred;
  std::vector<std::uint8_t> source_loaded;
  std::vector<std::uint8_t> blurred_done;
  std::optional<DirtyRect> previous_batch;
  // Reused work buffers: the blur band and a region gathered from the tiles.
  std::vector<std::uint8_t> band;
  std::vector<std::uint8_t> region;
};

// Starts a stroke on a canvas of width x height: empty queue and copies, no
// previous batch.
void begin_blur_stroke(BlurStroke& stroke, std::uint64_t width, std::uint64_t height, std::uint64_t radius);

// Writes the listed tiles of the target (ascending indices) into the source
// copy; false when the target cannot be read.
using BlurSourceLoader = std::function<bool(std::span<const std::uint64_t> tiles, TiledImage& source)>;

struct BlurStep {
  std::optional<DirtyRect> changed;
  // The target could not be read: the stroke is to be abandoned.
  bool failed = false;
};

// Applies and empties the queue: symmetric copies, the re-blur of the
// overlap with the previous batch, the tiles new to the stroke, then the
// dabs. Grows the stroke and pending upload rectangles of `scratch`.
BlurStep apply_blur_dabs(BlurStroke& stroke, const SymmetrySettings& symmetry, StrokeScratch& scratch,
                         const BlurSourceLoader& load);

// One dab laid from the blurred copy into the stroke buffers; the box it changed, or none.
std::optional<DirtyRect> apply_blur_dab(const Dab& dab, const TiledImage& blurred, StrokeScratch& scratch);

}  // namespace tamsel::paint
