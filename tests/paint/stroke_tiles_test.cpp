#include "paint/stroke_tiles.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tamsel::paint
