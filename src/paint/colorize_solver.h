#pragma once
// The Colorize solve: flat colour regions from a line layer's pixels and a
// Colorize layer's hints. Each hint claims the pixels its stroke covers; the
// claims then grow over the canvas in order of the line ink they must cross
// (a priority flood on the minimax ink cost, first in first out within a
// level), so the lines decide where one hint's colour ends and another's
// begins. Optionally solid lines stop colour outright ("Lines stop color"),
// and regions that a hint reached only through a gap and that mostly border
// another hint's colour are dropped ("Drop leaks").
//
// Threads: callable from any thread. Only the un-premultiply step spreads
// over the data-parallel pool (by the Bytes rule of `pixel_loops.h`); the
// result is the same at any thread count.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "document/layer_payloads.h"

namespace tamsel::paint {

// The most hints one solve stamps: labels are 16-bit and 0 means unclaimed.
inline constexpr std::size_t kMaxStampedColorizeHints = 65534;

// How much line a straight RGBA pixel holds, 0 (none) to 255: its darkness
// ((54 R + 183 G + 19 B) >> 8 is its luma) weighted by its alpha.
inline std::uint8_t colorize_ink_of(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  const unsigned luma = (54u * r + 183u * g + 19u * b) >> 8;
  return static_cast<std::uint8_t>(((255u - luma) * a + 127u) / 255u);
}

// Writes `label` into every pixel of `labels` (width x height, row-major)
// whose centre lies within `radius` of the segment from `a` to `b`
// (`radius_sq` is its square); sets `written` when it wrote any pixel.
void stamp_hint_segment(std::array<float, 2> a, std::array<float, 2> b, float radius, float radius_sq,
                        std::uint32_t width, std::uint32_t height, std::span<std::uint16_t> labels,
                        std::uint16_t label, bool& written);

// The label map of the hints: 0 unclaimed, k the (1-based) hint whose stamp
// came last. Empty when no hint wrote any pixel.
std::vector<std::uint16_t> stamp_colorize_hints(std::span<const document::ColorizeHint> hints,
                                                std::uint32_t width, std::uint32_t height);

// Solves one Colorize layer. `line_pixels` holds the line layer's pixels as
// the layer stores them (premultiplied, width x height x 4 bytes); the solve
// un-premultiplies them in place when it needs them. The result is width x height RGBA8, straight:
// each claimed pixel of a colour hint is that hint's (R, G, B, 255), the rest
// (0, 0, 0, 0). A short line buffer solves to transparent.
std::vector<std::uint8_t> solve_colorize(std::span<std::uint8_t> line_pixels, std::uint32_t width,
                                         std::uint32_t height, const document::ColorizeSettings& settings);

}  // namespace tamsel::paint
