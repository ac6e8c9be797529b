#pragma once
// The brush preview: a small light-on-dark image of one sample stroke, a full
// sine wave across the image drawn with the brush's own stampers, for the
// brush list, the brush creator's marks and the ribbon preview. The same
// brush (name and settings) always gives the same pixels.
//
// Threads: pure; callable from any thread (brush lists render their
// thumbnails in parallel jobs of the data-parallel pool).

#include <cstdint>

#include "common/thumbnail_textures.h"
#include "paint/brush_data.h"

namespace tamsel::paint {

// Previews larger than this many pixels are refused (an empty image): the
// callers ask for thumbnails of a few thousand pixels.
inline constexpr std::uint64_t kBrushPreviewMaxPixels = std::uint64_t{4096} * 1024;

// An opaque RGBA8 image of width x height: (3, 3, 4) where the stroke left
// nothing, up to (232, 235, 242) where it covers fully. A zero or oversized
// size gives an empty image.
RgbaImage render_brush_preview_stroke(const BrushData& brush, std::uint64_t width, std::uint64_t height);

}  // namespace tamsel::paint
