#include "document/tile_grid.h"

#include <gtest/gtest.h>

namespace tamsel::document {
namespace {

TileRef some_tile() {
  static CpuTileDevice dev;
  return dev.new_blank_tile();
}

TEST(TileOccupancy, NewOccupancyShapes) {
  struct Case {
    uint64_t n, c, columns, rows;
  } cases[] = {{0, 4, 0, 0}, {12, 4, 4, 3}, {12, 0, 1, 12}, {3, 10, 3, 1}, {5, 2, 2, 3}};
  for (const auto& c : cases) {
    const auto occ = new_tile_occupancy(c.n, c.c);
    EXPECT_EQ(occ.columns, c.columns) << c.n << "/" << c.c;
    EXPECT_EQ(occ.column_counts.size(), c.columns);
    EXPECT_EQ(occ.row_counts.size(), c.rows);
    EXPECT_EQ(occ.count, 0u);
  }
}

TEST(TileOccupancy, BoundsGrowAndShrinkOnlyAtTheEdges) {
  // A 10 x 2 grid with tiles in columns 2, 5 and 9 of row 0.
  auto occ = new_tile_occupancy(20, 10);
  EXPECT_EQ(note_tile_added(occ, 2), 0u);
  note_tile_added(occ, 5);
  EXPECT_EQ(note_tile_added(occ, 19), 1u);
  update_tile_occupancy(occ, 19, true, false);
  note_tile_added(occ, 9);
  EXPECT_EQ(occ.count, 3u);
  EXPECT_EQ(occ.min_column, 2u);
  EXPECT_EQ(occ.max_column, 9u);
  EXPECT_EQ(occ.max_row, 0u) << "the emptied bottom row shrinks the box";

  update_tile_occupancy(occ, 2, true, false);
  EXPECT_EQ(occ.min_column, 5u) << "removing the leftmost moves min_column to the next occupied column";
  update_tile_occupancy(occ, 9, true, false);
  EXPECT_EQ(occ.max_column, 5u);
  update_tile_occupancy(occ, 5, true, true);  // unchanged
  EXPECT_EQ(occ.count, 1u);
  update_tile_occupancy(occ, 5, true, false);
  EXPECT_EQ(occ, new_tile_occupancy(20, 10)) << "removing the only tile resets every bound to 0";
}

TEST(TileOccupancy, SummaryMatchesIncrementalUpdates) {
  TileSlots slots(35);
  for (uint64_t s : {3u, 4u, 17u, 34u, 20u}) slots[s] = some_tile();
  auto occ = new_tile_occupancy(35, 7);
  for (uint64_t s : {34u, 3u, 20u, 4u, 17u}) note_tile_added(occ, s);
  EXPECT_EQ(summarize_tile_occupancy(slots, 7), occ);
  EXPECT_EQ(occ.min_row, 0u);
  EXPECT_EQ(occ.max_row, 4u);

  // Removing tiles through the grid keeps the summary equal to a recount.
  TileGrid grid{slots, summarize_tile_occupancy(slots, 7)};
  put_grid_tile(grid, 34, nullptr);
  put_grid_tile(grid, 3, nullptr);
  put_grid_tile(grid, 10, some_tile());
  EXPECT_EQ(grid.occupancy, summarize_tile_occupancy(grid.slots, 7));
}

}  // namespace
}  // namespace tamsel::document
