#include "document/transform_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tamsel::document {
namespace {

// A 100 x 50 box at (20, 30) read from a rectangle one pixel larger.
TransformGeometry box_geometry() {
  TransformGeometry g;
  g.source_rect = {19, 29, 102, 52};
  g.content_bounds = {20, 30, 119, 79};
  g.pivot = {70, 55};
  return g;
}

TEST(TransformGeometryTest, DestinationBoundsFollowTheMappingAndTheCanvas) {
  TransformGeometry g = box_geometry();
  // Identity: the content box grown by one pixel.
  EXPECT_EQ(transform_destination_bounds(300, 200, g), (PixelRect{19, 29, 121, 81}));
  // Moved entirely off the canvas: nothing to draw.
  g.offset = {-400, 0};
  EXPECT_EQ(transform_destination_bounds(300, 200, g), std::nullopt);
  // Partly off: clamped.
  g.offset = {-60, 0};
  EXPECT_EQ(transform_destination_bounds(300, 200, g), (PixelRect{0, 29, 61, 81}));
  EXPECT_EQ(transform_destination_bounds(0, 200, g), std::nullopt);
  // A quad whose mapping folds through infinity inside the box: the whole canvas.
  TransformGeometry folded = box_geometry();
  folded.shape = TransformShape::quad;
  // A corner pushed inside the quad (not convex).
  folded.corners = {{{20, 30}, {120, 30}, {30, 40}, {20, 80}}};
  ASSERT_TRUE(destination_to_box_projective(folded));
  EXPECT_EQ(transform_destination_bounds(300, 200, folded), (PixelRect{0, 0, 299, 199}));
}

TEST(TransformGeometryTest, TilesUnderARectangle) {
  EXPECT_TRUE(tiles_under_float_rect(600, 520, 10, 10, 10, 40).empty());
  EXPECT_TRUE(tiles_under_float_rect(600, 520, 50, 10, 20, 40).empty());
  EXPECT_EQ(tiles_under_float_rect(600, 520, 0, 0, 10, 10), (std::vector<std::uint64_t>{0}));
  // 3 tiles across; the high edges are ceiled and clamped.
  EXPECT_EQ(tiles_under_float_rect(600, 520, 250.5f, 250, 900, 257.2f),
            (std::vector<std::uint64_t>{0, 1, 2, 3, 4, 5}));
}

TEST(TransformGeometryTest, SourceRectangleIsGrownAndClippedNotShifted) {
  using R = std::array<std::uint64_t, 4>;
  EXPECT_EQ(transform_source_rect(300, 200, 10, 10, 10, 10), (R{9, 9, 3, 3}));
  EXPECT_EQ(transform_source_rect(300, 200, 0, 0, 0, 0), (R{0, 0, 2, 2}));
  EXPECT_EQ(transform_source_rect(300, 200, 299, 199, 299, 199), (R{298, 198, 2, 2}));
}

TEST(TransformGeometryTest, LiftScalesByTheMaskAndDropsFaintProducts) {
  // Three pixels in a row: alpha 1 under 127 and 128, and opaque grey under 255.
  const std::vector<std::uint8_t> rgba = {10, 10, 10, 1, 10, 10, 10, 1, 128, 128, 128, 255};
  const std::vector<std::uint8_t> mask = {127, 128, 255};
  const LiftedPixels lifted = lift_selected_pixels(rgba, mask, 3, {0, 0, 3, 1});
  EXPECT_EQ(lifted.rgba[3], 0);  // 1 x 127 is below 128
  EXPECT_EQ(lifted.rgba[7], 1);
  EXPECT_EQ(std::vector<std::uint8_t>(lifted.rgba.begin() + 8, lifted.rgba.end()),
            (std::vector<std::uint8_t>{128, 128, 128, 255}));
  EXPECT_EQ(lifted.bounds, (PixelRect{1, 0, 2, 0}));
  EXPECT_FALSE(lift_selected_pixels(rgba, std::vector<std::uint8_t>(3, 0), 3, {0, 0, 3, 1}).bounds);
}

TEST(TransformGeometryTest, AffineDragsMoveScaleAndRotate) {
  TransformGeometry g = box_geometry();
  // Inside: the offset follows the pointer.
  apply_transform_drag(g, begin_transform_drag(g, kHandleInside, 0, {50, 50}), {60, 45}, {});
  EXPECT_FLOAT_EQ(g.offset[0], 10);
  EXPECT_FLOAT_EQ(g.offset[1], -5);

  // The bottom-right corner dragged across the top-left one: a mirror, and
  // the anchor (the opposite corner) stays where it was.
  g = box_geometry();
  const Quad before = transform_session_quad(g);
  apply_transform_drag(g, begin_transform_drag(g, kHandleCorner, 2, {120, 80}), {-30, 55}, {});
  EXPECT_LT(g.scale[0], 0.0f);
  EXPECT_NEAR(g.scale[0], -0.5f, 1e-5);
  EXPECT_NEAR(g.scale[1], 0.5f, 1e-5);
  const Quad after = transform_session_quad(g);
  EXPECT_NEAR(after[0][0], before[0][0], 1e-3);
  EXPECT_NEAR(after[0][1], before[0][1], 1e-3);
  // Onto the anchor: never below 0.05 in magnitude.
  g = box_geometry();
  apply_transform_drag(g, begin_transform_drag(g, kHandleCorner, 2, {120, 80}), {20, 30}, {});
  EXPECT_FLOAT_EQ(std::fabs(g.scale[0]), 0.05f);
  EXPECT_FLOAT_EQ(std::fabs(g.scale[1]), 0.05f);
  // Far out: at most 1024.
  g = box_geometry();
  g.content_bounds = {20, 30, 20, 30};
  g.pivot = {20.5f, 30.5f};
  apply_transform_drag(g, begin_transform_drag(g, kHandleCorner, 2, {21, 31}), {1e6f, 1e6f}, {});
  EXPECT_FLOAT_EQ(g.scale[0], kMaxTransformScale);
  // Uniform with Shift: both axes by the same factor.
  g = box_geometry();
  apply_transform_drag(g, begin_transform_drag(g, kHandleCorner, 2, {120, 80}), {220, 90}, {.shift = true});
  EXPECT_FLOAT_EQ(g.scale[0], g.scale[1]);

  // Rotation snaps to 15 degrees with Shift: 20 gives 15, 23 gives 30.
  const float deg = 3.14159265f / 180.0f;
  for (const auto& [turn, snapped] : {std::pair{20.0f, 15.0f}, std::pair{23.0f, 30.0f}}) {
    g = box_geometry();
    const std::array<float, 2> press{170, 55};
    const std::array<float, 2> to{70 + 100 * std::cos(turn * deg), 55 + 100 * std::sin(turn * deg)};
    apply_transform_drag(g, begin_transform_drag(g, kHandleRotation, 0, press), to, {.shift = true});
    EXPECT_NEAR(g.rotation, snapped * deg, 1e-4) << turn;
  }
}

TEST(TransformGeometryTest, QuadDragsFollowTheModeAndRefuseDegenerateQuads) {
  struct Case {
    std::uint8_t mode;
    std::uint64_t corner;
    std::array<float, 2> delta;
    Quad expected_moves;
  };
  const Case cases[] = {
      {kTransformDistort, 1, {5, 7}, {{{0, 0}, {5, 7}, {0, 0}, {0, 0}}}},
      {kTransformPerspective, 0, {4, -2}, {{{4, -2}, {0, 0}, {-4, 2}, {0, 0}}}},
      {kTransformSkew, 0, {6, 2}, {{{6, 0}, {6, 0}, {0, 0}, {0, 0}}}},
      {kTransformSkew, 0, {1, 9}, {{{0, 9}, {0, 0}, {0, 0}, {0, 9}}}},
  };
  for (const Case& c : cases) {
    TransformGeometry g = box_geometry();
    g.mode = c.mode;
    g.shape = TransformShape::quad;
    g.corners = content_box_quad(g);
    const Quad start = g.corners;
    const std::array<float, 2> press = start[c.corner];
    apply_transform_drag(g, begin_transform_drag(g, kHandleCorner, c.corner, press),
                         {press[0] + c.delta[0], press[1] + c.delta[1]}, {});
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_FLOAT_EQ(g.corners[i][0], start[i][0] + c.expected_moves[i][0]) << int(c.mode) << " corner " << i;
      EXPECT_FLOAT_EQ(g.corners[i][1], start[i][1] + c.expected_moves[i][1]) << int(c.mode) << " corner " << i;
    }
  }
  // Three corners on one line: the quad stays as it was.
  TransformGeometry g = box_geometry();
  g.mode = kTransformDistort;
  g.shape = TransformShape::quad;
  g.corners = content_box_quad(g);
  const Quad start = g.corners;
  apply_transform_drag(g, begin_transform_drag(g, kHandleCorner, 1, start[1]), {70, 55}, {});
  apply_transform_drag(g, begin_transform_drag(g, kHandleCorner, 2, start[2]), {20, 30}, {});
  EXPECT_EQ(g.corners, start);
}

TEST(TransformGeometryTest, NumericFields) {
  struct Case {
    std::uint32_t field;
    float value;
    float expected;
  };
  const Case cases[] = {{0, 3, 0.05f},     {0, -3, -0.05f},       {1, 0, 0.05f},       {0, -150, -1.5f},
                        {1, 5e6f, 1024.0f}, {2, 90, 1.5707964f}, {3, 12.5f, 12.5f}, {4, -7, -7}};
  for (const Case& c : cases) {
    TransformGeometry g = box_geometry();
    ASSERT_TRUE(set_transform_numeric_value(g, c.field, c.value));
    const float stored = c.field <= 1 ? g.scale[c.field] : c.field == 2 ? g.rotation : g.offset[c.field - 3];
    EXPECT_FLOAT_EQ(stored, c.expected) << c.field << " " << c.value;
  }
  TransformGeometry g = box_geometry();
  EXPECT_FALSE(set_transform_numeric_value(g, 0, NAN));
  g.shape = TransformShape::quad;
  EXPECT_FALSE(set_transform_numeric_value(g, 3, 5));
  EXPECT_FLOAT_EQ(g.offset[0], 0);
}

}  // namespace
}  // namespace tamsel::document
