#pragma once
// Sparse grids of shared tiles over the canvas and the running summary of which
// slots hold a tile. UI thread only.

#include <cstdint>
#include <vector>

#include "document/tile.h"

namespace tamsel::document {

// Row-major slots: slot s is column s mod columns, row s div columns. An empty
// slot is fully transparent.
using TileSlots = std::vector<TileRef>;

struct TileOccupancy {
  std::vector<uint32_t> column_counts;
  std::vector<uint32_t> row_counts;
  uint64_t columns = 0;
  uint64_t count = 0;
  uint64_t min_column = 0, max_column = 0, min_row = 0, max_row = 0;  // all 0 when count is 0
  friend bool operator==(const TileOccupancy&, const TileOccupancy&) = default;
};

// A layer's pixels. Invariant: `occupancy` summarizes `slots`.
struct TileGrid {
  TileSlots slots;
  TileOccupancy occupancy;
};

TileOccupancy new_tile_occupancy(uint64_t slot_count, uint64_t columns);
TileOccupancy summarize_tile_occupancy(const TileSlots& slots, uint64_t columns);
// Counts one more tile at `slot`; returns the slot's row.
uint64_t note_tile_added(TileOccupancy& occ, uint64_t slot);
void update_tile_occupancy(TileOccupancy& occ, uint64_t slot, bool was_present, bool is_present);

// Puts `tile` (or nothing) into slot `slot` of a grid, keeping the occupancy;
// returns the tile that was there. The slot must be in range.
TileRef put_grid_tile(TileGrid& grid, uint64_t slot, TileRef tile);

// Number of present tiles in a slot list.
uint64_t present_tile_count(const TileSlots& slots);

}  // namespace tamsel::document
