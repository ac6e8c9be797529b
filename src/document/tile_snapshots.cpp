#include "document/tile_snapshots.h"

#include <limits>

#include "common/saturating_cast.h"

namespace tamsel::document {

uint64_t tile_snapshot_bytes(const TileSnapshotList& list) {
  uint64_t n = 0;
  for (const auto& item : list)
    if (item.bytes) n = saturating_add(n, item.bytes->size());
  return n;
}

Result<TileSnapshotList> snapshot_tiles_at_indices(TileDevice& tiles, const TileSlots& slots,
                                                   std::span<const uint64_t> indices) {
  std::vector<TileRef> present;
  for (uint64_t i : indices)
    if (i < slots.size() && slots[i]) present.push_back(slots[i]);
  std::vector<PackedBytes> packed;
  if (!present.empty()) {
    auto read = tiles.read_tiles_packed(present);
    if (!read) return std::move(read).error();
    packed = std::move(*read);
  }
  TileSnapshotList out;
  out.reserve(indices.size());
  std::size_t k = 0;
  for (uint64_t i : indices) {
    if (i < slots.size() && slots[i])
      out.push_back({i, packed[k++]});
    else
      out.push_back({i, nullptr});
  }
  return out;
}

Result<TileSnapshotList> snapshot_all_tiles(TileDevice& tiles, const TileSlots& slots) {
  std::vector<uint64_t> indices;
  for (uint64_t i = 0; i < slots.size(); ++i)
    if (slots[i]) indices.push_back(i);
  return snapshot_tiles_at_indices(tiles, slots, indices);
}

TileRef tile_from_snapshot_item(TileDevice& tiles, const TileSnapshotItem& item) {
  if (!item.bytes) return nullptr;
  if (WritableTile t = tiles.tile_from_packed_bytes(item.bytes)) return t;
  const auto rgba = unpack_tile_or_zero_fill(*item.bytes);
  return tiles.tile_from_rgba_bytes(rgba);
}

void put_back_tile_list(TileDevice& tiles, TileSlots& slots, const TileSnapshotList& list) {
  for (const auto& item : list) {
    TileRef t = tile_from_snapshot_item(tiles, item);
    if (item.slot >= slots.size()) continue;
    slots[item.slot] = std::move(t);
  }
}

void put_back_tile_list(TileDevice& tiles, TileGrid& grid, const TileSnapshotList& list) {
  for (const auto& item : list) {
    TileRef t = tile_from_snapshot_item(tiles, item);
    if (item.slot >= grid.slots.size()) continue;
    put_grid_tile(grid, item.slot, std::move(t));
  }
}

TileSlots rebuild_slots(TileDevice& tiles, uint64_t slot_count, const TileSnapshotList& list) {
  TileSlots slots(slot_count);
  for (const auto& item : list) {
    if (!item.bytes || item.slot >= slot_count) continue;
    slots[item.slot] = tile_from_snapshot_item(tiles, item);
  }
  return slots;
}

}  // namespace tamsel::document
