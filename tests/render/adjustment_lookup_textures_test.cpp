// Adjustment lookup textures: binary16 rounding, the texels of each lookup
// kind, and a cache that uploads once per revision and only what changed.

#include "render/adjustment_lookup_textures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "../gpu/gpu_test_support.h"

namespace tamsel::render {
namespace {

TEST(AdjustmentLookupHalfTest, RoundsToNearestEven) {
  const struct {
    float value;
    std::uint16_t half;
  } cases[] = {
      {1.0f, 0x3C00},
      {0.0f, 0x0000},
      {-0.0f, 0x8000},
      {-2.0f, 0xC000},
      {65504.0f, 0x7BFF},                               // the largest half
      {65520.0f, 0x7C00},                               // rounds up past it: infinity
      {std::numeric_limits<float>::infinity(), 0x7C00},
      {1.0f + 1.0f / 2048, 0x3C00},                     // a tie goes to the even neighbour
      {1.0f + 3.0f / 2048, 0x3C02},
      {1.0f + 1.0f / 2048 + 1.0f / 65536, 0x3C01},      // just above the tie
      {std::ldexp(1.0f, -24), 0x0001},                  // the smallest subnormal
      {std::ldexp(1.0f, -25), 0x0000},                  // half of it: a tie to zero
      {std::ldexp(3.0f, -26), 0x0001},
      {std::ldexp(1023.0f, -24) + std::ldexp(1.0f, -25), 0x0400},  // rounds up into the normals
      {std::ldexp(1.0f, -30), 0x0000},
  };
  for (const auto& c : cases) EXPECT_EQ(half_from_float(c.value), c.half) << c.value;
  const std::uint16_t nan = half_from_float(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(nan & 0x7C00, 0x7C00);
  EXPECT_NE(nan & 0x03FF, 0);
}

TEST(AdjustmentLookupHalfTest, TexelsOfEachKind) {
  document::ChannelTables curves;
  curves.tables[0][0] = 1.7f;   // clamped to 1
  curves.tables[1][0] = -0.2f;  // clamped to 0
  curves.tables[2][0] = 0.5f;
  auto t = adjustment_lookup_texels(curves);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->width, 256u);
  EXPECT_EQ(t->height, 1u);
  ASSERT_EQ(t->halves.size(), 1024u);
  EXPECT_EQ(t->halves[0], 0x3C00);
  EXPECT_EQ(t->halves[1], 0x0000);
  EXPECT_EQ(t->halves[2], 0x3800);
  EXPECT_EQ(t->halves[3], 0x3C00);

  document::LuminanceColorTable table;
  table.entries[255] = {0.25f, 2.0f, 0.0f};
  t = adjustment_lookup_texels(table);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->halves[255 * 4 + 0], 0x3400);
  EXPECT_EQ(t->halves[255 * 4 + 1], 0x3C00);

  document::ColorLattice cube;
  cube.data.assign(std::size_t{document::kLatticeEntries} * 3, 0);
  cube.data[3 * 1089] = 255;  // entry 1089 starts the second row
  t = adjustment_lookup_texels(cube);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->width, 1089u);
  EXPECT_EQ(t->height, 33u);
  EXPECT_EQ(t->halves[1089 * 4], 0x3C00);
  EXPECT_EQ(t->halves[1089 * 4 + 3], 0x3C00);

  EXPECT_FALSE(adjustment_lookup_texels(document::NotCompiled{}));
}

class AdjustmentLookupCacheTest : public gpu::testing::GpuTest {};

document::Layer lookup_layer(std::uint64_t id, document::CompiledAdjustment compiled) {
  document::Layer l = document::new_raster_layer(id, "Adjustment", 1, 1);
  l.adjustment = std::make_unique<document::AdjustmentState>();
  l.adjustment->compiled = std::move(compiled);
  return l;
}

TEST_F(AdjustmentLookupCacheTest, RebuildsOncePerRevisionAndOnlyChangedLookups) {
  document::Document doc;
  doc.layers.push_back(document::new_raster_layer(1, "Layer", 1, 1));
  doc.layers.push_back(lookup_layer(2, document::ChannelTables{}));
  doc.layers.push_back(lookup_layer(3, document::LuminanceColorTable{}));
  doc.layers.push_back(lookup_layer(4, document::NotCompiled{}));
  AdjustmentLookupCache cache;

  refresh_adjustment_lookup_textures(device_, queue_, doc, cache);
  EXPECT_EQ(cache.uploads, 2u);
  EXPECT_EQ(cache.textures.size(), 2u);
  EXPECT_TRUE(cache.textures.contains(2) && cache.textures.contains(3));

  // A frame without a document change uploads nothing.
  refresh_adjustment_lookup_textures(device_, queue_, doc, cache);
  EXPECT_EQ(cache.uploads, 2u);

  // One lookup changed, one disappeared: only the changed one is written.
  std::get<document::ChannelTables>(doc.layers[1].adjustment->compiled).tables[0][9] = 0.5f;
  doc.layers[2].adjustment->compiled = document::NotCompiled{};
  doc.revision += 1;
  refresh_adjustment_lookup_textures(device_, queue_, doc, cache);
  EXPECT_EQ(cache.uploads, 3u);
  EXPECT_EQ(cache.textures.size(), 1u);
  EXPECT_TRUE(cache.textures.contains(2));

  // A revision that changed no lookup keeps every texture.
  doc.layers[2].adjustment->compiled = document::LuminanceColorTable{};
  doc.revision += 1;
  refresh_adjustment_lookup_textures(device_, queue_, doc, cache);
  const gpu::Texture same = cache.textures.at(2).texture;
  doc.revision += 1;
  refresh_adjustment_lookup_textures(device_, queue_, doc, cache);
  EXPECT_EQ(cache.uploads, 4u);
  EXPECT_TRUE(cache.textures.at(2).texture == same);
}

}  // namespace
}  // namespace tamsel::render
