#pragma once
// The CPU adjustment pass behind Rasterize Layer on an adjustment layer: bakes
// one adjustment into a canvas-size RGBA8 image (straight alpha), choosing per
// kind the table or neighbourhood kernel that the live renderer's result
// corresponds to. No selection mask: every pixel gets full weight.
//
// Threads: any thread; the table and filter kernels use the data-parallel pool
// as they do elsewhere, the colour-lattice interpolation runs serially.

#include <array>
#include <cstdint>
#include <span>

#include "document/adjustment_compile.h"
#include "document/adjustment_params.h"

namespace tamsel::document {

// Changes `pixels` (width x height x 4 bytes) in place; does nothing when the
// buffer is shorter than that or a dimension is 0.
void apply_adjustment_to_pixels(const AdjustmentParams& params, std::span<std::uint8_t> pixels,
                                std::uint32_t width, std::uint32_t height);

// The byte tone tables this pass builds for Levels, Exposure and the modern
// Brightness/Contrast.
std::array<std::uint8_t, 256> levels_byte_table(const LevelsParams& params);
std::array<std::uint8_t, 256> exposure_byte_table(const ExposureParams& params);
std::array<std::uint8_t, 256> modern_brightness_contrast_byte_table(const ModernBrightnessContrastParams& params);

// Trilinear interpolation of every pixel's colour through a compiled lattice.
void apply_color_lattice(const ColorLattice& lattice, std::span<std::uint8_t> pixels);

}  // namespace tamsel::document
