#include "render/gpu_tile_device.h"

#include <algorithm>
#include <cstdio>

#include "common/panic.h"
#include "gpu/startup_choices.h"

namespace tamsel::render {

using document::GpuResidency;
using document::Tile;
using document::TileRef;
using gpu::GpuTileError;

Error to_error(const GpuTileError& error) {
  switch (error.kind()) {
    case GpuTileError::Kind::readback:
      return make_error(ErrorCode::io, error.display());
    case GpuTileError::Kind::device_abandoned:
      return make_error(ErrorCode::disconnected, error.display());
    case GpuTileError::Kind::recovery_requires_abandonment:
      return make_error(ErrorCode::invalid, error.display());
  }
  return make_error(ErrorCode::unknown, error.display());
}

std::shared_ptr<GpuTileDevice> GpuTileDevice::create(gpu::Device device, std::optional<std::uint64_t> page_budget) {
  const std::uint64_t budget = page_budget ? std::max<std::uint64_t>(*page_budget, 1)
                                           : gpu::cache_page_budget_from_environment();
  return std::shared_ptr<GpuTileDevice>(new GpuTileDevice(std::move(device), budget));
}

GpuTileDevice::GpuTileDevice(gpu::Device device, std::uint64_t page_budget)
    : gpu_(std::move(device)), queue_(gpu_.queue()), page_budget_(page_budget) {
  registry_.push_back(RegistryEntry{});  // entry 0 closes the ring
  registry_[0].linked = true;
}

GpuTileDevice::~GpuTileDevice() {
  // Tiles outlive the device's pages: they must not keep pointing at slots
  // that no longer exist, nor keep a GPU-newer mark that no device can read
  // back (a later reader would meet "dirty tile has no resident slot"). GPU
  // pixels that cannot be read back in time are lost, and that is said.
  if (health_.is_abandoned()) return;  // abandonment detached every tile already
  const TileDetachReport report = detach_every_tile(kAbandonReadbackBudget);
  if (report.gpu_newer_lost > 0) {
    std::fprintf(stderr,
                 "GPU tile device released: %llu tile(s) kept their last CPU copy; newer GPU-only pixels were lost\n",
                 static_cast<unsigned long long>(report.gpu_newer_lost));
  }
}

Error GpuTileDevice::fail(std::string_view message) {
  return to_error(record_failure(GpuTileError::readback(message)));
}

Error GpuTileDevice::health_error() const {
  auto h = device_health();
  if (!h) panic("health error asked of a healthy tile device");
  return to_error(*h);
}

Status GpuTileDevice::health() const {
  if (auto h = device_health()) return to_error(*h);
  return ok_status();
}

// ---------------------------------------------------------------- ring

void GpuTileDevice::unlink(std::uint64_t index) {
  if (index == 0 || index >= registry_.size() || !registry_[index].linked) panic("registry index in range");
  RegistryEntry& e = registry_[index];
  registry_[e.prev].next = e.next;
  registry_[e.next].prev = e.prev;
  e.prev = e.next = index;
  e.linked = false;
}

void GpuTileDevice::link_most_recent(std::uint64_t index) {
  const std::uint64_t last = registry_[0].prev;
  RegistryEntry& e = registry_[index];
  e.prev = last;
  e.next = 0;
  registry_[last].next = index;
  registry_[0].prev = index;
  e.linked = true;
}

std::uint64_t GpuTileDevice::add_entry(const TileRef& tile, GpuResidency slot) {
  std::uint64_t index;
  if (!recycled_entries_.empty()) {
    index = recycled_entries_.back();
    recycled_entries_.pop_back();
  } else {
    index = registry_.size();
    registry_.push_back(RegistryEntry{});
  }
  RegistryEntry& e = registry_[index];
  e.tile = tile;
  e.key = tile.get();
  e.slot = slot;
  link_most_recent(index);
  entry_of_[tile.get()] = index;
  return index;
}

// Unlinks an entry, forgets its tile and puts its index up for reuse.
void GpuTileDevice::drop_entry(std::uint64_t index) {
  unlink(index);
  RegistryEntry& e = registry_[index];
  if (auto it = entry_of_.find(e.key); it != entry_of_.end() && it->second == index) entry_of_.erase(it);
  e.tile.reset();
  e.key = nullptr;
  e.slot.reset();
  recycled_entries_.push_back(index);
}

// ---------------------------------------------------------------- pages and slots

TilePage GpuTileDevice::page_locked(std::uint32_t page_index, const char* what) const {
  if (page_index >= pages_.size() || !pages_[page_index]) panic(what);
  return *pages_[page_index];
}

TilePage GpuTileDevice::clone_tile_page(std::uint32_t page_index) const {
  std::lock_guard lock(state_);
  return page_locked(page_index, "slot page live");
}

std::optional<GpuTileDevice::Slot> GpuTileDevice::take_spare_slot() {
  if (spare_slots_.empty()) return std::nullopt;
  const Slot s = spare_slots_.back();
  spare_slots_.pop_back();
  if (s.page >= spare_counts_.size() || spare_counts_[s.page] == 0) panic("spare count of a spare slot");
  --spare_counts_[s.page];
  return s;
}

std::optional<GpuTileDevice::Slot> GpuTileDevice::open_new_page() {
  if (live_pages_ >= page_budget_) return std::nullopt;
  TilePage page;
  gpu::TextureDescriptor descriptor;
  descriptor.size = {kTilePageSide, kTilePageSide, 1};
  descriptor.format = gpu::TextureFormat::rgba8_unorm_srgb;
  descriptor.usage = gpu::TextureUsage::copy_src | gpu::TextureUsage::copy_dst | gpu::TextureUsage::texture_binding |
                     gpu::TextureUsage::render_attachment;
  descriptor.view_formats = {gpu::TextureFormat::rgba8_unorm};
  page.texture = gpu_.create_texture(descriptor);
  page.srgb_view = page.texture.create_view();
  gpu::TextureViewDescriptor plain;
  plain.format = gpu::TextureFormat::rgba8_unorm;
  page.plain_view = page.texture.create_view(plain);

  // A new page starts transparent black.
  gpu::CommandEncoder encoder = gpu_.create_command_encoder();
  gpu::RenderPassDescriptor pass;
  pass.color_attachments.push_back({page.srgb_view, gpu::LoadOp::clear, gpu::StoreOp::store, {0, 0, 0, 0}});
  encoder.begin_render_pass(pass).end();
  queue_.submit({encoder.finish()});

  std::uint32_t index = 0;
  const auto empty = std::find_if(pages_.begin(), pages_.end(), [](const auto& p) { return !p.has_value(); });
  if (empty != pages_.end()) {
    index = static_cast<std::uint32_t>(empty - pages_.begin());
    *empty = std::move(page);
  } else {
    index = static_cast<std::uint32_t>(pages_.size());
    pages_.push_back(std::move(page));
    spare_counts_.push_back(0);
  }
  ++live_pages_;
  for (std::uint32_t s = kSlotsPerPage - 1; s >= 1; --s) spare_slots_.push_back({index, s});
  spare_counts_[index] = kSlotsPerPage - 1;
  return Slot{index, 0};
}

void GpuTileDevice::release_slot(GpuResidency slot) {
  if (slot.page >= pages_.size() || !pages_[slot.page] || slot.slot >= kSlotsPerPage) panic("released slot in range");
  spare_slots_.push_back({slot.page, slot.slot});
  if (++spare_counts_[slot.page] > kSlotsPerPage) panic("spare count within a page");
  if (spare_counts_[slot.page] != kSlotsPerPage) return;
  std::size_t empty_pages = 0;
  for (std::size_t p = 0; p < pages_.size(); ++p) {
    if (pages_[p] && spare_counts_[p] == kSlotsPerPage) ++empty_pages;
  }
  if (empty_pages < 2) return;  // one wholly empty page is kept in reserve
  pages_[slot.page].reset();
  --live_pages_;
  spare_counts_[slot.page] = 0;
  std::erase_if(spare_slots_, [&](const Slot& s) { return s.page == slot.page; });
  ++residency_generation_;
  ++page_generation_;
}

std::size_t GpuTileDevice::release_dead_tiles_locked() {
  std::size_t released = 0;
  for (std::uint64_t i = 1; i < registry_.size(); ++i) {
    RegistryEntry& e = registry_[i];
    if (!e.linked || !e.tile.expired()) continue;
    if (e.slot) release_slot(*e.slot);
    drop_entry(i);
    ++released;
  }
  return released;
}

std::size_t GpuTileDevice::release_dead_tiles() {
  std::lock_guard lock(state_);
  return release_dead_tiles_locked();
}

void GpuTileDevice::reserve_tile_slots(std::uint64_t count) {
  std::lock_guard lock(state_);
  release_dead_tiles_locked();
  const std::uint64_t pages = count / kSlotsPerPage + (count % kSlotsPerPage != 0 ? 1 : 0);
  page_budget_ = std::max(page_budget_, pages);
}

std::uint64_t GpuTileDevice::tile_slot_capacity() const {
  std::lock_guard lock(state_);
  return page_budget_ * kSlotsPerPage;
}

std::uint64_t GpuTileDevice::tile_page_generation() const {
  std::lock_guard lock(state_);
  return page_generation_;
}

void GpuTileDevice::mark_tile_gpu_dirty(Tile& tile) {
  if (!tile.residency()) panic("only a resident tile may be marked GPU-newer");
  tile.mark_gpu_newer();
}

std::uint64_t tile_packed_size(const Tile& tile) { return tile.packed()->size(); }

// ---------------------------------------------------------------- residency

Result<ResidentTile> GpuTileDevice::ensure_tile_resident(const TileRef& tile) { return make_resident(tile, nullptr); }

Result<ResidentTile> GpuTileDevice::ensure_tile_resident(const TileRef& tile, TilePins& pins) {
  if (pins.device_ != this) panic("tile pins belong to the device that hands out the slots");
  return make_resident(tile, &pins);
}

Result<ResidentTile> GpuTileDevice::ensure_tile_resident_for_write(const document::WritableTile& tile,
                                                                   TilePins& pins) {
  auto where = ensure_tile_resident(tile, pins);
  if (where) mark_tile_gpu_dirty(*tile);
  return where;
}

void TilePins::release() {
  if (tiles_.empty()) return;
  device_->unpin(tiles_);
  tiles_.clear();
}

void GpuTileDevice::unpin(std::span<const TileRef> tiles) {
  std::lock_guard lock(state_);
  for (const TileRef& tile : tiles) {
    if (auto index = live_entry_of(tile); index && registry_[*index].pins > 0) --registry_[*index].pins;
  }
}

std::optional<std::uint64_t> GpuTileDevice::live_entry_of(const TileRef& tile) const {
  const auto it = entry_of_.find(tile.get());
  if (it == entry_of_.end()) return std::nullopt;
  const RegistryEntry& e = registry_[it->second];
  // The key is an address: a dead tile's entry may share it with a new tile.
  if (!e.linked || e.tile.owner_before(tile) || tile.owner_before(e.tile)) return std::nullopt;
  return it->second;
}

Result<ResidentTile> GpuTileDevice::make_resident(const TileRef& tile, TilePins* pins) {
  if (!tile) panic("ensure_tile_resident of a tile");
  if (device_health()) return health_error();

  if (const auto where = tile->residency()) {
    std::lock_guard lock(state_);
    if (auto index = live_entry_of(tile)) {
      unlink(*index);
      link_most_recent(*index);
      if (pins) {
        ++registry_[*index].pins;
        pins->tiles_.push_back(tile);
      }
    }
    return ResidentTile{page_locked(where->page, "slot page live"), where->slot % kSlotsPerPageSide,
                        where->slot / kSlotsPerPageSide, where->page, where->slot};
  }

  if (device_health()) return health_error();
  std::unique_lock state(state_);
  GpuResidency where{};
  if (auto index = live_entry_of(tile); index && registry_[*index].slot) {
    // A CPU write took the tile off its slot; the slot is still its own, so
    // the new CPU copy goes there.
    where = *registry_[*index].slot;
    unlink(*index);
    link_most_recent(*index);
    if (pins) ++registry_[*index].pins;
  } else {
    std::optional<Slot> slot = take_spare_slot();
    // Tiles released since the last sweep hold slots that come before a new page.
    if (!slot && release_dead_tiles_locked() > 0) slot = take_spare_slot();
    if (!slot) slot = open_new_page();
    if (!slot) {
      auto victim_slot = evict(state);
      if (!victim_slot) return std::move(victim_slot).error();
      slot = *victim_slot;
    }
    where = GpuResidency{slot->page, slot->slot};
    const std::uint64_t added = add_entry(tile, where);
    if (pins) ++registry_[added].pins;
  }
  if (pins) pins->tiles_.push_back(tile);
  const TilePage page = page_locked(where.page, "slot page live");
  ++uploads_;
  state.unlock();

  const std::vector<std::uint8_t> pixels = document::unpack_tile_or_zero_fill(*tile->packed());
  const std::uint32_t column = where.slot % kSlotsPerPageSide;
  const std::uint32_t row = where.slot / kSlotsPerPageSide;
  queue_.write_texture({page.texture, 0, {column * document::kTileSide, row * document::kTileSide, 0}}, pixels,
                       {0, document::kTileSide * 4, document::kTileSide},
                       {document::kTileSide, document::kTileSide, 1});
  tile->set_residency(where);
  return ResidentTile{page, column, row, where.page, where.slot};
}

// Entered and left holding the state lock.
Result<GpuTileDevice::Slot> GpuTileDevice::evict(std::unique_lock<std::mutex>& state) {
  state.unlock();
  if (device_health()) {
    state.lock();
    return health_error();
  }
  state.lock();
  for (;;) {
    // The least recently used entry that no pending submission uses.
    std::uint64_t index = registry_[0].next;
    while (index != 0 && registry_[index].pins > 0) index = registry_[index].next;
    if (index == 0) return fail(gpu::kNoEvictableResidentTile);
    std::shared_ptr<const Tile> victim = registry_[index].tile.lock();
    if (!victim) {
      // A released tile: its slot goes back, and may serve the request.
      if (registry_[index].slot) release_slot(*registry_[index].slot);
      drop_entry(index);
      if (auto s = take_spare_slot()) return *s;
      if (auto s = open_new_page()) return *s;
      continue;
    }
    // A CPU write took the victim off its slot: nothing there needs saving.
    const auto where = victim->residency() ? victim->residency() : registry_[index].slot;
    if (!where) return fail(gpu::kResidentTileHasNoSlot);
    const gpu::Texture texture = page_locked(where->page, "resident page live").texture;
    state.unlock();

    if (victim->gpu_newer()) {
      // The victim's GPU pixels are its only current copy: read them back
      // before the slot is reused. On failure the victim stays resident.
      Status read = device_health() ? Status(health_error()) : read_back_one(*victim, texture, *where);
      if (!read) {
        state.lock();
        return read.error();
      }
    }
    victim->set_residency(std::nullopt);

    state.lock();
    if (registry_[index].key == victim.get() && registry_[index].linked) drop_entry(index);
    ++residency_generation_;
    return Slot{where->page, where->slot};
  }
}

// ---------------------------------------------------------------- diagnostics

TileResidencyStats GpuTileDevice::stats() const {
  TileResidencyStats s;
  {
    std::lock_guard lock(state_);
    s.live_pages = live_pages_;
    s.page_budget = page_budget_;
    s.residency_generation = residency_generation_;
    s.page_generation = page_generation_;
    s.pages_entries = pages_.size();
    s.spare_slots = spare_slots_.size();
    for (std::size_t i = 1; i < registry_.size(); ++i) s.registered_tiles += registry_[i].linked ? 1 : 0;
    s.uploads = uploads_;
  }
  s.readback_submissions = readback_submissions_.load();
  {
    std::lock_guard lock(single_pool_.mutex);
    s.readback_buffers_created += single_pool_.created;
  }
  {
    std::lock_guard lock(batch_pool_.mutex);
    s.readback_buffers_created += batch_pool_.created;
  }
  return s;
}

std::vector<GpuResidency> GpuTileDevice::spare_slot_stack() const {
  std::lock_guard lock(state_);
  std::vector<GpuResidency> out;
  out.reserve(spare_slots_.size());
  for (const Slot& s : spare_slots_) out.push_back({s.page, s.slot});
  return out;
}

}  // namespace tamsel::render
