// Hold-to-shape through the tool press dispatcher and the brush tool over a
// real brush worker and a manual clock (no sleeps), and the pending shape's
// handles: grabbing, resizing, rotating, the press that commits, and the
// frame, handles and knob drawn over the canvas each frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <vector>

#include "app/app_state.h"
#include "app/app_test_document.h"
#include "app/canvas_overlays.h"
#include "app/hold_to_shape.h"
#include "app/pending_shape.h"
#include "app/tool_press.h"
#include "app/ui_pass_inputs.h"
#include "ui/shell/overlay_paint.h"
#include "ui/shell/overlay_recording.h"

namespace tamsel::app {
namespace {

using namespace std::chrono_literals;
using platform::PointerPhase;

constexpr std::uint32_t kHoldW = 400, kHoldH = 300;

class HoldToShapeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app.clock = &clock;
    open_test_document(app, tiles, kHoldW, kHoldH);
    document::Document& doc = *app.documents.document;
    document::insert_new_raster_layer(doc, doc.layers.size());
    app.brush.presets = {paint::default_brush()};
  }
  void TearDown() override { app.brush.worker.shut_down(); }

  void pointer(PointerPhase phase, paint::Vec2 p, float pressure = 0.6f) {
    platform::CanvasPointerSample s;
    s.x = p.x;
    s.y = p.y;
    s.pressure = pressure;
    s.phase = phase;
    dispatch_tool_press(app, default_tool_press_services(), PointerDevice::pen, s);
  }
  // Draws the points as one stroke, pen still down at the last one.
  void draw(const std::vector<paint::Vec2>& pts) {
    pointer(PointerPhase::press, pts.front());
    for (std::size_t i = 1; i < pts.size(); ++i) pointer(PointerPhase::move, pts[i]);
  }
  // The pen rests: the clock runs and the frame's test runs, no events.
  void rest(Duration d) {
    clock.advance(d);
    hold_to_shape_frame_step(app);
  }
  std::size_t shape_kind() const { return app.pending_shape.shape ? app.pending_shape.shape->shape.index() : 99; }

  ManualClock clock{Instant{} + 1000s};
  document::CpuTileDevice tiles;
  AppState app;
};

std::vector<paint::Vec2> hold_line_points() {
  std::vector<paint::Vec2> out;
  for (int i = 0; i <= 40; ++i) out.push_back({60.0f + 5.0f * float(i), 80.0f + 3.0f * float(i)});
  return out;
}
std::vector<paint::Vec2> hold_ellipse_points() {
  std::vector<paint::Vec2> out;
  for (int i = 0; i <= 72; ++i) {
    const float t = 2 * std::numbers::pi_v<float> * float(i) / 72;
    out.push_back({200 + 90 * std::cos(t), 150 + 50 * std::sin(t)});
  }
  return out;
}
std::vector<paint::Vec2> hold_rectangle_points() {
  std::vector<paint::Vec2> out;
  const paint::Vec2 c[5] = {{80, 60}, {300, 60}, {300, 220}, {80, 220}, {80, 60}};
  for (int e = 0; e < 4; ++e) {
    for (int k = 0; k < 20; ++k) {
      const float t = float(k) / 20;
      out.push_back({c[e].x + (c[e + 1].x - c[e].x) * t, c[e].y + (c[e + 1].y - c[e].y) * t});
    }
  }
  out.push_back(c[4]);
  return out;
}

TEST_F(HoldToShapeTest, Resting0p8sTurnsDrawnStrokesIntoShapes) {
  const struct {
    const char* what;
    std::vector<paint::Vec2> points;
    std::size_t kind;  // index in ShapeGeometry
  } cases[] = {{"line", hold_line_points(), 0}, {"ellipse", hold_ellipse_points(), 1},
               {"rectangle", hold_rectangle_points(), 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    draw(c.points);
    ASSERT_TRUE(app.hub.live_stroke.stroke_in_progress);
    EXPECT_TRUE(app.timers.shape_hold_armed) << "the loop wakes for the rest";
    rest(790ms);
    EXPECT_FALSE(app.pending_shape.shape) << "0.79 s is not enough";
    rest(10ms);
    ASSERT_TRUE(app.pending_shape.shape) << "0.8 s without a move event";
    EXPECT_EQ(shape_kind(), c.kind);
    EXPECT_FALSE(app.hub.live_stroke.stroke_in_progress);
    EXPECT_FALSE(app.hub.live_stroke.pending_commit);
    EXPECT_FALSE(app.timers.shape_hold_armed);
    EXPECT_TRUE(app.documents.history.undo.empty()) << "the hand-drawn stroke never reaches the layer";
    EXPECT_TRUE(app.pending_shape.preview_rect) << "the shape's preview is stamped";
    // The release of this gesture only ends it.
    pointer(PointerPhase::release, c.points.back());
    EXPECT_TRUE(app.pending_shape.shape);
    cancel_pending_shape(app);
    EXPECT_FALSE(app.pending_shape.shape);
    EXPECT_TRUE(app.pending_shape.buffers.color.empty()) << "the preview's buffers go with the shape";
  }
}

TEST_F(HoldToShapeTest, MovesRestartTheRestAndReleaseAfterTheRestPlacesTheShape) {
  const auto pts = hold_line_points();
  draw(pts);
  rest(500ms);
  pointer(PointerPhase::move, {pts.back().x + 10, pts.back().y + 6});  // leaves the 6-pixel circle
  rest(500ms);
  EXPECT_FALSE(app.pending_shape.shape) << "the move restarted the 0.8 s";
  clock.advance(300ms);
  pointer(PointerPhase::release, {pts.back().x + 10, pts.back().y + 6});
  EXPECT_EQ(shape_kind(), 0u) << "released after a full rest";
  EXPECT_FALSE(app.hub.live_stroke.pending_commit) << "no stroke commit waits";
}

TEST_F(HoldToShapeTest, ShiftSnapsTheLineTo15Degrees) {
  app.input.shift_held = true;
  std::vector<paint::Vec2> pts;
  const float a = 37 * std::numbers::pi_v<float> / 180;
  for (int i = 0; i <= 40; ++i) pts.push_back({50 + 5.0f * float(i) * std::cos(a), 40 + 5.0f * float(i) * std::sin(a)});
  draw(pts);
  rest(800ms);
  ASSERT_EQ(shape_kind(), 0u);
  const auto& l = std::get<paint::GeomLine>(app.pending_shape.shape->shape);
  EXPECT_NEAR(std::atan2(l.p1.y - l.p0.y, l.p1.x - l.p0.x), std::numbers::pi_v<float> / 6, 1e-4);
}

TEST_F(HoldToShapeTest, StrokesThatNeverBecomeShapes) {
  const struct {
    const char* what;
    commands::ToolId tool;
    bool smart_shape;
    bool erase_mode;
    std::vector<paint::Vec2> points;
  } cases[] = {
      {"eraser", kToolEraser, true, false, hold_line_points()},
      {"brush in erase mode", 0, true, true, hold_line_points()},
      {"Smart Shape off", 0, false, false, hold_line_points()},
      {"small stroke", 2, true, false, {{100, 100}, {110, 105}, {120, 110}, {130, 112}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    app.tools.active_tool = c.tool;
    app.shell.view.smart_shape = c.smart_shape;
    app.paint_stroke.brush_erase_mode = c.erase_mode;
    draw(c.points);
    rest(2s);
    EXPECT_FALSE(app.pending_shape.shape);
    pointer(PointerPhase::release, c.points.back());
    EXPECT_FALSE(app.pending_shape.shape);
    EXPECT_TRUE(app.hub.live_stroke.pending_commit) << "committed as a normal stroke";
    finish_pending_stroke(app);
  }
}

// A shape placed directly, as the shape tools place theirs.
class PendingShapeHandlesTest : public HoldToShapeTest {
 protected:
  void place(paint::ShapeGeometry g) { place_pending_shape(app, std::move(g), 6, ShapeTarget::pixels); }
  const paint::ShapeGeometry& shape() const { return app.pending_shape.shape->shape; }
};

TEST_F(PendingShapeHandlesTest, HandleHitsWithinTwelvePixels) {
  place(paint::GeomRectangle{{100, 100}, {200, 160}});
  pointer(PointerPhase::press, {211, 160});  // 11 px from corner 2
  EXPECT_EQ(app.pending_shape.shape->state, ShapeDrag::box_corner);
  EXPECT_EQ(app.pending_shape.shape->fixed_corner, (paint::Vec2{100, 100}));
  pointer(PointerPhase::move, {50, 70});  // past the fixed corner: the box flips
  EXPECT_EQ(shape(), (paint::ShapeGeometry{paint::GeomRectangle{{100, 100}, {50, 70}}}));
  EXPECT_TRUE(app.pending_shape.preview_changed) << "redrawn at the next frame";
  pending_shape_frame_step(app);
  EXPECT_FALSE(app.pending_shape.preview_changed);
  app.input.shift_held = true;
  pointer(PointerPhase::move, {60, 20});
  EXPECT_EQ(shape(), (paint::ShapeGeometry{paint::GeomRectangle{{100, 100}, {20, 20}}})) << "Shift keeps it square";
  pointer(PointerPhase::release, {60, 20});
  EXPECT_EQ(app.pending_shape.shape->state, ShapeDrag::idle);

  // 13 px from every handle: the press commits the shape and swallows the gesture.
  pointer(PointerPhase::press, {113, 100});
  EXPECT_FALSE(app.pending_shape.shape);
  EXPECT_TRUE(app.pointer_tools.swallow_drag);
  pointer(PointerPhase::move, {150, 150});
  EXPECT_FALSE(app.hub.live_stroke.stroke_in_progress) << "the rest of the gesture paints nothing";
  pointer(PointerPhase::release, {150, 150});
  EXPECT_FALSE(app.pointer_tools.swallow_drag);
}

TEST_F(PendingShapeHandlesTest, EqualDistancesGrabTheEarlierHandle) {
  place(paint::GeomLine{{100, 100}, {110, 100}});
  pointer(PointerPhase::press, {105, 100});
  EXPECT_EQ(app.pending_shape.shape->state, ShapeDrag::line_end);
  EXPECT_EQ(app.pending_shape.shape->drag_index, 0u);
  app.input.shift_held = true;
  pointer(PointerPhase::move, {110 - 50 * std::cos(0.7f), 100 - 50 * std::sin(0.7f)});
  const auto& l = std::get<paint::GeomLine>(shape());
  EXPECT_NEAR(std::atan2(l.p0.y - 100, l.p0.x - 110), -std::numbers::pi_v<float> + 45 * std::numbers::pi_v<float> / 180,
              1e-4);
  EXPECT_NEAR(std::hypot(l.p0.x - 110, l.p0.y - 100), 50, 1e-3);
}

TEST_F(PendingShapeHandlesTest, RotatingChangesKindsAndSnapsWithShift) {
  place(paint::GeomRectangle{{100, 100}, {200, 160}});
  const auto knob = pending_shape_rotation_handle(app);
  ASSERT_TRUE(knob);
  EXPECT_NEAR((*knob)[0], 150, 1e-3);
  EXPECT_NEAR((*knob)[1], 100 - 3 - 28, 1e-3) << "28 pixels above the padded top edge";
  pointer(PointerPhase::press, {(*knob)[0], (*knob)[1]});
  ASSERT_EQ(app.pending_shape.shape->state, ShapeDrag::rotate);
  pointer(PointerPhase::move, {150 + 61, 130});  // a quarter turn about the centre (150, 130)
  ASSERT_TRUE(std::holds_alternative<paint::GeomPolygon>(shape()));
  EXPECT_NEAR(app.pending_shape.shape->rotation, std::numbers::pi_v<float> / 2, 1e-3);
  app.input.shift_held = true;
  pointer(PointerPhase::move, {150 + 60 * std::cos(-0.3f), 130 + 60 * std::sin(-0.3f)});
  EXPECT_NEAR(app.pending_shape.shape->rotation, std::numbers::pi_v<float> * 5 / 12, 1e-4) << "75 degrees";
  pointer(PointerPhase::release, {0, 0});
  EXPECT_FALSE(app.pending_shape.shape->shape_at_drag_start);
  const auto frame = pending_shape_frame(app);
  ASSERT_TRUE(frame);
  EXPECT_NEAR(std::hypot((*frame)[0].x - (*frame)[1].x, (*frame)[0].y - (*frame)[1].y), 106, 1e-2)
      << "the frame turns with the shape";

  app.input.shift_held = false;
  place(paint::GeomEllipse{{100, 100}, {200, 160}});
  const auto knob2 = pending_shape_rotation_handle(app);
  pointer(PointerPhase::press, {(*knob2)[0], (*knob2)[1]});
  pointer(PointerPhase::move, {150 + 61, 130});
  ASSERT_TRUE(std::holds_alternative<paint::GeomRotatedEllipse>(shape()));
  pointer(PointerPhase::release, {150 + 61, 130});
  // Its corner dragged onto the opposite one keeps radii of 1 pixel.
  const auto corners = paint::shape_control_points(shape());
  pointer(PointerPhase::press, {corners[0].x, corners[0].y});
  ASSERT_EQ(app.pending_shape.shape->state, ShapeDrag::rotated_corner);
  pointer(PointerPhase::move, {corners[2].x, corners[2].y});
  const auto& e = std::get<paint::GeomRotatedEllipse>(shape());
  EXPECT_EQ(e.rx, 1);
  EXPECT_EQ(e.ry, 1);
}

TEST_F(PendingShapeHandlesTest, OverlayAndBrushRefresh) {
  EXPECT_FALSE(pending_shape_overlay(app));
  place(paint::GeomArc{{100, 200}, {150, 150}, {200, 200}});
  const auto overlay = pending_shape_overlay(app);
  ASSERT_TRUE(overlay);
  EXPECT_EQ(overlay->control_points.size(), 3u);
  EXPECT_NEAR(overlay->control_points[1][0], 150, 1e-3);
  EXPECT_NEAR(overlay->control_points[1][1], 150, 1e-3);
  app.brush.presets[0].size = 31;
  refresh_brush_cursor_preview(app);
  EXPECT_EQ(app.pending_shape.shape->width, 31);
  EXPECT_TRUE(app.pending_shape.preview_changed);
  // A polygon's vertex moves alone.
  place(paint::GeomPolygon{{{100, 100}, {200, 100}, {150, 200}}});
  pointer(PointerPhase::press, {150, 200});
  pointer(PointerPhase::move, {160, 250});
  EXPECT_EQ(std::get<paint::GeomPolygon>(shape()).vertices[2], (paint::Vec2{160, 250}));
}

// Each frame's UI pass draws the pending shape's frame, its handles and the
// rotation knob where the canvas view puts them; without a shape nothing.
TEST_F(PendingShapeHandlesTest, FrameHandlesAndKnobAreDrawnOverTheCanvas) {
  app.canvas.canvas_view_rect = {30, 40, 800, 600};  // two window pixels per canvas pixel, offset
  const auto painted = [this] {
    const ui::UiPassInputs in = gather_ui_pass_inputs(app, {});
    ui::shell::CanvasOverlayFrame frame;
    frame.edit = canvas_edit_overlays(in.overlays);
    ui::shell::RecordingOverlayShapes rec({{0, 0}, {1000, 1000}});
    ui::shell::paint_canvas_editing(rec, frame, {{0, 0}, {1000, 1000}}, 1.0f, ui::default_theme_palette());
    return rec;
  };
  EXPECT_TRUE(painted().shapes.empty()) << "no pending shape, nothing drawn";

  place(paint::GeomRectangle{{100, 100}, {200, 160}});
  const CanvasToScreen m{app.canvas.view, kHoldW, kHoldH, app.canvas.canvas_view_rect};
  const auto screen = [&m](paint::Vec2 p) {
    const ui::ScreenPoint s = m.map(p.x, p.y);
    return ui::Pos2{s[0], s[1]};
  };
  const auto frame = pending_shape_frame(app);
  const auto knob = pending_shape_rotation_handle(app);
  ASSERT_TRUE(frame && knob);
  EXPECT_NEAR(screen((*frame)[0]).x, 30 + 2 * 97, 1e-3) << "the frame padded by half the width, mapped";
  const auto rec = painted();
  const auto near = [](ui::Pos2 a, ui::Pos2 b) { return std::hypot(a.x - b.x, a.y - b.y) < 1e-3f; };
  const auto segments = rec.of_kind("segment");
  for (int i = 0; i < 4; ++i) {
    const ui::Pos2 a = screen((*frame)[i]), b = screen((*frame)[(i + 1) % 4]);
    EXPECT_TRUE(std::any_of(segments.begin(), segments.end(),
                            [&](const auto& s) { return near(s.points[0], a) && near(s.points[1], b); }))
        << "frame edge " << i;
  }
  const ui::Pos2 knob_at{(*knob)[0], (*knob)[1]};
  const auto circles = rec.of_kind("circle_filled");
  const auto drawn_at = [&](ui::Pos2 p) {
    return std::any_of(circles.begin(), circles.end(), [&](const auto& c) { return near(c.points[0], p); });
  };
  EXPECT_TRUE(drawn_at(knob_at)) << "the rotation knob";
  EXPECT_TRUE(std::any_of(segments.begin(), segments.end(), [&](const auto& s) { return near(s.points[1], knob_at); }))
      << "the knob's link to the frame";
  for (const paint::Vec2& h : paint::shape_control_points(shape())) {
    EXPECT_TRUE(drawn_at(screen(h))) << "handle at " << h.x << ", " << h.y;
  }
  EXPECT_EQ(circles.size(), 1 + paint::shape_control_points(shape()).size());

  cancel_pending_shape(app);
  EXPECT_TRUE(painted().shapes.empty()) << "a cancelled shape leaves nothing on the canvas";
}

}  // namespace
}  // namespace tamsel::app
