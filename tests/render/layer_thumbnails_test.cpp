#include "render/layer_thumbnails.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "document/document.h"
#include "fake_tile_reader.h"
#include "support/fake_thumbnail_textures.h"

namespace tamsel::render {
namespace {

using namespace std::chrono_literals;
using document::kTileBytes;
using testing::FakeTileReader;
using testing::solid_test_tile;
using tamsel::testing::FakeThumbnailTextures;

std::uint64_t thumb_grid_slots(CanvasSize canvas) {
  return document::canvas_grid_size(canvas.width, canvas.height).tile_count;
}

std::array<std::uint8_t, 4> thumb_pixel_at(const RgbaImage& image, std::uint32_t x, std::uint32_t y) {
  const auto* p = image.pixels.data() + (std::size_t{y} * image.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

TEST(LayerThumbnailTest, SizeFollowsTheLongSide) {
  struct Case {
    CanvasSize canvas;
    ThumbnailSize size;
  };
  for (const Case& c : {Case{{100, 400}, {10, 40}}, Case{{1, 1000}, {1, 40}}, Case{{4000, 3000}, {40, 30}},
                        Case{{1000, 1}, {40, 1}}, Case{{2048, 2048}, {40, 40}}}) {
    EXPECT_EQ(thumbnail_size_for_canvas(c.canvas), c.size) << c.canvas.width << "x" << c.canvas.height;
  }
}

// What one thumbnail pixel shows when all its blocks come from one place.
TEST(LayerThumbnailTest, PixelRules) {
  document::CpuTileDevice store;
  FakeTileReader reader;
  const auto one_pixel = [&](CanvasSize canvas, document::TileSlots slots) {
    auto image = build_tiles_thumbnail(reader, slots, canvas, {1, 1});
    EXPECT_TRUE(image.ok());
    return thumb_pixel_at(*image, 0, 0);
  };
  using Px = std::array<std::uint8_t, 4>;

  // An empty slot adds no blocks: half a canvas of an opaque tile is opaque.
  EXPECT_EQ(one_pixel({512, 256}, {solid_test_tile(store, 200, 100, 50, 255), nullptr}), (Px{200, 100, 50, 255}));
  // Transparent blocks of a present tile count: half of them give alpha
  // 127 (the mean 127.5, truncated) and the opaque blocks' colour.
  std::vector<std::uint8_t> half(kTileBytes, 0);
  for (std::size_t y = 0; y < 256; ++y) {
    for (std::size_t x = 0; x < 128; ++x) {
      std::uint8_t* p = half.data() + (y * 256 + x) * 4;
      p[0] = 200, p[1] = 100, p[2] = 50, p[3] = 255;
    }
  }
  EXPECT_EQ(one_pixel({256, 256}, {store.new_tile_from_raw(half)}), (Px{200, 100, 50, 127}));
  // A block is represented by its first pixel with the highest alpha.
  std::vector<std::uint8_t> block(kTileBytes, 0);
  const auto put = [&](std::size_t x, std::size_t y, Px v) { std::copy(v.begin(), v.end(), block.begin() + (y * 256 + x) * 4); };
  put(0, 0, {9, 9, 9, 10});
  put(2, 0, {10, 20, 30, 255});
  put(1, 1, {90, 90, 90, 255});
  EXPECT_EQ(one_pixel({4, 4}, {store.new_tile_from_raw(block)}), (Px{10, 20, 30, 255}));
  // A layer without tiles is fully transparent.
  auto empty = build_tiles_thumbnail(reader, document::TileSlots(2), {300, 200}, {40, 26});
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty->pixels, std::vector<std::uint8_t>(40 * 26 * 4, 0));
}

// A tile on the canvas edge may hold pixels beyond the canvas; they are no
// part of the picture (and a block represented by one would land outside the
// thumbnail): the thumbnail is that of the same tile with them cleared.
TEST(LayerThumbnailTest, PixelsBeyondTheCanvasAreLeftOut) {
  document::CpuTileDevice store;
  const CanvasSize canvas{45, 45};
  std::vector<std::uint8_t> inside(kTileBytes, 0), spilling(kTileBytes, 0);
  for (std::size_t y = 0; y < 256; ++y) {
    for (std::size_t x = 0; x < 256; ++x) {
      const bool in_canvas = x < 45 && y < 45;
      std::uint8_t* p = (in_canvas ? inside : spilling).data() + (y * 256 + x) * 4;
      p[0] = 90;
      // The canvas's last column and row are transparent, so the blocks
      // there would take an opaque pixel beyond the canvas if it counted.
      p[3] = in_canvas && (x == 44 || y == 44) ? 0 : 255;
    }
  }
  for (std::size_t i = 0; i < kTileBytes; ++i) spilling[i] = std::max(spilling[i], inside[i]);
  FakeTileReader reader;
  const ThumbnailSize size = thumbnail_size_for_canvas(canvas);
  auto clean = build_tiles_thumbnail(reader, {store.new_tile_from_raw(inside)}, canvas, size);
  auto spilled = build_tiles_thumbnail(reader, {store.new_tile_from_raw(spilling)}, canvas, size);
  ASSERT_TRUE(clean.ok() && spilled.ok());
  EXPECT_EQ(*spilled, *clean);
}

// A fixture of layers on one canvas, refreshed with a clock the test moves.
class ThumbnailPassTest : public ::testing::Test {
 protected:
  void make_layers(CanvasSize canvas, std::size_t count) {
    canvas_ = canvas;
    layers_.clear();
    for (std::size_t i = 0; i < count; ++i) {
      layers_.push_back(testing::empty_test_layer(100 + i, thumb_grid_slots(canvas)));
      layers_.back().pixels.slots[0] = solid_test_tile(store_, static_cast<std::uint8_t>(i), 0, 0, 255);
    }
  }

  ThumbnailPassOutcome pass(Duration since_start, bool stroke_active = false) {
    LayerThumbnailInputs in{layers_, active_, canvas_, stroke_active, start_ + since_start};
    return refresh_layer_thumbnails(cache_, changed_, in, reader_, textures_);
  }

  void mark(std::size_t layer, std::vector<std::uint64_t> tiles) {
    mark_layer_tiles_dirty(changed_, canvas_, layers_[layer].id, tiles);
  }

  const FakeThumbnailTextures::Loaded& layer_texture(std::size_t layer) {
    return textures_.at(cache_.layer_textures.at(layers_[layer].id));
  }

  document::CpuTileDevice store_;
  FakeTileReader reader_;
  FakeThumbnailTextures textures_;
  CanvasSize canvas_{300, 200};
  std::vector<document::Layer> layers_;
  std::size_t active_ = 0;
  TileChangeMap changed_;
  Instant start_ = Instant{} + 10s;
  LayerThumbnailCache cache_{Instant{}};
};

// Random tile contents with transparent, opaque and partial blocks.
document::TileRef random_thumb_tile(document::TileDevice& store, std::mt19937& rng) {
  std::vector<std::uint8_t> rgba(kTileBytes);
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    const std::uint32_t r = rng();
    rgba[i] = static_cast<std::uint8_t>(r);
    rgba[i + 1] = static_cast<std::uint8_t>(r >> 8);
    rgba[i + 2] = static_cast<std::uint8_t>(r >> 16);
    rgba[i + 3] = (r >> 24) % 3 == 0 ? 0 : (r >> 24) % 3 == 1 ? 255 : static_cast<std::uint8_t>(r >> 26);
  }
  return store.new_tile_from_raw(rgba);
}

// After any sequence of tile edits marked as changed, the incrementally
// updated thumbnail equals a full rebuild byte for byte, while reading fewer
// tiles than a full rebuild would.
TEST_F(ThumbnailPassTest, IncrementalUpdateEqualsFullRebuild) {
  for (const CanvasSize canvas : {CanvasSize{700, 500}, CanvasSize{300, 1000}, CanvasSize{1000, 257}}) {
    SCOPED_TRACE(std::to_string(canvas.width) + "x" + std::to_string(canvas.height));
    std::mt19937 rng(canvas.width * 31 + canvas.height);
    make_layers(canvas, 1);
    auto& slots = layers_[0].pixels.slots;
    for (auto& slot : slots) slot = rng() % 4 != 0 ? random_thumb_tile(store_, rng) : nullptr;
    cache_ = LayerThumbnailCache(Instant{});
    changed_.clear();
    ASSERT_EQ(pass(0s).refreshed, 1u);

    std::uint64_t incremental_reads = 0, full_reads = 0;
    for (int round = 1; round <= 12; ++round) {
      std::vector<std::uint64_t> touched;
      for (std::uint32_t k = 0, n = 1 + rng() % 2; k < n; ++k) {
        const std::uint64_t t = rng() % slots.size();
        slots[t] = rng() % 5 != 0 ? random_thumb_tile(store_, rng) : nullptr;
        touched.push_back(t);
      }
      mark(0, touched);
      const auto before = reader_.tiles_read;
      ASSERT_EQ(pass(round * 400ms).refreshed, 1u);
      incremental_reads += reader_.tiles_read - before;
      full_reads += document::present_tile_count(slots);
      auto full = build_layer_thumbnail(reader_, layers_, canvas_, 0, thumbnail_size_for_canvas(canvas_));
      ASSERT_TRUE(full.ok());
      ASSERT_EQ(cache_.pixels.at(layers_[0].id), full->pixels) << "round " << round;
      ASSERT_EQ(layer_texture(0).image, *full);
    }
    EXPECT_LT(incremental_reads, full_reads);
    release_layer_thumbnails(cache_, textures_);
  }
  EXPECT_TRUE(textures_.live().empty());
}

// At most four layers a pass, at most one pass that works every 350 ms, and
// a redraw asked for whenever work is left, so nothing waits for input.
TEST_F(ThumbnailPassTest, BudgetsAndRedrawsWhileWorkIsLeft) {
  make_layers({300, 200}, 6);
  auto first = pass(0s);
  EXPECT_EQ(first.refreshed, 4u);
  EXPECT_EQ(first.redraw_after, kLayerThumbnailInterval);
  auto throttled = pass(100ms);
  EXPECT_EQ(throttled.refreshed, 0u);
  EXPECT_EQ(throttled.redraw_after, 250ms);
  auto second = pass(350ms);
  EXPECT_EQ(second.refreshed, 2u);
  EXPECT_FALSE(second.redraw_after);
  EXPECT_EQ(cache_.layer_textures.size(), 6u);

  // Quiet: nothing to do and no redraw. A later change is taken at once.
  EXPECT_FALSE(pass(400ms).redraw_after);
  mark(5, {0});
  EXPECT_EQ(pass(2s).refreshed, 1u);
  EXPECT_EQ(textures_.live().size(), 6u);  // the replaced texture was released

  // A deleted layer loses its texture, change entry and cached pixels.
  const std::uint64_t gone = layers_[2].id;
  mark(2, {0});
  layers_.erase(layers_.begin() + 2);
  pass(3s);
  EXPECT_FALSE(cache_.layer_textures.contains(gone));
  EXPECT_FALSE(cache_.pixels.contains(gone));
  EXPECT_FALSE(changed_.contains(gone));
  EXPECT_EQ(textures_.live().size(), 5u);
}

// A mask appearing needs no change mark: the next pass builds its thumbnail
// (255 where it has no tile) and rebuilds the layer thumbnail in full; a mask
// going away loses its texture at the next pass.
TEST_F(ThumbnailPassTest, MaskThumbnailsFollowTheMask) {
  make_layers({512, 256}, 1);
  pass(0s);
  EXPECT_TRUE(cache_.mask_textures.empty());

  layers_[0].mask = document::LayerMask{document::TileSlots{solid_test_tile(store_, 0, 9, 9, 9), nullptr}, true};
  const auto reads_before = reader_.tiles_read;
  EXPECT_EQ(pass(1s).refreshed, 1u);
  EXPECT_EQ(reader_.tiles_read - reads_before, 2u);  // the layer's tile and the mask's
  const auto& mask = textures_.at(cache_.mask_textures.at(layers_[0].id));
  EXPECT_EQ(mask.name, kMaskThumbnailTextureName);
  ASSERT_EQ(mask.image.width, 40u);
  ASSERT_EQ(mask.image.height, 20u);
  for (std::uint32_t y : {0u, 19u}) {
    EXPECT_EQ(thumb_pixel_at(mask.image, 19, y), (std::array<std::uint8_t, 4>{0, 0, 0, 255}));
    EXPECT_EQ(thumb_pixel_at(mask.image, 20, y), (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
  }

  // A Tiles entry with nothing in it uploads the layer thumbnail again
  // unchanged and rebuilds the mask's.
  const auto old_layer = cache_.layer_textures.at(layers_[0].id);
  const RgbaImage old_image = layer_texture(0).image;
  mark(0, {});
  const auto reads = reader_.tiles_read;
  EXPECT_EQ(pass(2s).refreshed, 1u);
  EXPECT_EQ(reader_.tiles_read - reads, 1u);  // the mask tile only
  EXPECT_FALSE(textures_.is_live(old_layer));
  EXPECT_EQ(layer_texture(0).image, old_image);

  layers_[0].mask.reset();
  EXPECT_EQ(pass(3s).refreshed, 1u);
  EXPECT_TRUE(cache_.mask_textures.empty());
  EXPECT_EQ(textures_.live().size(), 1u);
}

// A GPU read failure on the third of four layers: the first two keep their
// new thumbnails, the third is marked WholeLayer, the fourth is not looked
// at, and the interval does not restart, so the next frame tries again.
TEST_F(ThumbnailPassTest, GpuFailureEndsThePassAndMarksTheLayer) {
  make_layers({300, 200}, 4);
  reader_.fail_at_call = 3;
  auto failed = pass(0s);
  EXPECT_TRUE(failed.failed);
  EXPECT_EQ(failed.refreshed, 2u);
  EXPECT_FALSE(failed.redraw_after);
  EXPECT_TRUE(cache_.layer_textures.contains(layers_[0].id));
  EXPECT_TRUE(cache_.layer_textures.contains(layers_[1].id));
  EXPECT_EQ(changed_.at(layers_[2].id), TileChangeSet(WholeLayer{}));
  EXPECT_FALSE(cache_.layer_textures.contains(layers_[3].id));
  EXPECT_EQ(cache_.last_refresh, Instant{});

  reader_ = FakeTileReader();
  EXPECT_EQ(pass(0s).refreshed, 2u);
  EXPECT_EQ(cache_.layer_textures.size(), 4u);
  EXPECT_TRUE(changed_.empty());
}

// During a stroke the active layer waits; its marks gather and are taken by
// the first pass after the stroke. Waiting for it asks for no redraw (the
// stroke draws frames of its own).
TEST_F(ThumbnailPassTest, ActiveLayerWaitsForTheStroke) {
  make_layers({300, 200}, 2);
  active_ = 1;
  pass(0s);
  mark(1, {0});
  mark(1, {1});
  auto during = pass(1s, true);
  EXPECT_EQ(during.refreshed, 0u);
  EXPECT_FALSE(during.redraw_after);
  EXPECT_EQ(changed_.at(layers_[1].id), TileChangeSet(TileList{0, 1}));
  EXPECT_EQ(pass(1s).refreshed, 1u);
  EXPECT_TRUE(changed_.empty());
}

}  // namespace
}  // namespace tamsel::render
