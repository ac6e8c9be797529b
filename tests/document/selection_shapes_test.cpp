#include "document/selection_shapes.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <numeric>
#include <string>
#include <vector>

namespace tamsel::document {
namespace {

using Points = std::vector<std::array<float, 2>>;

std::uint8_t shape_byte(const SelectionMask& s, std::uint64_t x, std::uint64_t y) { return s.mask[y * s.width + x]; }

double covered_area(const SelectionMask& s) {
  return std::accumulate(s.mask.begin(), s.mask.end(), 0.0) / 255.0;
}

Points circle_lasso(float cx, float cy, float r, int n) {
  Points p;
  for (int i = 0; i < n; ++i) {
    const double t = 2 * std::numbers::pi * i / n;
    p.push_back({static_cast<float>(cx + r * std::cos(t)), static_cast<float>(cy + r * std::sin(t))});
  }
  return p;
}

// The area of a closed polygon (shoelace).
double polygon_area(const Points& p) {
  double a = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const auto& u = p[i];
    const auto& v = p[(i + 1) % p.size()];
    a += double(u[0]) * v[1] - double(v[0]) * u[1];
  }
  return std::abs(a) / 2;
}

TEST(SelectionShapes, PolygonCoverageTable) {
  struct Case {
    const char* name;
    Points points;
    std::vector<std::array<int, 3>> bytes;  // x, y, expected byte
    PixelBounds coverage_bounds;
  };
  const Case cases[] = {
      {"square on whole pixels",
       {{2, 2}, {6, 2}, {6, 6}, {2, 6}},
       {{2, 2, 255}, {5, 5, 255}, {1, 3, 0}, {6, 3, 0}, {3, 6, 0}},
       {true, 1, 1, 7, 7}},
      {"square on half pixels",
       {{2.5f, 2.5f}, {6.5f, 2.5f}, {6.5f, 6.5f}, {2.5f, 6.5f}},
       {{3, 3, 255}, {2, 4, 128}, {6, 4, 128}, {4, 2, 128}, {4, 6, 128}, {2, 2, 64}, {1, 4, 0}}},
      {"bow tie: both lobes",
       {{0, 0}, {20, 10}, {20, 0}, {0, 10}},
       {{2, 5, 255}, {17, 5, 255}, {10, 1, 0}, {10, 8, 0}}},
      {"pentagram: the inner pentagon stays out",
       {{20, 2}, {31.8f, 38}, {1, 15.8f}, {39, 15.8f}, {8.2f, 38}},
       {{20, 22, 0}, {20, 6, 255}, {4, 16, 255}, {36, 16, 255}}},
      {"clipped at the canvas", {{-10, -10}, {10, -10}, {10, 4}, {-10, 4}}, {{0, 0, 255}, {9, 3, 255}, {10, 3, 0}},
       {true, 0, 0, 11, 5}},
      {"two points write nothing", {{3, 3}, {9, 9}}, {{5, 5, 0}}, {}},
  };
  for (const Case& c : cases) {
    SelectionMask s = create_canvas_byte_texture(48, 40);
    set_coverage_polygon(s, c.points, SelectionMode::replace, {});
    for (const auto& [x, y, v] : c.bytes) EXPECT_EQ(shape_byte(s, x, y), v) << c.name << " at " << x << "," << y;
    if (c.points.size() < 3 || c.coverage_bounds.present) EXPECT_EQ(s.coverage_bounds, c.coverage_bounds) << c.name;
  }
  // A polygon that writes nothing empties a Replace selection.
  SelectionMask s = create_canvas_byte_texture(16, 16);
  set_coverage_rect(s, 2, 2, 8, 8, SelectionMode::replace, {});
  set_coverage_polygon(s, Points{{1, 1}, {5, 5}}, SelectionMode::replace, {});
  EXPECT_FALSE(s.has_selection);
}

TEST(SelectionShapes, EllipseCoverageTable) {
  SelectionMask s = create_canvas_byte_texture(100, 90);
  set_coverage_ellipse(s, 40.5f, 40.5f, 60.5f, 60.5f, SelectionMode::replace, {});  // radius 10 about (50.5, 50.5)
  EXPECT_EQ(shape_byte(s, 50, 50), 255);
  for (const auto& [x, y] : std::vector<std::array<int, 2>>{{60, 50}, {40, 50}, {50, 40}, {50, 60}})
    EXPECT_EQ(shape_byte(s, x, y), 128) << x << "," << y;  // centres on the circle
  EXPECT_EQ(shape_byte(s, 62, 50), 0);
  EXPECT_EQ(shape_byte(s, 56, 56), 255);
  EXPECT_EQ(shape_byte(s, 57, 57), 146);  // centre 9.9 pixels out: just inside the edge
  EXPECT_NEAR(covered_area(s), std::numbers::pi * 100, 3.0);
  EXPECT_EQ(s.coverage_bounds, (PixelBounds{true, 39, 39, 61, 61}));

  // Narrower than a pixel in one direction: nothing.
  set_coverage_ellipse(s, 10, 10, 10.8f, 40, SelectionMode::replace, {});
  EXPECT_FALSE(s.has_selection);
  // Off the canvas's corner: only the part on the canvas.
  set_coverage_ellipse(s, -20, -20, 20, 20, SelectionMode::replace, {});
  EXPECT_EQ(s.coverage_bounds, (PixelBounds{true, 0, 0, 20, 20}));
  EXPECT_NEAR(covered_area(s), std::numbers::pi * 400 / 4, 3.0);
}

// Every shape, hard and feathered: the coverage keeps its area and its
// interior, and the feather reaches past the shape's edge by its margin.
TEST(SelectionShapes, EachShapeWithAntialiasAndFeather) {
  struct Shape {
    const char* name;
    std::uint8_t tool;  // marquee tools; 0 for the polygon writers
    Points points;
    double area;
  };
  const Points lasso = circle_lasso(40, 35, 18.3f, 400);
  const Points polygon{{12.25f, 20.5f}, {60.75f, 14}, {52, 55.5f}};
  const Shape shapes[] = {
      {"rectangle", kRectSelectTool, {{20.5f, 15.25f}, {55.25f, 48.75f}}, 34.75 * 33.5},
      {"ellipse", kEllipseSelectTool, {{20.5f, 15.25f}, {55.25f, 48.75f}}, std::numbers::pi * 17.375 * 16.75},
      {"lasso", 0, lasso, polygon_area(lasso)},
      {"polygon", 0, polygon, polygon_area(polygon)},
  };
  for (const Shape& sh : shapes)
    for (float feather : {0.0f, 3.0f}) {
      SelectionMask s = create_canvas_byte_texture(80, 70);
      s.feather = feather;
      if (sh.tool)
        render_marquee_coverage(s, sh.tool, sh.points[0], sh.points[1], SelectionMode::replace, {});
      else
        set_coverage_polygon(s, sh.points, SelectionMode::replace, {});
      const std::string what = std::string(sh.name) + (feather ? " feathered" : " hard");
      // The box blur truncates, so a feathered shape loses a little.
      EXPECT_NEAR(covered_area(s), sh.area, feather ? sh.area * 0.03 : sh.area * 0.005) << what;
      EXPECT_EQ(shape_byte(s, 40, 33), 255) << what;
      // Partial bytes on the edges; the feather widens the band.
      std::size_t partial = 0;
      for (std::uint8_t b : s.mask) partial += b != 0 && b != 255;
      EXPECT_GT(partial, feather ? 400u : 40u) << what;
      ASSERT_TRUE(s.bounds.present) << what;
      const PixelBounds& b = s.bounds;
      EXPECT_EQ(shape_byte(s, b.x0 / 2, 33), 0) << what;
      if (feather) {
        // Grown by 3 * ceil(3 / 2) + 1 = 7 on each side.
        SelectionMask hard = create_canvas_byte_texture(80, 70);
        if (sh.tool)
          render_marquee_coverage(hard, sh.tool, sh.points[0], sh.points[1], SelectionMode::replace, {});
        else
          set_coverage_polygon(hard, sh.points, SelectionMode::replace, {});
        const PixelBounds& h = hard.coverage_bounds;
        EXPECT_EQ(s.coverage_bounds, (PixelBounds{true, h.x0 - 7, h.y0 - 7, h.x1 + 7, h.y1 + 7})) << what;
        EXPECT_LT(b.x0, hard.bounds.x0) << what;
      }
    }
  // Any other tool draws no marquee.
  SelectionMask s = create_canvas_byte_texture(20, 20);
  render_marquee_coverage(s, 11, {1, 1}, {9, 9}, SelectionMode::replace, {});
  EXPECT_FALSE(s.has_selection);
}

TEST(SelectionShapes, NonFinitePointsWriteNothing) {
  SelectionMask s = create_canvas_byte_texture(20, 20);
  set_coverage_polygon(s, Points{{1, 1}, {std::nanf(""), 5}, {9, 9}}, SelectionMode::replace, {});
  EXPECT_FALSE(s.has_selection);
  set_coverage_ellipse(s, 1, 1, INFINITY, 9, SelectionMode::replace, {});
  EXPECT_FALSE(s.has_selection);
}

}  // namespace
}  // namespace tamsel::document
