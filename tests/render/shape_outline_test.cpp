#include "render/shape_outline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "render/drag_snap.h"

namespace tamsel::render {
namespace {

void expect_shape_point_near(ShapePoint got, ShapePoint want, float tolerance = 1e-4f) {
  EXPECT_NEAR(got[0], want[0], tolerance);
  EXPECT_NEAR(got[1], want[1], tolerance);
}

TEST(ShapeControlPoints, EachKindGivesItsDefiningPoints) {
  const struct {
    const char* what;
    RecognisedShape shape;
    std::vector<ShapePoint> want;
  } cases[] = {
      {"line", shape::Line{{1, 2}, {3, 4}}, {{1, 2}, {3, 4}}},
      {"rectangle corners as stored", shape::Rectangle{{10, 10}, {0, 0}}, {{10, 10}, {0, 10}, {0, 0}, {10, 0}}},
      {"ellipse box", shape::Ellipse{{0, 0}, {100, 50}}, {{0, 0}, {100, 0}, {100, 50}, {0, 50}}},
      {"empty polygon", shape::Polygon{}, {}},
      {"arc", shape::Arc{{1, 0}, {0, 1}, {-1, 0}}, {{1, 0}, {0, 1}, {-1, 0}}},
      {"curve", shape::Curve{{0, 0}, {1, 1}, {2, 1}, {3, 0}}, {{0, 0}, {1, 1}, {2, 1}, {3, 0}}},
  };
  for (const auto& c : cases) EXPECT_EQ(shape_control_points(c.shape), c.want) << c.what;

  // A rotated box: a quarter turn swaps the radii's directions.
  const auto corners = shape_control_points(shape::RotatedEllipse{{10, 20}, 4, 2, std::numbers::pi_v<float> / 2});
  ASSERT_EQ(corners.size(), 4u);
  expect_shape_point_near(corners[0], {12, 16});
  expect_shape_point_near(corners[2], {8, 24});
}

TEST(ShapeOutline, EllipseRectangleAndPolygonAreClosed) {
  const ShapeOutline ellipse = shape_outline_points(shape::Ellipse{{0, 0}, {100, 50}});
  EXPECT_TRUE(ellipse.closed);
  ASSERT_EQ(ellipse.points.size(), 96u);
  expect_shape_point_near(ellipse.points[0], {100, 25});
  expect_shape_point_near(ellipse.points[24], {50, 50}, 1e-3f);

  const ShapeOutline rect = shape_outline_points(shape::Rectangle{{10, 10}, {0, 0}});
  EXPECT_TRUE(rect.closed);
  EXPECT_EQ(rect.points, (std::vector<ShapePoint>{{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
  // A NaN coordinate takes the first corner's value.
  const ShapeOutline damaged = shape_outline_points(shape::Rectangle{{1, 2}, {std::nanf(""), 8}});
  EXPECT_EQ(damaged.points, (std::vector<ShapePoint>{{1, 2}, {1, 2}, {1, 8}, {1, 8}}));

  const ShapeOutline empty = shape_outline_points(shape::Polygon{});
  EXPECT_TRUE(empty.closed);
  EXPECT_TRUE(empty.points.empty());
  const ShapeOutline line = shape_outline_points(shape::Line{{1, 2}, {3, 4}});
  EXPECT_FALSE(line.closed);
  EXPECT_EQ(line.points.size(), 2u);
}

TEST(ShapeOutline, UnrotatedRotatedEllipseEqualsTheEllipse) {
  const ShapeOutline plain = shape_outline_points(shape::Ellipse{{-10, 4}, {30, 24}});
  const ShapeOutline rotated = shape_outline_points(shape::RotatedEllipse{{10, 14}, 20, 10, 0});
  EXPECT_EQ(plain.points, rotated.points);
  EXPECT_TRUE(rotated.closed);
}

TEST(ShapeOutline, ArcSweepsThroughTheMiddlePointEitherWay) {
  const auto check = [](const ShapeOutline& arc, ShapePoint first, ShapePoint last) {
    EXPECT_FALSE(arc.closed);
    ASSERT_EQ(arc.points.size(), 49u);  // a half turn: 48 segments
    expect_shape_point_near(arc.points.front(), first);
    expect_shape_point_near(arc.points.back(), last);
    expect_shape_point_near(arc.points[24], {0, 1});
    for (const auto& p : arc.points) EXPECT_NEAR(std::hypot(p[0], p[1]), 1.0f, 1e-5f);
  };
  const ShapeOutline forward = shape_outline_points(shape::Arc{{1, 0}, {0, 1}, {-1, 0}});
  check(forward, {1, 0}, {-1, 0});
  EXPECT_GT(forward.points[1][1], 0.0f) << "angle increases from 0";
  const ShapeOutline backward = shape_outline_points(shape::Arc{{-1, 0}, {0, 1}, {1, 0}});
  check(backward, {-1, 0}, {1, 0});
  EXPECT_GT(backward.points[1][1], 0.0f) << "angle decreases from pi";

  // Collinear points stay as they are; a tiny arc has at least 8 segments, a
  // near-full turn at most 96.
  const ShapeOutline straight = shape_outline_points(shape::Arc{{0, 0}, {1, 1}, {2, 2}});
  EXPECT_EQ(straight.points, (std::vector<ShapePoint>{{0, 0}, {1, 1}, {2, 2}}));
  EXPECT_FALSE(straight.closed);
  const auto on_circle = [](float a) { return ShapePoint{10 * std::cos(a), 10 * std::sin(a)}; };
  EXPECT_EQ(shape_outline_points(shape::Arc{on_circle(0), on_circle(0.1f), on_circle(0.2f)}).points.size(), 9u);
  EXPECT_EQ(shape_outline_points(shape::Arc{{1, 0}, {-1, 0.001f}, {1, -0.001f}}).points.size(), 97u);
}

TEST(ShapeOutline, CurvePassesThroughItsPointsWithClampedSegments) {
  // Evenly spaced on a line of length 30: 10 segments raised to 16.
  const ShapeOutline line = shape_outline_points(shape::Curve{{0, 0}, {10, 0}, {20, 0}, {30, 0}});
  EXPECT_FALSE(line.closed);
  ASSERT_EQ(line.points.size(), 17u);
  EXPECT_EQ(line.points.back(), (ShapePoint{30, 0}));

  // Unevenly spaced on a line: the control points overshoot (length 12 + 72
  // + 6 = 90, 30 segments), and t = 1/3 and 2/3 fall on samples 10 and 20.
  const ShapeOutline uneven = shape_outline_points(shape::Curve{{0, 0}, {10, 0}, {40, 0}, {54, 0}});
  ASSERT_EQ(uneven.points.size(), 31u);
  expect_shape_point_near(uneven.points[10], {10, 0}, 1e-3f);
  expect_shape_point_near(uneven.points[20], {40, 0}, 1e-3f);
  EXPECT_EQ(uneven.points.back(), (ShapePoint{54, 0}));

  const float inf = std::numeric_limits<float>::infinity();
  const ShapeOutline broken = shape_outline_points(shape::Curve{{0, 0}, {inf, 1}, {2, 2}, {3, 3}});
  EXPECT_EQ(broken.points, (std::vector<ShapePoint>{{0, 0}, {3, 3}}));
  EXPECT_EQ(shape_outline_points(shape::Curve{{0, 0}, {1e6f, 0}, {-1e6f, 0}, {1e6f, 1e6f}}).points.size(), 193u);
}

TEST(SnapTo15Degrees, NearestStepKeepsTheLength) {
  const float deg = std::numbers::pi_v<float> / 180.0f;
  const auto at_angle = [&](float degrees) {
    return ShapePoint{100 * std::cos(degrees * deg), 100 * std::sin(degrees * deg)};
  };
  const struct {
    const char* what;
    ShapePoint start, end, want;
  } cases[] = {
      {"(10, 1) snaps flat", {0, 0}, {10, 1}, {std::sqrt(101.0f), 0}},
      {"just above 7.5 degrees", {0, 0}, at_angle(7.6f), at_angle(15)},
      {"just below 7.5 degrees", {0, 0}, at_angle(7.4f), at_angle(0)},
      {"just below -7.5 degrees", {0, 0}, at_angle(-7.6f), at_angle(-15)},
      {"from another start", {5, 5}, {5 + 3, 5 + 40}, {5, 5 + std::sqrt(1609.0f)}},
      {"shorter than 0.001", {1, 1}, {1.0005f, 1.0003f}, {1.0005f, 1.0003f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    expect_shape_point_near(snap_to_15_degrees(c.start, c.end), c.want, 1e-3f);
  }
}

}  // namespace
}  // namespace tamsel::render
