#pragma once
// The small deterministic generator behind per-stroke jitter: the same seed
// gives the same stroke every time.

#include <cstdint>

namespace tamsel::paint {

inline std::uint32_t xorshift(std::uint32_t& s) {
  s ^= s << 13;
  s ^= s >> 17;
  s ^= s << 5;
  return s;
}

// A generator output mapped to [-1, 1].
inline float to_signed_unit(std::uint32_t u) { return 2.0f * static_cast<float>(u) * 2.3283064e-10f - 1.0f; }

}  // namespace tamsel::paint
