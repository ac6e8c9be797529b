#pragma once
// Per-pixel kernels over RGBA8 images (straight alpha, sRGB-encoded colour),
// shared by the Filter menu, the live adjustment dialogs, Rasterize Layer and
// Apply Layer Mask. Each takes the pixel bytes and an optional selection mask
// (one coverage byte per pixel) and rewrites the image in place; trailing
// bytes of an incomplete pixel are left alone.
//
// Threads: callable from any thread. Buffers of 131,072 bytes and up go to the
// data-parallel pool (when it has 2 or more threads); every pixel depends only
// on itself, so the result is the same either way. A mask shorter than the
// pixel count is refused: the kernel returns false and changes nothing.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "document/adjustment_params.h"
#include "document/gradient.h"

namespace tamsel::document {

using MaskView = std::optional<std::span<const std::uint8_t>>;

inline constexpr std::size_t kPixelKernelSpreadBytes = 131'072;

// (new * m + old * (255 - m) + 127) / 255; m = 255 stores new.
constexpr std::uint8_t mask_mix(std::uint8_t new_value, std::uint8_t old_value, std::uint8_t m) {
  if (m == 255) return new_value;
  return static_cast<std::uint8_t>((unsigned(new_value) * m + unsigned(old_value) * (255u - m) + 127u) / 255u);
}

// Packed RGB8: red in the low byte, then green, then blue.
std::uint32_t hsl_to_rgb(float hue, float saturation, float lightness);

// Writes the straight-alpha value (r, g, b, a) into `px` weighted by `coverage`.
void blend_pixel_with_coverage(std::uint8_t* px, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                               std::uint8_t a, std::uint8_t coverage);

// Premultiplied (in linear light) to straight alpha; alpha 0 and 255 unchanged.
void unpremultiply_srgb_pixel(std::uint8_t* px);

bool apply_channel_luts(std::span<std::uint8_t> pixels, MaskView mask,
                        std::span<const std::uint8_t, 768> tables);
bool invert_pixels(std::span<std::uint8_t> pixels, MaskView mask);
bool threshold_pixels(std::span<std::uint8_t> pixels, MaskView mask, float level);
bool posterize_pixels(std::span<std::uint8_t> pixels, MaskView mask, std::uint32_t tones);
bool brightness_contrast_pixels(std::span<std::uint8_t> pixels, MaskView mask, float brightness,
                                float contrast);
bool color_balance_pixels(std::span<std::uint8_t> pixels, MaskView mask, const ColorBalanceParams& params);
// `table`: 256 entries of R, G, B indexed by tone.
bool gradient_map_pixels(std::span<std::uint8_t> pixels, MaskView mask,
                         std::span<const std::uint8_t, 768> table);
bool hue_saturation_pixels(std::span<std::uint8_t> pixels, MaskView mask, float hue_degrees,
                           float saturation, float lightness);
bool color_to_alpha_pixels(std::span<std::uint8_t> pixels, MaskView mask, float transparency,
                           float opacity, Rgb8 key);

struct HalftoneParams {
  std::uint32_t width = 0;      // image width in pixels
  std::uint32_t first_row = 0;  // image row of the buffer's first pixel
  float resolution = 96;        // document pixels per inch
  float frequency = 45;         // lines per inch
  float angle = 45;             // degrees
  float dot_gain = 1;
  std::uint8_t shape = 0;       // 0 circle, 1 square, 2 and above line
};
// The dot pattern depends on each pixel's image position: a buffer that starts
// below the image's first row passes that row in `first_row`.
bool halftone_pixels(std::span<std::uint8_t> pixels, MaskView mask, const HalftoneParams& params);

void unpremultiply_srgb_pixels(std::span<std::uint8_t> pixels);

// `unpremultiply_srgb_pixel`'s colour byte for every (colour c, alpha a):
// entry c * 256 + a. Built once, on first use.
const std::array<std::uint8_t, 65536>& linear_light_unscale_table();

// The gradient table for `gradient_map_pixels` from gradient-map stops.
std::array<std::uint8_t, 768> gradient_map_table(const GradientMapStops& stops);

}  // namespace tamsel::document
