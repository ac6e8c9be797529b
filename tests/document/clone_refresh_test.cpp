// The clone refresh queue's merge rules, the packed offset's clamp, and the
// geometry of a refresh: which clone tiles a change reaches and the pieces
// each clone tile is copied from.

#include <gtest/gtest.h>

#include "document/clone_refresh.h"

namespace tamsel::document {
namespace {

TEST(CloneRefreshQueue, MergeRules) {
  constexpr std::uint32_t kCount = 4;
  const CloneDirtyTiles whole = CloneDirtyTiles::all();
  const auto list = [](std::vector<std::uint64_t> t) { return CloneDirtyTiles{false, std::move(t)}; };
  struct Case {
    const char* what;
    std::vector<CloneDirtyTiles> queued;
    CloneDirtyTiles expected;
  };
  const Case cases[] = {
      {"first list kept as given", {list({3, 1, 3})}, list({3, 1, 3})},
      {"lists appended unsorted", {list({2}), list({0, 2})}, list({2, 0, 2})},
      {"Whole stays Whole", {whole, list({1})}, whole},
      {"a new Whole replaces a list", {list({1}), whole}, whole},
      {"four indices on a four-tile canvas become Whole", {list({1, 1}), list({0, 3})}, whole},
      {"a first list that long is Whole at once", {list({0, 1, 2, 3, 0})}, whole},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CloneRefreshQueue q;
    for (const CloneDirtyTiles& d : c.queued) merge_clone_refresh(q, 7, d, kCount);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q.at(7), c.expected);
  }
  CloneRefreshQueue q;
  merge_clone_refresh(q, 1, list({0}), kCount);
  merge_clone_refresh(q, 2, whole, kCount);
  EXPECT_EQ(q.size(), 2u) << "entries are per clone";
}

TEST(CloneRefreshQueue, TileCountAndOffsetClamp) {
  EXPECT_EQ(clone_canvas_tile_count(300, 200), 2u);
  EXPECT_EQ(clone_canvas_tile_count(256, 256), 1u);
  EXPECT_EQ(clone_canvas_tile_count(0, 10), 0u);
  EXPECT_EQ(clone_canvas_tile_count(std::uint64_t{1} << 40, std::uint64_t{1} << 40), 4294967295u) << "saturates";
  const auto pack = [](std::int32_t x, std::int32_t y) {
    return (std::uint64_t(std::uint32_t(y)) << 32) | std::uint32_t(x);
  };
  EXPECT_EQ(unpack_clone_offset(pack(20000, -20000)), (std::pair<std::int32_t, std::int32_t>{16384, -16384}));
  EXPECT_EQ(unpack_clone_offset(pack(-5, 7)), (std::pair<std::int32_t, std::int32_t>{-5, 7}));
  EXPECT_EQ(unpack_clone_offset(pack(16384, -16384)), (std::pair<std::int32_t, std::int32_t>{16384, -16384}));
}

TEST(CloneRefreshGeometry, DestinationTiles) {
  // 600 x 300: 3 x 2 tiles, the right column and bottom row partial.
  struct Case {
    const char* what;
    CloneDirtyTiles dirty;
    std::int32_t dx, dy;
    std::vector<std::uint64_t> expected;
  };
  const Case cases[] = {
      {"Whole: every tile", CloneDirtyTiles::all(), 50, 50, {0, 1, 2, 3, 4, 5}},
      {"no offset: the same tiles, sorted, once", {false, {4, 1, 4}}, 0, 0, {1, 4}},
      {"offset 100 across: the tile and its right neighbour", {false, {0}}, 100, 0, {0, 1}},
      {"offset up-left from the bottom row", {false, {4}}, -10, -10, {0, 1, 3, 4}},
      {"moved wholly off the canvas", {false, {0, 1}}, 0, 400, {}},
      {"an index past the grid is ignored", {false, {6, 99}}, 0, 0, {}},
      {"shifted down into the bottom row", {false, {2}}, 0, 100, {2, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(clone_destination_tiles(c.dirty, c.dx, c.dy, 600, 300), c.expected);
  }
}

TEST(CloneRefreshGeometry, CopyPieces) {
  // Offset (0, 0) on 300 x 200.
  EXPECT_EQ(clone_copy_pieces(0, 0, 0, 300, 200), (std::vector<CloneCopyPiece>{{0, 0, 0, 0, 0, 256, 200}}));
  EXPECT_EQ(clone_copy_pieces(1, 0, 0, 300, 200), (std::vector<CloneCopyPiece>{{1, 0, 0, 0, 0, 44, 200}}));
  // Offset (100, 0): clone tile 0 shows source columns 0..155 at x 100..255.
  EXPECT_EQ(clone_copy_pieces(0, 100, 0, 300, 200), (std::vector<CloneCopyPiece>{{0, 0, 0, 100, 0, 156, 200}}));
  // Clone tile 1 (x 256..299) shows source x 156..199: tile 0 only.
  EXPECT_EQ(clone_copy_pieces(1, 100, 0, 300, 200), (std::vector<CloneCopyPiece>{{0, 156, 0, 0, 0, 44, 200}}));
  // A negative offset on a 2 x 2 grid splits one clone tile into four pieces.
  const std::vector<CloneCopyPiece> four{{0, 10, 20, 0, 0, 246, 236},
                                         {1, 0, 20, 246, 0, 10, 236},
                                         {2, 10, 0, 0, 236, 246, 20},
                                         {3, 0, 0, 246, 236, 10, 20}};
  EXPECT_EQ(clone_copy_pieces(0, -10, -20, 512, 512), four);
  EXPECT_TRUE(clone_copy_pieces(0, 0, 300, 300, 200).empty()) << "source off the canvas";
  EXPECT_TRUE(clone_copy_pieces(2, 0, 0, 300, 200).empty()) << "a tile past the grid";
}

}  // namespace
}  // namespace tamsel::document
