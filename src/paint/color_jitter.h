#pragma once
// Hue, saturation and value jitter of a packed colour (R in the lowest byte,
// then G, then B; the top byte carries nothing).
// Threads: pure; any thread.

#include <array>
#include <cstdint>

namespace tamsel::paint {

// Amounts are used clamped to 0..1; random values are in -1..1. With all three
// amounts exactly 0 the colour passes through bit for bit.
uint32_t jitter_brush_color(uint32_t packed, const std::array<float, 3>& amounts,
                            const std::array<float, 3>& randoms);

inline uint32_t pack_rgb(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16);
}

}  // namespace tamsel::paint
