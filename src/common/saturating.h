#pragma once
// Byte and count sums that stop at the type's maximum (or at zero) instead of
// wrapping: a budget that overflowed would read as nearly empty.

#include <cstdint>
#include <limits>

namespace tamsel {

constexpr std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

constexpr std::uint64_t saturating_sub(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

}  // namespace tamsel
