#pragma once
// Number conversions that are defined for every input. Float to integer: NaN
// gives 0, values beyond the target's range give its nearest end. A plain cast
// of such a value is undefined behaviour. Byte and count sums stop at the
// type's maximum (or at zero) instead of wrapping: a budget that overflowed
// would read as nearly empty.

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace tamsel {

template <class I, class F>
  requires(std::is_integral_v<I> && std::is_floating_point_v<F>)
constexpr I saturating_cast(F v) {
  if (std::isnan(v)) return 0;
  // Compared in long double, where every bound of a 64-bit integer is exact.
  constexpr long double kMax = static_cast<long double>(std::numeric_limits<I>::max());
  constexpr long double kMin = static_cast<long double>(std::numeric_limits<I>::min());
  const long double w = static_cast<long double>(v);
  if (w >= kMax) return std::numeric_limits<I>::max();
  if (w <= kMin) return std::numeric_limits<I>::min();
  return static_cast<I>(v);
}

// A double rounded to the nearest float; beyond the float range the nearest
// infinity (a plain conversion of such a double is undefined).
constexpr float narrow_to_float(double v) {
  constexpr double kMax = std::numeric_limits<float>::max();
  if (v > kMax) return std::numeric_limits<float>::infinity();
  if (v < -kMax) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(v);
}

constexpr std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

constexpr std::uint64_t saturating_sub(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

}  // namespace tamsel
