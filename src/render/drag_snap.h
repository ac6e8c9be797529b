#pragma once
// The angle constraint of the raster tools' line and gradient drags.
//
// Threads: pure function; any thread.

#include <array>

namespace tamsel::render {

// `end` moved about `start` so that the drag's direction is the nearest
// multiple of 15 degrees (an exact half step goes away from zero), keeping its
// length. A drag shorter than 0.001 is returned unchanged.
std::array<float, 2> snap_to_15_degrees(std::array<float, 2> start, std::array<float, 2> end);

}  // namespace tamsel::render
