#include "paint/stroke_tiles.h"

#include <gtest/gtest.h>

#include <atomic>

#include "common/parallel.h"

namespace tamsel::paint {
namespace {

TEST(StrokeTiles, RectanglesSplitOnTheTileGrid) {
  EXPECT_EQ(tiles_under_rect({10, 10, 20, 20}), (std::vector<StrokeTile>{{0, 0, {10, 10, 20, 20}}}));
  const auto t = tiles_under_rect({250, 500, 260, 520});
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[0], (StrokeTile{0, 1, {250, 500, 255, 511}}));
  EXPECT_EQ(t[1], (StrokeTile{1, 1, {256, 500, 260, 511}}));
  EXPECT_EQ(t[2], (StrokeTile{0, 2, {250, 512, 255, 520}}));
  EXPECT_EQ(t[3], (StrokeTile{1, 2, {256, 512, 260, 520}}));
}

TEST(StrokeTiles, EdgeTilesArePaddedWithZero) {
  StrokeBuffers b;
  ASSERT_TRUE(ensure_stroke_buffers(b, 300, 260));
  b.color[(259 * 300 + 299) * 4] = 7;
  std::vector<uint8_t> tile(256 * 256 * 4, 99);
  ASSERT_TRUE(copy_stroke_tile_rgba(b, 1, 1, tile));
  EXPECT_EQ(tile[(3 * 256 + 43) * 4], 7);
  EXPECT_EQ(tile[(3 * 256 + 44) * 4], 0);
  EXPECT_EQ(tile[(200 * 256 + 10) * 4], 0);
  EXPECT_FALSE(copy_stroke_tile_rgba(b, 2, 0, tile));
  std::vector<uint8_t> small(10);
  EXPECT_FALSE(copy_stroke_tile_rgba(b, 0, 0, small));
}

TEST(StrokeTiles, PackedTilesKeepThePixelsAtAnyThreadCount) {
  StrokeBuffers b;
  ASSERT_TRUE(ensure_stroke_buffers(b, 600, 300));
  for (std::size_t i = 0; i < b.color.size(); ++i) b.color[i] = static_cast<uint8_t>((i * 7 + i / 2400) & 255);
  const DirtyRect rect{100, 10, 599, 299};  // 3 x 2 tiles, the last column and row cut by the canvas
  std::vector<PackedStrokeTile> serial;
  {
    ScopedSerialPool one;
    serial = pack_stroke_tiles(nullptr, b, rect);
  }
  ASSERT_EQ(serial.size(), 6u);
  std::vector<uint8_t> want(document::kTileBytes);
  for (const auto& t : serial) {
    ASSERT_TRUE(copy_stroke_tile_rgba(b, t.column, t.row, want));
    EXPECT_EQ(document::unpack_tile_strict(*t.packed), want);
  }
  for (std::size_t threads : {2u, 8u}) {
    std::vector<PackedStrokeTile> got;
    run_with_pool_threads(threads, [&] { got = pack_stroke_tiles(nullptr, b, rect); });
    ASSERT_EQ(got.size(), serial.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].column, serial[i].column);
      EXPECT_EQ(got[i].row, serial[i].row);
      EXPECT_EQ(*got[i].packed, *serial[i].packed);
    }
  }
  std::atomic<bool> stop{true};
  EXPECT_TRUE(pack_stroke_tiles(&stop, b, rect).empty());
  EXPECT_TRUE(pack_stroke_tiles(nullptr, b, DirtyRect{600, 0, 700, 10}).empty()) << "off the canvas";
}

}  // namespace
}  // namespace tamsel::paint
