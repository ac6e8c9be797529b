// Between canvas images and tiles: the tiles a selection touches, layer tiles
// cut from a filtered image (transparent regions stay empty slots), and mask
// images written into mask tiles (fully showing regions need no tile; edge
// tiles of a canvas that is not a multiple of 256 are white past the canvas).

#include <gtest/gtest.h>

#include "document/tile.h"
#include "paint/filter_tiles.h"

namespace tamsel::paint {
namespace {

std::vector<std::uint8_t> tile_pixels(const document::TileRef& tile) { return tile->rgba(); }

TEST(FilterTilesTest, SelectedTilesAreThoseHoldingSelectedPixels) {
  const std::uint32_t w = 1000, h = 600;  // 4 x 3 tiles
  std::vector<std::uint8_t> sel(std::size_t(w) * h, 0);
  EXPECT_TRUE(selected_canvas_tiles(sel, w, h).empty());
  for (std::uint32_t y = 10; y < 300; ++y)
    for (std::uint32_t x = 300; x < 700; ++x) sel[std::size_t(y) * w + x] = 1;
  EXPECT_EQ(selected_canvas_tiles(sel, w, h), (std::vector<std::uint64_t>{1, 2, 5, 6}));
  sel.resize(100);  // a selection that does not cover the canvas selects nothing
  EXPECT_TRUE(selected_canvas_tiles(sel, w, h).empty());
  EXPECT_EQ(all_canvas_tiles(300, 200), (std::vector<std::uint64_t>{0, 1}));
  EXPECT_TRUE(all_canvas_tiles(0, 200).empty());
}

TEST(FilterTilesTest, CutTilesKeepTheRegionAndLeaveTransparentOnesEmpty) {
  document::CpuTileDevice tiles;
  const std::uint32_t w = 300, h = 200;
  std::vector<std::uint8_t> image(std::size_t(w) * h * 4, 0);
  image[(std::size_t(5) * w + 290) * 4 + 0] = 7;  // one pixel of colour 7 in tile 1, alpha 0 (kept as it is)
  const auto cut = cut_layer_tiles(tiles, image, w, h, std::vector<std::uint64_t>{0, 1, 9});
  ASSERT_EQ(cut.size(), 2u);  // index 9 lies past the canvas
  EXPECT_EQ(cut[0].first, 0u);
  EXPECT_EQ(cut[0].second, nullptr);
  EXPECT_EQ(cut[1].first, 1u);
  ASSERT_NE(cut[1].second, nullptr);
  const auto px = tile_pixels(cut[1].second);
  EXPECT_EQ(px[(5 * 256 + 34) * 4], 7);
  EXPECT_EQ(std::count(px.begin(), px.end(), 0), static_cast<std::ptrdiff_t>(px.size() - 1));
  EXPECT_TRUE(cut_layer_tiles(tiles, std::span(image).first(10), w, h, std::vector<std::uint64_t>{0}).empty());
}

TEST(FilterTilesTest, MaskImagesBecomeMaskTiles) {
  document::CpuTileDevice tiles;
  const std::uint32_t w = 300, h = 200;  // 2 x 1 tiles, the second 44 pixels wide
  std::vector<std::uint8_t> scratch;
  document::TileSlots slots(2);
  std::vector<std::uint8_t> mask(std::size_t(w) * h, 255);
  // Fully showing everywhere: nothing to write, nothing reported.
  EXPECT_TRUE(write_mask_image(tiles, slots, mask, w, h, scratch).empty());
  EXPECT_EQ(slots[0], nullptr);

  mask[std::size_t(199) * w + 299] = 30;  // the last pixel, in the edge tile
  EXPECT_EQ(write_mask_image(tiles, slots, mask, w, h, scratch), (std::vector<std::uint64_t>{1}));
  ASSERT_NE(slots[1], nullptr);
  const auto px = tile_pixels(slots[1]);
  const std::size_t at = (std::size_t(199) * 256 + 43) * 4;
  EXPECT_EQ((std::array<std::uint8_t, 4>{px[at], px[at + 1], px[at + 2], px[at + 3]}),
            (std::array<std::uint8_t, 4>{30, 30, 30, 255}));
  // Past the canvas the tile shows everything.
  EXPECT_EQ(px[(std::size_t(10) * 256 + 100) * 4], 255);
  EXPECT_EQ(px[(std::size_t(230) * 256 + 10) * 4], 255);

  // Back to all 255: the tile's slot is emptied and reported.
  mask[std::size_t(199) * w + 299] = 255;
  EXPECT_EQ(write_mask_image(tiles, slots, mask, w, h, scratch), (std::vector<std::uint64_t>{1}));
  EXPECT_EQ(slots[1], nullptr);

  // A mask image of the wrong size changes nothing.
  mask.pop_back();
  mask[0] = 0;
  EXPECT_TRUE(write_mask_image(tiles, slots, mask, w, h, scratch).empty());
  EXPECT_EQ(slots[0], nullptr);
}

}  // namespace
}  // namespace tamsel::paint
