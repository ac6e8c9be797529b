#include "render/blend.h"

#include <algorithm>
#include <cmath>

#include "common/panic.h"

namespace tamsel::render {

namespace blend_table {
// The helpers the shared table is written against, with the meaning GLSL
// gives them. Unqualified calls in the table find these first.
struct Vec3 {
  float r, g, b;
};
inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.r - b.r, a.g - b.g, a.b - b.b}; }
inline Vec3 operator*(Vec3 a, float s) { return {a.r * s, a.g * s, a.b * s}; }
inline Vec3 splat(float v) { return {v, v, v}; }

inline float min(float a, float b) { return a < b ? a : b; }
inline float max(float a, float b) { return a > b ? a : b; }
inline float abs(float a) { return std::fabs(a); }
inline float sqrt(float a) { return std::sqrt(a); }
inline float clamp(float v, float lo, float hi) { return min(max(v, lo), hi); }

inline float lum(Vec3 c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }
inline float sat(Vec3 c) { return max(c.r, max(c.g, c.b)) - min(c.r, min(c.g, c.b)); }

inline Vec3 set_lum(Vec3 c, float l) {
  const Vec3 shifted = c + splat(l - lum(c));
  const float L = lum(shifted);
  const float n = min(shifted.r, min(shifted.g, shifted.b));
  const float x = max(shifted.r, max(shifted.g, shifted.b));
  Vec3 out = shifted;
  if (n < 0.0f) out = splat(L) + (out - splat(L)) * (L / (L - n));
  if (x > 1.0f) out = splat(L) + (out - splat(L)) * ((1.0f - L) / (x - L));
  return out;
}

inline Vec3 set_sat(Vec3 c, float s) {
  const float lo = min(c.r, min(c.g, c.b));
  const float hi = max(c.r, max(c.g, c.b));
  if (hi > lo) return (c - splat(lo)) * (s / (hi - lo));
  return splat(0.0f);
}

#define TAMSEL_BLEND_CHANNEL(code, name, B) \
  inline float blend_##name([[maybe_unused]] float b, [[maybe_unused]] float s) { return B; }
#define TAMSEL_BLEND_COLOR(code, name, B) \
  inline Vec3 blend_##name(Vec3 cb, Vec3 cs) { return B; }
#include "render/shaders/blend_modes.def"
#undef TAMSEL_BLEND_CHANNEL
#undef TAMSEL_BLEND_COLOR

inline Vec3 mix(int mode, Vec3 cb, Vec3 cs) {
  switch (mode) {
#define TAMSEL_BLEND_CHANNEL(code, name, B) \
  case code:                                \
    return {blend_##name(cb.r, cs.r), blend_##name(cb.g, cs.g), blend_##name(cb.b, cs.b)};
#define TAMSEL_BLEND_COLOR(code, name, B) \
  case code:                              \
    return blend_##name(cb, cs);
#include "render/shaders/blend_modes.def"
#undef TAMSEL_BLEND_CHANNEL
#undef TAMSEL_BLEND_COLOR
    default:
      return cs;
  }
}
}  // namespace blend_table

namespace {
constexpr const char* kModeNames[kBlendModeCount] = {
    "normal",      "multiply",    "screen",        "overlay",      "darken",     "lighten",
    "color_dodge", "color_burn",  "linear_dodge",  "linear_burn",  "hard_light", "soft_light",
    "difference",  "exclusion",   "hue",           "saturation",   "color",      "luminosity",
    "subtract",    "divide",      "vivid_light",   "linear_light", "pin_light",  "hard_mix",
    "darker_color", "lighter_color", "pass_through", "dissolve",   "grain_merge", "grain_extract",
    "hard_mix_soft"};

float clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }  // NaN -> 0
}  // namespace

std::optional<BlendMode> blend_mode_from_code(std::uint32_t code) {
  if (code >= static_cast<std::uint32_t>(kBlendModeCount)) return std::nullopt;
  return static_cast<BlendMode>(code);
}

const char* blend_mode_name(BlendMode mode) {
  const auto i = static_cast<std::size_t>(mode);
  return i < std::size(kModeNames) ? kModeNames[i] : "unknown";
}

Rgb blend_mix(BlendMode mode, Rgb backdrop, Rgb source) {
  const auto v = blend_table::mix(static_cast<int>(mode), {backdrop.r, backdrop.g, backdrop.b},
                                  {source.r, source.g, source.b});
  return {v.r, v.g, v.b};
}

float dissolve_threshold(std::uint32_t canvas_x, std::uint32_t canvas_y) {
  std::uint32_t h = (canvas_x & 255u) * 374761393u + (canvas_y & 255u) * 668265263u;
  h ^= h >> 13;
  h *= 1274126177u;
  const std::uint32_t v = (h & 0xFFFFu) ^ (h >> 16);
  return static_cast<float>(v) / 65536.0f;
}

Rgba compose_pixel(Rgba backdrop, Rgba source, float coverage, float opacity, BlendMode mode,
                   std::uint32_t canvas_x, std::uint32_t canvas_y) {
  float as = clamp01(opacity) * clamp01(coverage) * source.a;
  if (mode == BlendMode::dissolve) {
    if (!(as > dissolve_threshold(canvas_x, canvas_y))) return backdrop;
    as = 1.0f;
  }
  if (!(as > 0.0f)) return backdrop;
  const float ab = backdrop.a;
  const float ao = as + ab * (1.0f - as);
  if (!(ao > 0.0f)) return backdrop;
  const auto straight = [](Rgba c) {
    if (!(c.a > 0.0f)) return blend_table::Vec3{0.0f, 0.0f, 0.0f};
    return blend_table::Vec3{clamp01(c.r / c.a), clamp01(c.g / c.a), clamp01(c.b / c.a)};
  };
  const auto cs = straight(source);
  const auto cb = straight(backdrop);
  blend_table::Vec3 out;
  if (mode == BlendMode::normal || mode == BlendMode::pass_through) {
    out = cs * as + cb * ((1.0f - as) * ab);
  } else {
    const auto mixed = blend_table::mix(static_cast<int>(mode), cb, cs);
    out = cs * (as * (1.0f - ab)) + mixed * (as * ab) + cb * ((1.0f - as) * ab);
  }
  return {out.r, out.g, out.b, ao};
}

Rgba fade_pixel(Rgba backdrop, Rgba folder, float coverage, float opacity) {
  const float t = clamp01(opacity) * clamp01(coverage);
  return {backdrop.r + (folder.r - backdrop.r) * t, backdrop.g + (folder.g - backdrop.g) * t,
          backdrop.b + (folder.b - backdrop.b) * t, backdrop.a + (folder.a - backdrop.a) * t};
}

float srgb_to_linear(float c) {
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float linear_to_srgb(float c) {
  return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

namespace {
constexpr float kSrgbToLinear[256] = {
#include "render/shaders/srgb_table.def"
};
}  // namespace

float srgb_byte_to_linear(std::uint8_t encoded) { return kSrgbToLinear[encoded]; }

Rgba decode_page_texel(const std::uint8_t texel[4]) {
  return {kSrgbToLinear[texel[0]], kSrgbToLinear[texel[1]], kSrgbToLinear[texel[2]],
          static_cast<float>(texel[3]) / 255.0f};
}

void encode_page_texel(Rgba c, std::uint8_t out[4]) {
  const auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(clamp01(v) * 255.0f)); };
  out[0] = byte(linear_to_srgb(clamp01(c.r)));
  out[1] = byte(linear_to_srgb(clamp01(c.g)));
  out[2] = byte(linear_to_srgb(clamp01(c.b)));
  out[3] = byte(c.a);
}

void compose_tile_reference(std::span<Rgba> backdrop, std::uint32_t width, std::uint32_t height,
                            const ReferenceCompose& compose) {
  const std::uint64_t pixels = std::uint64_t{width} * height;
  if (backdrop.size() < pixels) panic("reference compose: the backdrop is smaller than the tile");
  if (!compose.mask.empty() && compose.mask.size() < pixels) panic("reference compose: the mask is smaller than the tile");
  const std::uint64_t page_row = std::uint64_t{compose.page_width} * 4;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint64_t at = (std::uint64_t{compose.source_y} + y) * page_row + (std::uint64_t{compose.source_x} + x) * 4;
      if (compose.source_x + std::uint64_t{x} >= compose.page_width || at + 4 > compose.page.size()) {
        panic("reference compose: the tile lies outside the page");
      }
      const std::uint64_t i = std::uint64_t{y} * width + x;
      const float coverage = compose.mask.empty() ? 1.0f : compose.mask[i] / 255.0f;
      backdrop[i] = compose_pixel(backdrop[i], decode_page_texel(&compose.page[at]), coverage, compose.opacity,
                                  compose.mode, compose.canvas_x + x, compose.canvas_y + y);
    }
  }
}

}  // namespace tamsel::render
