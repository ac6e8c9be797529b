#pragma once
// Blend modes and the CPU reference compositor of layer tiles.
//
// The mix functions come from render/shaders/blend_modes.def, the table the
// GPU compose shaders are built from as well, so the two cannot drift apart;
// GPU results are checked against this code within one step of 8 bits.
//
// Colours are premultiplied, linear light, 0..1 floats; tile pages store them
// sRGB-encoded in 8 bits.
//
// Pure functions: any thread.

#include <cstdint>
#include <optional>
#include <span>

namespace tamsel::render {

// The stored numbering.
enum class BlendMode : std::uint8_t {
  normal = 0,
  multiply = 1,
  screen = 2,
  overlay = 3,
  darken = 4,
  lighten = 5,
  color_dodge = 6,
  color_burn = 7,
  linear_dodge = 8,
  linear_burn = 9,
  hard_light = 10,
  soft_light = 11,
  difference = 12,
  exclusion = 13,
  hue = 14,
  saturation = 15,
  color = 16,
  luminosity = 17,
  subtract = 18,
  divide = 19,
  vivid_light = 20,
  linear_light = 21,
  pin_light = 22,
  hard_mix = 23,
  darker_color = 24,
  lighter_color = 25,
  pass_through = 26,
  dissolve = 27,
  grain_merge = 28,
  grain_extract = 29,
  hard_mix_soft = 30,
};

inline constexpr int kBlendModeCount = 31;

// The mode of a stored code; none for codes outside 0..30.
std::optional<BlendMode> blend_mode_from_code(std::uint32_t code);
const char* blend_mode_name(BlendMode mode);

struct Rgb {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
};

struct Rgba {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;
};

// The mode's mix function B(backdrop, source) on straight colours; the source
// for Normal, Pass Through and Dissolve.
Rgb blend_mix(BlendMode mode, Rgb backdrop, Rgb source);

// The dissolve threshold (0..1) of a canvas pixel; repeats every 256 pixels.
float dissolve_threshold(std::uint32_t canvas_x, std::uint32_t canvas_y);

// `source` laid over `backdrop` (both premultiplied) with the mode; opacity
// and coverage (mask times clip) scale the source alpha and are clamped to
// 0..1, a NaN counting as 0. The canvas position only matters for Dissolve.
Rgba compose_pixel(Rgba backdrop, Rgba source, float coverage, float opacity, BlendMode mode,
                   std::uint32_t canvas_x, std::uint32_t canvas_y);

// A pass-through folder composed over a copy of its backdrop: `folder` holds
// the backdrop with the children on it; opacity times coverage (each clamped
// to 0..1) fades from the backdrop to it.
Rgba fade_pixel(Rgba backdrop, Rgba folder, float coverage, float opacity);

float srgb_to_linear(float encoded);
float linear_to_srgb(float linear);
// An sRGB-encoded byte as linear light, from the table the compose shaders use.
float srgb_byte_to_linear(std::uint8_t encoded);
// One stored texel of a tile page (sRGB-encoded premultiplied colour, linear
// alpha), decoded exactly as the compose shaders decode it.
Rgba decode_page_texel(const std::uint8_t texel[4]);
// The byte a premultiplied linear colour is stored as (rounded, clamped).
void encode_page_texel(Rgba c, std::uint8_t out[4]);

// The tile compose of the GPU's layer-tile draw, on the CPU: every pixel of
// `backdrop` (width x height, premultiplied linear) is composed with the
// page texel at (source_x + x, source_y + y) of `page` (rows of
// page_width * 4 bytes). `mask` (one byte per pixel of the tile, or empty
// for none) scales coverage. canvas_x/y give the tile's canvas corner.
struct ReferenceCompose {
  std::span<const std::uint8_t> page;
  std::uint32_t page_width = 0;
  std::uint32_t source_x = 0;
  std::uint32_t source_y = 0;
  std::span<const std::uint8_t> mask;
  float opacity = 1.0f;
  BlendMode mode = BlendMode::normal;
  std::uint32_t canvas_x = 0;
  std::uint32_t canvas_y = 0;
};
void compose_tile_reference(std::span<Rgba> backdrop, std::uint32_t width, std::uint32_t height,
                            const ReferenceCompose& compose);

}  // namespace tamsel::render
