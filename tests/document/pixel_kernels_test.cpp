#include "document/pixel_kernels.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "common/parallel.h"

namespace tamsel::document {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes random_pixels(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes p(n * 4);
  for (auto& b : p) b = static_cast<std::uint8_t>(rng());
  return p;
}

Bytes px(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) { return {r, g, b, a}; }

TEST(PixelKernels, MaskMixRule) {
  EXPECT_EQ(mask_mix(200, 100, 255), 200);
  EXPECT_EQ(mask_mix(200, 100, 0), 100);
  EXPECT_EQ(mask_mix(255, 0, 128), (255 * 128 + 127) / 255);
  // Invert with half coverage follows ((255 - c) m + c (255 - m) + 127) / 255.
  Bytes p = px(10, 20, 30);
  const Bytes mask{128};
  ASSERT_TRUE(invert_pixels(p, mask));
  EXPECT_EQ(p[0], (245 * 128 + 10 * 127 + 127) / 255);
}

// Every kernel leaves a pixel whose mask byte is 0 unchanged, alpha included,
// and refuses a mask shorter than the image.
TEST(PixelKernels, ZeroMaskLeavesPixelsAndShortMaskIsRefused) {
  const Bytes start = random_pixels(64, 1);
  const Bytes zeros(64, 0);
  const Bytes short_mask(63, 255);
  std::array<std::uint8_t, 768> tables{};
  for (int i = 0; i < 768; ++i) tables[i] = static_cast<std::uint8_t>(255 - i % 256);
  ColorBalanceParams cb;
  cb.midtones = {1, -1, 0.5f};
  cb.preserve_luminosity = 1;
  using Kernel = std::function<bool(std::span<std::uint8_t>, MaskView)>;
  const std::vector<Kernel> kernels = {
      [&](auto p, auto m) { return apply_channel_luts(p, m, tables); },
      [](auto p, auto m) { return invert_pixels(p, m); },
      [](auto p, auto m) { return threshold_pixels(p, m, 0.5f); },
      [](auto p, auto m) { return posterize_pixels(p, m, 4); },
      [](auto p, auto m) { return brightness_contrast_pixels(p, m, 0.3f, 0.4f); },
      [&](auto p, auto m) { return color_balance_pixels(p, m, cb); },
      [&](auto p, auto m) { return gradient_map_pixels(p, m, tables); },
      [](auto p, auto m) { return hue_saturation_pixels(p, m, 40, 0.5f, -0.2f); },
      [](auto p, auto m) { return color_to_alpha_pixels(p, m, 0.1f, 0.8f, {255, 255, 255}); },
      [](auto p, auto m) { return halftone_pixels(p, m, HalftoneParams{8}); },
  };
  for (std::size_t k = 0; k < kernels.size(); ++k) {
    Bytes p = start;
    EXPECT_TRUE(kernels[k](p, zeros)) << k;
    EXPECT_EQ(p, start) << k;
    EXPECT_FALSE(kernels[k](p, short_mask)) << k;
    EXPECT_EQ(p, start) << k;
    EXPECT_TRUE(kernels[k](p, std::nullopt)) << k;
    EXPECT_NE(p, start) << k;
  }
}

TEST(PixelKernels, TableKernelExamples) {
  Bytes p = random_pixels(100, 2);
  const Bytes start = p;
  ASSERT_TRUE(invert_pixels(p, std::nullopt));
  ASSERT_TRUE(invert_pixels(p, std::nullopt));
  EXPECT_EQ(p, start);
  const Bytes half(100, 128);
  ASSERT_TRUE(invert_pixels(p, half));
  ASSERT_TRUE(invert_pixels(p, half));
  EXPECT_NE(p, start);

  for (std::uint32_t n : {0u, 1u, 2u}) {
    Bytes q = {0, 127, 128, 9, 255, 1, 200, 7};
    ASSERT_TRUE(posterize_pixels(q, std::nullopt, n));
    EXPECT_EQ(q, (Bytes{0, 0, 255, 9, 255, 0, 255, 7}));
  }
  Bytes ident = start;
  ASSERT_TRUE(posterize_pixels(ident, std::nullopt, 1000));
  EXPECT_EQ(ident, start);
  ASSERT_TRUE(brightness_contrast_pixels(ident, std::nullopt, 0, 0));
  EXPECT_EQ(ident, start);
  Bytes hard = {126, 127, 128, 1, 129, 130, 131, 1};
  ASSERT_TRUE(brightness_contrast_pixels(hard, std::nullopt, 0, 1));  // factor 100
  EXPECT_EQ(hard, (Bytes{0, 77, 178, 1, 255, 255, 255, 1}));

  Bytes t = {0, 0, 0, 5, 254, 255, 255, 5, 255, 255, 255, 5};
  ASSERT_TRUE(threshold_pixels(t, std::nullopt, 0));
  EXPECT_EQ(t, (Bytes{255, 255, 255, 5, 255, 255, 255, 5, 255, 255, 255, 5}));
  t = {0, 0, 0, 5, 254, 255, 255, 5, 255, 255, 255, 5};
  ASSERT_TRUE(threshold_pixels(t, std::nullopt, 1));
  EXPECT_EQ(t, (Bytes{0, 0, 0, 5, 0, 0, 0, 5, 255, 255, 255, 5}));

  // A buffer whose length is not a whole number of pixels keeps its tail.
  Bytes tail = {1, 2, 3, 4, 9, 9, 9};
  ASSERT_TRUE(invert_pixels(tail, std::nullopt));
  EXPECT_EQ(tail, (Bytes{254, 253, 252, 4, 9, 9, 9}));
}

TEST(PixelKernels, HslAndColourKernels) {
  for (float h : {0.0f, 0.3f, 0.9f}) EXPECT_EQ(hsl_to_rgb(h, 0, 0.5f), 0x808080u);
  EXPECT_EQ(hsl_to_rgb(0, 1, 0.5f), 0x0000FFu);
  EXPECT_EQ(hsl_to_rgb(1.0f / 3, 1, 0.5f), 0x00FF00u);

  Bytes red = px(255, 0, 0, 77);
  ASSERT_TRUE(hue_saturation_pixels(red, std::nullopt, 120, 0, 0));
  EXPECT_EQ(red, px(0, 255, 0, 77));
  Bytes grey = px(100, 100, 100);
  ASSERT_TRUE(hue_saturation_pixels(grey, std::nullopt, 0, 0, 1));
  EXPECT_EQ(grey, px(255, 255, 255));

  // Colour to alpha: the key colour itself becomes fully transparent.
  Bytes key = px(255, 255, 255, 200);
  ASSERT_TRUE(color_to_alpha_pixels(key, std::nullopt, 0, 1, {255, 255, 255}));
  EXPECT_EQ(key[3], 0);
  Bytes far = px(0, 0, 0, 200);
  ASSERT_TRUE(color_to_alpha_pixels(far, std::nullopt, 0, 0.5f, {255, 255, 255}));
  EXPECT_EQ(far, px(0, 0, 0, 200));

  // Preserve luminosity keeps the pixel's HSL lightness.
  ColorBalanceParams cb;
  cb.midtones = {1, 0, 0};
  Bytes plain = px(100, 100, 100), kept = px(100, 100, 100);
  ASSERT_TRUE(color_balance_pixels(plain, std::nullopt, cb));
  cb.preserve_luminosity = 1;
  ASSERT_TRUE(color_balance_pixels(kept, std::nullopt, cb));
  EXPECT_GT(plain[0], 100);
  EXPECT_NEAR((std::max({kept[0], kept[1], kept[2]}) + std::min({kept[0], kept[1], kept[2]})) / 2.0, 100, 1);

  // Gradient map indexes by linear-light luminance.
  const auto table = gradient_map_table(GradientMapStops{});
  Bytes g = px(255, 255, 255);
  ASSERT_TRUE(gradient_map_pixels(g, std::nullopt, table));
  EXPECT_EQ(g, px(255, 255, 255));
  Bytes mid = px(128, 128, 128);
  ASSERT_TRUE(gradient_map_pixels(mid, std::nullopt, table));
  EXPECT_EQ(mid, px(128, 128, 128));
}

TEST(PixelKernels, HalftoneUsesImagePosition) {
  // Cutting the image to a band of rows and passing its first row gives the
  // same dots as the whole image.
  const std::uint32_t w = 40, h = 30;
  Bytes whole = random_pixels(std::size_t(w) * h, 5);
  Bytes band(whole.begin() + 10 * w * 4, whole.begin() + 20 * w * 4);
  HalftoneParams hp{w, 0, 300, 30, 15, 1.2f, 0};
  ASSERT_TRUE(halftone_pixels(whole, std::nullopt, hp));
  hp.first_row = 10;
  ASSERT_TRUE(halftone_pixels(band, std::nullopt, hp));
  EXPECT_TRUE(std::equal(band.begin(), band.end(), whole.begin() + 10 * w * 4));
  // White paper stays white, full ink is black.
  Bytes white(4 * 16, 255);
  ASSERT_TRUE(halftone_pixels(white, std::nullopt, HalftoneParams{4}));
  EXPECT_EQ(white, Bytes(4 * 16, 255));
}

TEST(PixelKernels, Unpremultiply) {
  Bytes p = {128, 64, 0, 128, 10, 20, 30, 0, 10, 20, 30, 255, 255, 255, 255, 10};
  unpremultiply_srgb_pixels(p);
  EXPECT_GT(p[0], 128);
  EXPECT_EQ(p[3], 128);
  EXPECT_EQ((Bytes{p.begin() + 4, p.begin() + 12}), (Bytes{10, 20, 30, 0, 10, 20, 30, 255}));
  EXPECT_EQ(p[12], 255);  // quotient capped at 1
}

// 32,767 pixels run serially, 32,768 and more may be spread: same bytes.
TEST(PixelKernels, SpreadAndSerialAreIdentical) {
  for (std::size_t n : {32'767u, 32'768u, 100'003u}) {
    const Bytes start = random_pixels(n, static_cast<unsigned>(n));
    Bytes mask(n);
    for (std::size_t i = 0; i < n; ++i) mask[i] = static_cast<std::uint8_t>(i * 7);
    auto run = [&](std::size_t threads) {
      Bytes a = start, b = start, c = start;
      run_with_pool_threads(threads, [&] {
        EXPECT_TRUE(hue_saturation_pixels(a, mask, 30, 0.2f, 0.1f));
        EXPECT_TRUE(halftone_pixels(b, mask, HalftoneParams{123}));
        EXPECT_TRUE(color_to_alpha_pixels(c, mask, 0.2f, 0.7f, {10, 200, 30}));
      });
      return std::vector<Bytes>{a, b, c};
    };
    EXPECT_EQ(run(1), run(4)) << n;
  }
}

}  // namespace
}  // namespace tamsel::document
