#include "render/canvas_invalidation.h"

#include <gtest/gtest.h>

#include <vector>

namespace tamsel::render {
namespace {

using Indices = std::vector<std::uint64_t>;

Indices marked(const CanvasInvalidation& s) {
  Indices out;
  for (std::uint64_t i = 0; i < s.canvas_dirty_tiles.size(); ++i)
    if (s.canvas_dirty_tiles[i]) out.push_back(i);
  return out;
}

CanvasInvalidation clean_canvas(std::uint32_t w, std::uint32_t h) {
  CanvasInvalidation s;
  reset_canvas_invalidation(s, w, h);
  std::fill(s.canvas_dirty_tiles.begin(), s.canvas_dirty_tiles.end(), 0);
  return s;
}

TEST(CanvasInvalidationTest, TileIndicesUnderRectangles) {
  struct Case {
    std::uint32_t w, h;
    std::uint64_t x0, y0, x1, y1;
    Indices expected;
  };
  const Case cases[] = {
      {1000, 600, 255, 0, 256, 10, {0, 1}},
      {1000, 600, 0, 0, 5000, 5000, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {1000, 600, 300, 300, 300, 300, {5}},
      {1000, 600, 600, 0, 300, 10, {}},  // x1 < x0: nothing
      {0, 600, 0, 0, 10, 10, {}},        // an empty grid names no tile
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " " << c.x0 << "," << c.y0 << "," << c.x1 << "," << c.y1);
    EXPECT_EQ(tile_indices_for_canvas_rect(c.w, c.h, c.x0, c.y0, c.x1, c.y1), c.expected);
  }
}

// The margin square around each listed tile, clipped to the grid and never
// wrapping from the last column into the next row.
TEST(CanvasInvalidationTest, EffectMarginNeighbourhood) {
  struct Case {
    std::uint32_t margin_px;
    Indices listed;
    Indices expected;
  };
  // 1280 x 1280: 5 x 5 tiles.
  const Case cases[] = {
      {0, {12}, {12}},
      {1, {12}, {6, 7, 8, 11, 12, 13, 16, 17, 18}},
      {256, {12}, {6, 7, 8, 11, 12, 13, 16, 17, 18}},
      {257, {12}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}},
      {1, {9}, {3, 4, 8, 9, 13, 14}},  // last column: nothing of column 0
      {1, {0}, {0, 1, 5, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.margin_px);
    CanvasInvalidation s = clean_canvas(1280, 1280);
    s.effect_margin_px = c.margin_px;
    mark_canvas_tiles_dirty(s, c.listed);
    EXPECT_EQ(marked(s), c.expected);
  }
}

TEST(CanvasInvalidationTest, InvalidationStepsAndTheEmptyList) {
  CanvasInvalidation s = clean_canvas(1000, 600);
  int gradient_saves = 0, damage_refreshes = 0;
  InvalidationHooks hooks;
  hooks.save_gradient_settings_if_changed = [&] { ++gradient_saves; };
  hooks.refresh_preview_damage_bounds = [&] { ++damage_refreshes; };
  const auto image = std::make_shared<const std::vector<std::uint8_t>>(16, 0);
  s.flattened_image_cache = image;
  s.frame_texture_cache.lru = {{1, 100}};
  s.frame_texture_cache.total_bytes = 100;
  s.frame_texture_cache.textures[1] = {};
  s.color_pick_snapshot = ColorPickSnapshot{};

  mark_canvas_tiles_dirty(s, {}, hooks);
  EXPECT_EQ(s.canvas_revision, 0u);
  EXPECT_EQ(s.flattened_image_cache, image);
  EXPECT_EQ(s.frame_texture_cache.textures.size(), 1u);
  EXPECT_TRUE(s.color_pick_snapshot.has_value());
  EXPECT_EQ(damage_refreshes, 0);

  // Playback stepping keeps the frame textures but not the flattened image.
  s.keep_frame_textures = true;
  invalidate_canvas_after_edit(s, hooks);
  EXPECT_EQ(marked(s).size(), 12u);
  EXPECT_EQ(s.canvas_revision, 1u);
  EXPECT_TRUE(s.timelapse_canvas_changed);
  EXPECT_EQ(s.flattened_image_cache, nullptr);
  EXPECT_EQ(s.frame_texture_cache.textures.size(), 1u);
  EXPECT_FALSE(s.color_pick_snapshot.has_value());
  EXPECT_EQ(gradient_saves, 1);
  EXPECT_EQ(damage_refreshes, 1);

  s.keep_frame_textures = false;
  const Indices one{3};
  mark_canvas_tiles_dirty(s, one, hooks);
  EXPECT_EQ(s.canvas_revision, 2u);
  EXPECT_TRUE(s.frame_texture_cache.textures.empty());
  EXPECT_EQ(s.frame_texture_cache.total_bytes, 0u);
  EXPECT_EQ(gradient_saves, 1);  // no snapshot left to release
}

TEST(CanvasInvalidationTest, PendingRectangleEndsDamageTracking) {
  CanvasInvalidation s = clean_canvas(1000, 600);
  s.damage_bounds = {true, paint::DirtyRect{0, 0, 10, 10}};
  std::optional<paint::DirtyRect> pending;
  apply_pending_dirty_rect(s, pending);
  EXPECT_FALSE(s.damage_bounds.tracking);
  EXPECT_FALSE(s.damage_bounds.rect);
  EXPECT_EQ(s.canvas_revision, 0u);  // nothing pending: nothing marked

  pending = paint::DirtyRect{255, 0, 256, 10};
  apply_pending_dirty_rect(s, pending);
  EXPECT_FALSE(pending);
  EXPECT_EQ(marked(s), (Indices{0, 1}));
  EXPECT_EQ(s.canvas_revision, 1u);
}

TEST(CanvasInvalidationTest, ActiveLayerChange) {
  CanvasInvalidation s = clean_canvas(512, 512);
  document::Document doc;
  doc.layers.push_back(document::new_raster_layer(7, "a", 4, 2));
  doc.layers.push_back(document::new_raster_layer(9, "b", 4, 2));
  doc.active_layer = 1;
  s.layer_changed_tiles[9] = TileList{1, 2};
  int resets = 0;
  InvalidationHooks hooks;
  hooks.reset_timeline_preview_state = [&] { ++resets; };
  const Instant now = Instant{} + std::chrono::seconds(5);
  mark_active_layer_changed(s, doc, now, hooks);
  EXPECT_TRUE(s.timelapse_layers_changed);
  EXPECT_EQ(s.last_edit_time, now);
  EXPECT_EQ(s.layer_changed_tiles.at(9), TileChangeSet(WholeLayer{}));
  EXPECT_TRUE(s.thumbnails_stale);
  EXPECT_EQ(resets, 1);
}

TEST(CanvasInvalidationTest, PendingCanvasEdit) {
  PendingCanvasEdits e;
  e.canvas_width = 1000;
  e.canvas_height = 600;
  EXPECT_FALSE(has_pending_canvas_edit(e));
  e.crop_tool_active = true;
  e.crop_rect = std::array<float, 4>{0.4f, -0.5f, 1000.5f, 599.6f};
  EXPECT_FALSE(has_pending_canvas_edit(e));
  (*e.crop_rect)[2] = 1000.6f;
  EXPECT_TRUE(has_pending_canvas_edit(e));
  e.crop_tool_active = false;
  EXPECT_FALSE(has_pending_canvas_edit(e));
  e.pending = static_cast<std::uint32_t>(PendingCanvasEdit::liquefy);
  EXPECT_TRUE(has_pending_canvas_edit(e));
  e.pending = 0;
  e.stroke_in_progress = true;
  EXPECT_TRUE(has_pending_canvas_edit(e));
}

}  // namespace
}  // namespace tamsel::render
