#pragma once
// Float-to-integer conversions that are defined for every input: NaN gives 0,
// values beyond the target's range give its nearest end. A plain cast of such a
// value is undefined behaviour.

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace tamsel::paint {

template <class I, class F>
  requires(std::is_integral_v<I> && std::is_floating_point_v<F>)
constexpr I saturating_cast(F v) {
  if (std::isnan(v)) return 0;
  // The largest float-representable value not above the integer's maximum.
  constexpr long double kMax = static_cast<long double>(std::numeric_limits<I>::max());
  constexpr long double kMin = static_cast<long double>(std::numeric_limits<I>::min());
  const long double w = static_cast<long double>(v);
  if (w >= kMax) return std::numeric_limits<I>::max();
  if (w <= kMin) return std::numeric_limits<I>::min();
  return static_cast<I>(v);
}

// A 0..255 value rounded to the nearest byte; NaN and values below 0 give 0.
inline uint8_t round_byte(float v) {
  const float s = v + 0.5f;
  if (!(s > 0.0f)) return 0;
  if (s >= 255.0f) return 255;
  return static_cast<uint8_t>(s);
}

// floor, then saturate into int32 (noise cells, pixel boxes).
inline int32_t floor_to_i32(float v) { return saturating_cast<int32_t>(std::floor(v)); }

}  // namespace tamsel::paint
