#pragma once
// The pixel work of the Clone and Heal tools: one dab copies the pixels of
// the source copy at a fixed offset into the CPU tools' stroke buffers
// (straight colour with a coverage byte, and a float coverage plane,
// `StrokeScratch`), weighted by the dab's
// smoothstep edge and the source's alpha; Heal shifts the copied colours by
// the difference between the mean colour around the painted place and
// around its source.
//
// The source copy holds the active layer's pixels premultiplied in gamma
// space (each colour byte = sRGB byte x alpha / 255), as tiles that are
// loaded on demand; a tile not loaded reads as transparent.
//
// Threads: the row kernel runs on the data-parallel pool, one row per task;
// each row writes only its own row of both stroke buffers and reads the
// source copy, which nobody writes meanwhile.

#include <array>
#include <cstdint>
#include <optional>

#include "paint/stamp_kernels.h"
#include "paint/stroke_scratch.h"

namespace tamsel::paint {

// The dab fields the Clone and Heal tools read.
struct CloneDab {
  float x = 0, y = 0, radius = 0, opacity = 0, hardness = 0;
};

// The dab's solid core and the width of its soft edge:
// inner = min(clamp(hardness, 0, 1) x r, max(r - 0.5, 0)), falloff = max(r - inner, 0.001).
struct DabEdge {
  float inner = 0, falloff = 0;
};
DabEdge clone_dab_edge(float radius, float hardness);

// The dab's pixel rectangle on a width x height canvas: floor(x - r) ..
// ceil(x + r) across (likewise down), saturated at 0 and clipped to the last
// column and row; none when empty.
std::optional<DirtyRect> clone_dab_rect(const CloneDab& dab, std::uint64_t width, std::uint64_t height);

// The mean straight colour (R, G, B, each channel x 255 / alpha) of the
// image's pixels with alpha above 0 whose centres lie in the disc of
// `radius` around (cx + ox, cy + oy); none when no pixel counts.
std::optional<std::array<float, 3>> average_disc_colour(const TiledImage& image, float cx, float cy,
                                                        float radius, std::int32_t ox, std::int32_t oy);

// What every row of one dab reads.
struct CloneDabJob {
  CloneDab dab;
  DabEdge edge;
  std::int32_t dx = 0, dy = 0;  // source minus destination
  std::array<float, 3> heal_shift{};
  const TiledImage* source = nullptr;
};

// Columns x0..x1 of row y; `coverage` and `color` point at column x0 of the
// row (one float, four bytes per pixel). Pixels whose source lies outside
// the canvas, or is transparent, are left alone. True when a pixel changed.
bool dab_row_kernel_clone(const CloneDabJob& job, std::uint64_t y, std::uint64_t x0, std::uint64_t x1,
                          float* coverage, std::uint8_t* color);

// The dab over `rect` (from `clone_dab_rect`, inside the buffers) into the
// stroke buffers; the rows go to the pool when the rectangle holds 32,768
// pixels or more. A changed dab grows the stroke and pending upload
// rectangles. True when a pixel changed.
bool apply_clone_dab(const CloneDabJob& job, const DirtyRect& rect, StrokeScratch& scratch);

}  // namespace tamsel::paint
