#include "paint/dab_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tamsel::paint {
namespace {

BrushData round_brush() {
  BrushData b;
  b.size_dynamics.by_pressure = false;
  return b;
}

TEST(DabGeometry, StepForPressure) {
  BrushData b = round_brush();
  b.size = 0;
  EXPECT_EQ(dab_size_for_pressure(b, 1.0f), 0.5f);
  BrushData ribbon = b;
  ribbon.ribbon = true;
  ribbon.tip = std::make_shared<TipImage>(TipImage{{255}, 1, 1});
  EXPECT_EQ(dab_size_for_pressure(ribbon, 1.0f), 1.0f);

  b.size = 100;
  b.auto_spacing = true;
  b.auto_spacing_coefficient = 1;
  EXPECT_FLOAT_EQ(dab_size_for_pressure(b, 1.0f), 10.0f);
  b.auto_spacing_coefficient = 5;
  EXPECT_FLOAT_EQ(dab_size_for_pressure(b, 1.0f), 20.0f);

  BrushData plain = round_brush();
  plain.size = 20;
  plain.spacing = 0.1f;
  EXPECT_FLOAT_EQ(dab_size_for_pressure(plain, 1.0f), 2.0f);
}

TEST(DabGeometry, StepAlongSegment) {
  BrushData b = round_brush();
  b.spacing = 0.1f;
  for (float a : {0.0f, 0.7f, 2.0f, -2.5f}) {
    const auto s = dab_step_along_segment(b, 40, 1, {std::cos(a), std::sin(a)}, 0.3f);
    EXPECT_NEAR(s.step, 4.0f, 1e-4f) << a;
    EXPECT_NEAR(s.ratio, 0.1f, 1e-5f) << a;
  }
  const auto along_x = dab_step_along_segment(b, 40, 0.5f, {1, 0}, 0);
  const auto along_y = dab_step_along_segment(b, 40, 0.5f, {0, 1}, 0);
  EXPECT_NEAR(along_x.step, 4.0f, 1e-4f);
  EXPECT_NEAR(along_y.step, 2.0f, 1e-4f);
  // Never less than half a pixel.
  EXPECT_NEAR(dab_step_along_segment(b, 4, 0.5f, {0, 1}, 0).step, 0.5f, 1e-6f);
  // Degenerate direction gives the major axis.
  EXPECT_NEAR(dab_step_along_segment(b, 40, 0.5f, {0, 0}, 0).step, 4.0f, 1e-5f);
}

TEST(DabGeometry, EllipseExit) {
  BrushData b = round_brush();
  b.spacing = 0.1f;  // step 2 at diameter 20
  auto l = ellipse_exit_fraction(b, 20, 1, 0, {0, 0}, {10, 0});
  ASSERT_TRUE(l);
  EXPECT_NEAR(*l, 0.2f, 1e-5f);
  EXPECT_EQ(ellipse_exit_fraction(b, 20, 1, 0, {3, 0}, {10, 0}), 0.0f);
  EXPECT_FALSE(ellipse_exit_fraction(b, 20, 1, 0, {0, 0}, {0, 0}));
  EXPECT_FALSE(ellipse_exit_fraction(b, 20, 1, 0, {0, 0}, {1, 0})) << "move ends inside";
  EXPECT_FALSE(ellipse_exit_fraction(b, 20, 1, std::nanf(""), {0, 0}, {10, 0}));
}

int count_pieces(const BezierPiece& p, bool dynamics) {
  CurveFlattener f;
  f.reset(p, dynamics, false);
  int n = 0;
  float last_t = 0;
  while (auto q = next_flattened_point(f)) {
    EXPECT_GE(q->t, last_t);
    last_t = q->t;
    ++n;
  }
  EXPECT_EQ(last_t, 1.0f);
  return n;
}

TEST(DabGeometry, Flattening) {
  // Straight, controls at thirds: one piece.
  EXPECT_EQ(count_pieces({{0, 0}, {10, 0}, {20, 0}, {30, 0}}, false), 1);
  // Straight but controls bunched: flat, yet split when the dynamics vary.
  const BezierPiece bunched{{0, 0}, {2, 0}, {4, 0}, {30, 0}};
  EXPECT_EQ(count_pieces(bunched, false), 1);
  EXPECT_GT(count_pieces(bunched, true), 1);
  // A bulge is split, never past depth 10 (at most 1024 pieces).
  const int bulge = count_pieces({{0, 0}, {0, 100}, {100, 100}, {100, 0}}, false);
  EXPECT_GT(bulge, 4);
  EXPECT_LE(bulge, 1024);
  EXPECT_EQ(count_pieces({{0, 0}, {0, 1e6f}, {1e6f, 1e6f}, {1e6f, 0}}, true), 1024);
}

TEST(DabGeometry, SplitKeepsCurveAndRanges) {
  const BezierPiece p{{0, 0}, {0, 10}, {10, 10}, {10, 0}, 0.25f, 0.75f, 2};
  auto [a, b] = split_bezier_at(p, 0.5f);
  EXPECT_EQ(a.end, b.start);
  EXPECT_EQ(a.t1, 0.5f);
  EXPECT_EQ(b.t0, 0.5f);
  EXPECT_EQ(a.depth, 3);
  EXPECT_FLOAT_EQ(a.end.x, 5.0f);
  EXPECT_FLOAT_EQ(a.end.y, 7.5f);
  auto [c, d] = split_bezier_at(p, 2.0f);  // clamped to 1
  EXPECT_EQ(c.end, p.end);
  (void)d;
}

TEST(DabGeometry, CatmullRomSegments) {
  const std::vector<Vec2> two{{0, 0}, {10, 0}};
  EXPECT_TRUE(catmull_rom_segment_point(two, 2, true, 0));
  EXPECT_FALSE(catmull_rom_segment_point(two, 2, true, 1)) << "two points with the closed flag are open";
  const std::vector<Vec2> pts{{0, 0}, {10, 0}, {20, 5}, {30, 0}};
  EXPECT_FALSE(catmull_rom_segment_point(pts, 4, false, 3));
  EXPECT_TRUE(catmull_rom_segment_point(pts, 4, true, 3));
  auto seg = catmull_rom_segment_point(pts, 4, false, 1);
  ASSERT_TRUE(seg);
  EXPECT_NEAR(seg->start.x, 10, 1e-4f);
  EXPECT_NEAR(seg->end.x, 20, 1e-4f);
  EXPECT_NEAR(seg->end.y, 5, 1e-4f);
  // Collinear points give a straight Bezier: one flat piece.
  const std::vector<Vec2> line{{0, 0}, {10, 0}, {20, 0}, {30, 0}};
  auto s = catmull_rom_segment_point(line, 4, false, 1);
  ASSERT_TRUE(s);
  EXPECT_EQ(count_pieces(*s, false), 1);
}

TEST(DabGeometry, DynamicsChanged) {
  BrushData b;  // size and flow by pressure, round
  DabAttributes a, c;
  c.pressure = 0.5f;
  auto r = dab_dynamics_changed(b, a, c);
  EXPECT_TRUE(r.dynamics_vary);
  EXPECT_FALSE(r.shape_varies);
  b.roundness = 0.5f;
  EXPECT_TRUE(dab_dynamics_changed(b, a, c).shape_varies);
  b.ribbon = true;
  b.tip = std::make_shared<TipImage>(TipImage{{255}, 1, 1});
  EXPECT_FALSE(dab_dynamics_changed(b, a, c).shape_varies);
  BrushData none;
  none.size_dynamics.by_pressure = none.flow_dynamics.by_pressure = false;
  EXPECT_FALSE(dab_dynamics_changed(none, a, c).dynamics_vary);
  c.flow_mul = 0.5f;
  EXPECT_TRUE(dab_dynamics_changed(none, a, c).dynamics_vary);
}

}  // namespace
}  // namespace tamsel::paint
