// Two-finger canvas gestures: recognition thresholds, which gestures move the
// view, the touch bookkeeping and the rotation snap.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "app/touch_gestures.h"

namespace tamsel::app {
namespace {

TwoFingerGesture gesture_from(TouchPoint a, TouchPoint b) {
  return {true, 1, 2, {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2}, std::hypot(b[0] - a[0], b[1] - a[1]),
          std::atan2(b[1] - a[1], b[0] - a[0])};
}

TEST(TwoFingerRecognition, ThresholdTable) {
  struct Case {
    const char* name;
    TouchPoint a, b;  // moved from (0, 0) and (100, 0)
    bool changes;
    float zoom, rotation, pan_x, pan_y;
  };
  const Case cases[] = {
      {"still", {0, 0}, {100, 0}, false, 1, 0, 0, 0},
      {"both right by 10", {10, 0}, {110, 0}, true, 1, 0, 20, 0},
      {"mid moves 0.4 px", {0.4f, 0}, {100.4f, 0}, false, 1, 0, 0, 0},
      {"spread to 110", {-5, 0}, {105, 0}, true, 1.1f, 0, 0, 0},
      {"spread by 0.4 %", {-0.2f, 0}, {100.2f, 0}, false, 1, 0, 0, 0},
      {"twist by 0.06 rad", {50 - 50 * std::cos(0.06f), -50 * std::sin(0.06f)},
       {50 + 50 * std::cos(0.06f), 50 * std::sin(0.06f)}, true, 1, -0.03f, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TwoFingerGesture g = gesture_from({0, 0}, {100, 0});
    const auto change = recognize_two_finger_motion(g, c.a, c.b);
    ASSERT_EQ(change.has_value(), c.changes);
    if (!change) continue;
    EXPECT_NEAR(change->zoom, c.zoom, 1e-4);
    EXPECT_NEAR(change->rotation, c.rotation, 1e-4);
    EXPECT_NEAR(change->pan[0], c.pan_x, 1e-3);
    EXPECT_NEAR(change->pan[1], c.pan_y, 1e-3);
  }
}

// Only the motion that counted moves its reference: small drifts add up.
TEST(TwoFingerRecognition, ReferenceMovesOnlyForCountedMotions) {
  TwoFingerGesture g = gesture_from({0, 0}, {100, 0});
  ASSERT_TRUE(recognize_two_finger_motion(g, {-5, 0}, {105, 0}));  // zoom only
  EXPECT_FLOAT_EQ(g.reference_distance, 110);
  EXPECT_FLOAT_EQ(g.reference_mid[0], 50);
  EXPECT_FALSE(recognize_two_finger_motion(g, {-4.7f, 0}, {105.3f, 0}));
  const auto drift = recognize_two_finger_motion(g, {-4.4f, 0}, {105.6f, 0});
  ASSERT_TRUE(drift);
  EXPECT_NEAR(drift->pan[0], 1.2f, 1e-3);
}

// Angles crossing the half turn give a small change, not a jump of 2 pi.
TEST(TwoFingerRecognition, AngleAcrossTheHalfTurn) {
  const float pi = std::numbers::pi_v<float>;
  TwoFingerGesture g = gesture_from({100, 0}, {0, 1});  // angle just below pi
  const float before = g.reference_angle;
  ASSERT_GT(before, pi - 0.02f);
  const auto change = recognize_two_finger_motion(g, {100, 0}, {0, -1});  // just above -pi
  ASSERT_TRUE(change);
  EXPECT_NEAR(change->rotation, -0.5f * (2 * pi - 2 * before), 1e-4);
  EXPECT_LT(std::abs(change->rotation), 0.02f);
}

TEST(TouchGestures, CanvasTestAtEngageDecidesTheWholeGesture) {
  // The panel lies right of x = 500.
  const TouchGestures::CanvasTest on_canvas = [](TouchPoint p) { return p[0] < 500; };
  TouchGestures t;
  EXPECT_FALSE(t.handle({1, TouchPhase::started, 100, 100}, on_canvas));
  EXPECT_FALSE(t.handle({2, TouchPhase::started, 600, 100}, on_canvas));
  EXPECT_TRUE(t.gesture().engaged);
  EXPECT_FALSE(t.applies_to_canvas());
  // Moving onto the canvas changes nothing: the decision was made on landing.
  EXPECT_FALSE(t.handle({2, TouchPhase::moved, 300, 100}, on_canvas));
  EXPECT_FALSE(t.handle({2, TouchPhase::moved, 250, 100}, on_canvas));

  TouchGestures u;
  u.handle({1, TouchPhase::started, 100, 100}, on_canvas);
  u.handle({2, TouchPhase::started, 200, 100}, on_canvas);
  EXPECT_TRUE(u.applies_to_canvas());
  const auto change = u.handle({2, TouchPhase::moved, 220, 100}, on_canvas);
  ASSERT_TRUE(change);
  EXPECT_GT(change->zoom, 1.0f);
  // A move of an unknown touch is ignored.
  EXPECT_FALSE(u.handle({9, TouchPhase::moved, 0, 0}, on_canvas));
}

TEST(TouchGestures, LiftingOneOfThreeRebuildsFromTheOldestTwo) {
  const TouchGestures::CanvasTest anywhere = [](TouchPoint) { return true; };
  TouchGestures t;
  t.handle({10, TouchPhase::started, 0, 0}, anywhere);
  t.handle({20, TouchPhase::started, 100, 0}, anywhere);
  t.handle({30, TouchPhase::started, 0, 100}, anywhere);
  EXPECT_EQ(t.gesture().second, 20u);
  // A third finger's motion changes nothing.
  EXPECT_FALSE(t.handle({30, TouchPhase::moved, 50, 300}, anywhere));
  t.handle({20, TouchPhase::ended, 0, 0}, anywhere);
  EXPECT_TRUE(t.gesture().engaged);
  EXPECT_EQ(t.gesture().first, 10u);
  EXPECT_EQ(t.gesture().second, 30u);
  EXPECT_FLOAT_EQ(t.gesture().reference_distance, std::hypot(50.0f, 300.0f));
  t.handle({10, TouchPhase::cancelled, 0, 0}, anywhere);
  EXPECT_FALSE(t.gesture().engaged);
  EXPECT_FALSE(t.applies_to_canvas());
}

TEST(RotationSnap, SnapsUprightAndLeavesAfterEnoughTurn) {
  RotationSnap snap;
  float r = turn_view_rotation(0.2f, -0.03f, snap);
  EXPECT_NEAR(r, 0.17f, 1e-6);
  r = turn_view_rotation(0.05f, -0.02f, snap);  // within 0.04 of zero
  EXPECT_EQ(r, 0.0f);
  EXPECT_TRUE(snap.snapped);
  r = turn_view_rotation(r, 0.05f, snap);
  r = turn_view_rotation(r, 0.05f, snap);
  EXPECT_EQ(r, 0.0f);
  r = turn_view_rotation(r, 0.03f, snap);  // 0.13 gathered
  EXPECT_NEAR(r, 0.13f, 1e-6);
  EXPECT_FALSE(snap.snapped);
}

TEST(GestureView, PanAndTurnAboutTheFingers) {
  render::CanvasViewState state;
  state.surface_size = {1000, 500};
  state.canvas_size = {400, 300};
  state.view.viewport_rect = {0, 0, 1000, 500};
  state.view.rotation = 0.5f;
  render::derive_canvas_view_fields(state);
  RotationSnap snap;
  GestureChange pan;
  pan.pan = {20, 0};
  apply_gesture_change(state, snap, pan, {});
  EXPECT_NEAR(state.view.pan_offset[0], 0.02f, 1e-6);
  EXPECT_NEAR(state.view.pan_offset[1], 0.0f, 1e-6);

  // Turning about (700, 100): the canvas point under the fingers stays put.
  const TouchPoint mid{700, 100};
  const auto before = render::screen_point_to_canvas_unit(state, mid[0], mid[1]);
  GestureChange turn;
  turn.rotation = -0.1f;
  turn.mid = mid;
  float zoomed = 0;
  turn.zoom = 1.2f;
  apply_gesture_change(state, snap, turn, [&](float f, TouchPoint) { zoomed = f; });
  EXPECT_FLOAT_EQ(zoomed, 1.2f);
  EXPECT_NEAR(state.view.rotation, 0.4f, 1e-6);
  const auto after = render::screen_point_to_canvas_unit(state, mid[0], mid[1]);
  EXPECT_NEAR(after[0], before[0], 1e-4);
  EXPECT_NEAR(after[1], before[1], 1e-4);
}

}  // namespace
}  // namespace tamsel::app
