#include "paint/procedural_textures.h"

#include <algorithm>
#include <cmath>

#include "paint/saturating_cast.h"

namespace tamsel::paint {

namespace {

uint32_t octave_seed1(uint32_t seed) { return seed * 2246822519u; }
uint32_t octave_seed2(uint32_t seed) { return (seed ^ 2654435769u) * 2246822519u; }

float corner(uint32_t s, int32_t ix, int32_t iy) {
  uint32_t h = s + static_cast<uint32_t>(iy) * 668265263u + static_cast<uint32_t>(ix) * 374761393u;
  h ^= h >> 13;
  h *= 1274126177u;
  return static_cast<float>((h >> 16) ^ (h & 65535u)) / 65535.0f;
}

float lerp(float p, float q, float t) { return p + (q - p) * t; }

// Lattice noise; `period` > 0 wraps lattice indices into 0..period-1.
float noise(uint32_t s, float u, float v, int64_t period) {
  const int32_t ix = floor_to_i32(u), iy = floor_to_i32(v);
  const float fx = u - static_cast<float>(ix), fy = v - static_cast<float>(iy);
  const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  auto idx = [&](int32_t i, int32_t add) -> int32_t {
    const int64_t k = static_cast<int64_t>(i) + add;
    if (period <= 0) return static_cast<int32_t>(static_cast<uint32_t>(k));
    const int64_t m = k % period;
    return static_cast<int32_t>(m < 0 ? m + period : m);
  };
  const int32_t x0 = idx(ix, 0), x1 = idx(ix, 1), y0 = idx(iy, 0), y1 = idx(iy, 1);
  const float a = lerp(corner(s, x0, y0), corner(s, x1, y0), sx);
  const float b = lerp(corner(s, x0, y1), corner(s, x1, y1), sx);
  return lerp(a, b, sy);
}

float smoothstep_unit(float t) { return t * t * (3 - 2 * t); }

// The round mask of a 128x128 tip at pixel (x, y): full within `full_radius`
// of the centre (64, 64), nothing from 64 on, a smooth ramp `ramp` wide between.
float round_tip_mask(float x, float y, float full_radius, float ramp) {
  const float dx = x + 0.5f - 64.0f, dy = y + 0.5f - 64.0f;
  const float d = std::sqrt(dx * dx + dy * dy);
  if (d <= full_radius) return 1;
  if (d >= 64.0f) return 0;
  return 1 - smoothstep_unit((d - full_radius) / ramp);
}

// A tip of the given size whose pixel (x, y) is coverage(x, y) in 0..1.
template <class F>
TipImage draw_tip(uint32_t width, uint32_t height, F coverage) {
  TipImage tip;
  tip.width = width;
  tip.height = height;
  tip.pixels.resize(static_cast<std::size_t>(width) * height);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x)
      tip.pixels[static_cast<std::size_t>(y) * width + x] =
          unit_to_byte(coverage(static_cast<float>(x), static_cast<float>(y)));
  return tip;
}

}  // namespace

TipImage generate_noisy_round_tip(uint32_t seed, float strength) {
  const uint32_t s1 = octave_seed1(seed), s2 = octave_seed2(seed);
  const float p = std::isnan(strength) ? 0.0f : std::clamp(strength, 0.0f, 1.0f);
  const float base = 0.6f - 0.42f * p;
  const float span = 1 - base;
  const float gain = 1 + 2.2f * p;
  return draw_tip(128, 128, [&](float fx, float fy) {
    const float o1 = noise(s1, fx / 6.4f, fy / 6.4f, 0);
    const float o2 = noise(s2, fx / 6.4f * 2.03f + 11.0f, fy / 6.4f * 2.03f - 7.0f, 0);
    const float t = std::clamp((0.65f * o1 + 0.35f * o2 - 0.25f) * gain, 0.0f, 1.0f);
    return (base + span * t) * round_tip_mask(fx, fy, 32.0f, 32.0f);
  });
}

std::vector<uint8_t> generate_tiling_grain(uint32_t period, uint32_t seed, float offset, float gain) {
  const uint32_t n = std::max<uint32_t>(period, 1);
  const uint32_t s1 = octave_seed1(seed), s2 = octave_seed2(seed);
  const float cell = 256.0f / static_cast<float>(n);
  std::vector<uint8_t> out(256 * 256);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      const float u = static_cast<float>(x) / cell, v = static_cast<float>(y) / cell;
      const float o1 = noise(s1, u, v, n);
      const float o2 = noise(s2, 2 * u, 2 * v, int64_t{2} * n);
      const float w = std::clamp(offset + gain * (0.6f * o1 + 0.4f * o2), 0.0f, 1.0f);
      out[static_cast<std::size_t>(y) * 256 + static_cast<std::size_t>(x)] = unit_to_byte(w);
    }
  }
  return out;
}

TipImage generate_streaked_round_tip() {
  constexpr uint32_t kSeed = 11289;
  const uint32_t s1 = octave_seed1(kSeed), s2 = octave_seed2(kSeed);
  return draw_tip(128, 128, [&](float x, float y) {
    const float a = noise(s1, x / 76.8f, y / 2.56f, 0);
    const float b = noise(s2, 2.03f * x / 76.8f + 11.0f, 2.03f * y / 2.56f - 7.0f, 0);
    const float n = std::clamp((0.65f * a + 0.35f * b - 0.32f) * 2.4f, 0.0f, 1.0f);
    return (0.12f + 0.88f * n) * round_tip_mask(x, y, 9.6f, 54.4f);
  });
}

TipImage generate_flat_bar_tip() {
  return draw_tip(192, 64, [](float x, float y) {
    const float sy = smoothstep_unit(std::clamp((1 - std::fabs((y + 0.5f - 32.0f) / 32.0f)) / 0.12f, 0.0f, 1.0f));
    const float sx = smoothstep_unit(std::clamp((1 - std::fabs((x + 0.5f - 96.0f) / 96.0f)) / 0.22f, 0.0f, 1.0f));
    return sx * sy;
  });
}

TipImage generate_oval_tip() {
  return draw_tip(150, 104, [](float x, float y) {
    const float dx = (x + 0.5f - 75.0f) / 75.0f, dy = (y + 0.5f - 52.0f) / 52.0f;
    const float r = std::sqrt(dx * dx + dy * dy);
    if (r <= 0.5f) return 1.0f;
    if (r >= 1.0f) return 0.0f;
    return 1 - smoothstep_unit(2 * (r - 0.5f));
  });
}

}  // namespace tamsel::paint
