#include "render/canvas_mips.h"

#include <gtest/gtest.h>

#include <limits>

namespace tamsel::render {
namespace {

// The zoom decides how many levels below the full image are sampled.
TEST(CanvasMips, NeededLevelsFollowTheZoom) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float surface_width, zoom;
    std::uint32_t canvas_width, levels, needed;
  } cases[] = {
      {1000, 1.0f, 1000, 5, 0},   // one canvas pixel per screen pixel
      {1000, 0.5f, 1000, 5, 1},
      {1000, 0.3f, 1000, 5, 1},   // 1/0.3 = 3.3: floor(log2) = 1
      {1000, 0.25f, 1000, 5, 2},
      {1000, 0.01f, 1000, 5, 4},  // limited to the levels there are
      {1000, 2.0f, 1000, 5, 0},
      {1000, 0.25f, 1000, 1, 0},  // no mip chain
      {1000, 0.0f, 1000, 5, 0},
      {1000, nan, 1000, 5, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(needed_mip_levels(c.surface_width, c.zoom, c.canvas_width, c.levels), c.needed) << c.zoom;
  }
}

// Dirty tiles become runs within their rows; runs become level rectangles
// with outer edges rounded outwards and clamped to the level.
TEST(CanvasMips, DirtyRunsAndTheirLevelRectangles) {
  const std::uint8_t map[] = {1, 1, 0, 1,  //
                              0, 0, 0, 0,  //
                              1, 1, 1, 1};
  EXPECT_EQ(dirty_runs(map, 4), (std::vector<DirtyRun>{{0, 0, 1}, {0, 3, 3}, {2, 0, 3}}));
  // A 1000 x 700 canvas: the last column and row are partial tiles.
  const auto r = mip_run_rect({0, 3, 3}, 1, 1000, 700);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->x, 384u);
  EXPECT_EQ(r->width, 500u - 384u);
  const auto bottom = mip_run_rect({2, 0, 3}, 3, 1000, 700);
  ASSERT_TRUE(bottom);
  EXPECT_EQ(bottom->y, 64u);
  EXPECT_EQ(bottom->height, 87u - 64u);  // ceil(700 / 8) = 88, clamped to 700 >> 3 = 87
  EXPECT_EQ(bottom->width, 125u);
  EXPECT_FALSE(mip_run_rect({5, 0, 0}, 1, 1000, 700));  // a row past the canvas
}

}  // namespace
}  // namespace tamsel::render
