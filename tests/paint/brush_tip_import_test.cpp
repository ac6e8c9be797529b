// Brush tips made from imported images: alpha or inverted luminance, and the
// reduction of large images.

#include "paint/brush_tip_import.h"

#include <gtest/gtest.h>

namespace tamsel::paint {
namespace {

RgbaImage import_tip_test_image(std::uint32_t w, std::uint32_t h, std::array<std::uint8_t, 4> fill) {
  RgbaImage image;
  image.width = w;
  image.height = h;
  for (std::uint64_t i = 0; i < std::uint64_t{w} * h; ++i) image.pixels.insert(image.pixels.end(), fill.begin(), fill.end());
  return image;
}

TEST(BrushTipImport, OpaqueImagesGiveInvertedLuminanceOthersTheirAlpha) {
  struct Case {
    std::array<std::uint8_t, 4> pixel;
    std::uint8_t mask;
  };
  const Case cases[] = {
      {{0, 0, 0, 255}, 255},      {{255, 255, 255, 255}, 0}, {{255, 0, 0, 250}, 201},  // 255 - 0.2126 * 255
      {{0, 0, 0, 249}, 249},      {{255, 255, 255, 0}, 0},   {{10, 20, 30, 128}, 128},
  };
  for (const Case& c : cases) {
    const TipImage tip = brush_tip_mask_from_image(import_tip_test_image(2, 3, c.pixel));
    EXPECT_EQ(tip.width, 2u);
    EXPECT_EQ(tip.height, 3u);
    ASSERT_EQ(tip.pixels.size(), 6u);
    EXPECT_EQ(tip.pixels[5], c.mask) << int(c.pixel[3]);
  }
  EXPECT_FALSE(tip_mask_has_coverage(brush_tip_mask_from_image(import_tip_test_image(2, 2, {9, 9, 9, 0}))));
  EXPECT_TRUE(brush_tip_mask_from_image(RgbaImage{}).pixels.empty());
}

TEST(BrushTipImport, ImagesLongerThan512AreReducedKeepingTheirShape) {
  // A 1100 x 300 white image whose left half is black.
  RgbaImage image = import_tip_test_image(1100, 300, {255, 255, 255, 255});
  for (std::uint32_t y = 0; y < 300; ++y) {
    for (std::uint32_t x = 0; x < 550; ++x) {
      std::uint8_t* p = &image.pixels[(std::size_t{y} * 1100 + x) * 4];
      p[0] = p[1] = p[2] = 0;
    }
  }
  const TipImage tip = brush_tip_mask_from_image(image);
  EXPECT_EQ(tip.width, 512u);
  EXPECT_EQ(tip.height, 139u);  // trunc(300 * 512 / 1100)
  EXPECT_EQ(tip.pixels[70 * 512 + 10], 255);
  EXPECT_EQ(tip.pixels[70 * 512 + 500], 0);
  const std::uint8_t edge = tip.pixels[70 * 512 + 256];
  EXPECT_GT(edge, 0);
  EXPECT_LT(edge, 255) << "the tent filter softens the edge it crosses";
}

}  // namespace
}  // namespace tamsel::paint
