#pragma once
// Float-to-integer conversions of the brush engine (see common/saturating_cast.h).

#include <cmath>
#include <cstdint>

#include "common/saturating_cast.h"

namespace tamsel::paint {

using tamsel::saturating_cast;

// A 0..255 value rounded to the nearest byte; NaN and values below 0 give 0.
inline uint8_t round_byte(float v) {
  const float s = v + 0.5f;
  if (!(s > 0.0f)) return 0;
  if (s >= 255.0f) return 255;
  return static_cast<uint8_t>(s);
}

// A 0..1 value as a byte: trunc(clamp(v * 255 + 0.5, 0, 255)); NaN gives 0.
inline uint8_t unit_to_byte(float v) { return round_byte(v * 255.0f); }

// round(v) with halves away from zero, clamped to 0..255 (NaN gives 0); the
// same bytes as std::round, without a library call per value.
template <class F>
inline uint8_t round_half_away_to_byte(F v) {
  if (!(v > F(0))) return 0;
  if (v >= F(255)) return 255;
  const auto t = static_cast<uint32_t>(v);  // v - t is exact below 2^23
  return static_cast<uint8_t>(t + (v - static_cast<F>(t) >= F(0.5) ? 1u : 0u));
}

// floor, then saturate into int32 (noise cells, pixel boxes).
inline int32_t floor_to_i32(float v) { return saturating_cast<int32_t>(std::floor(v)); }

}  // namespace tamsel::paint
