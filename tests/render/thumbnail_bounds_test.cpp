// The thumbnail kernels given buffers that do not fit: a short tile, filter
// or output and an empty canvas add or write nothing instead of reading or
// writing past them.

#include <gtest/gtest.h>

#include <vector>

#include "render/layer_thumbnails.h"

namespace tamsel::render {
namespace {

TEST(ThumbnailBounds, BuffersThatDoNotFitAreLeftAlone) {
  ThumbnailAccumulator acc(ThumbnailSize{4, 4});
  const std::vector<std::uint8_t> tile(document::kTileBytes, 255);
  // A tile one row short of the rows it claims adds nothing.
  accumulate_thumbnail_tile(std::span(tile).first(255 * 1024), 0, 0, 256, 256, {256, 256}, acc);
  // A filter shorter than the thumbnail adds nothing either.
  const std::vector<std::uint8_t> short_filter(15, 1);
  accumulate_thumbnail_tile(tile, 0, 0, 256, 256, {256, 256}, acc, short_filter);
  // An empty canvas is not divided by.
  accumulate_thumbnail_tile(tile, 0, 0, 256, 256, {0, 0}, acc);
  EXPECT_TRUE(std::all_of(acc.blocks.begin(), acc.blocks.end(), [](float b) { return b == 0.0f; }));

  // The whole tile then feeds every pixel; a short output is left as it was.
  accumulate_thumbnail_tile(tile, 0, 0, 256, 256, {256, 256}, acc);
  std::vector<std::uint8_t> out(4 * 4 * 4 - 1, 7);
  finish_thumbnail_pixels(acc, out);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::uint8_t v) { return v == 7; }));
  std::vector<std::uint8_t> full(4 * 4 * 4, 7);
  finish_thumbnail_pixels(acc, full);
  EXPECT_TRUE(std::all_of(full.begin(), full.end(), [](std::uint8_t v) { return v == 255; }));
}

}  // namespace
}  // namespace tamsel::render
