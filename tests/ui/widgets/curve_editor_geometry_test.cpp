#include "ui/widgets/curve_editor_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace tamsel::ui {
namespace {

using paint::CurvePoint;
using paint::PressureCurve;
using Pts = std::vector<CurvePoint>;

// A compact editor at the origin: the plot spans (3, 3)..(197, 93).
const CurvePlot kPlot = CurvePlot::inside(0.0f, 0.0f, 200.0f, 96.0f);

CurveScreenPos at(float x, float y) { return kPlot.to_screen({x, y}); }

TEST(CurveEditorGeometry, SizeAndMapping) {
  EXPECT_EQ(curve_editor_size(100.0f, false).width, 120.0f);
  EXPECT_EQ(curve_editor_size(500.0f, false).width, 200.0f);
  EXPECT_EQ(curve_editor_size(500.0f, true).width, 280.0f);
  EXPECT_EQ(curve_editor_size(150.0f, true).height, 140.0f);
  EXPECT_EQ(curve_editor_size(150.0f, false).height, 96.0f);

  const CurveScreenPos corner = at(0.0f, 1.0f);  // y grows upwards
  EXPECT_FLOAT_EQ(corner.x, 3.0f);
  EXPECT_FLOAT_EQ(corner.y, 3.0f);
  const CurvePoint back = kPlot.from_screen({-40.0f, 500.0f});
  EXPECT_EQ(back, (CurvePoint{0.0f, 0.0f}));
}

TEST(CurveEditorGeometry, CompactInsertThenDragStopsShortOfTheEnds) {
  PressureCurve curve = PressureCurve::make_gamma(1.0f);
  const auto index = begin_curve_drag(curve, kPlot, at(0.3f, 0.8f), /*large=*/false);
  ASSERT_EQ(index, 1u);
  ASSERT_EQ(curve.kind, PressureCurve::Kind::points);
  ASSERT_EQ(curve.points.size(), 3u);
  EXPECT_NEAR(curve.points[1].x, 0.3f, 1e-6f);
  EXPECT_NEAR(curve.points[1].y, 0.8f, 1e-6f);

  EXPECT_TRUE(drag_curve_point(curve, 1, kPlot.from_screen({-100.0f, 50.0f}), false));
  EXPECT_FLOAT_EQ(curve.points[1].x, 0.01f);
  EXPECT_TRUE(drag_curve_point(curve, 1, kPlot.from_screen({900.0f, 50.0f}), false));
  EXPECT_FLOAT_EQ(curve.points[1].x, 0.99f);
  // Holding still is no change (the caller would otherwise store the curve every frame).
  EXPECT_FALSE(drag_curve_point(curve, 1, kPlot.from_screen({900.0f, 50.0f}), false));
  // The compact layout never moves the end points.
  EXPECT_FALSE(drag_curve_point(curve, 0, {0.5f, 0.5f}, false));
  EXPECT_FALSE(drag_curve_point(curve, 2, {0.5f, 0.5f}, false));

  // A drag that starts on the plot's left inset inserts at x = 0, and its first move keeps 0.01 away.
  PressureCurve edge = PressureCurve::make_gamma(1.0f);
  const auto edge_index = begin_curve_drag(edge, kPlot, {3.0f, 48.0f}, false);
  ASSERT_EQ(edge_index, 1u);
  EXPECT_EQ(edge.points[1].x, 0.0f);
  EXPECT_TRUE(drag_curve_point(edge, 1, kPlot.from_screen({3.0f, 48.0f}), false));
  EXPECT_FLOAT_EQ(edge.points[1].x, 0.01f);
}

TEST(CurveEditorGeometry, RemovingTheLastInteriorPoint) {
  const Pts three{{0, 0}, {0.3f, 0.8f}, {1, 1}};
  PressureCurve compact = PressureCurve::make_points(three);
  EXPECT_TRUE(remove_curve_point(compact, kPlot, at(0.3f, 0.8f), false));
  EXPECT_EQ(compact, PressureCurve::make_gamma(1.0f));

  PressureCurve large = PressureCurve::make_points(three);
  EXPECT_TRUE(remove_curve_point(large, kPlot, at(0.3f, 0.8f), true));
  EXPECT_EQ(large, PressureCurve::make_points(Pts{{0, 0}, {1, 1}}));

  // End points are never removed, nor anything from a two-point list or a gamma curve.
  PressureCurve ends = PressureCurve::make_points(three);
  EXPECT_FALSE(remove_curve_point(ends, kPlot, at(0.0f, 0.0f), true));
  EXPECT_FALSE(remove_curve_point(large, kPlot, at(1.0f, 1.0f), true));
  PressureCurve gamma = PressureCurve::make_gamma(2.0f);
  EXPECT_FALSE(remove_curve_point(gamma, kPlot, at(0.5f, 0.25f), true));
}

TEST(CurveEditorGeometry, LargeLayoutPicksTheGammaHandlesAndKeepsTheCurveRising) {
  PressureCurve curve = PressureCurve::make_gamma(2.0f);
  const auto index = begin_curve_drag(curve, kPlot, at(0.5f, 0.25f), /*large=*/true);
  ASSERT_EQ(index, 2u);
  ASSERT_EQ(curve.points.size(), 5u);  // the gamma's control points
  EXPECT_TRUE(drag_curve_point(curve, 2, {0.55f, 0.3f}, true));
  EXPECT_EQ(curve.points[2], (CurvePoint{0.55f, 0.3f}));

  // Interior y stays between the neighbours' y.
  EXPECT_TRUE(drag_curve_point(curve, 2, {0.5f, 1.0f}, true));
  EXPECT_FLOAT_EQ(curve.points[2].y, 0.5625f);
  EXPECT_TRUE(drag_curve_point(curve, 2, {0.5f, 0.0f}, true));
  EXPECT_FLOAT_EQ(curve.points[2].y, 0.0625f);

  // The first point slides right along y = 0, short of the second; the last along y = 1.
  EXPECT_TRUE(drag_curve_point(curve, 0, {0.9f, 0.7f}, true));
  EXPECT_EQ(curve.points[0], (CurvePoint{0.24f, 0.0f}));
  EXPECT_TRUE(drag_curve_point(curve, 4, {0.0f, 0.2f}, true));
  EXPECT_EQ(curve.points[4], (CurvePoint{0.76f, 1.0f}));

  // Now the first point sits right of x = 0: a drag starting left of it inserts nothing.
  const PressureCurve before = curve;
  EXPECT_FALSE(begin_curve_drag(curve, kPlot, at(0.1f, 0.0f), true).has_value());
  EXPECT_EQ(curve, before);
}

TEST(CurveEditorGeometry, PickRadiusAndTheEightPointLimit) {
  const Pts three{{0, 0}, {0.5f, 0.5f}, {1, 1}};
  const CurveScreenPos handle = at(0.5f, 0.5f);
  // 9 points away still picks; 10 points away inserts a new point instead.
  PressureCurve near = PressureCurve::make_points(three);
  EXPECT_EQ(begin_curve_drag(near, kPlot, {handle.x, handle.y + 9.0f}, false), 1u);
  EXPECT_EQ(near.points.size(), 3u);
  PressureCurve far = PressureCurve::make_points(three);
  EXPECT_EQ(begin_curve_drag(far, kPlot, {handle.x + 10.0f, handle.y}, false), 2u);
  EXPECT_EQ(far.points.size(), 4u);

  // Of two handles at the same distance, the earlier wins.
  // (A plot of 128 points keeps these screen positions exact: 64 and 72, met at 68.)
  const CurvePlot exact{0.0f, 0.0f, 128.0f, 128.0f};
  const Pts pair{{0, 0}, {0.5f, 0.5f}, {0.5625f, 0.5f}, {1, 1}};
  EXPECT_EQ(pick_curve_point(pair, exact, {68.0f, 64.0f}, false), 1u);
  EXPECT_EQ(pick_curve_point(pair, exact, {68.5f, 64.0f}, false), 2u);

  Pts eight;
  for (int i = 0; i < 8; ++i) eight.push_back({i / 7.0f, i / 7.0f});
  PressureCurve full = PressureCurve::make_points(eight);
  EXPECT_FALSE(begin_curve_drag(full, kPlot, at(0.3f, 0.9f), false).has_value());
  EXPECT_EQ(full.points.size(), 8u);
}

TEST(CurveEditorGeometry, BrokenCurvesStayWithinTheirList) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<PressureCurve> broken = {
      PressureCurve::make_points({}),
      PressureCurve::make_points(Pts{{0.5f, 0.5f}}),
      PressureCurve::make_points(Pts{{0, 0}, {0.6f, 0.9f}, {0.4f, 0.1f}, {1, 1}}),  // x falls, y falls
      PressureCurve::make_points(Pts{{0, 0}, {nan, nan}, {1, 1}}),
      PressureCurve::make_points(Pts(10, CurvePoint{0.5f, 0.5f})),
      PressureCurve::make_gamma(nan),
  };
  for (const bool large : {false, true}) {
    for (PressureCurve curve : broken) {
      for (const CurveScreenPos pointer : {at(0.5f, 0.5f), at(0.45f, 0.2f), at(0.0f, 0.0f)}) {
        if (const auto index = begin_curve_drag(curve, kPlot, pointer, large)) {
          ASSERT_LT(*index, curve.points.size());
          drag_curve_point(curve, *index, {0.7f, 0.7f}, large);
        }
        remove_curve_point(curve, kPlot, pointer, large);
      }
      EXPECT_FALSE(drag_curve_point(curve, 99, {0.5f, 0.5f}, large));
    }
  }
}

}  // namespace
}  // namespace tamsel::ui
