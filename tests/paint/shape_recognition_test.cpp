#include "paint/shape_recognition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace tamsel::paint {
namespace {

constexpr float kShapePi = std::numbers::pi_v<float>;

// Points every `step` pixels along a polyline.
std::vector<Vec2> walk(const std::vector<Vec2>& corners, float step = 3) {
  std::vector<Vec2> out{corners[0]};
  for (std::size_t i = 1; i < corners.size(); ++i) {
    const Vec2 a = corners[i - 1], b = corners[i];
    const float len = std::hypot(b.x - a.x, b.y - a.y);
    const int k = std::max(1, static_cast<int>(len / step));
    for (int j = 1; j <= k; ++j) out.push_back({a.x + (b.x - a.x) * j / k, a.y + (b.y - a.y) * j / k});
  }
  return out;
}

std::vector<Vec2> ellipse_pts(float cx, float cy, float rx, float ry, float rot, float from, float sweep, int n) {
  std::vector<Vec2> out;
  const float c = std::cos(rot), s = std::sin(rot);
  for (int i = 0; i < n; ++i) {
    const float t = from + sweep * i / (n - 1);
    const float x = rx * std::cos(t), y = ry * std::sin(t);
    out.push_back({cx + c * x - s * y, cy + s * x + c * y});
  }
  return out;
}

TEST(ShapeRecognition, LinesAndTheEightPointGate) {
  std::vector<Vec2> seven, eight;
  for (int i = 0; i < 7; ++i) seven.push_back({100.0f + i * 10, 50});
  EXPECT_FALSE(recognize_stroke_shape(seven));
  for (int i = 0; i < 8; ++i) eight.push_back({100.0f - i * 4.3f, 50.0f + (i % 2) * 0.5f});
  auto s = recognize_stroke_shape(eight);
  ASSERT_TRUE(s);
  auto* line = std::get_if<ShapeLine>(&*s);
  ASSERT_TRUE(line);
  EXPECT_LT(line->x0, line->x1) << "starts at its left end even when drawn right to left";
  EXPECT_NEAR(line->x0, 100.0f - 7 * 4.3f, 0.01f);
  EXPECT_NEAR(line->x1, 100.0f, 0.01f);
}

TEST(ShapeRecognition, ReversalsAlongOneLine) {
  EXPECT_TRUE(std::holds_alternative<ShapeLine>(*recognize_stroke_shape(walk({{0, 0}, {100, 0}, {20, 0}}))));
  EXPECT_FALSE(recognize_stroke_shape(walk({{0, 0}, {100, 0}, {0, 0}, {100, 0}, {0, 0}, {100, 0}})));
}

TEST(ShapeRecognition, CirclesAndArcs) {
  auto closed = recognize_stroke_shape(ellipse_pts(200, 200, 60, 60, 0, 0, 2 * kShapePi * 0.97f, 120));
  ASSERT_TRUE(closed);
  if (auto* e = std::get_if<ShapeEllipse>(&*closed)) {
    EXPECT_NEAR(e->rx, e->ry, 3);
  } else {
    auto* r = std::get_if<ShapeRotatedEllipse>(&*closed);
    ASSERT_TRUE(r);
    EXPECT_NEAR(r->radius_along, r->radius_across, 3);
  }
  auto open = recognize_stroke_shape(ellipse_pts(200, 200, 60, 60, 0, 0, 2 * kShapePi * 0.6f, 80));
  ASSERT_TRUE(open);
  EXPECT_TRUE(std::holds_alternative<ShapeArc>(*open));
  const auto quarter = ellipse_pts(0, 0, 100, 100, 0, 0, kShapePi / 2, 60);
  auto arc = fit_open_arc_shape(quarter, 157);
  ASSERT_TRUE(arc);
  EXPECT_EQ(arc->first, quarter.front());
  EXPECT_EQ(arc->middle, quarter[30]);
  EXPECT_EQ(arc->last, quarter.back());
  EXPECT_FALSE(fit_open_arc_shape(ellipse_pts(0, 0, 100, 100, 0, 0, 0.3f, 20), 30)) << "too little sweep";
  EXPECT_FALSE(fit_open_arc_shape(ellipse_pts(0, 0, 4, 4, 0, 0, 2.0f, 20), 8)) << "radius below 5";
}

TEST(ShapeRecognition, RectanglesAndPolygons) {
  auto rect = recognize_stroke_shape(walk({{10, 10}, {150, 10}, {150, 90}, {10, 90}, {10, 12}}));
  ASSERT_TRUE(rect);
  EXPECT_TRUE(std::holds_alternative<ShapeRectangle>(*rect));

  auto diamond = recognize_stroke_shape(walk({{100, 20}, {180, 100}, {100, 180}, {20, 100}, {99, 21}}));
  ASSERT_TRUE(diamond);
  auto* poly = std::get_if<ShapePolygon>(&*diamond);
  ASSERT_TRUE(poly);
  EXPECT_EQ(poly->vertices.size(), 4u);

  // A triangle started in the middle of a side.
  auto tri = recognize_stroke_shape(walk({{100, 150}, {200, 150}, {100, 20}, {0, 150}, {98, 150}}));
  ASSERT_TRUE(tri);
  auto* t = std::get_if<ShapePolygon>(&*tri);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->vertices.size(), 3u);
}

TEST(ShapeRecognition, FigureEightIsNoPolygonAndThinStrokesAreNothing) {
  std::vector<Vec2> eight;
  for (int i = 0; i < 160; ++i) {
    const float t = 2 * kShapePi * i / 159;
    eight.push_back({200 + 80 * std::sin(t), 200 + 40 * std::sin(2 * t)});
  }
  auto s = recognize_stroke_shape(eight);
  EXPECT_FALSE(s && std::holds_alternative<ShapePolygon>(*s));
  EXPECT_FALSE(fit_polygon_shape(eight, 180));
  EXPECT_FALSE(recognize_stroke_shape(walk({{0, 0}, {200, 4}, {0, 3}, {200, 1}, {0, 0}})))
      << "closed, but narrower than 6 pixels";
}

TEST(ShapeRecognition, TiltedEllipseAndRatioLimit) {
  const auto tilted = ellipse_pts(300, 300, 120, 30, kShapePi / 6, 0, 2 * kShapePi, 160);
  float mx = 0, my = 0;
  for (const auto& p : tilted) {
    mx += p.x;
    my += p.y;
  }
  mx /= tilted.size();
  my /= tilted.size();
  auto cand = fit_rotated_ellipse_shape(tilted, mx, my, kShapePi / 6);
  ASSERT_TRUE(cand);
  auto s = recognize_stroke_shape(tilted);
  ASSERT_TRUE(s);
  EXPECT_TRUE(std::holds_alternative<ShapeRotatedEllipse>(*s));
  EXPECT_FALSE(fit_rotated_ellipse_shape(ellipse_pts(0, 0, 90, 10, 0, 0, 2 * kShapePi, 100), 0, 0, 0)) << "ratio 9";
}

TEST(ShapeRecognition, SimplifyMatchesTheRecursiveRule) {
  EXPECT_EQ(simplify_polyline(std::vector<Vec2>{{0, 0}, {5, 0.5f}, {10, 0}}, 1).size(), 2u);
  const auto kept = simplify_polyline(std::vector<Vec2>{{0, 0}, {5, 5}, {10, 0}, {15, 5}, {20, 0}}, 1);
  EXPECT_EQ(kept.size(), 5u);
  std::vector<Vec2> zig;
  for (int i = 0; i < 4096; ++i) zig.push_back({float(i), float(i % 2) * 3});
  EXPECT_EQ(simplify_polyline(zig, 1).size(), zig.size()) << "long inputs need no deep recursion";
}

}  // namespace
}  // namespace tamsel::paint
