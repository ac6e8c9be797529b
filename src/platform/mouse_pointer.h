#pragma once
// Plain mouse input as canvas pointer samples (the left button paints like a
// pen at full pressure), and a monitor's rectangle with its work area.
//
// Threads: the sample functions and the monitor query run on the UI thread;
// each window's MousePenState belongs to it.

#include <cstdint>
#include <optional>

#include "platform/pointer_sample.h"

namespace tamsel::platform {

enum class MouseButton : std::uint8_t { left, right, middle, other };

// One per window: where the cursor was last reported and whether the left
// button is held.
struct MousePenState {
  double last_x = 0;
  double last_y = 0;
  bool button_down = false;
};

// A press or release of `button`. Buttons other than the left give nothing
// and leave the state alone. A press starts a stroke at the last cursor
// position with pressure 1; a release ends it there with pressure 0.
std::optional<PointerSample> mouse_button_sample(MousePenState& state, MouseButton button, bool pressed);

// The cursor moved to (x, y), window physical pixels. Always remembered; a
// move sample (pressure 1) only while the left button is held.
std::optional<PointerSample> mouse_move_sample(MousePenState& state, double x, double y);

struct MonitorArea {
  std::int32_t x = 0, y = 0;
  std::uint32_t width = 0, height = 0;
  // The part of the monitor not covered by panels and docks.
  std::int32_t work_x = 0, work_y = 0;
  std::uint32_t work_width = 0, work_height = 0;
  friend bool operator==(const MonitorArea&, const MonitorArea&) = default;
};

// The monitor's rectangle and work area, by the window system's display index.
// A monitor that cannot be read gives an empty rectangle at (0, 0); a work area
// that cannot be read, or is empty, is the whole monitor.
MonitorArea monitor_rect_and_work_area(int display_index);

}  // namespace tamsel::platform
