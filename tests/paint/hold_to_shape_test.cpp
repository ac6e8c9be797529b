// Hold-to-shape's tracker (rest clock, point spacing, size test, width) and
// the pending shapes' geometry (outlines, handles, rotation, regularisation),
// and stamping a stroke's samples on the calling thread as the worker does.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "paint/brush_worker.h"
#include "paint/dab_generation.h"
#include "paint/hold_to_shape.h"
#include "paint/shape_geometry.h"
#include "paint/stroke_tiles.h"

namespace tamsel::paint {
namespace {

using namespace std::chrono_literals;

const Instant kHoldT0 = Instant{} + 100s;

TEST(HoldTracker, RestClockRestartsOnlyWhenThePenLeavesTheCircle) {
  HoldToShapeTracker t;
  start_hold_tracking(t, {10, 10}, kHoldT0);
  // At 2x zoom the rest circle is 3 canvas pixels.
  track_hold_point(t, {12.9f, 10}, 0.5f, 2.0f, kHoldT0 + 300ms);
  EXPECT_EQ(t.hold_start, kHoldT0) << "wandering inside the circle keeps the clock";
  EXPECT_EQ(t.points.size(), 2u);
  track_hold_point(t, {13.5f, 10}, 0.5f, 2.0f, kHoldT0 + 400ms);
  EXPECT_EQ(t.points.size(), 2u) << "closer than 2 canvas pixels: not recorded";
  EXPECT_EQ(t.hold_start, kHoldT0 + 400ms) << "left the circle";
  EXPECT_FALSE(hold_rest_elapsed(t, kHoldT0 + 400ms + 799ms));
  EXPECT_TRUE(hold_rest_elapsed(t, kHoldT0 + 400ms + 800ms));
  EXPECT_FALSE(hold_rest_elapsed(t, kHoldT0)) << "a clock that went back counts as no rest";
  EXPECT_FLOAT_EQ(t.pressure_sum, 0.5f);
  EXPECT_EQ(t.pressure_count, 1u);
}

TEST(HoldTracker, PointLimitSwitchesTrackingOff) {
  HoldToShapeTracker t;
  start_hold_tracking(t, {0, 0}, kHoldT0);
  for (int i = 1; i < 4096; ++i) track_hold_point(t, {3.0f * float(i), 0}, 1, 1, kHoldT0);
  EXPECT_EQ(t.points.size(), 4096u);
  EXPECT_TRUE(t.hold_start);
  track_hold_point(t, {3.0f * 4096, 0}, 1, 1, kHoldT0);
  EXPECT_FALSE(t.hold_start) << "a 4097th point turns hold-to-shape off";
  EXPECT_EQ(t.points.size(), 4096u);
}

TEST(HoldTracker, SizeTestAndWidth) {
  const std::vector<Vec2> small{{0, 0}, {28.2f, 38.2f}};  // diagonal 47.48
  EXPECT_FALSE(stroke_extent_allows_shape(small, 1.0f));
  EXPECT_TRUE(stroke_extent_allows_shape(small, 1.02f)) << "zoomed in to 48.4 screen pixels";
  EXPECT_TRUE(stroke_extent_allows_shape(std::vector<Vec2>{{0, 0}, {NAN, 5}, {30, 40}}, 1.0f));
  EXPECT_FALSE(stroke_extent_allows_shape(std::vector<Vec2>{{0, 0}, {INFINITY, 0}}, 1.0f));
  EXPECT_FALSE(stroke_extent_allows_shape({}, 1.0f));
  EXPECT_FALSE(stroke_extent_allows_shape(small, NAN)) << "a broken zoom counts as 1";

  BrushData b = default_brush();
  b.size = 20;
  b.size_dynamics.minimum = 0.25f;
  HoldToShapeTracker t;
  EXPECT_FLOAT_EQ(hold_shape_stroke_width(b, t), 20) << "no pressure recorded";
  t.pressure_sum = 1.0f;
  t.pressure_count = 2;
  EXPECT_NEAR(hold_shape_stroke_width(b, t), 20 * (0.25f + 0.75f * eval_pressure_curve(b.size_dynamics.curve, 0.5f)),
              1e-5);
  b.size_dynamics.by_pressure = false;
  EXPECT_FLOAT_EQ(hold_shape_stroke_width(b, t), 20);
}

TEST(ShapeGeometryTest, OutlinesAndHandles) {
  const struct {
    const char* what;
    ShapeGeometry shape;
    std::size_t outline, handles;
    bool closed;
  } cases[] = {
      {"line", GeomLine{{0, 0}, {10, 0}}, 2, 2, false},
      {"ellipse", GeomEllipse{{10, 10}, {0, 0}}, 96, 4, true},
      {"rectangle", GeomRectangle{{0, 0}, {10, 5}}, 4, 4, true},
      {"polygon", GeomPolygon{{{0, 0}, {5, 0}, {0, 5}}}, 3, 3, true},
      {"rotated ellipse", GeomRotatedEllipse{5, 5, 4, 2, 0.3f}, 96, 4, true},
      {"flat arc", GeomArc{{0, 0}, {50, 1}, {100, 0}}, 9, 3, false},
      {"half circle", GeomArc{{-100, 0}, {0, -100}, {100, 0}}, 49, 3, false},
      {"long curve", GeomCurve{{{{0, 0}, {300, 0}, {600, 0}, {900, 0}}}}, 193, 4, false},
  };
  for (const auto& c : cases) {
    const ShapeOutline o = shape_outline_points(c.shape);
    EXPECT_EQ(o.points.size(), c.outline) << c.what;
    EXPECT_EQ(o.closed, c.closed) << c.what;
    EXPECT_EQ(shape_control_points(c.shape).size(), c.handles) << c.what;
  }
  // The arc runs through its middle point on its circle; the curve through its four.
  const ShapeOutline arc = shape_outline_points(GeomArc{{-100, 0}, {0, -100}, {100, 0}});
  for (const Vec2& p : arc.points) EXPECT_NEAR(std::hypot(p.x, p.y), 100, 0.01);
  EXPECT_NEAR(arc.points[24].y, -100, 0.01);
  const ShapeOutline curve = shape_outline_points(GeomCurve{{{{0, 0}, {36, 48}, {72, 0}, {144, 0}}}});
  ASSERT_EQ(curve.points.size(), 49u) << "one segment per 4 pixels of its 192-pixel polygon";
  EXPECT_NEAR(curve.points[16].x, 36, 1e-3);
  EXPECT_NEAR(curve.points[16].y, 48, 1e-3);
  EXPECT_NEAR(curve.points[32].x, 72, 1e-3);
  // Corner i faces corner i ^ 2 for the box kinds.
  const auto corners = shape_control_points(GeomRotatedEllipse{0, 0, 4, 2, 0.5f});
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(corners[i].x + corners[i ^ 2].x, 0, 1e-5);
    EXPECT_NEAR(corners[i].y + corners[i ^ 2].y, 0, 1e-5);
  }
}

TEST(ShapeGeometryTest, RotationChangesKindsAsHandlesNeed) {
  const float quarter = std::numbers::pi_v<float> / 2;
  const ShapeGeometry rect = rotate_shape_geometry(GeomRectangle{{0, 0}, {10, 4}}, {5, 2}, quarter);
  ASSERT_TRUE(std::holds_alternative<GeomPolygon>(rect));
  const auto& v = std::get<GeomPolygon>(rect).vertices;
  ASSERT_EQ(v.size(), 4u);
  EXPECT_NEAR(v[0].x, 7, 1e-5);
  EXPECT_NEAR(v[0].y, -3, 1e-5);
  const ShapeGeometry ell = rotate_shape_geometry(GeomEllipse{{0, 0}, {10, 4}}, {0, 0}, quarter);
  ASSERT_TRUE(std::holds_alternative<GeomRotatedEllipse>(ell));
  const auto& e = std::get<GeomRotatedEllipse>(ell);
  EXPECT_NEAR(e.cx, -2, 1e-5);
  EXPECT_NEAR(e.cy, 5, 1e-5);
  EXPECT_EQ(e.rx, 5);
  EXPECT_EQ(e.ry, 2);
  EXPECT_EQ(e.rotation, quarter);
  const ShapeGeometry again = rotate_shape_geometry(ell, {0, 0}, quarter);
  EXPECT_FLOAT_EQ(std::get<GeomRotatedEllipse>(again).rotation, 2 * quarter);
  EXPECT_TRUE(std::holds_alternative<GeomLine>(rotate_shape_geometry(GeomLine{}, {}, 1)));
}

TEST(ShapeGeometryTest, ShiftRegularisesRecognisedShapes) {
  const float deg = std::numbers::pi_v<float> / 180;
  StrokeShape line = ShapeLine{0, 0, 100 * std::cos(37 * deg), 100 * std::sin(37 * deg)};
  regularize_recognized_shape(line);
  const auto& l = std::get<ShapeLine>(line);
  EXPECT_NEAR(std::atan2(l.y1, l.x1), 30 * deg, 1e-5) << "37 degrees snaps to 30";
  EXPECT_NEAR(std::hypot(l.x1, l.y1), 100, 1e-3);
  StrokeShape tiny = ShapeLine{5, 5, 5.0005f, 5.0002f};
  const StrokeShape before = tiny;
  regularize_recognized_shape(tiny);
  EXPECT_EQ(std::get<ShapeLine>(tiny).x1, std::get<ShapeLine>(before).x1);
  StrokeShape ellipse = ShapeEllipse{50, 50, 10, 20};
  regularize_recognized_shape(ellipse);
  EXPECT_EQ(std::get<ShapeEllipse>(ellipse).rx, 15);
  EXPECT_EQ(std::get<ShapeEllipse>(ellipse).ry, 15);
  StrokeShape rect = ShapeRectangle{10, 20, 40, 70};
  regularize_recognized_shape(rect);
  const auto& r = std::get<ShapeRectangle>(rect);
  EXPECT_EQ(r.max_x, 40);
  EXPECT_EQ(r.max_y, 50) << "a 30 x 50 rectangle becomes a 30 x 30 square at its first corner";

  EXPECT_EQ(geometry_of_recognized_shape(ShapeEllipse{50, 50, 10, 20}), (ShapeGeometry{GeomEllipse{{40, 30}, {60, 70}}}));
}

TEST(StrokeSamplesStamp, EqualsTheWorkerStampingTheSameSamples) {
  constexpr uint32_t kW = 300, kH = 200;
  BrushData brush = default_brush();
  brush.size = 14;
  brush.stabilizer = 0;
  std::vector<StrokeSample> samples;
  for (int i = 0; i <= 40; ++i) {
    samples.push_back({0, 0, 0.01 * i, 20 + 6.0f * float(i), 100 + 40 * std::sin(0.2f * float(i)), 0.7f});
  }
  StrokeBuffers buffers;
  ASSERT_TRUE(ensure_stroke_buffers(buffers, kW, kH));
  const auto rect = stamp_stroke_samples(brush, 10, 200, 30, samples, 1.0f, buffers);

  auto [in_tx, in_rx] = make_channel<BrushWorkerMessage>();
  auto [out_tx, out_rx] = make_channel<BrushWorkerOutput>();
  BeginStroke begin;
  begin.first = samples.front();
  begin.brush = std::make_unique<BrushData>(brush);
  begin.r = 10, begin.g = 200, begin.b = 30;
  in_tx.send(std::move(begin));
  for (std::size_t i = 1; i + 1 < samples.size(); ++i) in_tx.send(SampleMsg{samples[i]});
  in_tx.send(EndStroke{samples.back()});
  { auto drop = std::move(in_tx); }
  brush_worker_main(std::move(in_rx), std::move(out_tx), kW, kH, nullptr);
  std::optional<StrokeEnd> end;
  for (;;) {
    auto r = out_rx.try_recv();
    if (!r.has_value()) break;
    if (auto* e = std::get_if<StrokeEnd>(&*r.value)) end = std::move(*e);
  }
  ASSERT_TRUE(end && end->rect && rect);
  EXPECT_EQ(*rect, *end->rect);
  ASSERT_FALSE(end->tiles.empty());
  for (const PackedStrokeTile& tile : end->tiles) {
    std::vector<uint8_t> mine(256 * 256 * 4);
    ASSERT_TRUE(copy_stroke_tile_rgba(buffers, tile.column, tile.row, mine));
    EXPECT_EQ(mine, document::unpack_tile_or_zero_fill(*tile.packed)) << tile.column << "," << tile.row;
  }
}

}  // namespace
}  // namespace tamsel::paint
