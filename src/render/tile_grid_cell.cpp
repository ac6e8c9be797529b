#include "render/tile_grid_cell.h"

#include "common/panic.h"

namespace tamsel::render {

TileGridCell render_tile_grid_cell(std::uint64_t index, std::uint64_t columns, std::uint64_t tile_width,
                                   std::uint64_t tile_height) {
  if (columns == 0) panic("render_tile_grid_cell of a grid without columns");
  const std::uint64_t column = index % columns, row = index / columns;
  return {column, row, column * tile_width, row * tile_height};
}

Result<std::optional<ResidentTile>> render_optional_layer_tile(GpuTileDevice& tiles,
                                                               std::span<const document::TileRef> slots,
                                                               std::uint64_t index) {
  if (index >= slots.size() || !slots[index]) return std::optional<ResidentTile>{};
  Result<ResidentTile> resident = tiles.ensure_tile_resident(slots[index]);
  if (!resident.ok()) return std::move(resident).error();
  return std::optional<ResidentTile>(std::move(resident).value());
}

}  // namespace tamsel::render
