// Eyedropper sampling and the Magic Wand's region merge: averages in linear
// light weighted by coverage, the window cut at the image edges, the loupe's
// repeated border, and refusals of positions and buffers that do not fit.

#include "paint/color_sampling.h"

#include <gtest/gtest.h>

#include <vector>

namespace tamsel::paint {
namespace {

std::vector<std::uint8_t> solid_image(std::uint32_t w, std::uint32_t h, std::array<std::uint8_t, 4> px) {
  std::vector<std::uint8_t> out(std::size_t{w} * h * 4);
  for (std::size_t i = 0; i < out.size(); i += 4) std::copy(px.begin(), px.end(), out.begin() + i);
  return out;
}

void set_px(std::vector<std::uint8_t>& img, std::uint32_t w, std::uint32_t x, std::uint32_t y,
            std::array<std::uint8_t, 4> px) {
  std::copy(px.begin(), px.end(), img.begin() + (std::size_t{y} * w + x) * 4);
}

TEST(AverageColorInArea, AveragesInLinearLightByCoverage) {
  // Radius 0 re-encodes the single pixel.
  auto grey = solid_image(4, 4, {128, 128, 128, 255});
  EXPECT_EQ(average_color_in_area(grey, 4, 4, 1, 1, 0, false), (SampledRgb{128, 128, 128}));
  // Half transparent, half opaque red: pure red, not darker (straight and premultiplied).
  auto half = solid_image(2, 1, {255, 0, 0, 255});
  set_px(half, 2, 1, 0, {0, 0, 0, 0});
  EXPECT_EQ(average_color_in_area(half, 2, 1, 0, 0, 1, false), (SampledRgb{255, 0, 0}));
  EXPECT_EQ(average_color_in_area(half, 2, 1, 0, 0, 1, true), (SampledRgb{255, 0, 0}));
  // Black and white of equal coverage meet at linear 0.5 (level 188).
  auto bw = solid_image(2, 1, {0, 0, 0, 255});
  set_px(bw, 2, 1, 0, {255, 255, 255, 255});
  EXPECT_EQ(average_color_in_area(bw, 2, 1, 0, 0, 1, false), (SampledRgb{188, 188, 188}));
  // Only transparent pixels: no colour.
  EXPECT_FALSE(average_color_in_area(solid_image(3, 3, {9, 9, 9, 0}), 3, 3, 1, 1, 1, false));
}

TEST(AverageColorInArea, WindowIsCutAtTheEdges) {
  // At the corner with radius 5 the window is 6 x 6: the red pixel at (5, 5)
  // is in it, the one at (6, 6) is not.
  auto img = solid_image(20, 20, {0, 0, 0, 0});
  set_px(img, 20, 5, 5, {255, 0, 0, 255});
  set_px(img, 20, 6, 6, {0, 0, 255, 255});
  EXPECT_EQ(average_color_in_area(img, 20, 20, 0, 0, 5, false), (SampledRgb{255, 0, 0}));
  // A huge radius near the far corner saturates instead of wrapping.
  EXPECT_TRUE(average_color_in_area(img, 20, 20, 19, 19, 0xFFFFFFFFu, false));
}

TEST(ColorSampling, PositionsAndBuffersThatDoNotFitGiveNothing) {
  const auto img = solid_image(4, 3, {1, 2, 3, 255});
  const std::span<const std::uint8_t> short_img(img.data(), img.size() - 1);
  EXPECT_FALSE(average_color_in_area(img, 4, 3, 4, 0, 1, false));
  EXPECT_FALSE(average_color_in_area(short_img, 4, 3, 0, 0, 1, false));
  EXPECT_FALSE(average_color_in_area({}, 0, 0, 0, 0, 1, false));
  EXPECT_FALSE(sample_pixel_and_loupe(img, 4, 3, 4, 0));
  EXPECT_FALSE(sample_pixel_and_loupe(short_img, 4, 3, 0, 0));
  EXPECT_FALSE(sample_pixel_and_loupe(img, 0x10000u, 0x10000u, 0, 0));
}

TEST(SamplePixelAndLoupe, BorderPixelsRepeatPastTheImage) {
  std::vector<std::uint8_t> img(10 * 10 * 4);
  for (std::uint32_t y = 0; y < 10; ++y)
    for (std::uint32_t x = 0; x < 10; ++x) set_px(img, 10, x, y, {std::uint8_t(x), std::uint8_t(y), 7, 255});
  const auto loupe = sample_pixel_and_loupe(img, 10, 10, 0, 0);
  ASSERT_TRUE(loupe);
  EXPECT_EQ(loupe->center, (SampledRgb{0, 0, 7}));
  for (int row = 0; row < 9; ++row) {
    for (int col = 0; col < 9; ++col) {
      const std::uint8_t* p = loupe->block.data() + (row * 9 + col) * 4;
      EXPECT_EQ(p[0], std::max(col - 4, 0)) << row << "," << col;
      EXPECT_EQ(p[1], std::max(row - 4, 0)) << row << "," << col;
    }
  }
}

TEST(AddWandRegionToSelection, UnitesTheRegionInsideTheRectangle) {
  constexpr std::uint32_t w = 8, h = 6;
  const auto img = solid_image(w, h, {200, 10, 10, 255});
  // The flooded region the wand found: the left half of the canvas.
  std::vector<std::uint8_t> region(w * h, 0);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < 4; ++x) region[y * w + x] = 1;
  std::vector<std::uint8_t> selection(w * h, 0);
  selection[1 * w + 5] = 90;  // inside the rectangle, already partly selected
  selection[0] = 77;          // outside it
  add_wand_region_to_selection(selection, img, w, h, 3, 2, 0, false, 0, PixelRect{2, 1, 5, 3}, region);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const bool added = x >= 2 && x <= 3 && y >= 1 && y <= 3;
      int want = added ? 255 : 0;
      if (x == 0 && y == 0) want = 77;
      if (x == 5 && y == 1) want = 90;
      EXPECT_EQ(selection[y * w + x], want) << x << "," << y;
    }
  }
  // A short selection, or a rectangle past the canvas, changes nothing.
  std::vector<std::uint8_t> short_sel(w * h - 1, 0);
  add_wand_region_to_selection(short_sel, img, w, h, 3, 2, 0, false, 0, PixelRect{0, 0, 7, 5}, region);
  EXPECT_TRUE(std::all_of(short_sel.begin(), short_sel.end(), [](std::uint8_t v) { return v == 0; }));
  std::vector<std::uint8_t> none(w * h, 0);
  add_wand_region_to_selection(none, img, w, h, 3, 2, 0, false, 0, PixelRect{0, 0, 8, 5}, region);
  EXPECT_TRUE(std::all_of(none.begin(), none.end(), [](std::uint8_t v) { return v == 0; }));
}

}  // namespace
}  // namespace tamsel::paint
