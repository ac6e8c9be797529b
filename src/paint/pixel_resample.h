#pragma once
// Scaling images (straight RGBA8) and masks (one byte a pixel) to a new size
// on the CPU. Shrinking in both axes averages source boxes; growing in either
// axis samples bilinearly between pixel centres. The alpha-weighted forms let
// transparent pixels contribute nothing to the colour; the plain forms treat
// the four channels alike. Sums are 64-bit, so a box of any size is exact.
//
// Threads: callable from any thread; one destination row per chunk, always on
// the data-parallel pool, with the same bytes at any thread count. A source
// shorter than its stated size is a broken invariant (panic). The caller
// checks the destination size against its own cap before calling.

#include <cstdint>
#include <span>
#include <vector>

namespace tamsel::paint {

// Masks during canvas resize: mask box average (boxes ending rounded up) or
// bilinear. Any zero size gives the zero-filled (or empty) destination.
std::vector<std::uint8_t> resample_mask(std::span<const std::uint8_t> src, std::uint32_t sw, std::uint32_t sh,
                                        std::uint32_t dw, std::uint32_t dh);

// Straight RGBA8 with all channels alike: plain box average (boxes ending
// rounded down, never overlapping) or bilinear.
std::vector<std::uint8_t> resample_rgba(std::span<const std::uint8_t> src, std::uint32_t sw, std::uint32_t sh,
                                        std::uint32_t dw, std::uint32_t dh);

// Layer pixels during canvas resize: alpha-weighted box average or bilinear.
std::vector<std::uint8_t> resample_rgba_alpha_weighted(std::span<const std::uint8_t> src, std::uint32_t sw,
                                                       std::uint32_t sh, std::uint32_t dw, std::uint32_t dh);

// Nearest neighbour at every size when `nearest` is set, otherwise the same as
// `resample_rgba_alpha_weighted`.
std::vector<std::uint8_t> resample_rgba_nearest_or_smooth(std::span<const std::uint8_t> src, std::uint32_t sw,
                                                          std::uint32_t sh, std::uint32_t dw, std::uint32_t dh,
                                                          bool nearest);

}  // namespace tamsel::paint
