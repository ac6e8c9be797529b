#pragma once
// Colour sampling for the Eyedropper and the Magic Wand's region merge, over
// whole-canvas RGBA8 buffers (rows top to bottom, exactly W x H x 4 bytes).
// Every entry point checks the buffer lengths and the position first and
// answers nothing, or leaves the selection alone, when they do not fit.
//
// Pure; any thread.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "paint/fill_match.h"

namespace tamsel::paint {

struct SampledRgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const SampledRgb&, const SampledRgb&) = default;
};

// The coverage-weighted mean colour, in linear light, of the square of side
// 2 x radius + 1 around (x, y) cut at the image edges. With `premultiplied`
// the colour bytes already carry their coverage. None for a transparent
// window, a position outside the image or a buffer of the wrong length.
std::optional<SampledRgb> average_color_in_area(std::span<const std::uint8_t> pixels, std::uint32_t width,
                                                std::uint32_t height, std::uint32_t x, std::uint32_t y,
                                                std::uint32_t radius, bool premultiplied);

// The exact colour under (x, y) and the 9 x 9 pixels around it, row-major,
// edge pixels repeated past the image.
struct LoupeSample {
  SampledRgb center;
  std::array<std::uint8_t, 81 * 4> block{};
};
std::optional<LoupeSample> sample_pixel_and_loupe(std::span<const std::uint8_t> pixels, std::uint32_t width,
                                                  std::uint32_t height, std::uint32_t x, std::uint32_t y);

// One Magic Wand region inside `rect` (inclusive, inside the canvas), found by
// `fill_region_in_rect` from the seed over `flooded` (the wand's flood-filled
// region, one byte per canvas pixel, passed as both of its buffers), added to
// the selection mask (one byte per canvas pixel): each byte keeps the larger
// of the two. Nothing happens when a buffer or the rectangle does not fit or
// the region cannot be made.
void add_wand_region_to_selection(std::span<std::uint8_t> selection, std::span<const std::uint8_t> pixels,
                                  std::uint32_t width, std::uint32_t height, std::uint32_t seed_x,
                                  std::uint32_t seed_y, std::uint8_t tolerance, bool premultiplied,
                                  std::uint8_t sample, PixelRect rect, std::span<const std::uint8_t> flooded);

}  // namespace tamsel::paint
