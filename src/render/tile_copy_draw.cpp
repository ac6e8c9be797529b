#include "render/tile_copy_draw.h"

#include <algorithm>
#include <unordered_set>

#include "render/stroke_commit.h"

namespace tamsel::render {

std::vector<std::uint64_t> tile_indices_in_grid(std::span<const std::uint64_t> tiles, std::uint64_t slot_count) {
  std::vector<std::uint64_t> out;
  std::unordered_set<std::uint64_t> seen;
  for (const std::uint64_t i : tiles) {
    if (i < slot_count && seen.insert(i).second) out.push_back(i);
  }
  return out;
}

Status draw_into_tiles(GpuTileDevice& store, gpu::Device& device, gpu::Queue& queue,
                       std::span<const std::pair<std::uint64_t, document::WritableTile>> tiles, std::size_t batch,
                       const TileSlotDraw& draw) {
  batch = std::max<std::size_t>(batch, 1);
  for (std::size_t begin = 0; begin < tiles.size(); begin += batch) {
    const std::size_t n = std::min(batch, tiles.size() - begin);
    TilePins pins(store);
    gpu::CommandEncoder encoder = device.create_command_encoder("tile copies");
    for (std::size_t k = 0; k < n; ++k) {
      const auto& [index, tile] = tiles[begin + k];
      auto where = store.ensure_tile_resident_for_write(tile, pins);
      // The encoder is dropped unsubmitted: nothing of this batch reaches the GPU.
      if (!where) return where.error();
      const TileRenderTarget target{where->page.srgb_view, where->page.srgb_view, where->page.texture,
                                    where->column * 256, where->row * 256, index};
      draw(encoder, target, k);
    }
    queue.submit({encoder.finish()});
  }
  return ok_status();
}

Result<TileCopies> draw_into_tile_copies(GpuTileDevice& store, gpu::Device& device, gpu::Queue& queue,
                                         const document::TileSlots& slots, std::span<const std::uint64_t> tiles,
                                         const TileSlotDraw& draw) {
  const std::vector<std::uint64_t> indices = tile_indices_in_grid(tiles, slots.size());
  // One batch read (GPU-newer tiles come back first): the undo state and the
  // starting pixels of every copy.
  auto out = copy_tiles_at_indices(store, false, slots, indices);
  if (!out) return std::move(out).error();
  const std::size_t batch = commit_batch_size(store.tile_slot_capacity());
  if (Status s = draw_into_tiles(store, device, queue, out->replacements, batch, draw); !s) return s.error();
  return out;
}

}  // namespace tamsel::render
