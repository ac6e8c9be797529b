#include "vector/path_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tamsel::vector {
namespace {

TEST(PathPointTextTest, TransformedPointIsTrimmedTextOrAFailure) {
  EXPECT_EQ(format_path_point({}, 1.0f, 2.0f).value(), "1 2");
  PathAffine m{2.0f, 0.0f, 0.0f, 0.5f, 10.0f, -3.0f};
  EXPECT_EQ(format_path_point(m, 1.25f, 4.0f).value(), "12.5 -1");
  PathAffine inf_scale{std::numeric_limits<float>::infinity(), 0, 0, 1, 0, 0};
  const auto failed = format_path_point(inf_scale, 1.0f, 0.0f);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message, "Non-finite vector path");
}

TEST(HalfCirclePointsTest, SegmentCountFollowsTheRadiusAndPointsLieOnTheArc) {
  struct Case {
    double r;
    std::size_t inner;
  };
  for (const Case& c : {Case{0.0, 0}, Case{-1.0, 0}, Case{0.05, 3}, Case{10000.0, 511}}) {
    std::vector<std::array<float, 2>> pts;
    append_half_circle_points(pts, 5.0, 5.0, 1.0, 0.0, c.r);
    EXPECT_EQ(pts.size(), c.inner) << c.r;
  }
  // Radius 2: theta = acos(0.95), n = ceil(pi / theta) = 10.
  std::vector<std::array<float, 2>> pts;
  append_half_circle_points(pts, 1.0, 1.0, 1.0, 0.0, 2.0);
  ASSERT_EQ(pts.size(), 9u);
  for (const auto& p : pts) EXPECT_NEAR(std::hypot(p[0] - 1.0, p[1] - 1.0), 2.0, 1e-5);
  // Halfway round from +x the arc passes (cx, cy - r).
  EXPECT_NEAR(pts[4][0], 1.0f, 1e-5);
  EXPECT_NEAR(pts[4][1], -1.0f, 1e-5);
}

TEST(FlattenedPolygonTest, AMoveToKeepsOnlyListsOfThreeOrMorePoints) {
  FlattenedPolygonCollector c;
  c.move_to(0, 0);
  c.line_to(1, 0);
  c.line_to(1, 1);
  c.move_to(5, 5);  // closes a three-point list
  c.line_to(6, 5);
  c.move_to(9, 9);  // a two-point list is dropped
  ASSERT_EQ(c.polygons.size(), 1u);
  EXPECT_EQ(c.polygons[0].size(), 3u);
  EXPECT_EQ(c.current, (std::vector<std::array<double, 2>>{{9, 9}}));
}

}  // namespace
}  // namespace tamsel::vector
