#pragma once
// Ramer-Douglas-Peucker thinning of a point list, iterative (an explicit stack,
// so long recorded strokes cannot overflow the call stack).
// Threads: pure; any thread.

#include <cstdint>
#include <span>
#include <vector>

#include "paint/dab_geometry.h"

namespace tamsel::paint {

// Indices of the kept points in ascending order: the first, the last, and every
// point farther than `epsilon` from the chord of its range.
std::vector<uint64_t> simplify_polyline_indices(std::span<const Vec2> points, float epsilon);

}  // namespace tamsel::paint
