// Letting the tile store's GPU copies go: giving the device up for recovery,
// releasing every page on a memory warning, and the readback pools.
//
// Lock use: the state lock and the tiles' own locks are taken one at a time,
// never nested: the state lock to collect the tiles, each tile's lock to
// detach it, the state lock again to drop the pages.

#include "render/gpu_tile_device.h"

namespace tamsel::render {

using document::TileRef;

std::vector<TileRef> GpuTileDevice::live_registered_tiles() const {
  std::vector<TileRef> live;
  std::lock_guard lock(state_);
  for (std::size_t i = 1; i < registry_.size(); ++i) {
    if (!registry_[i].linked) continue;
    if (auto t = registry_[i].tile.lock()) live.push_back(std::move(t));
  }
  return live;
}

TileDetachReport GpuTileDevice::detach_every_tile(std::chrono::milliseconds budget) {
  TileDetachReport report;
  std::uint64_t pending = 0;
  for (const TileRef& t : live_registered_tiles()) pending += t->gpu_newer() && t->residency().has_value();
  if (pending > 0 && !health_.is_abandoned() && !device_health() && !gpu_.is_lost()) {
    // Only GPU-newer tiles cost a wait; a wait past the deadline fails the
    // remaining batches, whose tiles then keep their older CPU copies.
    readback_deadline_ = std::chrono::steady_clock::now() + budget;
    (void)read_back_all_resident_tiles(false);
    readback_deadline_.reset();
  }
  for (const TileRef& t : live_registered_tiles()) report.gpu_newer_lost += t->detach_from_device();
  report.read_back = pending - std::min(pending, report.gpu_newer_lost);
  return report;
}

std::uint64_t GpuTileDevice::drop_every_page_locked() {
  const std::uint64_t released = live_pages_;
  pages_.clear();
  live_pages_ = 0;
  spare_counts_.clear();
  spare_slots_.clear();
  recycled_entries_.clear();
  entry_of_.clear();
  registry_.assign(1, RegistryEntry{});
  registry_[0].linked = true;  // entry 0 closes the ring, linked to itself
  ++residency_generation_;
  ++page_generation_;
  return released;
}

TileDetachReport GpuTileDevice::abandon(std::chrono::milliseconds readback_budget) {
  if (health_.is_abandoned()) return {};
  const TileDetachReport report = detach_every_tile(readback_budget);
  health_.abandon();
  std::lock_guard lock(state_);
  drop_every_page_locked();
  return report;
}

std::uint64_t GpuTileDevice::release_all_pages() {
  if (device_health()) return 0;
  if (!read_back_all_resident_tiles(false)) return 0;
  // Every GPU-newer tile has a current CPU copy now, so leaving the slots
  // loses nothing.
  for (const TileRef& t : live_registered_tiles()) (void)t->detach_from_device();
  std::lock_guard lock(state_);
  return drop_every_page_locked();
}

void GpuTileDevice::release_readback_pools() {
  for (ReadbackPool* pool : {&single_pool_, &batch_pool_}) {
    std::lock_guard lock(pool->mutex);
    pool->buffers.clear();
  }
}

}  // namespace tamsel::render
