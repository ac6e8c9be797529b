#pragma once
// Two fingers on the canvas move the view: moving them pans, spreading or
// pinching zooms about their midpoint, twisting rotates, and the rotation
// snaps to upright near zero. Small motions below the thresholds are
// ignored, so a steady pinch does not also drift or turn the view. Whether a
// gesture moves the view is decided when its second finger lands: a finger
// on a panel, or a dialog that holds the canvas, keeps it off for the whole
// gesture.
//
// UI thread.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "document/geometry_ops.h"
#include "platform/event_loop.h"
#include "render/canvas_view.h"

namespace tamsel::app {

using TouchPoint = std::array<float, 2>;  // physical window pixels

using TouchPhase = platform::TouchPhase;

struct TouchEvent {
  std::uint64_t id = 0;
  TouchPhase phase = TouchPhase::started;
  double x = 0.0, y = 0.0;
};

struct TwoFingerGesture {
  bool engaged = false;
  std::uint64_t first = 0, second = 0;
  TouchPoint reference_mid{};
  float reference_distance = 1.0f;  // at least 1
  float reference_angle = 0.0f;     // radians, from the first touch to the second
};

// One recognised motion: the zoom factor (1 when none), the requested view
// rotation (radians, 0 when none), the pan in pixels ((0, 0) when none) and
// the fingers' current midpoint.
struct GestureChange {
  float zoom = 1.0f;
  float rotation = 0.0f;
  TouchPoint pan{};
  TouchPoint mid{};
};

inline constexpr float kGestureZoomThreshold = 0.005f;
inline constexpr float kGestureRotateThreshold = 0.0017f;
inline constexpr float kGesturePanThreshold = 0.5f;

// Compares the touches' current positions with the gesture's reference;
// moves the reference only for the motions that counted.
std::optional<GestureChange> recognize_two_finger_motion(TwoFingerGesture& gesture, TouchPoint a, TouchPoint b);

class TouchGestures {
 public:
  // Tells whether a touch at a position may start a canvas gesture.
  using CanvasTest = std::function<bool(TouchPoint)>;

  // Tracks one touch; the change to apply to the view, if any.
  std::optional<GestureChange> handle(const TouchEvent& event, const CanvasTest& on_canvas);
  // Forgets every touch (graphics stopped, focus lost).
  void clear();

  const TwoFingerGesture& gesture() const { return gesture_; }
  bool applies_to_canvas() const { return applies_to_canvas_; }
  std::size_t touch_count() const { return order_.size(); }

 private:
  void rebuild();

  std::unordered_map<std::uint64_t, TouchPoint> positions_;
  std::vector<std::uint64_t> order_;
  TwoFingerGesture gesture_;
  bool applies_to_canvas_ = false;
};

// The view rotation's snap to upright: once snapped, requested rotations
// gather until they reach 0.12 rad in magnitude.
struct RotationSnap {
  bool snapped = false;
  float accumulator = 0.0f;
};
inline constexpr float kRotationSnapEnter = 0.04f;
inline constexpr float kRotationSnapLeave = 0.12f;

// The view rotation after a requested turn.
float turn_view_rotation(float rotation, float requested, RotationSnap& snap);

// Applies a recognised change to the view: the pan, the zoom through
// `zoom_at` (factor, midpoint), then the rotation about the midpoint so the
// canvas point under the fingers stays put. Derived view fields are
// refreshed after each step.
void apply_gesture_change(render::CanvasViewState& state, RotationSnap& snap, const GestureChange& change,
                          const std::function<void(float, TouchPoint)>& zoom_at);

// The same change applied to the view as the canvas keeps it placed
// (`pan_x`/`pan_y` the canvas centre in NDC of a surface of `surface` pixels):
// the pan, the zoom through `zoom_at` (which may change `view`), then the turn
// about the midpoint. True when any of them was applied.
bool apply_gesture_to_placement(document::CanvasView& view, std::array<float, 2> surface, RotationSnap& snap,
                                const GestureChange& change, const std::function<void(float, TouchPoint)>& zoom_at);

}  // namespace tamsel::app
