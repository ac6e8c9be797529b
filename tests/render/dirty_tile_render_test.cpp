#include "render/dirty_tile_render.h"

#include <gtest/gtest.h>

#include <vector>

namespace tamsel::render {
namespace {

using Tiles = std::vector<std::uint64_t>;

TEST(DirtyTileRenderTest, KeyChangesEmptyTheCacheButNotTheFirstKey) {
  std::optional<DirtyRenderKey> stored;
  DirtyRenderKey key{4, 1, 0, 0, 300, 200, 0};
  EXPECT_FALSE(replace_dirty_render_key(stored, key));  // after the full render emptied it
  EXPECT_FALSE(replace_dirty_render_key(stored, key));
  key.active_layer_index = 1;
  EXPECT_TRUE(replace_dirty_render_key(stored, key));
  EXPECT_EQ(stored, key);
}

TEST(DirtyTileRenderTest, ActiveLayerUniformOfATile) {
  ActiveLayerValues v;
  v.layer_blend_mode = 27;  // Dissolve
  v.layer_opacity = 0.5f;
  v.stroke_blend_mode = 26;  // Pass Through strokes paint as Normal
  v.mask_enabled = true;
  v.canvas_width = 1000;
  v.canvas_height = 600;
  auto u = active_layer_tile_uniform(v, 5);
  EXPECT_EQ(u.layer_blend_code, 26u);
  EXPECT_FLOAT_EQ(u.tile_origin[0], 0.256f);
  EXPECT_FLOAT_EQ(u.tile_origin[1], 256.0f / 600.0f);
  EXPECT_FLOAT_EQ(u.tile_size[1], 256.0f / 600.0f);
  EXPECT_EQ(u.stroke_blend_code, 0u);
  EXPECT_EQ(u.mask_enabled, 1.0f);
  EXPECT_EQ(u.reserved, 0u);
  v.stroke_blend_mode = 1;
  EXPECT_EQ(active_layer_tile_uniform(v, 0).stroke_blend_code, 1u);
  v.erasing = true;
  EXPECT_EQ(active_layer_tile_uniform(v, 0).stroke_blend_code, 0u);
  // A stroke into the mask previews as the mask commit lays it on: Normal.
  v.erasing = false;
  v.stroke_into_mask = true;
  EXPECT_EQ(active_layer_tile_uniform(v, 0).stroke_blend_code, 0u);
}

TEST(DirtyTileRenderTest, SessionLayerOpacityFollowsTheAnimationKey) {
  EXPECT_FLOAT_EQ(layer_draw_params(0, 0.8f, 0.5f, false, true).opacity, 0.4f);
  const auto p = layer_draw_params(30, 0.8f, std::nullopt, true, false);
  EXPECT_FLOAT_EQ(p.opacity, 0.8f);
  EXPECT_EQ(p.blend_code, 29u);
  EXPECT_EQ(p.clips_with_base, 1.0f);
  EXPECT_EQ(p.mask_enabled, 0.0f);
}

TEST(DirtyTileRenderTest, LiveFilterExpansionAndBatches) {
  const Tiles zero{0};
  EXPECT_EQ(expand_for_live_filter(zero, 4, 16), (Tiles{0, 1, 4, 5}));
  const Tiles edge_and_out{7, 16};  // last column; 16 is past the grid
  EXPECT_EQ(expand_for_live_filter(edge_and_out, 4, 16), (Tiles{2, 3, 6, 7, 10, 11}));
  const Tiles twice{5, 5};
  EXPECT_EQ(expand_for_live_filter(twice, 4, 16).size(), 9u);

  EXPECT_EQ(dirty_render_batch_size(2048, 20, 0, false), 16u);
  EXPECT_EQ(dirty_render_batch_size(512, 20, 0, false), 7u);  // 512 / 72
  EXPECT_EQ(dirty_render_batch_size(64, 20, 0, false), 1u);   // need above capacity
  EXPECT_EQ(dirty_render_batch_size(2048, 20, 0, true), 1u);

  std::vector<std::vector<std::uint8_t>> levels{std::vector<std::uint8_t>(4, 0), std::vector<std::uint8_t>(4, 0)};
  const Tiles marks{1, 3, 9};
  mark_level_dirty_tiles(levels, marks);
  for (const auto& level : levels) EXPECT_EQ(level, (std::vector<std::uint8_t>{0, 1, 0, 1}));
}

}  // namespace
}  // namespace tamsel::render
