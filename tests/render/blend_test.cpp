#include "render/blend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace tamsel::render {
namespace {

struct MixCase {
  BlendMode mode;
  Rgb backdrop;
  Rgb source;
  Rgb expected;
};

// Opaque source over opaque backdrop at full opacity gives the mix function
// itself, so each row is one value of a mode's formula.
const MixCase kMixCases[] = {
    {BlendMode::normal, {0.2f, 0.4f, 0.6f}, {0.8f, 0.5f, 0.1f}, {0.8f, 0.5f, 0.1f}},
    {BlendMode::pass_through, {0.2f, 0.4f, 0.6f}, {0.8f, 0.5f, 0.1f}, {0.8f, 0.5f, 0.1f}},
    {BlendMode::multiply, {0.5f, 0.2f, 1.0f}, {0.5f, 0.5f, 0.3f}, {0.25f, 0.1f, 0.3f}},
    {BlendMode::screen, {0.5f, 0.2f, 1.0f}, {0.5f, 0.0f, 0.3f}, {0.75f, 0.2f, 1.0f}},
    {BlendMode::overlay, {0.25f, 0.75f, 0.5f}, {0.5f, 0.5f, 1.0f}, {0.25f, 0.75f, 1.0f}},
    {BlendMode::darken, {0.3f, 0.9f, 0.5f}, {0.6f, 0.1f, 0.5f}, {0.3f, 0.1f, 0.5f}},
    {BlendMode::lighten, {0.3f, 0.9f, 0.5f}, {0.6f, 0.1f, 0.5f}, {0.6f, 0.9f, 0.5f}},
    {BlendMode::color_dodge, {0.0f, 0.5f, 0.25f}, {0.5f, 1.0f, 0.5f}, {0.0f, 1.0f, 0.5f}},
    {BlendMode::color_burn, {1.0f, 0.5f, 0.75f}, {0.2f, 0.0f, 0.5f}, {1.0f, 0.0f, 0.5f}},
    {BlendMode::linear_dodge, {0.3f, 0.8f, 0.0f}, {0.4f, 0.5f, 0.0f}, {0.7f, 1.0f, 0.0f}},
    {BlendMode::linear_burn, {0.3f, 0.8f, 1.0f}, {0.4f, 0.5f, 1.0f}, {0.0f, 0.3f, 1.0f}},
    {BlendMode::hard_light, {0.5f, 0.5f, 0.2f}, {0.25f, 0.75f, 1.0f}, {0.25f, 0.75f, 1.0f}},
    {BlendMode::soft_light, {0.3f, 0.5f, 0.64f}, {0.5f, 0.25f, 1.0f}, {0.3f, 0.375f, 0.8f}},
    {BlendMode::difference, {0.2f, 0.7f, 0.0f}, {0.7f, 0.2f, 1.0f}, {0.5f, 0.5f, 1.0f}},
    {BlendMode::exclusion, {0.5f, 0.2f, 1.0f}, {0.5f, 0.0f, 1.0f}, {0.5f, 0.2f, 0.0f}},
    {BlendMode::hue, {0.5f, 0.5f, 0.5f}, {1.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.5f}},
    {BlendMode::saturation, {0.2f, 0.4f, 0.6f}, {0.5f, 0.5f, 0.5f}, {0.362f, 0.362f, 0.362f}},
    {BlendMode::color, {0.5f, 0.5f, 0.5f}, {1.0f, 0.0f, 0.0f}, {1.0f, 0.285714f, 0.285714f}},
    {BlendMode::luminosity, {1.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.5f}, {1.0f, 0.285714f, 0.285714f}},
    {BlendMode::subtract, {0.7f, 0.2f, 0.5f}, {0.2f, 0.7f, 0.5f}, {0.5f, 0.0f, 0.0f}},
    {BlendMode::divide, {0.3f, 0.6f, 0.5f}, {0.6f, 0.3f, 0.0f}, {0.5f, 1.0f, 1.0f}},
    {BlendMode::vivid_light, {0.75f, 0.25f, 0.0f}, {0.25f, 0.75f, 0.5f}, {0.5f, 0.5f, 0.0f}},
    {BlendMode::linear_light, {0.5f, 0.5f, 0.9f}, {0.25f, 0.75f, 0.9f}, {0.0f, 1.0f, 1.0f}},
    {BlendMode::pin_light, {0.7f, 0.2f, 0.4f}, {0.25f, 0.75f, 0.5f}, {0.5f, 0.5f, 0.4f}},
    {BlendMode::hard_mix, {0.6f, 0.4f, 0.5f}, {0.5f, 0.5f, 0.5f}, {1.0f, 0.0f, 1.0f}},
    {BlendMode::darker_color, {0.8f, 0.8f, 0.8f}, {0.1f, 0.2f, 0.3f}, {0.1f, 0.2f, 0.3f}},
    {BlendMode::lighter_color, {0.8f, 0.8f, 0.8f}, {0.1f, 0.2f, 0.3f}, {0.8f, 0.8f, 0.8f}},
    {BlendMode::dissolve, {0.2f, 0.4f, 0.6f}, {0.8f, 0.5f, 0.1f}, {0.8f, 0.5f, 0.1f}},
    {BlendMode::grain_merge, {0.5f, 0.9f, 0.1f}, {0.3f, 0.9f, 0.1f}, {0.3f, 1.0f, 0.0f}},
    {BlendMode::grain_extract, {0.5f, 0.9f, 0.1f}, {0.3f, 0.1f, 0.9f}, {0.7f, 1.0f, 0.0f}},
    {BlendMode::hard_mix_soft, {0.5f, 0.2f, 0.6f}, {0.75f, 0.5f, 0.5f}, {1.0f, 0.0f, 0.8f}},
};

TEST(BlendTable, OpaqueLayersGiveTheMixFunctionOfEveryMode) {
  std::set<BlendMode> covered;
  for (const auto& c : kMixCases) {
    SCOPED_TRACE(blend_mode_name(c.mode));
    covered.insert(c.mode);
    const Rgba out = compose_pixel({c.backdrop.r, c.backdrop.g, c.backdrop.b, 1.0f},
                                   {c.source.r, c.source.g, c.source.b, 1.0f}, 1.0f, 1.0f, c.mode, 3, 5);
    EXPECT_NEAR(out.r, c.expected.r, 1e-4f);
    EXPECT_NEAR(out.g, c.expected.g, 1e-4f);
    EXPECT_NEAR(out.b, c.expected.b, 1e-4f);
    EXPECT_FLOAT_EQ(out.a, 1.0f);
  }
  EXPECT_EQ(covered.size(), static_cast<std::size_t>(kBlendModeCount)) << "every mode has a row";
}

TEST(BlendTable, ModeCodesOutsideTheTableAreRefused) {
  EXPECT_EQ(blend_mode_from_code(0), BlendMode::normal);
  EXPECT_EQ(blend_mode_from_code(30), BlendMode::hard_mix_soft);
  EXPECT_FALSE(blend_mode_from_code(31).has_value());
  EXPECT_FALSE(blend_mode_from_code(50).has_value());
}

TEST(ComposePixel, TransparencyOpacityAndCoverage) {
  const Rgba backdrop{0.0f, 0.0f, 0.5f, 0.5f};
  const Rgba source{0.25f, 0.0f, 0.0f, 0.5f};
  // Normal is premultiplied "over".
  Rgba out = compose_pixel(backdrop, source, 1.0f, 1.0f, BlendMode::normal, 0, 0);
  EXPECT_NEAR(out.r, 0.25f, 1e-6f);
  EXPECT_NEAR(out.b, 0.25f, 1e-6f);
  EXPECT_NEAR(out.a, 0.75f, 1e-6f);
  // Coverage and opacity scale the source alpha alike.
  const Rgba half_cover = compose_pixel(backdrop, source, 0.5f, 1.0f, BlendMode::normal, 0, 0);
  const Rgba half_opacity = compose_pixel(backdrop, source, 1.0f, 0.5f, BlendMode::normal, 0, 0);
  EXPECT_NEAR(half_cover.a, 0.625f, 1e-6f);
  EXPECT_FLOAT_EQ(half_cover.r, half_opacity.r);
  EXPECT_FLOAT_EQ(half_cover.a, half_opacity.a);
  // No source alpha, a NaN or a non-positive opacity leave the backdrop.
  for (float opacity : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    out = compose_pixel(backdrop, source, 1.0f, opacity, BlendMode::multiply, 0, 0);
    EXPECT_EQ(out.b, backdrop.b);
    EXPECT_EQ(out.a, backdrop.a);
  }
  // Over an empty backdrop every mode shows the source as it is.
  for (int code = 0; code < kBlendModeCount; ++code) {
    const auto mode = *blend_mode_from_code(code);
    if (mode == BlendMode::dissolve) continue;
    out = compose_pixel({}, source, 1.0f, 1.0f, mode, 0, 0);
    EXPECT_NEAR(out.r, source.r, 1e-6f) << blend_mode_name(mode);
    EXPECT_NEAR(out.a, source.a, 1e-6f) << blend_mode_name(mode);
  }
}

TEST(ComposePixel, DissolveKeepsOrDropsWholePixelsByAFixedPattern) {
  const Rgba backdrop{0.1f, 0.1f, 0.1f, 1.0f};
  const Rgba source{0.0f, 0.4f, 0.0f, 0.4f};
  int kept = 0;
  for (std::uint32_t y = 0; y < 64; ++y) {
    for (std::uint32_t x = 0; x < 64; ++x) {
      const float t = dissolve_threshold(x, y);
      ASSERT_GE(t, 0.0f);
      ASSERT_LT(t, 1.0f);
      EXPECT_EQ(t, dissolve_threshold(x + 256, y + 512));
      const Rgba out = compose_pixel(backdrop, source, 1.0f, 1.0f, BlendMode::dissolve, x, y);
      if (0.4f > t) {
        ++kept;
        EXPECT_NEAR(out.g, 1.0f, 1e-6f);  // taken whole: the straight source colour
        EXPECT_EQ(out.a, 1.0f);
      } else {
        EXPECT_EQ(out.g, backdrop.g);
      }
    }
  }
  // About 40% of the pixels keep the source.
  EXPECT_GT(kept, 4096 * 30 / 100);
  EXPECT_LT(kept, 4096 * 50 / 100);
}

TEST(PageTexels, EncodeAndDecodeRoundTripEveryByte) {
  for (int v = 0; v < 256; ++v) {
    const std::uint8_t texel[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(255 - v),
                                   static_cast<std::uint8_t>(v / 2), static_cast<std::uint8_t>(v)};
    std::uint8_t back[4];
    encode_page_texel(decode_page_texel(texel), back);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(back[c], texel[c]) << "byte " << v << " channel " << c;
  }
  EXPECT_NEAR(srgb_to_linear(0.5f), 0.214041f, 1e-5f);
}

TEST(ReferenceCompose, ReadsTheTileAtItsPlaceInThePageAndAppliesTheMask) {
  // A 4 x 2 page holding two 2 x 2 tiles: red on the left, green on the right.
  std::vector<std::uint8_t> page(4 * 2 * 4, 0);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) {
      std::uint8_t* t = &page[(y * 4 + x) * 4];
      t[x < 2 ? 0 : 1] = 255;
      t[3] = 255;
    }
  }
  std::vector<Rgba> backdrop(4, Rgba{0.0f, 0.0f, 1.0f, 1.0f});
  const std::vector<std::uint8_t> mask = {255, 0, 128, 255};
  ReferenceCompose compose;
  compose.page = page;
  compose.page_width = 4;
  compose.source_x = 2;
  compose.mask = mask;
  compose_tile_reference(backdrop, 2, 2, compose);
  EXPECT_FLOAT_EQ(backdrop[0].g, 1.0f);
  EXPECT_FLOAT_EQ(backdrop[0].b, 0.0f);
  EXPECT_FLOAT_EQ(backdrop[1].b, 1.0f);  // masked out
  EXPECT_NEAR(backdrop[2].g, 128.0f / 255.0f, 1e-6f);
  EXPECT_EQ(backdrop[3].r, 0.0f);
}

}  // namespace
}  // namespace tamsel::render
