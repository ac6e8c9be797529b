#pragma once
// Tile snapshots: the packed copies of chosen slots that history entries keep,
// and putting such a list back into slots. UI thread only.

#include <cstdint>
#include <span>
#include <vector>

#include "common/result.h"
#include "document/tile_grid.h"

namespace tamsel::document {

// One slot of a snapshot; `bytes` is null for an empty slot.
struct TileSnapshotItem {
  uint64_t slot = 0;
  PackedBytes bytes;
};
using TileSnapshotList = std::vector<TileSnapshotItem>;

// Sum of the packed byte lengths (saturating).
uint64_t tile_snapshot_bytes(const TileSnapshotList& list);

// One item per requested index, in request order (repeats kept): the packed copy
// of a present tile, no bytes for an empty or out-of-range slot. All present
// tiles are read in one batch.
Result<TileSnapshotList> snapshot_tiles_at_indices(TileDevice& tiles, const TileSlots& slots,
                                                   std::span<const uint64_t> indices);
// Every present slot, ascending.
Result<TileSnapshotList> snapshot_all_tiles(TileDevice& tiles, const TileSlots& slots);

// The tile that a snapshot item stands for: strict decode first; bytes that do
// not decode are decoded leniently so that a damaged snapshot still yields a
// tile. Null for an item without bytes.
TileRef tile_from_snapshot_item(TileDevice& tiles, const TileSnapshotItem& item);

// Puts a list back into slots, item by item; indices outside the slots are
// dropped. With `grid`, its occupancy is kept current.
void put_back_tile_list(TileDevice& tiles, TileSlots& slots, const TileSnapshotList& list);
void put_back_tile_list(TileDevice& tiles, TileGrid& grid, const TileSnapshotList& list);
// n empty slots with the list put back (items without bytes skipped).
TileSlots rebuild_slots(TileDevice& tiles, uint64_t slot_count, const TileSnapshotList& list);

}  // namespace tamsel::document
