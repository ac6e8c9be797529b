#pragma once
// Painting symmetry: the n-th image of a point and a direction.
// Threads: pure; any thread.

#include <cstdint>

namespace tamsel::paint {

enum class SymmetryMode : uint8_t { off = 0, vertical = 1, horizontal = 2, both = 3, radial = 4 };

struct SymmetrySettings {
  float center_x = 0;
  float center_y = 0;
  float axis_angle = 0;  // radians
  uint32_t sectors = 0;
  SymmetryMode mode = SymmetryMode::off;
  uint8_t kaleidoscope = 0;
  uint8_t mirror_tips = 0;
};

struct SymmetryImage {
  float x = 0;
  float y = 0;
  float angle = 0;
  uint8_t mirrored = 0;
};

// Image 0 is the identity in every mode; indices past the count still give a
// defined image.
SymmetryImage map_point_through_symmetry(const SymmetrySettings& s, uint64_t n, float x, float y, float angle);

// How many images a stroke draws: Off 1, Vertical/Horizontal 2, Both 4,
// Radial L (or 2L with kaleidoscope), L = sectors when >= 3, else 2.
uint64_t symmetry_image_count(const SymmetrySettings& s);

}  // namespace tamsel::paint
