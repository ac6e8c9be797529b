#pragma once
// Drawing into new tiles on the GPU in batches: the shared core of every
// pixel operation that ends in new layer tiles (stroke and fill commits draw
// their source with render into tile, Delete erases the selection). Each tile
// is made resident and pinned for writing, handed to the draw with its place
// in the batch (its uniform slot), and a batch is submitted when full; a
// failure drops the encoder of the batch in progress unsubmitted.
//
// UI thread only.

#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "common/result.h"
#include "document/tile_grid.h"
#include "gpu/command_encoder.h"
#include "gpu/device.h"
#include "render/gpu_tile_device.h"
#include "render/render_into_tile.h"

namespace tamsel::render {

// Records the draw of one tile into its slot; `batch_slot` is 0 .. batch - 1.
using TileSlotDraw =
    std::function<void(gpu::CommandEncoder& encoder, const TileRenderTarget& target, std::size_t batch_slot)>;

// The listed indices inside a grid of `slot_count`, first occurrences only:
// drawing a source twice into one tile would double it.
std::vector<std::uint64_t> tile_indices_in_grid(std::span<const std::uint64_t> tiles, std::uint64_t slot_count);

// Draws into each tile, `batch` tiles per submission (at least 1).
Status draw_into_tiles(GpuTileDevice& store, gpu::Device& device, gpu::Queue& queue,
                       std::span<const std::pair<std::uint64_t, document::WritableTile>> tiles, std::size_t batch,
                       const TileSlotDraw& draw);

// Copies the listed slots (`copy_tiles_at_indices`; indices outside the grid
// and repeats left out) and draws into every copy in submissions of
// `commit_batch_size` of the store's slot capacity. The slots are not changed.
Result<TileCopies> draw_into_tile_copies(GpuTileDevice& store, gpu::Device& device, gpu::Queue& queue,
                                         const document::TileSlots& slots, std::span<const std::uint64_t> tiles,
                                         const TileSlotDraw& draw);

}  // namespace tamsel::render
