#pragma once
// Brush images made without image files: a 128x128 noisy round tip and a
// 256x256 seamlessly tiling paper grain. Deterministic: the same arguments give
// the same bytes everywhere.
// Threads: pure; any thread.

#include <cstdint>
#include <vector>

#include "paint/brush_data.h"

namespace tamsel::paint {

// A round mask with a soft rim filled with two-octave seeded noise; strength
// (clamped to 0..1) lowers the base level and raises the contrast.
TipImage generate_noisy_round_tip(uint32_t seed, float strength);

// 65,536 bytes of grain that repeat after exactly 256 pixels both ways. A
// period of 0 counts as 1.
std::vector<uint8_t> generate_tiling_grain(uint32_t period, uint32_t seed, float offset, float gain);

}  // namespace tamsel::paint
