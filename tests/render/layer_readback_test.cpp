#include "render/layer_readback.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "../gpu/gpu_test_support.h"
#include "document/document.h"
#include "fake_tile_reader.h"
#include "render/layer_thumbnails.h"

namespace tamsel::render {
namespace {

using document::kTileBytes;
using gpu::testing::pattern;
using testing::FakeTileReader;

// One layer over a canvas whose listed slots hold pattern tiles (seed = slot + 1).
std::vector<document::Layer> readback_pattern_layers(document::TileDevice& store, CanvasSize canvas,
                                            const std::vector<std::uint64_t>& filled) {
  std::vector<document::Layer> layers;
  layers.push_back(testing::empty_test_layer(7, document::canvas_grid_size(canvas.width, canvas.height).tile_count));
  for (std::uint64_t t : filled) {
    layers[0].pixels.slots[t] = store.new_tile_from_raw(pattern(kTileBytes, static_cast<std::uint32_t>(t + 1)));
  }
  return layers;
}

// A 300x200 canvas is two tiles across: tile 1 gives 44 pixels (176 bytes) to
// each of the first 200 rows; the rest of its rows and columns are outside.
TEST(LayerReadbackTest, WholeLayerFollowsTheTileLayout) {
  document::CpuTileDevice store;
  const CanvasSize canvas{300, 200};
  const auto layers = readback_pattern_layers(store, canvas, {0, 1});
  FakeTileReader reader;
  auto image = read_layer_rgba(reader, layers, canvas, 0);
  ASSERT_TRUE(image.ok()) << image.error().message;
  ASSERT_EQ(image->size(), 300u * 200 * 4);
  EXPECT_EQ(reader.calls, 1u);
  EXPECT_EQ(reader.tiles_read, 2u);
  const auto t0 = pattern(kTileBytes, 1), t1 = pattern(kTileBytes, 2);
  for (std::size_t y = 0; y < 200; ++y) {
    ASSERT_EQ(std::memcmp(image->data() + y * 1200, t0.data() + y * 1024, 1024), 0) << y;
    ASSERT_EQ(std::memcmp(image->data() + y * 1200 + 1024, t1.data() + y * 1024, 176), 0) << y;
  }

  // A layer without tiles, or an index past the last layer: zeros, no reads.
  const auto empty = readback_pattern_layers(store, canvas, {});
  FakeTileReader idle;
  for (auto* case_layers : {&empty, &layers}) {
    auto zero = read_layer_rgba(idle, *case_layers, canvas, case_layers == &empty ? 0 : 1);
    ASSERT_TRUE(zero.ok());
    EXPECT_EQ(*zero, std::vector<std::uint8_t>(300u * 200 * 4, 0));
  }
  EXPECT_EQ(idle.calls, 0u);
}

// Every region equals the same rectangle cut from the whole-layer image, and
// reads only the tiles it touches.
TEST(LayerReadbackTest, RegionsAreClippedAndReadOnlyTheirTiles) {
  document::CpuTileDevice store;
  const CanvasSize canvas{600, 520};  // 3 x 3 tiles; slot 4 stays empty
  const auto layers = readback_pattern_layers(store, canvas, {0, 1, 2, 3, 5, 6, 7, 8});
  FakeTileReader whole_reader;
  const auto whole = read_layer_rgba(whole_reader, layers, canvas, 0).value();
  constexpr std::uint64_t kHuge = std::numeric_limits<std::uint64_t>::max();

  struct Case {
    std::uint64_t x, y, w, h;
    CanvasRegion clipped;
    std::uint64_t tiles_read;
  };
  const Case cases[] = {
      {10, 10, 20, 20, {10, 10, 20, 20}, 1},        // inside one tile
      {250, 250, 20, 20, {250, 250, 20, 20}, 3},    // a tile corner; the empty slot 4 is not read
      {590, 500, 100, 100, {590, 500, 10, 20}, 2},  // cut at the right and bottom
      {600, 0, 10, 10, {600, 0, 0, 10}, 0},         // starts at W: no bytes
      {0, 0, 0, 10, {0, 0, 0, 10}, 0},              // no width: no bytes
      {5, 5, kHuge, 3, {5, 5, 595, 3}, 3},          // x + width past 2^64 - 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::vector<std::uint64_t>{c.x, c.y, c.w, c.h}));
    EXPECT_EQ(clip_region_to_canvas(canvas, c.x, c.y, c.w, c.h), c.clipped);
    FakeTileReader reader;
    auto region = read_layer_region_rgba(reader, layers, canvas, 0, c.x, c.y, c.w, c.h);
    ASSERT_TRUE(region.ok()) << region.error().message;
    EXPECT_EQ(reader.tiles_read, c.tiles_read);
    std::vector<std::uint8_t> expected;
    for (std::uint64_t y = c.clipped.y; y < c.clipped.y + c.clipped.height; ++y) {
      const auto* row = whole.data() + (y * canvas.width + c.clipped.x) * 4;
      expected.insert(expected.end(), row, row + c.clipped.width * 4);
    }
    EXPECT_EQ(*region, expected);
  }
}

// The store's errors come back as they are; a store that answers short is an
// error too, never an image with transparent holes.
TEST(LayerReadbackTest, FailuresAndShortReadsAreErrors) {
  document::CpuTileDevice store;
  const CanvasSize canvas{2560, 1792};  // 70 tiles: two batches
  std::vector<std::uint64_t> all(70);
  for (std::uint64_t t = 0; t < 70; ++t) all[t] = t;
  const auto layers = readback_pattern_layers(store, canvas, all);

  FakeTileReader abandoned;
  abandoned.set_abandoned();
  auto refused = read_layer_rgba(abandoned, layers, canvas, 0);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, gpu::GpuTileError::device_abandoned().display());
  EXPECT_EQ(abandoned.calls, 0u);

  FakeTileReader second_batch_fails;
  second_batch_fails.fail_at_call = 2;
  auto failed = read_layer_rgba(second_batch_fails, layers, canvas, 0);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message, gpu::GpuTileError::readback(gpu::kBufferMapFailed).display());

  FakeTileReader short_read;
  short_read.short_read = true;
  EXPECT_FALSE(read_layer_rgba(short_read, layers, canvas, 0).ok());
  EXPECT_FALSE(read_layer_region_rgba(short_read, layers, canvas, 0, 0, 0, 10, 10).ok());
  document::LayerMask mask{layers[0].pixels.slots, true};
  EXPECT_FALSE(read_tile_grid_rgba(short_read, mask, canvas).ok());
}

// A mask reads as its red bytes, 255 where it has no tile.
TEST(LayerReadbackTest, MaskChannelIsRedBytesAndOpaqueWhereEmpty) {
  document::CpuTileDevice store;
  const CanvasSize canvas{300, 200};
  document::LayerMask mask{{nullptr, testing::solid_test_tile(store, 77, 1, 2, 3)}, false};
  FakeTileReader reader;
  auto channel = read_tile_grid_rgba(reader, mask, canvas);
  ASSERT_TRUE(channel.ok());
  EXPECT_FALSE(channel->enabled);
  ASSERT_EQ(channel->values.size(), 300u * 200);
  for (std::size_t y : {0u, 199u}) {
    EXPECT_EQ(channel->values[y * 300 + 255], 255) << y;
    EXPECT_EQ(channel->values[y * 300 + 256], 77) << y;
    EXPECT_EQ(channel->values[y * 300 + 299], 77) << y;
  }
}

TEST(LayerReadbackTest, ChangeMarksFollowTheLimit) {
  const CanvasSize small{2560, 2560};  // 100 tiles, limit 64
  const CanvasSize large{4096, 4096};  // 256 tiles, limit 128
  EXPECT_EQ(tile_change_limit(small), 64u);
  EXPECT_EQ(tile_change_limit(large), 128u);
  const auto one = [](std::uint64_t t) { return std::vector<std::uint64_t>{t}; };

  TileChangeMap changed;
  for (std::uint64_t t = 0; t < 64; ++t) mark_layer_tiles_dirty(changed, small, 1, one(t));
  ASSERT_TRUE(std::holds_alternative<TileList>(changed.at(1)));
  mark_layer_tiles_dirty(changed, small, 1, one(64));
  EXPECT_TRUE(std::holds_alternative<WholeLayer>(changed.at(1)));
  mark_layer_tiles_dirty(changed, small, 1, one(3));  // WholeLayer stays
  EXPECT_TRUE(std::holds_alternative<WholeLayer>(changed.at(1)));

  for (int i = 0; i < 65; ++i) mark_layer_tiles_dirty(changed, small, 2, one(9));
  EXPECT_EQ(changed.at(2), TileChangeSet(TileList{9}));

  for (std::uint64_t t = 0; t < 128; ++t) mark_layer_tiles_dirty(changed, large, 3, one(t));
  EXPECT_TRUE(std::holds_alternative<TileList>(changed.at(3)));
  mark_layer_tiles_dirty(changed, large, 3, one(128));
  EXPECT_TRUE(std::holds_alternative<WholeLayer>(changed.at(3)));

  // A first mark keeps a long list as given; the next one sorts and
  // de-duplicates it and judges what remains.
  std::vector<std::uint64_t> many(500);
  for (std::size_t i = 0; i < many.size(); ++i) many[i] = 60 - i % 60;  // 60 distinct values
  mark_layer_tiles_dirty(changed, small, 4, many);
  EXPECT_EQ(std::get<TileList>(changed.at(4)).size(), 500u);
  mark_layer_tiles_dirty(changed, small, 4, one(0));
  TileList sorted(61);
  for (std::uint64_t t = 0; t <= 60; ++t) sorted[t] = t;
  EXPECT_EQ(changed.at(4), TileChangeSet(sorted));
  mark_layer_tiles_dirty(changed, small, 5, many);
  mark_layer_tiles_dirty(changed, small, 5, std::vector<std::uint64_t>{61, 62, 63, 64, 65});
  EXPECT_TRUE(std::holds_alternative<WholeLayer>(changed.at(5)));

  // An empty list still records the layer as changed.
  mark_layer_tiles_dirty(changed, small, 6, {});
  EXPECT_EQ(changed.at(6), TileChangeSet(TileList{}));
}

class LayerReadbackGpuTest : public gpu::testing::GpuTest {};

// Through the real tile store, a tile whose GPU copy is newer is read back
// first: the layer image and the layer thumbnail show the GPU pixels.
TEST_F(LayerReadbackGpuTest, GpuNewerTilesAreReadBack) {
  auto store = GpuTileDevice::create(device_, 1);
  const CanvasSize canvas{300, 200};
  auto layers = readback_pattern_layers(*store, canvas, {0, 1});
  auto tile = store->new_tile_from_raw(pattern(kTileBytes, 2));
  layers[0].pixels.slots[1] = tile;
  auto where = store->ensure_tile_resident(tile);
  ASSERT_TRUE(where.ok()) << where.error().message;
  const auto gpu_pixels = pattern(kTileBytes, 99);
  queue_.write_texture({where->page.texture, 0, {where->column * 256, where->row * 256, 0}}, gpu_pixels,
                       {0, 1024, 256}, {256, 256, 1});
  GpuTileDevice::mark_tile_gpu_dirty(*tile);

  StoreTileReader reader(TileStoreHandle{store, false});
  auto image = read_layer_rgba(reader, layers, canvas, 0);
  ASSERT_TRUE(image.ok()) << image.error().message;
  EXPECT_EQ(std::memcmp(image->data() + 1024, gpu_pixels.data(), 176), 0);
  EXPECT_EQ(std::memcmp(image->data() + 199 * 1200 + 1024, gpu_pixels.data() + 199 * 1024, 176), 0);

  // The same pixels held on the CPU give the same thumbnail.
  document::CpuTileDevice cpu;
  auto cpu_layers = readback_pattern_layers(cpu, canvas, {0});
  cpu_layers[0].pixels.slots[1] = cpu.new_tile_from_raw(gpu_pixels);
  FakeTileReader cpu_reader;
  const ThumbnailSize size = thumbnail_size_for_canvas(canvas);
  auto from_gpu = build_layer_thumbnail(reader, layers, canvas, 0, size);
  ASSERT_TRUE(from_gpu.ok());
  EXPECT_EQ(*from_gpu, build_layer_thumbnail(cpu_reader, cpu_layers, canvas, 0, size).value());
}

}  // namespace
}  // namespace tamsel::render
