#pragma once
// Select > Modify kernels over the one-byte-per-pixel selection mask: a square
// max/min filter (expand, contract, both halves of border) and a three-times
// repeated fractional box blur (feather). Both work in place inside an
// inclusive rectangle, in a row pass into one scratch plane and a column pass
// back, and cost time linear in the rectangle's area whatever the radius.
//
// Threads: callable from any thread; large rectangles (65,536 pixels and up)
// are spread over the data-parallel pool by whole lines, with results
// byte-identical to the serial run.

#include <cstdint>
#include <span>

namespace tamsel::document {

// Inclusive pixel bounds within the mask.
struct MaskRect {
  std::uint64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

inline constexpr std::uint64_t kMaskKernelSpreadPixels = 65'536;

// Replaces every pixel in `rect` by the maximum (grow) or minimum (shrink) of
// the mask over the (2r + 1) square around it, the square clipped to `rect`.
// Does nothing when r is 0, the mask is empty or shorter than width x height,
// or the rectangle is not inside the mask.
void expand_or_contract_mask(std::span<std::uint8_t> mask, std::uint32_t width,
                             std::uint32_t height, std::uint64_t r, bool grow, MaskRect rect);

// Three repetitions of a box blur of radius `radius` / 2 (the radii floor and
// ceil of it blended by its fraction), samples outside `rect` counting as 0.
// Does nothing for a radius below 0.5 or not finite, and in the cases above.
void feather_mask(std::span<std::uint8_t> mask, std::uint32_t width, std::uint32_t height,
                  float radius, MaskRect rect);

// The rectangle the Feather command works in: the selection bounds grown by
// 3 x max(1, ceil(f / 2)) + 1 and clipped to the canvas.
MaskRect feather_work_rect(MaskRect bounds, std::uint32_t width, std::uint32_t height, float f);

// The rectangle Expand and Contract work in: bounds grown by n and clipped.
MaskRect grow_rect(MaskRect bounds, std::uint32_t width, std::uint32_t height, std::uint64_t n);

}  // namespace tamsel::document
