#include "paint/effects_raster.h"

#include <gtest/gtest.h>

#include <cmath>

#include "common/parallel.h"

namespace tamsel::paint {
namespace {

namespace dm = tamsel::document;

// A canvas with an opaque rectangle [x0, x1) x [y0, y1).
std::vector<std::uint8_t> fxr_rect_canvas(std::uint32_t w, std::uint32_t h, std::uint32_t x0, std::uint32_t y0,
                                          std::uint32_t x1, std::uint32_t y1) {
  std::vector<std::uint8_t> px(std::size_t{w} * h * 4, 0);
  for (std::uint32_t y = y0; y < y1; ++y) {
    for (std::uint32_t x = x0; x < x1; ++x) {
      std::uint8_t* p = px.data() + (std::size_t{y} * w + x) * 4;
      p[0] = 200;
      p[3] = 255;
    }
  }
  return px;
}

template <class T, class F>
T fxr_with(F&& edit) {
  T v{};
  edit(v);
  return v;
}

std::uint8_t fxr_alpha(const GeneratedEffectLayer& l, std::uint32_t w, std::uint32_t x, std::uint32_t y) {
  return l.pixels[(std::size_t{y} * w + x) * 4 + 3];
}

GeneratedEffectLayer fxr_only(std::span<const std::uint8_t> px, std::uint32_t w, std::uint32_t h,
                              const dm::LayerEffects& fx) {
  auto r = rasterize_layer_effects_to_layers(px, w, h, fx, true);
  EXPECT_TRUE(r) << (r ? "" : r.error().message);
  EXPECT_EQ(r->size(), 1u);
  return std::move(r->front());
}

TEST(EffectsRaster, ShadowOffsetsRoundHalfAwayFromZero) {
  struct Case {
    float angle, distance;
    std::int32_t dx, dy;
  };
  for (const Case& c : {Case{120, 5, 3, 4}, Case{90, 5, 0, 5}, Case{0, 5, -5, 0}, Case{180, 2, 2, 0}}) {
    const EffectOffset o = shadow_offset(c.angle, c.distance);
    EXPECT_EQ(o.dx, c.dx) << c.angle;
    EXPECT_EQ(o.dy, c.dy) << c.angle;
  }
}

TEST(EffectsRaster, DropShadowShiftsSpreadsAndIsKnockedOut) {
  const std::uint32_t w = 24, h = 24;
  const auto px = fxr_rect_canvas(w, h, 8, 8, 12, 12);
  // Straight down by 2, no blur (size 1 is sigma 0.36): the shadow shows
  // only where the shifted square is not under the layer itself.
  dm::LayerEffects fx;
  fx.drop_shadows = {dm::ShadowEffect{0.5f, 90, 2, 0, 1, {1, 2, 3}, dm::kEffectBlendMultiply}};
  const GeneratedEffectLayer hard = fxr_only(px, w, h, fx);
  EXPECT_EQ(hard.name, "Drop Shadow");
  EXPECT_TRUE(hard.place_below_source);
  EXPECT_FALSE(hard.clip_to_source);
  EXPECT_FLOAT_EQ(hard.opacity, 0.5f);
  EXPECT_EQ(hard.blend_mode, dm::kEffectBlendMultiply);
  EXPECT_EQ(hard.pixels[0], 1);
  EXPECT_EQ(fxr_alpha(hard, w, 9, 10), 0) << "knocked out under the layer";
  EXPECT_EQ(fxr_alpha(hard, w, 9, 12), 255);
  EXPECT_EQ(fxr_alpha(hard, w, 9, 13), 255);
  EXPECT_EQ(fxr_alpha(hard, w, 9, 14), 0);
  EXPECT_EQ(fxr_alpha(hard, w, 12, 13), 0);

  // Spread 1 of size 1 dilates by one pixel with a soft edge: 1.5 - d.
  fx.drop_shadows[0].spread = 1;
  const GeneratedEffectLayer spread = fxr_only(px, w, h, fx);
  EXPECT_EQ(fxr_alpha(spread, w, 12, 13), 128) << "d = 1";
  EXPECT_EQ(fxr_alpha(spread, w, 12, 14), 22) << "d = sqrt 2: (1.5 - 1.414) x 255";
  EXPECT_EQ(fxr_alpha(spread, w, 13, 13), 0) << "d = 2";
  EXPECT_EQ(fxr_alpha(spread, w, 9, 14), 128);
}

TEST(EffectsRaster, GaussianBlurMatchesItsKernel) {
  const std::uint32_t n = 41;
  std::vector<float> grid(n * n, 0.0f);
  grid[20 * n + 20] = 1;
  const float sigma = 2;
  gaussian_blur_coverage(grid, n, n, sigma);
  float sum = 0, k0 = 0, k1 = 0;
  for (int k = -6; k <= 6; ++k) sum += std::exp(-(k * k) / (2 * sigma * sigma));
  k0 = 1 / sum;
  k1 = std::exp(-1 / (2 * sigma * sigma)) / sum;
  EXPECT_NEAR(grid[20 * n + 20], k0 * k0, 1e-6);
  EXPECT_NEAR(grid[20 * n + 21], k0 * k1, 1e-6);
  EXPECT_NEAR(grid[21 * n + 20], k0 * k1, 1e-6);
  EXPECT_EQ(grid[20 * n + 27], 0.0f) << "radius ceil(3 sigma) = 6";
  float total = 0;
  for (float v : grid) total += v;
  EXPECT_NEAR(total, 1.0f, 1e-5);
  std::vector<float> small = {0, 1, 0};
  gaussian_blur_coverage(small, 3, 1, 0.49f);
  EXPECT_EQ(small, (std::vector<float>{0, 1, 0})) << "nothing below sigma 0.5";
}

TEST(EffectsRaster, DistanceTransformIsExactEuclidean) {
  const std::uint32_t w = 9, h = 7;
  std::vector<float> grid(w * h, kEffectsFarSeed);
  grid[3 * w + 4] = 0;
  grid[0] = 0.25f;  // a sub-pixel seed
  squared_distance_transform(grid, w, h);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const float a = float((x - 4.0) * (x - 4.0) + (y - 3.0) * (y - 3.0));
      const float b = 0.25f + float(x * x + y * y);
      EXPECT_FLOAT_EQ(grid[y * w + x], std::min(a, b)) << x << "," << y;
    }
  }
}

TEST(EffectsRaster, StrokeWidthAndPosition) {
  // Left half opaque (columns 0..9), right half transparent.
  const std::uint32_t w = 20, h = 4;
  const auto px = fxr_rect_canvas(w, h, 0, 0, 10, h);
  struct Case {
    std::uint8_t position;
    std::vector<std::uint8_t> row;  // alpha of columns 4..15
    bool clip;
  };
  const Case cases[] = {
      {dm::kStrokeOutside, {0, 0, 0, 0, 0, 0, 255, 255, 255, 0, 0, 0}, false},
      {dm::kStrokeInside, {0, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0, 0}, true},
      // Centre, size 4: two pixels each side.
      {dm::kStrokeCenter, {0, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0}, false},
  };
  for (const Case& c : cases) {
    dm::LayerEffects fx;
    fx.strokes = {fxr_with<dm::StrokeEffect>([&](auto& st) {
      st.size = c.position == dm::kStrokeCenter ? 4.0f : 3.0f;
      st.position = c.position;
    })};
    const GeneratedEffectLayer l = fxr_only(px, w, h, fx);
    EXPECT_EQ(l.clip_to_source, c.clip);
    std::vector<std::uint8_t> row;
    for (std::uint32_t x = 4; x < 16; ++x) row.push_back(fxr_alpha(l, w, x, 2));
    EXPECT_EQ(row, c.row) << int(c.position);
  }
}

TEST(EffectsRaster, OuterGlowFallsOffAsTheBlurredEdge) {
  const std::uint32_t w = 40, h = 3;
  const auto px = fxr_rect_canvas(w, h, 0, 0, 20, h);
  dm::LayerEffects fx;
  fx.outer_glow = fxr_with<dm::OuterGlowEffect>([](auto& g) { g.size = 5; });
  const GeneratedEffectLayer l = fxr_only(px, w, h, fx);
  EXPECT_TRUE(l.place_below_source);
  // Each column is the sum of the kernel over the opaque columns.
  const float sigma = 5 * 0.35714287f;
  const int radius = static_cast<int>(std::ceil(3 * sigma));
  std::vector<float> k;
  float sum = 0;
  for (int i = -radius; i <= radius; ++i) sum += k.emplace_back(std::exp(-(float(i * i)) / (2 * sigma * sigma)));
  std::uint8_t previous = 255;
  for (int x = 18; x < 28; ++x) {
    float c = 0;
    for (int i = -radius; i <= radius; ++i) c += (x + i < 20) ? k[i + radius] / sum : 0;
    const std::uint8_t want = static_cast<std::uint8_t>(std::min(c, 1.0f) * 255 + 0.5f);
    EXPECT_NEAR(fxr_alpha(l, w, x, 1), want, 1) << x;
    EXPECT_LE(fxr_alpha(l, w, x, 1), previous);
    previous = fxr_alpha(l, w, x, 1);
  }
  EXPECT_EQ(fxr_alpha(l, w, 20 + radius, 1), 0);
}

TEST(EffectsRaster, FullyOpaqueLayerHasNoShadows) {
  const std::uint32_t w = 16, h = 16;
  const auto px = fxr_rect_canvas(w, h, 0, 0, w, h);
  dm::LayerEffects fx;
  fx.drop_shadows = {dm::ShadowEffect{}};
  fx.inner_shadows = {dm::ShadowEffect{}};
  auto r = rasterize_layer_effects_to_layers(px, w, h, fx, false);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->empty()) << "both empty and left out";
}

TEST(EffectsRaster, NamesOrderAndEmptyLayers) {
  const std::uint32_t w = 16, h = 16;
  const auto px = fxr_rect_canvas(w, h, 4, 4, 12, 12);
  dm::LayerEffects fx;
  fx.drop_shadows = {dm::ShadowEffect{}, dm::ShadowEffect{}};
  fx.strokes = {dm::StrokeEffect{}, dm::StrokeEffect{}, dm::StrokeEffect{}};
  fx.color_overlays = {dm::ColorOverlayEffect{}};
  fx.bevel = dm::BevelEffect{};
  auto r = rasterize_layer_effects_to_layers(px, w, h, fx, true);
  ASSERT_TRUE(r);
  std::vector<std::string> names;
  for (const auto& l : *r) names.push_back(l.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Drop Shadow", "Drop Shadow 2", "Color Fill", "Stroke", "Stroke 2",
                                             "Stroke 3", "Bevel Shadows", "Bevel Highlights"}));
  EXPECT_EQ((*r)[2].pixels[3], 255) << "a colour overlay covers everything";

  const std::vector<std::uint8_t> empty(std::size_t{w} * h * 4, 0);
  dm::LayerEffects some;
  some.drop_shadows = {dm::ShadowEffect{}};
  some.color_overlays = {dm::ColorOverlayEffect{}};
  auto kept = rasterize_layer_effects_to_layers(empty, w, h, some, false);
  ASSERT_TRUE(kept);
  ASSERT_EQ(kept->size(), 1u);
  EXPECT_EQ(kept->front().name, "Color Fill");
  EXPECT_TRUE(rasterize_layer_effects_to_layers(empty, w, h, dm::LayerEffects{}, true)->empty());
}

TEST(EffectsRaster, BevelIsFlatInsideAndDirectionSwapsLight) {
  const std::uint32_t w = 40, h = 40;
  const auto px = fxr_rect_canvas(w, h, 5, 5, 35, 35);
  dm::LayerEffects fx;
  fx.bevel = fxr_with<dm::BevelEffect>([](auto& b) {
    b.size = 4;
    b.angle = 90;
    b.altitude = 30;
  });
  auto up = rasterize_layer_effects_to_layers(px, w, h, fx, true);
  ASSERT_TRUE(up);
  const auto& shadows = (*up)[0];
  const auto& lights = (*up)[1];
  EXPECT_TRUE(shadows.clip_to_source);
  EXPECT_EQ(fxr_alpha(shadows, w, 20, 20), 0);
  EXPECT_EQ(fxr_alpha(lights, w, 20, 20), 0);
  // Light from above: the top wall is lit, the bottom wall shaded.
  EXPECT_GT(fxr_alpha(lights, w, 20, 7), 0);
  EXPECT_EQ(fxr_alpha(shadows, w, 20, 7), 0);
  EXPECT_GT(fxr_alpha(shadows, w, 20, 32), 0);
  fx.bevel->direction = 0;
  auto down = rasterize_layer_effects_to_layers(px, w, h, fx, true);
  ASSERT_TRUE(down);
  EXPECT_EQ(fxr_alpha((*down)[0], w, 20, 7), fxr_alpha(shadows, w, 20, 32));
  EXPECT_GT(fxr_alpha((*down)[1], w, 20, 32), 0);
}

TEST(EffectsRaster, RefusesWrongSourcesAndOversizedWork) {
  dm::LayerEffects fx;
  fx.drop_shadows = {dm::ShadowEffect{}};
  std::vector<std::uint8_t> px(10 * 10 * 4 - 1);
  auto short_src = rasterize_layer_effects_to_layers(px, 10, 10, fx, true);
  ASSERT_FALSE(short_src);
  EXPECT_EQ(short_src.error().message, "the layer-effects source has 399 bytes; expected 400");
  auto zero = rasterize_layer_effects_to_layers({}, 0, 10, fx, true);
  ASSERT_FALSE(zero);
  EXPECT_EQ(zero.error().message, "the layer-effects source has 0 bytes; expected 0");
  fx.drop_shadows[0].size = 1001;
  px.resize(400);
  auto big = rasterize_layer_effects_to_layers(px, 10, 10, fx, true);
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error().message, "the layer-effects blur work overflowed");
}

TEST(EffectsRaster, SameBytesAtAnyThreadCount) {
  const std::uint32_t w = 300, h = 200;
  const auto px = fxr_rect_canvas(w, h, 40, 30, 250, 170);
  dm::LayerEffects fx;
  fx.drop_shadows = {fxr_with<dm::ShadowEffect>([](auto& d) {
    d.spread = 0.5f;
    d.size = 12;
  })};
  fx.strokes = {fxr_with<dm::StrokeEffect>([](auto& st) {
    st.size = 4;
    st.position = dm::kStrokeCenter;
  })};
  fx.gradient_overlays = {dm::GradientOverlayEffect{}};
  fx.bevel = fxr_with<dm::BevelEffect>([](auto& b) { b.soften = 3; });
  std::vector<GeneratedEffectLayer> one, many;
  run_with_pool_threads(1, [&] { one = *rasterize_layer_effects_to_layers(px, w, h, fx, true); });
  run_with_pool_threads(4, [&] { many = *rasterize_layer_effects_to_layers(px, w, h, fx, true); });
  ASSERT_EQ(one.size(), many.size());
  for (std::size_t i = 0; i < one.size(); ++i) EXPECT_EQ(one[i].pixels, many[i].pixels) << one[i].name;
}

}  // namespace
}  // namespace tamsel::paint
