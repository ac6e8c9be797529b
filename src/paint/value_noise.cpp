#include "paint/value_noise.h"

#include <cmath>

#include "paint/saturating_cast.h"

namespace tamsel::paint {

namespace {
// The fraction is clamped: at saturated far-away cells q - floor(q) could
// otherwise leave 0..1.
float smoothstep(float t) {
  t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
  return t * t * (3.0f - 2.0f * t);
}
}  // namespace

float value_noise_corner(int32_t cx, int32_t cy) {
  uint32_t h = static_cast<uint32_t>(cx) * 374761393u + static_cast<uint32_t>(cy) * 668265263u;
  h ^= h >> 13;
  h *= 1274126177u;
  return static_cast<float>((h >> 16) ^ (h & 65535u)) / 65535.0f;
}

ValueNoiseRow value_noise_row(float scale, int32_t y) {
  ValueNoiseRow r;
  r.scale = scale;
  const float q = static_cast<float>(y) / scale;
  r.row_cell = floor_to_i32(q);
  r.row_weight = smoothstep(q - static_cast<float>(r.row_cell));
  r.cached_cell = kNoNoiseCell;
  return r;
}

float sample_value_noise_1d(ValueNoiseRow& r, int32_t x) {
  const float q = static_cast<float>(x) / r.scale;
  const int32_t c = floor_to_i32(q);
  if (c != r.cached_cell) {
    // Wrapping cell arithmetic matches the unsigned hash.
    const auto c1 = static_cast<int32_t>(static_cast<uint32_t>(c) + 1u);
    const auto r1 = static_cast<int32_t>(static_cast<uint32_t>(r.row_cell) + 1u);
    r.corners[0] = value_noise_corner(c, r.row_cell);
    r.corners[1] = value_noise_corner(c1, r.row_cell);
    r.corners[2] = value_noise_corner(c, r1);
    r.corners[3] = value_noise_corner(c1, r1);
    r.cached_cell = c;
  }
  const float s = smoothstep(q - static_cast<float>(c));
  const float a = r.corners[0] + s * (r.corners[1] - r.corners[0]);
  const float b = r.corners[2] + s * (r.corners[3] - r.corners[2]);
  return a + (b - a) * r.row_weight;
}

}  // namespace tamsel::paint
