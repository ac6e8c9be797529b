// The pixel box and the coverage of rotated comic panels.
#include <gtest/gtest.h>

#include <numbers>

#include "paint/brushlib_panels.h"

namespace tamsel::paint {
namespace {

TEST(PanelGeometry, PixelBoxes) {
  const PanelShape panel{{10.2f, 20.7f, 30.5f, 40.1f}, 0};
  EXPECT_EQ(panel_pixel_bounds(panel, 100, 100, 1, 0), (PanelPixelBox{10, 20, 21, 21}));
  EXPECT_EQ(panel_pixel_bounds({{30.5f, 40.1f, 10.2f, 20.7f}, 0}, 100, 100, 1, 0), (PanelPixelBox{10, 20, 21, 21}));
  EXPECT_EQ(panel_pixel_bounds(panel, 100, 100, 1, 2), (PanelPixelBox{8, 18, 25, 25}));
  EXPECT_EQ(panel_pixel_bounds(panel, 100, 100, 2, 0), (PanelPixelBox{20, 41, 41, 40}));
  // A quarter turn exchanges width and height about the centre.
  const auto turned = panel_pixel_bounds({{40, 40, 60, 50}, std::numbers::pi_v<float> / 2}, 100, 100, 1, 0);
  ASSERT_TRUE(turned);
  // 10 by 20 about (50, 45), give or take the outward rounding of a float turn.
  EXPECT_GE(turned->width, 10u);
  EXPECT_LE(turned->width, 12u);
  EXPECT_GE(turned->height, 20u);
  EXPECT_LE(turned->height, 22u);
  EXPECT_NEAR(static_cast<double>(turned->x) + turned->width / 2.0, 50, 1);
  EXPECT_FALSE(panel_pixel_bounds({{-50, 10, -10, 20}, 0}, 100, 100, 1, 0));
  EXPECT_EQ(panel_pixel_bounds({{90, 10, 120, 20}, 0}, 100, 100, 1, 0), (PanelPixelBox{90, 10, 10, 10}));
}

TEST(PanelGeometry, CoverageMasks) {
  EXPECT_FALSE(panel_coverage_mask({}, 10, 10, 1, 0, 0));
  const PanelShape overlapping[] = {{{2, 2, 12, 12}, 0}, {{8, 8, 18, 18}, 0}};
  EXPECT_FALSE(panel_coverage_mask(overlapping, 0, 10, 1, 0, 0));
  const PanelShape broken[] = {{{0, 0, INFINITY, 5}, 0}};
  EXPECT_FALSE(panel_coverage_mask(broken, 10, 10, 1, 0, 0));
  const auto m = panel_coverage_mask(overlapping, 20, 20, 1, 0, 0);
  ASSERT_TRUE(m);
  auto at = [&](uint32_t x, uint32_t y) { return m->pixels[y * 20 + x]; };
  EXPECT_EQ(at(10, 10), 255) << "the overlap stays covered";
  EXPECT_EQ(at(5, 5), 255);
  EXPECT_EQ(at(15, 15), 255);
  EXPECT_EQ(at(1, 1), 0);
  EXPECT_EQ(at(15, 5), 0);
  // A half-covered edge column and the offset of the image in the canvas.
  const PanelShape half[] = {{{2.5f, 0, 6, 10}, 0}};
  const auto h = panel_coverage_mask(half, 10, 10, 1, 0, 0);
  EXPECT_NEAR(h->pixels[5 * 10 + 2], 128, 1);
  const auto shifted = panel_coverage_mask(half, 10, 10, 1, 2, 0);
  EXPECT_EQ(shifted->pixels[5 * 10 + 2], 255);
  EXPECT_EQ(shifted->pixels[5 * 10 + 4], 0);
  // Swapped corners give the same mask.
  const PanelShape swapped[] = {{{6, 10, 2.5f, 0}, 0}};
  EXPECT_EQ(panel_coverage_mask(swapped, 10, 10, 1, 0, 0)->pixels, h->pixels);
}

}  // namespace
}  // namespace tamsel::paint
