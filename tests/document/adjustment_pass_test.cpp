#include "document/adjustment_pass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "document/filter_kernels.h"

namespace tamsel::document {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ramp_image() {  // 256 x 4: every level in each channel, varied alpha
  Bytes p(256 * 4 * 4);
  for (std::size_t i = 0; i < 256 * 4; ++i) {
    p[4 * i] = static_cast<std::uint8_t>(i % 256);
    p[4 * i + 1] = static_cast<std::uint8_t>((i * 7) % 256);
    p[4 * i + 2] = static_cast<std::uint8_t>((i * 13) % 256);
    p[4 * i + 3] = static_cast<std::uint8_t>(i / 4);
  }
  return p;
}

Bytes run(const AdjustmentParams& p, Bytes img = ramp_image()) {
  apply_adjustment_to_pixels(p, img, 256, 4);
  return img;
}

std::array<std::uint8_t, 256> identity_table() {
  std::array<std::uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<std::uint8_t>(i);
  return t;
}

TEST(AdjustmentPass, IdentityParametersLeavePixels) {
  const Bytes start = ramp_image();
  SelectiveColorParams sel;
  const std::vector<AdjustmentParams> identities = {
      {LevelsParams{}}, {CurvesParams{}}, {BrightnessContrastParams{}}, {ColorBalanceParams{}},
      {PosterizeParams{256}}, {ExposureParams{}}, {ModernBrightnessContrastParams{}}, {HueSaturationParams{}},
      {VibranceParams{}}, {default_color_lookup_params()}, {ChannelMixerParams{}}, {sel},
      {GaussianBlurParams{0.2f}}, {MotionBlurParams{40, 1}}};
  for (const AdjustmentParams& p : identities) EXPECT_EQ(run(p), start) << p.payload.index();
  EXPECT_EQ(levels_byte_table(LevelsParams{}), identity_table());
  EXPECT_EQ(exposure_byte_table(ExposureParams{}), identity_table());
  EXPECT_EQ(modern_brightness_contrast_byte_table(ModernBrightnessContrastParams{}), identity_table());
}

TEST(AdjustmentPass, TonesAndAlpha) {
  // Gamma 0 acts as 0.01 and 20 as 9.99.
  EXPECT_EQ(levels_byte_table(LevelsParams{0, 1, 0, 0, 1}), levels_byte_table(LevelsParams{0, 1, 0.01f, 0, 1}));
  EXPECT_EQ(levels_byte_table(LevelsParams{0, 1, 20, 0, 1}), levels_byte_table(LevelsParams{0, 1, 9.99f, 0, 1}));
  const auto step = levels_byte_table(LevelsParams{0.5f, 0.5f, 1, 0, 1});
  EXPECT_EQ(step[127], 0);
  EXPECT_EQ(step[128], 255);

  // B = -150 darkens mid-grey, B = 150 lightens it, and they undo each other.
  const auto up = modern_brightness_contrast_byte_table({150, 0});
  const auto down = modern_brightness_contrast_byte_table({-150, 0});
  EXPECT_GT(up[128], 128);
  EXPECT_LT(down[128], 128);
  // Up to byte rounding where the brightening does not clip at white.
  for (int i = 0; i < 256; ++i) {
    if (up[i] < 250) {
      EXPECT_NEAR(down[up[i]], i, 2) << i;
    }
  }

  // Tables never touch alpha.
  const Bytes start = ramp_image();
  const Bytes inv = run({InvertParams{}});
  for (std::size_t i = 0; i < inv.size(); i += 4) {
    EXPECT_EQ(inv[i], 255 - start[i]);
    EXPECT_EQ(inv[i + 3], start[i + 3]);
  }
}

TEST(AdjustmentPass, KindDispatch) {
  const Bytes start = ramp_image();
  // Color Balance honours preserve-luminosity: baked through the compiled
  // lattice, the lightness of each pixel stays close to the input's.
  ColorBalanceParams cb;
  cb.midtones = {0.8f, -0.3f, 0.2f};
  ColorBalanceParams cb_keep = cb;
  cb_keep.preserve_luminosity = 1;
  const Bytes plain = run({cb}), kept = run({cb_keep});
  EXPECT_NE(plain, start);
  EXPECT_NE(kept, plain);
  auto lightness = [](const Bytes& p, std::size_t i) {
    return (std::max({p[i], p[i + 1], p[i + 2]}) + std::min({p[i], p[i + 1], p[i + 2]})) / 2.0;
  };
  double drift_plain = 0, drift_kept = 0;
  for (std::size_t i = 0; i < start.size(); i += 4) {
    drift_plain += std::abs(lightness(plain, i) - lightness(start, i));
    drift_kept += std::abs(lightness(kept, i) - lightness(start, i));
  }
  EXPECT_LT(drift_kept, drift_plain / 4);

  // Median always works at the 50th percentile.
  Bytes direct = start;
  ASSERT_TRUE(median_filter_rgba(direct, 256, 4, std::nullopt, 2, 50));
  EXPECT_EQ(run({MedianParams{2}}), direct);

  // Lattice kinds interpolate serially through the compiled lattice.
  HueSaturationParams hs{60, 0.3f, 0};
  Bytes viaLattice = start;
  apply_color_lattice(std::get<ColorLattice>(compile_adjustment({hs})), viaLattice);
  EXPECT_EQ(run({hs}), viaLattice);
  EXPECT_NE(viaLattice, start);

  // A short buffer or an empty size changes nothing.
  Bytes small = start;
  apply_adjustment_to_pixels({InvertParams{}}, small, 256, 5);
  apply_adjustment_to_pixels({InvertParams{}}, small, 0, 4);
  EXPECT_EQ(small, start);

  for (std::uint16_t k = 0; k < kAdjustmentKindCount; ++k) {
    AdjustmentParams p = default_adjustment_params(static_cast<AdjustmentKind>(k));
    Bytes img = start;
    apply_adjustment_to_pixels(p, img, 256, 4);  // every kind runs without fault
    if (k >= 17) continue;
    for (std::size_t i = 3; i < img.size(); i += 4) ASSERT_EQ(img[i], start[i]) << k;  // tone and colour kinds keep alpha
  }
}

TEST(AdjustmentPass, LatticeInterpolationHitsGridExactly) {
  // At grid levels the interpolation reads one entry.
  ColorLattice l;
  l.data.resize(kLatticeEntries * 3);
  for (std::uint32_t g = 0; g < 33; ++g)
    for (std::uint32_t b = 0; b < 33; ++b)
      for (std::uint32_t r = 0; r < 33; ++r) {
        std::uint8_t* e = l.data.data() + lattice_index(r, g, b) * 3;
        e[0] = static_cast<std::uint8_t>(r), e[1] = static_cast<std::uint8_t>(g), e[2] = static_cast<std::uint8_t>(b);
      }
  Bytes p = {0, 255, 128, 9};
  apply_color_lattice(l, p);
  EXPECT_EQ(p, (Bytes{0, 32, 16, 9}));
}

}  // namespace
}  // namespace tamsel::document
