#pragma once
// The procedural paper tooth: two-dimensional value noise fixed to the canvas,
// sampled one row at a time. No seed: the same pattern under every stroke.
//
// Threads: a ValueNoiseRow belongs to one row computation; rows in parallel
// each have their own.

#include <cstdint>

namespace tamsel::paint {

inline constexpr int32_t kNoNoiseCell = INT32_MIN;

struct ValueNoiseRow {
  float scale = 1;            // canvas pixels per noise cell
  int32_t row_cell = 0;
  float row_weight = 0;
  int32_t cached_cell = kNoNoiseCell;
  float corners[4] = {0, 0, 0, 0};  // (c,row), (c+1,row), (c,row+1), (c+1,row+1)
};

// Corner value of noise cell (cx, cy), 0..1.
float value_noise_corner(int32_t cx, int32_t cy);

// Prepares the state for integer row y at the given scale.
ValueNoiseRow value_noise_row(float scale, int32_t y);

// Noise at integer column x of the row, 0..1.
float sample_value_noise_1d(ValueNoiseRow& row, int32_t x);

// The brushes' paper tooth: 0.6 * octave(scale 9) + 0.4 * octave(scale 4).
struct PaperGrainRow {
  ValueNoiseRow coarse;
  ValueNoiseRow fine;
  explicit PaperGrainRow(int32_t y) : coarse(value_noise_row(9.0f, y)), fine(value_noise_row(4.0f, y)) {}
  float sample(int32_t x) { return 0.6f * sample_value_noise_1d(coarse, x) + 0.4f * sample_value_noise_1d(fine, x); }
};

}  // namespace tamsel::paint
