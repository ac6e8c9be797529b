// Readback of GPU-newer tiles into their packed CPU copies: batches of at
// most 64 tiles share one buffer, one submission, one wait and one mapping.

#include <algorithm>
#include <chrono>
#include <memory>

#include "common/panic.h"
#include "common/parallel.h"
#include "render/gpu_tile_device.h"

namespace tamsel::render {

using document::GpuResidency;
using document::kTileBytes;
using document::PackedBytes;
using document::PackedTile;
using document::Tile;
using document::TileRef;

namespace {

constexpr std::size_t kParallelFromTiles = 8;

PackedBytes pack_pixels(std::span<const std::uint8_t> pixels) {
  return std::make_shared<const PackedTile>(document::pack_tile_rle(pixels));
}

}  // namespace

gpu::Buffer take_readback_buffer(gpu::Device& device, ReadbackPool& pool, std::uint64_t size) {
  {
    std::lock_guard lock(pool.mutex);
    if (!pool.buffers.empty()) {
      gpu::Buffer b = std::move(pool.buffers.back());
      pool.buffers.pop_back();
      return b;
    }
    ++pool.created;
  }
  return device.create_buffer({"tile readback", size, gpu::BufferUsage::map_read | gpu::BufferUsage::copy_dst});
}

void return_readback_buffer(ReadbackPool& pool, gpu::Buffer buffer) {
  std::lock_guard lock(pool.mutex);
  if (pool.buffers.size() < kReadbackPoolKeep) pool.buffers.push_back(std::move(buffer));
}

Result<std::vector<std::vector<std::uint8_t>>> GpuTileDevice::read_back(std::span<const ReadSource> sources,
                                                                        ReadbackPool& pool,
                                                                        std::uint64_t buffer_size) {
  if (sources.empty() || sources.size() > kReadbackBatchTiles) panic("readback batch of 1 to 64 tiles");
  // A lost device finishes no work: its wait can only fail.
  if (gpu_.is_lost()) return fail(gpu::kDevicePollFailed);
  gpu::Buffer buffer = take_readback_buffer(gpu_, pool, buffer_size);
  // A buffer the device refused to create cannot be mapped.
  if (!buffer.is_valid()) return fail(gpu::kBufferMapFailed);
  const std::uint64_t needed = sources.size() * kTileBytes;
  if (buffer.size() < needed) panic("readback buffer holds the batch");

  gpu::CommandEncoder encoder = gpu_.create_command_encoder("tile readback");
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const ReadSource& s = sources[i];
    encoder.copy_texture_to_buffer({s.texture, 0, {s.column * document::kTileSide, s.row * document::kTileSide, 0}},
                                   {buffer, {i * kTileBytes, document::kTileSide * 4, document::kTileSide}},
                                   {document::kTileSide, document::kTileSide, 1});
  }
  gpu::CommandBuffer commands = encoder.finish();
  // A refused copy leaves stale bytes in the buffer; they must never become
  // a tile's CPU copy.
  if (!commands.is_valid()) return fail(kReadbackCopyRefused);
  queue_.submit({commands});
  readback_submissions_.fetch_add(1);

  // The single-tile pool maps its whole buffer; batches map what they use.
  const std::uint64_t map_size = &pool == &single_pool_ ? buffer.size() : needed;
  auto outcome = std::make_shared<std::optional<gpu::MapStatus>>();
  buffer.map_async(gpu::MapMode::read, 0, map_size, [outcome](gpu::MapStatus status) { *outcome = status; });
  // A wait that cannot finish records a failed poll instead of freezing the
  // UI: the device's own timeout, or the shorter deadline of giving it up.
  std::chrono::nanoseconds timeout = gpu::tile_wait_limit();
  if (readback_deadline_) {
    timeout = std::max(std::chrono::nanoseconds(0),
                       std::min(timeout, std::chrono::nanoseconds(*readback_deadline_ - std::chrono::steady_clock::now())));
  }
  if (Status polled = gpu_.poll(gpu::PollType::wait, timeout); !polled) {
    buffer.unmap();
    return fail(gpu::kDevicePollFailed);
  }
  if (!outcome->has_value() || **outcome != gpu::MapStatus::success) {
    buffer.unmap();
    return fail(gpu::kBufferMapFailed);
  }
  std::vector<std::vector<std::uint8_t>> out(sources.size());
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const auto mapped = buffer.get_mapped_range(i * kTileBytes, kTileBytes);
    if (mapped.size() != kTileBytes) {
      buffer.unmap();
      return fail(gpu::kBufferMapFailed);
    }
    out[i].assign(mapped.begin(), mapped.end());
  }
  buffer.unmap();
  return_readback_buffer(pool, std::move(buffer));
  return out;
}

Status GpuTileDevice::read_back_one(const Tile& tile, const gpu::Texture& texture, GpuResidency where) {
  const ReadSource source{texture, where.slot % kSlotsPerPageSide, where.slot / kSlotsPerPageSide};
  auto bytes = read_back(std::span(&source, 1), single_pool_, kSingleReadbackBytes);
  if (!bytes) return std::move(bytes).error();
  tile.complete_read_back(pack_pixels((*bytes)[0]));
  return ok_status();
}

Status GpuTileDevice::read_back_dirty_tiles(bool cpu_copies_only, std::span<const TileRef> tiles) {
  if (cpu_copies_only && health_.is_abandoned()) return ok_status();
  if (device_health()) return health_error();
  if (cpu_copies_only) return ok_status();

  struct Noted {
    std::size_t position;
    GpuResidency where;
  };
  std::vector<Noted> noted;
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    if (!tiles[i] || !tiles[i]->gpu_newer()) continue;
    const auto where = tiles[i]->residency();
    if (!where) return fail(gpu::kDirtyTileHasNoResidentSlot);
    noted.push_back({i, *where});
  }

  for (std::size_t begin = 0; begin < noted.size(); begin += kReadbackBatchTiles) {
    const std::size_t n = std::min(kReadbackBatchTiles, noted.size() - begin);
    if (device_health()) return health_error();
    std::vector<ReadSource> sources;
    sources.reserve(n);
    {
      std::lock_guard lock(state_);
      for (std::size_t k = 0; k < n; ++k) {
        const GpuResidency where = noted[begin + k].where;
        sources.push_back({page_locked(where.page, "readback page live").texture, where.slot % kSlotsPerPageSide,
                           where.slot / kSlotsPerPageSide});
      }
    }
    auto bytes = read_back(sources, batch_pool_, kBatchReadbackBytes);
    if (!bytes) return std::move(bytes).error();
    for_rows(n >= kParallelFromTiles, n, 1, [&](std::size_t from, std::size_t to) {
      for (std::size_t k = from; k < to; ++k) {
        tiles[noted[begin + k].position]->complete_read_back(pack_pixels((*bytes)[k]));
      }
    });
  }
  return ok_status();
}

Result<std::vector<std::vector<std::uint8_t>>> GpuTileDevice::read_tiles_rgba(bool cpu_copies_only,
                                                                              std::span<const TileRef> tiles) {
  if (Status read = read_back_dirty_tiles(cpu_copies_only, tiles); !read) return read.error();
  std::vector<std::vector<std::uint8_t>> out(tiles.size());
  for_rows(tiles.size() >= kParallelFromTiles, tiles.size(), 1, [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      out[i] = tiles[i] ? document::unpack_tile_or_zero_fill(*tiles[i]->packed()) : std::vector<std::uint8_t>(kTileBytes);
    }
  });
  return out;
}

Result<std::vector<PackedBytes>> GpuTileDevice::read_tiles_packed_checked(bool cpu_copies_only,
                                                                          std::span<const TileRef> tiles) {
  if (Status read = read_back_dirty_tiles(cpu_copies_only, tiles); !read) return read.error();
  std::vector<PackedBytes> out;
  out.reserve(tiles.size());
  for (const TileRef& t : tiles) out.push_back(t ? t->packed() : nullptr);
  return out;
}

Status GpuTileDevice::read_back_all_resident_tiles(bool cpu_copies_only) {
  if (device_health()) return health_error();
  const std::vector<TileRef> live = live_registered_tiles();
  for (std::size_t begin = 0; begin < live.size(); begin += kReadbackBatchTiles) {
    const std::size_t n = std::min(kReadbackBatchTiles, live.size() - begin);
    if (Status s = read_back_dirty_tiles(cpu_copies_only, std::span<const TileRef>(live).subspan(begin, n)); !s) {
      return s;
    }
  }
  return ok_status();
}

Status read_back_all_resident_tiles(const TileStoreHandle& handle) {
  return handle.device->read_back_all_resident_tiles(handle.cpu_copies_only);
}

Result<std::vector<TileRef>> GpuTileDevice::pack_present_tiles_as_tiles(bool cpu_copies_only,
                                                                        std::span<const TileRef> slots) {
  if (!(cpu_copies_only && health_.is_abandoned()) && device_health()) return health_error();
  std::vector<TileRef> present;
  for (const TileRef& t : slots) {
    if (t) present.push_back(t);
  }
  std::vector<PackedBytes> packed;
  packed.reserve(present.size());
  for (std::size_t begin = 0; begin < present.size(); begin += kReadbackBatchTiles) {
    const std::size_t n = std::min(kReadbackBatchTiles, present.size() - begin);
    auto part = read_tiles_packed_checked(cpu_copies_only, std::span<const TileRef>(present).subspan(begin, n));
    if (!part) return std::move(part).error();
    for (auto& p : *part) packed.push_back(std::move(p));
  }
  std::vector<TileRef> out;
  out.reserve(slots.size());
  std::size_t next = 0;
  for (const TileRef& t : slots) {
    if (!t) {
      out.push_back(nullptr);
      continue;
    }
    if (next >= packed.size()) panic("one packed blob per present tile");
    document::WritableTile copy = tile_from_packed_bytes(packed[next++]);
    if (!copy) panic("re-pack of a live tile is valid");
    out.push_back(std::move(copy));
  }
  return out;
}

Result<TileCopies> copy_tiles_at_indices(GpuTileDevice& device, bool cpu_copies_only,
                                         const document::TileSlots& slots, std::span<const std::uint64_t> indices) {
  if (Status h = device.health(); !h) return h.error();
  std::vector<TileRef> present;
  for (std::uint64_t i : indices) {
    if (i < slots.size() && slots[i]) present.push_back(slots[i]);
  }
  auto packed = device.read_tiles_packed_checked(cpu_copies_only, present);
  if (!packed) return std::move(packed).error();
  if (packed->size() != present.size()) panic("one packed blob per present tile");
  TileCopies out;
  out.previous.reserve(indices.size());
  out.replacements.reserve(indices.size());
  std::size_t next = 0;
  for (std::uint64_t i : indices) {
    const bool has = i < slots.size() && slots[i];
    out.previous.push_back({i, has ? (*packed)[next++] : nullptr});
    const document::PackedBytes& bytes = out.previous.back().bytes;
    if (!bytes) {
      out.replacements.emplace_back(i, device.new_blank_tile());
      continue;
    }
    document::WritableTile copy = device.tile_from_packed_bytes(bytes);
    if (!copy) copy = device.tile_from_rgba_bytes(document::unpack_tile_or_zero_fill(*bytes));
    out.replacements.emplace_back(i, std::move(copy));
  }
  return out;
}

Result<TileCopies> copy_tiles_at_indices(const TileStoreHandle& handle, const document::TileSlots& slots,
                                         std::span<const std::uint64_t> indices) {
  return copy_tiles_at_indices(*handle.device, handle.cpu_copies_only, slots, indices);
}

// ---------------------------------------------------------------- document::TileDevice

Result<std::vector<PackedBytes>> GpuTileDevice::read_tiles_packed(std::span<const TileRef> tiles) {
  // An abandoned device serves its CPU copies: they are all that is left, and
  // the recovery copies are written from them.
  return read_tiles_packed_checked(health_.is_abandoned(), tiles);
}

Status GpuTileDevice::read_back_gpu_newer_tiles() { return read_back_all_resident_tiles(false); }

Result<document::WritableTile> GpuTileDevice::copy_tile(const Tile& tile) {
  if (device_health()) return health_error();
  if (tile.gpu_newer()) {
    const auto where = tile.residency();
    if (!where) return fail(gpu::kDirtyTileHasNoResidentSlot);
    gpu::Texture texture;
    {
      std::lock_guard lock(state_);
      texture = page_locked(where->page, "readback page live").texture;
    }
    if (Status read = read_back_one(tile, texture, *where); !read) return read.error();
  }
  // Packed bytes are immutable, so the copy may share them.
  return std::make_shared<Tile>(tile.packed());
}

}  // namespace tamsel::render
