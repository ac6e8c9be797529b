#include "document/tile_grid.h"

#include <algorithm>
#include <utility>

#include "common/panic.h"

namespace tamsel::document {

TileOccupancy new_tile_occupancy(uint64_t n, uint64_t c) {
  TileOccupancy occ;
  if (n == 0) return occ;
  occ.columns = c == 0 ? 1 : (c > n ? n : c);
  const uint64_t rows = (n + occ.columns - 1) / occ.columns;
  occ.column_counts.assign(occ.columns, 0);
  occ.row_counts.assign(rows, 0);
  return occ;
}

TileOccupancy summarize_tile_occupancy(const TileSlots& slots, uint64_t columns) {
  TileOccupancy occ = new_tile_occupancy(slots.size(), columns);
  for (std::size_t s = 0; s < slots.size(); ++s)
    if (slots[s]) note_tile_added(occ, s);
  return occ;
}

uint64_t note_tile_added(TileOccupancy& occ, uint64_t slot) {
  if (occ.columns == 0) panic("tile occupancy has no columns");
  const uint64_t col = slot % occ.columns;
  const uint64_t row = slot / occ.columns;
  if (row >= occ.row_counts.size()) panic("tile slot outside the occupancy grid");
  ++occ.column_counts[col];
  ++occ.row_counts[row];
  if (occ.count == 0) {
    occ.min_column = occ.max_column = col;
    occ.min_row = occ.max_row = row;
  } else {
    occ.min_column = std::min(occ.min_column, col);
    occ.max_column = std::max(occ.max_column, col);
    occ.min_row = std::min(occ.min_row, row);
    occ.max_row = std::max(occ.max_row, row);
  }
  ++occ.count;
  return row;
}

namespace {

// Shrinks [lo, hi] after `index` emptied; scans only when an edge emptied.
void shrink_edge(const std::vector<uint32_t>& counts, uint64_t index, uint64_t& lo, uint64_t& hi) {
  if (counts[index] != 0) return;
  if (index == lo) {
    uint64_t next = hi;
    for (uint64_t k = index + 1; k < counts.size(); ++k)
      if (counts[k] != 0) {
        next = k;
        break;
      }
    lo = next;
  }
  if (index == hi) {
    uint64_t prev = lo;
    for (uint64_t k = index; k-- > 0;)
      if (counts[k] != 0) {
        prev = k;
        break;
      }
    hi = prev;
  }
}

}  // namespace

void update_tile_occupancy(TileOccupancy& occ, uint64_t slot, bool was, bool is) {
  if (was == is) return;
  if (is) {
    note_tile_added(occ, slot);
    return;
  }
  if (occ.columns == 0) panic("tile occupancy has no columns");
  const uint64_t col = slot % occ.columns;
  const uint64_t row = slot / occ.columns;
  if (row >= occ.row_counts.size() || occ.count == 0 || occ.column_counts[col] == 0 || occ.row_counts[row] == 0)
    panic("tile occupancy does not match its slots");
  --occ.column_counts[col];
  --occ.row_counts[row];
  --occ.count;
  if (occ.count == 0) {
    occ.min_column = occ.max_column = occ.min_row = occ.max_row = 0;
    return;
  }
  shrink_edge(occ.column_counts, col, occ.min_column, occ.max_column);
  shrink_edge(occ.row_counts, row, occ.min_row, occ.max_row);
}

TileRef put_grid_tile(TileGrid& grid, uint64_t slot, TileRef tile) {
  if (slot >= grid.slots.size()) panic("tile slot out of range");
  const bool was = bool(grid.slots[slot]);
  const bool is = bool(tile);
  TileRef old = std::exchange(grid.slots[slot], std::move(tile));
  update_tile_occupancy(grid.occupancy, slot, was, is);
  return old;
}

uint64_t present_tile_count(const TileSlots& slots) {
  uint64_t n = 0;
  for (const auto& t : slots) n += t ? 1 : 0;
  return n;
}

}  // namespace tamsel::document
