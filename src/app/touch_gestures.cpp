#include "app/touch_gestures.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tamsel::app {

namespace {

float touch_distance(TouchPoint a, TouchPoint b) { return std::max(std::hypot(b[0] - a[0], b[1] - a[1]), 1.0f); }
float touch_angle(TouchPoint a, TouchPoint b) { return std::atan2(b[1] - a[1], b[0] - a[0]); }
TouchPoint touch_mid(TouchPoint a, TouchPoint b) { return {(a[0] + b[0]) * 0.5f, (a[1] + b[1]) * 0.5f}; }

float wrap_to_half_turn(float angle) {
  constexpr float pi = std::numbers::pi_v<float>;
  while (angle > pi) angle -= 2.0f * pi;
  while (angle < -pi) angle += 2.0f * pi;
  return angle;
}

// The pan (NDC) that keeps the canvas point under `mid` (window pixels) in
// place while the view turns by `delta` about the canvas centre.
TouchPoint pan_keeping_point_under_turn(TouchPoint mid, TouchPoint centre, float delta, float w, float h) {
  const TouchPoint m{2.0f * mid[0] / w - 1.0f, 1.0f - 2.0f * mid[1] / h};
  const TouchPoint half{std::max(w * 0.5f, 1.0f), std::max(h * 0.5f, 1.0f)};
  const TouchPoint v{(m[0] - centre[0]) * half[0], (m[1] - centre[1]) * half[1]};
  const float c = std::cos(delta), s = std::sin(delta);
  const TouchPoint turned{v[0] * c - v[1] * s, v[1] * c + v[0] * s};
  return {(m[0] - turned[0] / half[0]) - centre[0], (m[1] - turned[1] / half[1]) - centre[1]};
}

}  // namespace

std::optional<GestureChange> recognize_two_finger_motion(TwoFingerGesture& g, TouchPoint a, TouchPoint b) {
  const float d = touch_distance(a, b);
  const float angle = touch_angle(a, b);
  const TouchPoint mid = touch_mid(a, b);
  const float scale = d / g.reference_distance;
  const float rotation = -0.5f * wrap_to_half_turn(angle - g.reference_angle);
  const TouchPoint dmid{mid[0] - g.reference_mid[0], mid[1] - g.reference_mid[1]};
  const bool zoom = std::abs(scale - 1.0f) > kGestureZoomThreshold;
  const bool rotate = std::abs(rotation) > kGestureRotateThreshold;
  const bool pan = std::abs(dmid[0]) > kGesturePanThreshold || std::abs(dmid[1]) > kGesturePanThreshold;
  if (!zoom && !rotate && !pan) return std::nullopt;
  if (pan) g.reference_mid = mid;
  if (zoom) g.reference_distance = d;
  if (rotate) g.reference_angle = angle;
  GestureChange change;
  change.zoom = zoom ? scale : 1.0f;
  change.rotation = rotate ? rotation : 0.0f;
  if (pan) change.pan = {2.0f * dmid[0], 2.0f * dmid[1]};
  change.mid = mid;
  return change;
}

void TouchGestures::rebuild() {
  std::vector<std::uint64_t> known;
  for (std::uint64_t id : order_) {
    if (positions_.contains(id)) known.push_back(id);
    if (known.size() == 2) break;
  }
  if (known.size() < 2) {
    gesture_.engaged = false;
    return;
  }
  const TouchPoint a = positions_.at(known[0]), b = positions_.at(known[1]);
  gesture_ = TwoFingerGesture{true, known[0], known[1], touch_mid(a, b), touch_distance(a, b), touch_angle(a, b)};
}

std::optional<GestureChange> TouchGestures::handle(const TouchEvent& e, const CanvasTest& on_canvas) {
  const bool was_engaged = gesture_.engaged;
  const TouchPoint at{static_cast<float>(e.x), static_cast<float>(e.y)};
  std::optional<GestureChange> change;
  switch (e.phase) {
    case TouchPhase::started:
      if (!positions_.contains(e.id)) order_.push_back(e.id);
      positions_[e.id] = at;
      rebuild();
      break;
    case TouchPhase::moved: {
      auto it = positions_.find(e.id);
      if (it == positions_.end()) break;
      it->second = at;
      if (gesture_.engaged) {
        change = recognize_two_finger_motion(gesture_, positions_.at(gesture_.first), positions_.at(gesture_.second));
      }
      break;
    }
    case TouchPhase::ended:
    case TouchPhase::cancelled:
      positions_.erase(e.id);
      std::erase(order_, e.id);
      rebuild();
      break;
  }
  if (!was_engaged && gesture_.engaged) {
    applies_to_canvas_ = on_canvas && on_canvas(positions_.at(gesture_.first)) &&
                         on_canvas(positions_.at(gesture_.second));
  }
  if (!gesture_.engaged) {
    applies_to_canvas_ = false;
    return std::nullopt;
  }
  if (change && applies_to_canvas_) return change;
  return std::nullopt;
}

void TouchGestures::clear() {
  positions_.clear();
  order_.clear();
  gesture_ = TwoFingerGesture{};
  applies_to_canvas_ = false;
}

float turn_view_rotation(float rotation, float requested, RotationSnap& snap) {
  if (snap.snapped) {
    snap.accumulator += requested;
    if (std::abs(snap.accumulator) < kRotationSnapLeave) return rotation;
    snap.snapped = false;
    const float turned = snap.accumulator;
    snap.accumulator = 0.0f;
    return turned;
  }
  const float turned = rotation + requested;
  if (std::abs(turned) < kRotationSnapEnter) {
    snap.snapped = true;
    snap.accumulator = 0.0f;
    return 0.0f;
  }
  return turned;
}

void apply_gesture_change(render::CanvasViewState& state, RotationSnap& snap, const GestureChange& change,
                          const std::function<void(float, TouchPoint)>& zoom_at) {
  render::CanvasView& view = state.view;
  const float w = static_cast<float>(std::max<std::uint32_t>(state.surface_size[0], 1));
  const float h = static_cast<float>(std::max<std::uint32_t>(state.surface_size[1], 1));
  if (change.pan != TouchPoint{}) {
    // Screen y grows downwards, NDC y upwards.
    view.pan_offset[0] += change.pan[0] / w;
    view.pan_offset[1] -= change.pan[1] / h;
    render::derive_canvas_view_fields(state);
  }
  if (change.zoom != 1.0f && zoom_at) zoom_at(change.zoom, change.mid);
  if (change.rotation == 0.0f) return;
  const float old = view.rotation;
  view.rotation = turn_view_rotation(old, change.rotation, snap);
  const float delta = view.rotation - old;
  if (delta != 0.0f) {
    // Keep the canvas point under the midpoint fixed while the view turns.
    render::derive_canvas_view_fields(state);
    const TouchPoint d = pan_keeping_point_under_turn(change.mid, view.centre_ndc, delta, w, h);
    view.pan_offset[0] += d[0];
    view.pan_offset[1] += d[1];
  }
  render::derive_canvas_view_fields(state);
}

bool apply_gesture_to_placement(document::CanvasView& view, std::array<float, 2> surface, RotationSnap& snap,
                                const GestureChange& change, const std::function<void(float, TouchPoint)>& zoom_at) {
  const float w = std::max(surface[0], 1.0f), h = std::max(surface[1], 1.0f);
  bool changed = false;
  if (change.pan != TouchPoint{}) {
    // Screen y grows downwards, NDC y upwards.
    view.pan_x += change.pan[0] / w;
    view.pan_y -= change.pan[1] / h;
    changed = true;
  }
  if (change.zoom != 1.0f && zoom_at) {
    zoom_at(change.zoom, change.mid);
    changed = true;
  }
  if (change.rotation == 0.0f) return changed;
  const float old = view.rotation;
  view.rotation = turn_view_rotation(old, change.rotation, snap);
  const float delta = view.rotation - old;
  if (delta == 0.0f) return changed;
  const TouchPoint d = pan_keeping_point_under_turn(change.mid, {view.pan_x, view.pan_y}, delta, w, h);
  view.pan_x += d[0];
  view.pan_y += d[1];
  return true;
}

}  // namespace tamsel::app
