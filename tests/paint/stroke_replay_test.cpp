// Replaying an editable stroke: it paints what the brush engine paints for
// the same samples, the same way every time; a closed stroke returns to its
// first point. Shape outlines become evenly spaced points with extra points
// at sharp corners only. The bounds hold everything the stroke paints.

#include "paint/stroke_replay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "paint/dab_generation.h"

namespace tamsel::paint {
namespace {

constexpr std::uint32_t kReplayW = 160, kReplayH = 120;

document::VectorStroke replay_test_stroke(std::vector<document::VPoint> points, bool closed) {
  BrushData brush = default_brush();
  brush.size = 12;
  brush.stabilizer = 0;
  brush.tip_orientation = 2;  // fixed: the first dab does not depend on the initial direction
  brush.stroke_color_jitter = {0.3f, 0.2f, 0.1f};  // seeded jitter must repeat too
  document::VectorStroke s;
  s.points = std::move(points);
  s.closed = closed;
  s.color = {30, 160, 220};
  s.brush = std::make_shared<const BrushData>(brush);
  s.bounds = vector_stroke_bounds(s.points, brush, 1.0f);
  return s;
}

std::vector<document::VPoint> replay_zigzag() {
  std::vector<document::VPoint> pts;
  for (int i = 0; i < 6; ++i) {
    document::VPoint p;
    p.x = 20.0f + 22.0f * float(i);
    p.y = i % 2 ? 30.0f : 80.0f;
    p.pressure = 0.4f + 0.1f * float(i);
    p.time = float(i) / 64.0f;
    pts.push_back(p);
  }
  return pts;
}

StrokeBuffers replay_buffers() {
  StrokeBuffers b;
  EXPECT_TRUE(ensure_stroke_buffers(b, kReplayW, kReplayH));
  return b;
}

TEST(StrokeReplay, PaintsWhatTheEngineStampsAndRepeatsExactly) {
  const document::VectorStroke stroke = replay_test_stroke(replay_zigzag(), false);
  StrokeBuffers engine = replay_buffers(), first = replay_buffers(), second = replay_buffers();
  std::vector<StrokeSample> samples;
  for (const auto& p : stroke.points) samples.push_back(stroke_sample_of(p));
  const auto engine_rect = stamp_stroke_samples(*stroke.brush, 30, 160, 220, samples, 1.0f, engine);
  const auto rect = replay_layer_stroke(stroke, first);
  ASSERT_TRUE(rect && engine_rect);
  EXPECT_EQ(*rect, *engine_rect);
  EXPECT_EQ(first.color, engine.color);
  replay_layer_stroke(stroke, second);
  EXPECT_EQ(second.color, first.color) << "same seeds, same colour jitter";
  EXPECT_EQ(second.coverage, first.coverage);
  // Nothing is painted outside the bounds.
  for (std::uint64_t y = 0; y < kReplayH; ++y) {
    for (std::uint64_t x = 0; x < kReplayW; ++x) {
      if (first.color[(y * kReplayW + x) * 4 + 3] == 0) continue;
      EXPECT_TRUE(float(x) >= stroke.bounds[0] && float(x) <= stroke.bounds[2] && float(y) >= stroke.bounds[1] &&
                  float(y) <= stroke.bounds[3])
          << x << "," << y;
    }
  }
}

TEST(StrokeReplay, ClosedStrokesReturnToTheirFirstPoint) {
  std::vector<document::VPoint> tri(3);
  tri[0].x = 30, tri[0].y = 30, tri[1].x = 130, tri[1].y = 30, tri[2].x = 80, tri[2].y = 100;
  StrokeBuffers open = replay_buffers(), closed = replay_buffers();
  replay_layer_stroke(replay_test_stroke(tri, false), open);
  replay_layer_stroke(replay_test_stroke(tri, true), closed);
  const auto painted = [](const StrokeBuffers& b) {
    std::size_t n = 0;
    for (std::size_t i = 3; i < b.color.size(); i += 4) n += b.color[i] != 0;
    return n;
  };
  EXPECT_GT(painted(closed), painted(open) + 500) << "the closed stroke paints a way back to its start";
  // Two points are fed as they are, closed or not.
  std::vector<document::VPoint> two(tri.begin(), tri.begin() + 2);
  StrokeBuffers a = replay_buffers(), b = replay_buffers();
  replay_layer_stroke(replay_test_stroke(two, false), a);
  replay_layer_stroke(replay_test_stroke(two, true), b);
  EXPECT_EQ(a.color, b.color);
  StrokeBuffers none = replay_buffers();
  EXPECT_FALSE(replay_layer_stroke(replay_test_stroke({}, false), none));
}

TEST(StrokeReplay, ShapeOutlinePoints) {
  // A 10 px segment: 3 parts and the end point; a segment under 0.001 px adds nothing.
  const std::vector<Vec2> line{{0, 0}, {10, 0}, {10.0005f, 0}};
  const auto pts = shape_outline_stroke_points(line, false);
  ASSERT_EQ(pts.size(), 4u);
  EXPECT_FLOAT_EQ(pts[1].x, 10.0f / 3.0f);
  EXPECT_FLOAT_EQ(pts[3].x, 10.0005f);
  EXPECT_FLOAT_EQ(pts[3].time, 10.0f / 600.0f);
  EXPECT_EQ(pts[0].pressure, 1.0f);
  EXPECT_EQ(pts[0].width, 1.0f);
  // A closed 8 x 8 square: 2 points per side plus one extra at each corner.
  const std::vector<Vec2> square{{0, 0}, {8, 0}, {8, 8}, {0, 8}};
  EXPECT_EQ(shape_outline_stroke_points(square, true).size(), 12u);
  // A 96-point circle turns 3.75 degrees at each point: no extra points.
  std::vector<Vec2> circle;
  for (int i = 0; i < 96; ++i) {
    const float t = float(i) * 2.0f * 3.14159265f / 96.0f;
    circle.push_back({100 + 50 * std::cos(t), 100 + 50 * std::sin(t)});
  }
  const std::size_t per_side = std::size_t(std::ceil(2 * 50 * std::sin(3.14159265f / 96.0f) / 4.0f));
  EXPECT_EQ(shape_outline_stroke_points(circle, true).size(), 96u * per_side);
}

}  // namespace
}  // namespace tamsel::paint
