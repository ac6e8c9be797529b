#include "paint/pixel_gradient.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "paint/saturating_cast.h"
#include "pixel_threads.h"

namespace tamsel::paint {
namespace {

GradientRamp grey_ramp() {
  GradientRamp r{};
  for (int k = 0; k < 256; ++k) {
    for (int c = 0; c < 3; ++c) r[k * 4 + c] = static_cast<std::uint8_t>(k);
    r[k * 4 + 3] = 255;
  }
  return r;
}

std::vector<std::uint8_t> gradient_buffer(std::uint64_t w, std::uint64_t h, GradientPoint a, GradientPoint b, GradientShape shape,
                               bool dither = false, const GradientRamp& ramp = grey_ramp()) {
  std::vector<std::uint8_t> px(w * h * 4, 77);
  render_gradient_fill(px, w, h, a, b, ramp, shape, dither);
  return px;
}

std::uint8_t grey_at(const std::vector<std::uint8_t>& px, std::uint64_t w, std::uint64_t x, std::uint64_t y) {
  return px[(y * w + x) * 4];
}

TEST(PixelGradient, PointsCloserThanOnePixelGiveTransparentZeros) {
  for (const auto shape : {GradientShape::Linear, GradientShape::Conical}) {
    const auto px = gradient_buffer(9, 4, {3, 3}, {3.9f, 3}, shape);
    EXPECT_EQ(px, std::vector<std::uint8_t>(px.size(), 0));
  }
}

TEST(PixelGradient, LinearSamplesPixelCentresAndPads) {
  const std::uint64_t w = 300;
  const auto px = gradient_buffer(w, 1, {0.5f, 0}, {255.5f, 0}, GradientShape::Linear);
  for (std::uint64_t x = 0; x < w; ++x) ASSERT_EQ(grey_at(px, w, x, 0), std::min<std::uint64_t>(x, 255)) << x;
  const auto before = gradient_buffer(w, 1, {100, 0}, {200, 0}, GradientShape::Linear);
  EXPECT_EQ(grey_at(before, w, 10, 0), 0);
  EXPECT_EQ(grey_at(before, w, 250, 0), 255);
}

TEST(PixelGradient, ReflectedAndDiamondAreSymmetricAroundTheStart) {
  const std::uint64_t w = 101;
  const auto refl = gradient_buffer(w, 1, {50.5f, 0.5f}, {90.5f, 0.5f}, GradientShape::Reflected);
  EXPECT_EQ(grey_at(refl, w, 50, 0), 0);
  for (std::uint64_t d = 1; d <= 50; ++d) ASSERT_EQ(grey_at(refl, w, 50 - d, 0), grey_at(refl, w, 50 + d, 0)) << d;
  EXPECT_GT(grey_at(refl, w, 60, 0), grey_at(refl, w, 55, 0));
  const auto dia = gradient_buffer(w, w, {50.5f, 50.5f}, {70.5f, 50.5f}, GradientShape::Diamond);
  EXPECT_EQ(grey_at(dia, w, 60, 50), grey_at(dia, w, 50, 60));
  EXPECT_EQ(grey_at(dia, w, 70, 50), 255);
}

TEST(PixelGradient, RadialSupersamplesOnlyNearTheCentreOfShortGradients) {
  // End 10 px away: the centre pixel averages four sub-samples (about 19.1,
  // where one sample at its centre gives 18.0); beyond 2 px one sample is taken.
  const std::uint64_t w = 40;
  const auto px = gradient_buffer(w, w, {10, 10}, {20, 10}, GradientShape::Radial);
  EXPECT_EQ(grey_at(px, w, 10, 10), 19);
  EXPECT_EQ(grey_at(px, w, 15, 10), 141);  // r = 5.52: position 140.8
}

TEST(PixelGradient, ConicalStartsAlongTheDirectionAndKeepsItsSeamClean) {
  const std::uint64_t w = 64;
  const auto px = gradient_buffer(w, w, {10.5f, 10.5f}, {40.5f, 10.5f}, GradientShape::Conical);
  EXPECT_LE(grey_at(px, w, 30, 11), 3);    // just clockwise of the direction
  EXPECT_GE(grey_at(px, w, 30, 9), 250);   // just anticlockwise: the last entries
  EXPECT_EQ(grey_at(px, w, 10, 30), 64);   // a quarter turn clockwise (straight down)
  for (std::uint64_t x = 11; x < 16; ++x) {
    const int v = grey_at(px, w, x, 10);   // on the seam, supersampled
    EXPECT_TRUE(v <= 8 || v >= 247) << x << ": " << v;
  }
}

TEST(PixelGradient, DitherStaysWithinHalfALevel) {
  GradientRamp flat{};
  flat.fill(100);
  const auto px = gradient_buffer(16, 16, {0, 0}, {16, 16}, GradientShape::Linear, true, flat);
  EXPECT_EQ(px, std::vector<std::uint8_t>(px.size(), 100));
  // Halfway between two adjacent levels the 8 x 8 pattern splits evenly.
  GradientRamp two{};
  for (int k = 0; k < 256; ++k) std::fill_n(two.begin() + k * 4, 4, static_cast<std::uint8_t>(k < 128 ? 100 : 101));
  int high = 0;
  for (std::uint64_t y = 0; y < 8; ++y)
    for (std::uint64_t x = 0; x < 8; ++x) high += sample_gradient_table(two, 127.5f, gradient_dither_offset(x, y))[0] == 101;
  EXPECT_EQ(high, 32);
  EXPECT_FLOAT_EQ(gradient_dither_offset(0, 0), -0.4921875f);
  EXPECT_FLOAT_EQ(gradient_dither_offset(8, 7), 0.4921875f);  // index 63: row 7, column 0
}

TEST(PixelGradient, ByteRoundingMatchesRoundHalfAwayFromZero) {
  auto want = [](double v) { return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0, 255.0)); };
  for (int k = -2; k <= 257; ++k) {
    for (const float base : {float(k), float(k) + 0.5f}) {
      for (const float v : {base, std::nextafter(base, -1e9f), std::nextafter(base, 1e9f)}) {
        ASSERT_EQ(round_half_away_to_byte(v), want(v)) << v;
        ASSERT_EQ(round_half_away_to_byte(double(v)), want(v)) << v;
      }
    }
  }
  EXPECT_EQ(round_half_away_to_byte(0.49999997f), 0);  // v + 0.5 would round up to 1
  EXPECT_EQ(round_half_away_to_byte(std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST(PixelGradient, SameBytesOnOneAndManyThreads) {
  for (const auto shape : {GradientShape::Linear, GradientShape::Radial, GradientShape::Reflected,
                           GradientShape::Conical, GradientShape::Diamond}) {
    const auto [one, many] =
        on_one_and_many_threads([&] { return gradient_buffer(255, 255, {100.3f, 90.7f}, {30.1f, 200.9f}, shape, true); });
    ASSERT_EQ(one, many) << int(shape);
  }
}

TEST(PixelGradient, MismatchedBufferIsLeftAlone) {
  std::vector<std::uint8_t> px(10 * 10 * 4 - 1, 77);
  render_gradient_fill(px, 10, 10, {0, 0}, {9, 9}, grey_ramp(), GradientShape::Linear, false);
  EXPECT_EQ(px, std::vector<std::uint8_t>(px.size(), 77));
}

}  // namespace
}  // namespace tamsel::paint
