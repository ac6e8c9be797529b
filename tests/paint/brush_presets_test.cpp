// Built-in presets, the texture table, procedural images and texture adjustments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>

#include "paint/brush_textures.h"
#include "paint/builtin_presets.h"
#include "paint/procedural_textures.h"

namespace tamsel::paint {
namespace {

TEST(ProceduralTextures, NoisyRoundTip) {
  for (float strength : {0.42f, 0.9f}) {
    const TipImage tip = generate_noisy_round_tip(0x5151, strength);
    ASSERT_EQ(tip.pixels.size(), 128u * 128u);
    const float base = 0.6f - 0.42f * strength;
    const auto floor_byte = static_cast<int>(base * 255 + 0.5f);
    for (int y = 0; y < 128; ++y) {
      for (int x = 0; x < 128; ++x) {
        const float d = std::hypot(x + 0.5f - 64, y + 0.5f - 64);
        const int v = tip.pixels[y * 128 + x];
        if (d >= 64) {
          ASSERT_EQ(v, 0) << x << "," << y;
        }
        if (d <= 32) {
          ASSERT_GE(v, floor_byte) << x << "," << y;
        }
      }
    }
  }
  EXPECT_EQ(generate_noisy_round_tip(7, -3).pixels, generate_noisy_round_tip(7, 0).pixels);
  EXPECT_EQ(generate_noisy_round_tip(7, 5).pixels, generate_noisy_round_tip(7, 1).pixels);
  EXPECT_EQ(generate_noisy_round_tip(7, 0.5f).pixels, generate_noisy_round_tip(7, 0.5f).pixels);
  EXPECT_NE(generate_noisy_round_tip(7, 0.5f).pixels, generate_noisy_round_tip(8, 0.5f).pixels);
}

TEST(ProceduralTextures, GrainTilesSeamlessly) {
  for (uint32_t period : {1u, 14u, 30u, 72u}) {
    const auto g = generate_tiling_grain(period, 0x6B22, 0.3f, 0.85f);
    ASSERT_EQ(g.size(), 65536u);
    // Neighbouring texels across the seam differ no more than neighbours inside.
    int max_inside = 0, max_seam = 0;
    for (int y = 0; y < 256; ++y) {
      for (int x = 1; x < 256; ++x) max_inside = std::max(max_inside, std::abs(g[y * 256 + x] - g[y * 256 + x - 1]));
      max_seam = std::max(max_seam, std::abs(g[y * 256] - g[y * 256 + 255]));
    }
    EXPECT_LE(max_seam, max_inside + 1) << "period " << period;
  }
  EXPECT_EQ(generate_tiling_grain(0, 5, 0.3f, 0.8f), generate_tiling_grain(1, 5, 0.3f, 0.8f));
}

TEST(TextureAdjustments, Table) {
  BrushTexture t;
  t.width = 4;
  t.height = 1;
  t.pixels = {0, 64, 191, 255};
  apply_texture_adjustments(t, 0, 1, false);
  EXPECT_EQ(t.pixels[1], 0);
  EXPECT_EQ(t.pixels[2], 255);
  ASSERT_TRUE(t.unadjusted_pixels);
  apply_texture_adjustments(t, 0, -1, false);
  for (uint8_t v : t.pixels) EXPECT_EQ(v, 128);
  apply_texture_adjustments(t, 0, 0, true);
  EXPECT_EQ(t.pixels[0], 255);
  apply_texture_adjustments(t, 0, 0, false);
  EXPECT_EQ(t.pixels, (std::vector<uint8_t>{0, 64, 191, 255}));
  EXPECT_FALSE(t.unadjusted_pixels);
}

TEST(BuiltinPresets, OrderFoldersAndSharedImages) {
  const auto list = builtin_brush_presets();
  ASSERT_EQ(list.size(), kBuiltinPresetCount);
  const std::pair<std::size_t, const char*> firsts[] = {{0, "Pencils"}, {7, "Inking"},   {20, "Painting"},
                                                        {30, "Airbrush"}, {37, "Texture"}, {42, "Blend"}};
  for (const auto& [i, folder] : firsts) {
    EXPECT_EQ(list[i].folder, folder);
    if (i > 0) {
      EXPECT_NE(list[i - 1].folder, folder);
    }
  }
  EXPECT_EQ(list[0].name, "Pencil (HB)");
  EXPECT_EQ(list[7].name, "G-Pen");
  EXPECT_EQ(list[7].size, 9.0f);
  EXPECT_EQ(list[51].name, "Palette Knife");
  std::set<std::string> names;
  for (const auto& b : list) names.insert(b.name);
  EXPECT_EQ(names.size(), list.size());

  const auto tip0 = builtin_brush_textures().noisy_round_tip_1.get();
  for (std::size_t i : {0u, 1u, 2u, 5u, 39u, 48u}) EXPECT_EQ(list[i].tip.get(), tip0) << list[i].name;
  EXPECT_EQ(list[11].tip->width, 150u);
  EXPECT_EQ(list[11].tip->height, 104u);
  EXPECT_EQ(list[23].tip->width, 192u);

  // Watercolor: the grain unchanged; Charcoal: adjusted, with the grain kept as unadjusted pixels.
  const auto& textures = builtin_brush_textures();
  ASSERT_TRUE(list[25].paper_texture);
  EXPECT_EQ(list[25].paper_texture->pixels, *textures.paper_grain_fine);
  EXPECT_FALSE(list[25].paper_texture->unadjusted_pixels);
  ASSERT_TRUE(list[4].paper_texture);
  EXPECT_NE(list[4].paper_texture->pixels, *textures.paper_grain_medium);
  ASSERT_TRUE(list[4].paper_texture->unadjusted_pixels);
  EXPECT_EQ(*list[4].paper_texture->unadjusted_pixels, *textures.paper_grain_medium);
  EXPECT_EQ(list[4].paper_texture->mode, TextureMode::subtract);

  const auto again = builtin_brush_presets();
  EXPECT_EQ(again[0].tip.get(), tip0);
  EXPECT_NE(again[4].paper_texture.get(), list[4].paper_texture.get());
  EXPECT_EQ(again[4].paper_texture->pixels, list[4].paper_texture->pixels);
}

}  // namespace
}  // namespace tamsel::paint
