#pragma once
// The sample the canvas tools receive, whatever device made it: the pen path
// fills every field; the mouse path leaves tilt at zero and supplies its own
// pressure. Positions are the main window's client area in physical pixels.

#include <cstdint>

namespace tamsel::platform {

enum class PointerPhase : std::uint8_t { press = 0, move = 1, release = 2 };

struct CanvasPointerSample {
  double x = 0;
  double y = 0;
  float tilt_x = 0;  // degrees, -90..90
  float tilt_y = 0;
  double time = 0;     // seconds on the input clock (seconds_since_start)
  float pressure = 0;  // 0..1, after the device's pressure curve
  PointerPhase phase = PointerPhase::move;
  friend bool operator==(const CanvasPointerSample&, const CanvasPointerSample&) = default;
};

// The mouse path's name for the same record.
using PointerSample = CanvasPointerSample;

}  // namespace tamsel::platform
