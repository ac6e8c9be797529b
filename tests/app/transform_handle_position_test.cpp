#include "app/transform_handle_position.h"

#include <gtest/gtest.h>

#include <string>

namespace tamsel::app {
namespace {

std::array<paint::Vec2, 4> box(float x0, float y0, float x1, float y1) {
  return {paint::Vec2{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// A 1000 by 800 canvas at zoom 1: the handle must stay 14 pixels inside.
TEST(TransformOutsideHandleTest, TakesTheFirstEdgeWhoseHandleStaysOnTheCanvas) {
  struct Case {
    std::string name;
    std::array<paint::Vec2, 4> corners;
    paint::Vec2 want;
  };
  const Case cases[] = {
      {"middle of the canvas: above the top edge", box(400, 300, 600, 500), {500, 240}},
      {"touching the top: below the bottom edge", box(400, 0, 600, 200), {500, 260}},
      {"as tall as the canvas: beside the right edge", box(100, 0, 300, 800), {360, 400}},
      {"tall at the right: beside the left edge", box(800, 0, 1000, 800), {740, 400}},
      {"the whole canvas: the left candidate clamped", box(0, 0, 1000, 800), {14, 400}},
      {"a degenerate box does not divide by zero", box(500, 400, 500, 400), {500, 400}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const paint::Vec2 got = transform_outside_handle_position(c.corners, 1000, 800, 1.0f);
    EXPECT_NEAR(got.x, c.want.x, 1e-3);
    EXPECT_NEAR(got.y, c.want.y, 1e-3);
  }
}

TEST(TransformOutsideHandleTest, TheMarginFollowsTheZoom) {
  // At zoom 0.5 the margin is 28 canvas pixels: a top candidate at y = 20 is refused.
  const auto corners = box(400, 80, 600, 300);
  EXPECT_NEAR(transform_outside_handle_position(corners, 1000, 800, 1.0f).y, 20.0f, 1e-3);
  EXPECT_NEAR(transform_outside_handle_position(corners, 1000, 800, 0.5f).y, 360.0f, 1e-3);
}

}  // namespace
}  // namespace tamsel::app
