#include "render/drag_snap.h"

#include <cmath>

namespace tamsel::render {

std::array<float, 2> snap_to_15_degrees(std::array<float, 2> start, std::array<float, 2> end) {
  const float dx = end[0] - start[0], dy = end[1] - start[1];
  const float length = std::sqrt(dx * dx + dy * dy);
  // Written so that a NaN length also leaves the end point alone.
  if (!(length >= 0.001f)) return end;
  constexpr float kStep = 0.2617994f;  // pi / 12
  const float snapped = std::round(std::atan2(dy, dx) / kStep) * kStep;
  return {start[0] + std::cos(snapped) * length, start[1] + std::sin(snapped) * length};
}

}  // namespace tamsel::render
