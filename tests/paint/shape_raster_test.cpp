// The raster shape tools' pixels: rectangles and ellipses tested at pixel
// centres, the point lists of curves and vector outlines, the gradient ramp
// and the polyline stroker.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "paint/shape_raster.h"

namespace tamsel::paint {
namespace {

constexpr settings::RgbColor kShapeInk{200, 10, 60};

struct ShapeBuffer {
  std::uint64_t w, h;
  std::vector<std::uint8_t> px;
  ShapeBuffer(std::uint64_t w_, std::uint64_t h_) : w(w_), h(h_), px(w_ * h_ * 4, 0) {}
  PixelRect all() const { return {0, 0, w - 1, h - 1}; }
  bool on(std::uint64_t x, std::uint64_t y) const { return px[(y * w + x) * 4 + 3] == 255; }
  std::size_t count() const {
    std::size_t n = 0;
    for (std::uint64_t i = 0; i < w * h; ++i) n += px[i * 4 + 3] == 255;
    return n;
  }
};

TEST(ShapeRaster, RectangleOutlineAndFill) {
  // Centres 2.5 .. 7.5 across and 2.5 .. 5.5 down lie in the box; with line
  // width 1 the ring is the outermost pixel of that 6 x 4 block.
  ShapeBuffer ring(12, 10), solid(12, 10);
  raster_rectangle(ring.px, 12, ring.all(), {8, 6}, {2, 2}, 1.0f, false, kShapeInk);
  raster_rectangle(solid.px, 12, solid.all(), {2, 2}, {8, 6}, 1.0f, true, kShapeInk);
  EXPECT_EQ(ring.count(), 16u);
  EXPECT_EQ(solid.count(), 24u);
  EXPECT_TRUE(ring.on(2, 2) && ring.on(7, 5) && ring.on(2, 4));
  EXPECT_FALSE(ring.on(3, 3)) << "inside the outline";
  EXPECT_FALSE(ring.on(1, 2) || ring.on(8, 2)) << "outside the span";
  EXPECT_EQ(ring.px[(2 * 12 + 2) * 4], 200);
  // Written only inside the clip; an off-canvas box writes nothing.
  ShapeBuffer clipped(12, 10);
  raster_rectangle(clipped.px, 12, {0, 0, 4, 9}, {2, 2}, {8, 6}, 1.0f, true, kShapeInk);
  EXPECT_EQ(clipped.count(), 3u * 4u);
  ShapeBuffer off(12, 10);
  raster_rectangle(off.px, 12, off.all(), {-9, -9}, {-2, -3}, 1.0f, true, kShapeInk);
  EXPECT_EQ(off.count(), 0u);
}

TEST(ShapeRaster, EllipseRingAndThinEllipses) {
  ShapeBuffer solid(20, 20), ring(20, 20), thin(20, 20);
  raster_ellipse(solid.px, 20, solid.all(), {2, 2}, {18, 18}, 2.0f, true, kShapeInk);
  raster_ellipse(ring.px, 20, ring.all(), {2, 2}, {18, 18}, 2.0f, false, kShapeInk);
  EXPECT_TRUE(solid.on(10, 10) && solid.on(2, 10) && solid.on(17, 10));
  EXPECT_FALSE(solid.on(2, 2)) << "the box's corner is outside";
  EXPECT_TRUE(ring.on(2, 10) && ring.on(10, 17));
  EXPECT_FALSE(ring.on(10, 10) || ring.on(5, 10)) << "inside the inner ellipse";
  EXPECT_LT(ring.count(), solid.count());
  // Symmetric about both axes.
  for (std::uint64_t y = 0; y < 20; ++y)
    for (std::uint64_t x = 0; x < 20; ++x) EXPECT_EQ(solid.on(x, y), solid.on(19 - x, 19 - y)) << x << "," << y;
  // A radius below 0.5 paints nothing.
  raster_ellipse(thin.px, 20, thin.all(), {2, 2}, {2.9f, 18}, 1.0f, true, kShapeInk);
  EXPECT_EQ(thin.count(), 0u);
}

TEST(ShapeRaster, PreviewRegionGrowsAndClips) {
  const auto r = shape_preview_region({10, 20}, {30, 25}, 2.0f, 100, 100);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->x0, 0u);  // 10 - 16
  EXPECT_EQ(r->y0, 4u);
  EXPECT_EQ(r->x1, 46u);
  EXPECT_EQ(r->y1, 41u);
  EXPECT_FALSE(shape_preview_region({-100, -100}, {-50, -60}, 2.0f, 100, 100));
}

TEST(ShapePoints, CurvesAndVectorOutlines) {
  const auto cubic = straight_cubic_points({0, 0}, {30, 60});
  EXPECT_EQ(cubic[1], (Vec2{10, 20}));
  EXPECT_EQ(cubic[2], (Vec2{20, 40}));
  EXPECT_EQ(cubic[3], (Vec2{30, 60}));
  struct Case {
    float radius;
    std::size_t points;
  };
  for (const Case& c : std::vector<Case>{{100, 105}, {2, 16}, {1000, 256}}) {
    EXPECT_EQ(closed_shape_points(true, {0, 0}, {2 * c.radius, 2 * c.radius}).size(), c.points) << c.radius;
  }
  EXPECT_EQ(closed_shape_points(false, {5, 8}, {1, 2}),
            (std::vector<Vec2>{{1, 2}, {5, 2}, {5, 8}, {1, 8}}));
  EXPECT_TRUE(closed_shape_points(false, {1, 1}, {2.5f, 2.9f}).empty()) << "neither side 2 px long";
  EXPECT_EQ(closed_shape_points(true, {1, 1}, {1.5f, 3.0f}).size(), 16u) << "one side long enough";
}

TEST(ShapeGradient, RampFollowsStopsAndReverse) {
  settings::ToolGradient g;
  g.stops = {{0.0f, {0, 0, 0}, 255, false}, {1.0f, {255, 255, 255}, 255, true}};
  const GradientRamp ramp = gradient_tool_ramp(g, {9, 99, 199});
  EXPECT_EQ(ramp[0], 0);
  EXPECT_EQ(ramp[255 * 4], 9) << "the main-colour stop";
  EXPECT_EQ(ramp[255 * 4 + 2], 199);
  g.reverse = true;
  const GradientRamp reversed = gradient_tool_ramp(g, {9, 99, 199});
  for (std::size_t i = 0; i < 256; ++i) EXPECT_EQ(reversed[i * 4 + 1], ramp[(255 - i) * 4 + 1]) << i;
}

TEST(ShapePolyline, DabsAlongTheLineAndTheSameEveryTime) {
  BrushData brush;
  brush.hardness = 1.0f;
  const PixelRect region{0, 0, 79, 39};
  const std::vector<Vec2> points{{10, 20}, {70, 20}};
  const auto stroke_once = [&] {
    std::vector<std::uint8_t> color(80 * 40 * 4, 0);
    std::vector<float> coverage(80 * 40, 0.0f);
    const auto rect = stroke_polyline({color, coverage, region}, points, false, 8.0f, brush, kShapeInk);
    return std::make_pair(rect, color);
  };
  const auto [rect, color] = stroke_once();
  ASSERT_TRUE(rect);
  EXPECT_LE(rect->x0, 6u);
  EXPECT_GE(rect->x1, 73u);
  EXPECT_GT(color[(20 * 80 + 40) * 4 + 3], 200) << "covered along the line";
  EXPECT_EQ(color[(20 * 80 + 40) * 4], 200);
  EXPECT_EQ(color[(5 * 80 + 40) * 4 + 3], 0) << "nothing far from it";
  EXPECT_EQ(stroke_once().second, color) << "the same shape strokes the same way";
  EXPECT_NE(polyline_jitter_seed(points), polyline_jitter_seed(std::vector<Vec2>{{11, 20}, {70, 20}}));
  // A region offset on the canvas receives the same dabs in its own coordinates.
  std::vector<std::uint8_t> part(40 * 40 * 4, 0);
  std::vector<float> cover(40 * 40, 0.0f);
  stroke_polyline({part, cover, {40, 0, 79, 39}}, points, false, 8.0f, brush, kShapeInk);
  EXPECT_EQ(part[(20 * 40 + 10) * 4 + 3], color[(20 * 80 + 50) * 4 + 3]);
}

}  // namespace
}  // namespace tamsel::paint
