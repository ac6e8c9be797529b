// The built-in brush images: exact bytes, sizes, symmetry and the coverage rules of each tip.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <span>
#include <string>

#include "paint/brush_textures.h"
#include "paint/procedural_textures.h"

namespace tamsel::paint {
namespace {

uint64_t texture_fnv1a(std::span<const uint8_t> bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (uint8_t b : bytes) {
    h ^= b;
    h *= 0x100000001b3ull;
  }
  return h;
}

uint8_t at(const TipImage& t, uint64_t x, uint64_t y) { return t.pixels[y * t.width + x]; }

bool mirrored_both_ways(const TipImage& t) {
  for (uint64_t y = 0; y < t.height; ++y)
    for (uint64_t x = 0; x < t.width; ++x)
      if (at(t, x, y) != at(t, t.width - 1 - x, y) || at(t, x, y) != at(t, x, t.height - 1 - y)) return false;
  return true;
}

// The bytes are part of how saved strokes look: any change to a generator or
// to its arguments shows here.
TEST(BuiltinBrushTextures, EveryImageHasItsGoldenSizeAndBytes) {
  const BuiltinBrushTextures& t = builtin_brush_textures();
  struct Case {
    std::string name;
    const TipImage* tip;
    const GrainTexture* grain;
    uint64_t width, height, hash;
  };
  const Case cases[] = {
      {"noisy_round_tip_1", t.noisy_round_tip_1.get(), nullptr, 128, 128, 0x7a2b4aa9c090b575ull},
      {"noisy_round_tip_2", t.noisy_round_tip_2.get(), nullptr, 128, 128, 0x7aa78c45156b4aa9ull},
      {"streaked_round_tip", t.streaked_round_tip.get(), nullptr, 128, 128, 0xc4ab25a8d8992bbdull},
      {"flat_bar_tip", t.flat_bar_tip.get(), nullptr, 192, 64, 0xacd52a8f2f45be95ull},
      {"oval_tip", t.oval_tip.get(), nullptr, 150, 104, 0x262e5ba12902de6dull},
      {"paper_grain_fine", nullptr, t.paper_grain_fine.get(), 256, 256, 0x3e890131919d588bull},
      {"paper_grain_medium", nullptr, t.paper_grain_medium.get(), 256, 256, 0xeba839fea151efd6ull},
      {"paper_grain_coarse", nullptr, t.paper_grain_coarse.get(), 256, 256, 0xaac3db1b44e1dfffull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::span<const uint8_t> bytes;
    if (c.tip) {
      EXPECT_EQ(c.tip->width, c.width);
      EXPECT_EQ(c.tip->height, c.height);
      bytes = c.tip->pixels;
    } else {
      ASSERT_NE(c.grain, nullptr);
      bytes = *c.grain;
    }
    ASSERT_EQ(bytes.size(), c.width * c.height);
    EXPECT_EQ(texture_fnv1a(bytes), c.hash) << std::hex << texture_fnv1a(bytes);
  }
  // Built once: every caller shares the same images.
  EXPECT_EQ(&builtin_brush_textures(), &t);
}

TEST(BuiltinBrushTextures, StreakedTipIsEmptyAtTheCornersAndNeverBelowItsFloorAtTheCentre) {
  const TipImage tip = generate_streaked_round_tip();
  for (auto [x, y] : {std::pair{0, 0}, {127, 0}, {0, 127}, {127, 127}}) EXPECT_EQ(at(tip, x, y), 0);
  for (auto [x, y] : {std::pair{63, 63}, {64, 63}, {63, 64}, {64, 64}}) EXPECT_GE(at(tip, x, y), 31);
  // Streaks run along x: neighbours along a row differ less than along a column.
  long along_x = 0, along_y = 0;
  for (int y = 40; y < 88; ++y)
    for (int x = 40; x < 88; ++x) {
      along_x += std::abs(at(tip, x + 1, y) - at(tip, x, y));
      along_y += std::abs(at(tip, x, y + 1) - at(tip, x, y));
    }
  EXPECT_LT(along_x * 4, along_y);
}

TEST(BuiltinBrushTextures, FlatBarIsFullInsideItsMarginsFaintAtItsEdgesAndSymmetric) {
  const TipImage tip = generate_flat_bar_tip();
  for (uint64_t y = 0; y < 64; ++y)
    for (uint64_t x = 0; x < 192; ++x) {
      const bool inside = std::fabs(y + 0.5 - 32) <= 0.88 * 32 && std::fabs(x + 0.5 - 96) <= 0.78 * 96;
      if (inside) {
        ASSERT_EQ(at(tip, x, y), 255) << x << "," << y;
      }
    }
  // Beside the full part the outermost rows are faint but painted; at the ends
  // the ramp is so shallow that the outermost columns round to nothing and
  // the next ones are faint.
  for (uint64_t x = 22; x < 170; ++x) {
    EXPECT_GT(at(tip, x, 0), 0) << x;
    EXPECT_LT(at(tip, x, 0), 16) << x;
  }
  for (uint64_t y = 4; y < 60; ++y) {
    EXPECT_EQ(at(tip, 0, y), 0) << y;
    EXPECT_GT(at(tip, 1, y), 0) << y;
    EXPECT_LT(at(tip, 1, y), 16) << y;
  }
  EXPECT_TRUE(mirrored_both_ways(tip));
}

TEST(BuiltinBrushTextures, OvalIsFullInTheMiddleEmptyInTheCornersAndSymmetric) {
  const TipImage tip = generate_oval_tip();
  EXPECT_EQ(at(tip, 74, 51), 255);
  EXPECT_EQ(at(tip, 75, 52), 255);
  for (auto [x, y] : {std::pair{0, 0}, {149, 0}, {0, 103}, {149, 103}}) EXPECT_EQ(at(tip, x, y), 0);
  // On the axes the rim is reached at the edge: the outermost pixel is faint.
  EXPECT_LT(at(tip, 0, 52), 8);
  EXPECT_TRUE(mirrored_both_ways(tip));
}

}  // namespace
}  // namespace tamsel::paint
