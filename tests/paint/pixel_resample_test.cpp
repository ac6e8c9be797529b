#include "paint/pixel_resample.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pixel_threads.h"

namespace tamsel::paint {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes grey_pixels(std::initializer_list<std::uint8_t> values) {
  Bytes out;
  for (const auto v : values) out.insert(out.end(), {v, v, v, 255});
  return out;
}

Bytes red_channel(const Bytes& rgba) {
  Bytes out;
  for (std::size_t i = 0; i < rgba.size(); i += 4) out.push_back(rgba[i]);
  return out;
}

TEST(PixelResample, BoxesEndRoundedDownOrUpByForm) {
  // 3 x 1 to 2 x 1: plain boxes [0, 1) and [1, 3); mask and alpha-weighted
  // boxes [0, 2) and [1, 3).
  EXPECT_EQ(red_channel(resample_rgba(grey_pixels({10, 20, 60}), 3, 1, 2, 1)), (Bytes{10, 40}));
  EXPECT_EQ(resample_mask(Bytes{10, 20, 60}, 3, 1, 2, 1), (Bytes{15, 40}));
  EXPECT_EQ(red_channel(resample_rgba_alpha_weighted(grey_pixels({10, 20, 60}), 3, 1, 2, 1)), (Bytes{15, 40}));
  // 4 x 4 to 2 x 2: disjoint 2 x 2 blocks.
  Bytes mask(16);
  for (std::size_t i = 0; i < 16; ++i) mask[i] = static_cast<std::uint8_t>((i % 4 < 2 ? 0 : 100) + (i / 8) * 40 + i % 2);
  // Each block averages x.5, rounded up.
  EXPECT_EQ(resample_mask(mask, 4, 4, 2, 2), (Bytes{1, 101, 41, 141}));
}

TEST(PixelResample, AlphaWeightedAverageIgnoresTransparentColour) {
  Bytes src(4 * 4 * 4, 0);
  for (std::size_t i = 0; i < 16; ++i) src[i * 4 + 1] = 200;  // green hidden under alpha 0
  const std::size_t red = (1 * 4 + 2) * 4;
  src[red] = 255, src[red + 1] = 0, src[red + 3] = 255;
  const Bytes out = resample_rgba_alpha_weighted(src, 4, 4, 2, 2);
  EXPECT_EQ(Bytes(out.begin() + 4, out.begin() + 8), (Bytes{255, 0, 0, 64}));  // round(255 / 4)
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 4), (Bytes{0, 0, 0, 0}));
  // Bilinear growth weights colour by alpha as well.
  const Bytes grown = resample_rgba_alpha_weighted(Bytes{255, 0, 0, 255, 0, 255, 0, 0}, 2, 1, 4, 1);
  EXPECT_EQ(Bytes(grown.begin() + 4, grown.begin() + 8), (Bytes{255, 0, 0, 191}));
}

TEST(PixelResample, BilinearAndNearestSamplePositions) {
  // 2 x 1 to 4 x 1 samples -0.25 (clamped), 0.25, 0.75 and 1.25 (clamped).
  EXPECT_EQ(resample_mask(Bytes{0, 100}, 2, 1, 4, 1), (Bytes{0, 25, 75, 100}));
  EXPECT_EQ(red_channel(resample_rgba(grey_pixels({0, 100}), 2, 1, 4, 1)), (Bytes{0, 25, 75, 100}));
  // 1 x 1 grows into copies of its pixel.
  const Bytes one = {9, 80, 200, 120};
  for (const Bytes& grown : {resample_rgba(one, 1, 1, 3, 2), resample_rgba_alpha_weighted(one, 1, 1, 3, 2)})
    for (std::size_t i = 0; i < grown.size(); i += 4) ASSERT_EQ(Bytes(grown.begin() + i, grown.begin() + i + 4), one);
  // Nearest from 2 x 2 to 3 x 3 picks columns and rows 0, 1, 1.
  const Bytes nearest = resample_rgba_nearest_or_smooth(grey_pixels({1, 2, 3, 4}), 2, 2, 3, 3, true);
  EXPECT_EQ(red_channel(nearest), (Bytes{1, 2, 2, 3, 4, 4, 3, 4, 4}));
}

TEST(PixelResample, ZeroSizesGiveZeroOrEmptyDestinations) {
  const Bytes src(16, 9);
  EXPECT_EQ(resample_mask(src, 0, 4, 3, 2), Bytes(6, 0));
  EXPECT_EQ(resample_rgba_alpha_weighted(src, 2, 2, 0, 5), Bytes());
  EXPECT_EQ(resample_rgba_nearest_or_smooth(src, 2, 0, 1, 1, true), Bytes(4, 0));
  EXPECT_EQ(resample_rgba(src, 0, 0, 2, 1), Bytes(8, 0));
}

TEST(PixelResample, HugeBoxSumsDoNotOverflow) {
  // 20,000,000 bytes of 255 in one box: a 32-bit sum would wrap.
  const Bytes full(20'000 * 1'000, 255);
  EXPECT_EQ(resample_mask(full, 20'000, 1'000, 1, 1), Bytes{255});
}

TEST(PixelResample, SameBytesOnOneAndManyThreads) {
  Bytes src(97 * 61 * 4);
  for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<std::uint8_t>(i * 13 + i / 5);
  for (const auto& [dw, dh] : {std::pair{40u, 30u}, std::pair{150u, 70u}}) {
    const auto [one, many] = on_one_and_many_threads([&, dw = dw, dh = dh] {
      return std::vector<Bytes>{resample_rgba(src, 97, 61, dw, dh), resample_rgba_alpha_weighted(src, 97, 61, dw, dh),
                                resample_mask(src, 194, 122, dw, dh),
                                resample_rgba_nearest_or_smooth(src, 97, 61, dw, dh, true)};
    });
    EXPECT_EQ(one, many) << dw;
  }
}

}  // namespace
}  // namespace tamsel::paint
