#pragma once
// Brush images made without image files: round, streaked, flat and oval tips
// and a 256x256 seamlessly tiling paper grain. Deterministic: the same
// arguments give the same bytes everywhere.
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

// 128x128: a soft round tip (full to radius 9.6, nothing from 64) whose
// coverage follows value noise stretched 30 times along x, so it paints
// streaks along the stroke.
TipImage generate_streaked_round_tip();

// 192x64: a bar, full except for soft margins of 12% of the half-height at top
// and bottom and 22% of the half-width at both ends.
TipImage generate_flat_bar_tip();

// 150x104: an ellipse, full within half its radii, fading to nothing at its rim.
TipImage generate_oval_tip();

}  // namespace tamsel::paint
