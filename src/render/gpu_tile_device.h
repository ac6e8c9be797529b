#pragma once
// The GPU side of the tile store: 2048x2048 texture pages of 64 tile slots,
// a page budget, residency with least-recently-used eviction, and readback of
// tiles whose GPU copy is newer than their packed CPU copy.
//
// Residency: a renderer asks for a tile with `ensure_tile_resident` and draws
// from (or into) the returned page slot. When no slot is spare and the budget
// allows no new page, the least recently used resident tile is evicted; a
// GPU-newer victim is read back into its CPU copy first, so eviction never loses
// pixels. Pages are never given up by eviction, only when their last tile is
// released (one wholly empty page is kept in reserve).
//
// The device keeps only weak references to tiles: copy-on-write in the document
// model decides by the strong count. Tiles do not tell the device when they
// die, so the slot of a released tile is returned lazily: `release_dead_tiles`
// (also run by `reserve_tile_slots`, i.e. once per frame, and whenever a
// request finds no spare slot) gives back the slots of every released tile.
//
// Failures of the cache (a broken ring, a failed wait or mapping) are recorded
// once on the device (the first wins); from then on every operation that uses
// the GPU returns that failure (`health`). Operations answer the failure as an
// Error made by `to_error`; the GpuTileError itself is always the one that
// `device_health()` reports, since every failure is recorded before it is
// returned. Rejections of texture creation or of
// a texture write go through the graphics device's own error callback.
//
// Pins: GPU work recorded into an encoder but not yet submitted reads or
// writes the slots it was handed; an upload into such a slot (after an
// eviction) would land before that work runs. Tiles handed out through a
// `TilePins` are passed over by eviction until the pins are released, which
// the caller does once the work is submitted (queue order keeps everything
// after that safe). A slot handed out for writing is marked GPU-newer at once.
//
// CPU writes: a tile whose CPU copy is written (`Tile::replace_packed`) leaves
// its slot; the device keeps the slot for it and uploads the new copy there on
// the next `ensure_tile_resident`.
//
// Threads: the operations are called on the UI thread; `health` and the
// TileDevice reads may be called from any thread. Lock order: the state lock
// may be held while a tile's own lock is taken, never the reverse; the failure
// record and each readback pool have their own short-held locks.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/result.h"
#include "document/tile.h"
#include "document/tile_snapshots.h"
#include "gpu/device.h"
#include "gpu/tile_device_health.h"

namespace tamsel::render {

inline constexpr std::uint32_t kTilePageSide = 2048;
inline constexpr std::uint32_t kSlotsPerPageSide = 8;
inline constexpr std::uint32_t kSlotsPerPage = 64;
inline constexpr std::uint64_t kSingleReadbackBytes = document::kTileBytes;          // 262,144
inline constexpr std::uint64_t kBatchReadbackBytes = document::kTileBytes * 64;      // 16,777,216
inline constexpr std::size_t kReadbackBatchTiles = 64;
inline constexpr std::size_t kReadbackPoolKeep = 2;
// A refused copy into the readback buffer: the buffer would hold stale bytes,
// so they must never replace a CPU copy.
inline constexpr std::string_view kReadbackCopyRefused = "copy to readback buffer refused";

// One texture page: sRGB RGBA8 texture with its default view and a plain
// (no sRGB conversion) RGBA8 view. Copies share the handles.
struct TilePage {
  gpu::Texture texture;
  gpu::TextureView srgb_view;
  gpu::TextureView plain_view;
};

// Where a resident tile lives: its page's handles and the slot's column and
// row (0..7); column x 256, row x 256 is the slot's pixel origin in the page.
struct ResidentTile {
  TilePage page;
  std::uint32_t column = 0;
  std::uint32_t row = 0;
  std::uint32_t page_index = 0;
  std::uint32_t slot = 0;
};

// A stack of readback buffers of one size, at most kReadbackPoolKeep kept.
struct ReadbackPool {
  mutable std::mutex mutex;
  std::vector<gpu::Buffer> buffers;
  std::uint64_t created = 0;  // buffers made because the pool was empty
};

gpu::Buffer take_readback_buffer(gpu::Device& device, ReadbackPool& pool, std::uint64_t size);
void return_readback_buffer(ReadbackPool& pool, gpu::Buffer buffer);

// Whole-slot residency bookkeeping, for tests and diagnostics.
struct TileResidencyStats {
  std::uint64_t live_pages = 0;
  std::uint64_t page_budget = 0;
  std::uint64_t residency_generation = 0;
  std::uint64_t page_generation = 0;
  std::size_t pages_entries = 0;      // length of the page list (given-up entries included)
  std::size_t spare_slots = 0;
  std::size_t registered_tiles = 0;   // entries in the recency ring (dead ones included)
  std::uint64_t readback_submissions = 0;
  std::uint64_t readback_buffers_created = 0;
  std::uint64_t uploads = 0;
};

class GpuTileDevice;

// The tiles that one pending submission uses (see "Pins" above). Holds the
// tiles alive and pinned until `release` or destruction. UI thread.
class TilePins {
 public:
  explicit TilePins(GpuTileDevice& device) : device_(&device) {}
  TilePins(const TilePins&) = delete;
  TilePins& operator=(const TilePins&) = delete;
  ~TilePins() { release(); }
  // Unpins every tile (call after submitting the work that used them).
  void release();
  std::size_t size() const { return tiles_.size(); }

 private:
  friend class GpuTileDevice;
  GpuTileDevice* device_;
  std::vector<document::TileRef> tiles_;
};

// How long giving the device up may spend reading GPU-only pixels back.
inline constexpr std::chrono::milliseconds kAbandonReadbackBudget{3'000};

// What happened to GPU-newer tiles when the device let its tiles go.
struct TileDetachReport {
  std::uint64_t read_back = 0;       // GPU-newer tiles whose pixels reached the CPU copy
  std::uint64_t gpu_newer_lost = 0;  // GPU-newer tiles left with their older CPU copy
};

// What the application state keeps of the tile store. With `cpu_copies_only`
// (recovery after the device was abandoned) readers take every CPU copy as
// current and touch no GPU.
struct TileStoreHandle {
  std::shared_ptr<GpuTileDevice> device;
  bool cpu_copies_only = false;
};

class GpuTileDevice final : public document::TileDevice {
 public:
  // `page_budget` none: read KELVARIN_CACHE_PAGES (32 by default, at least 8).
  // An explicit budget (tools, tests) is used as given, at least 1 page.
  static std::shared_ptr<GpuTileDevice> create(gpu::Device device,
                                               std::optional<std::uint64_t> page_budget = std::nullopt);
  GpuTileDevice(const GpuTileDevice&) = delete;
  GpuTileDevice& operator=(const GpuTileDevice&) = delete;
  ~GpuTileDevice() override;

  // ---- residency
  // Makes the tile resident (uploading its CPU copy) if it is not, marks it
  // most recently used and returns where it lives.
  Result<ResidentTile> ensure_tile_resident(const document::TileRef& tile);
  // The same, and the tile stays pinned in its slot until `pins` is released.
  Result<ResidentTile> ensure_tile_resident(const document::TileRef& tile, TilePins& pins);
  // A pinned slot handed out for writing: the tile is marked GPU-newer now, so
  // no reader takes its CPU copy as current once the draw is recorded.
  Result<ResidentTile> ensure_tile_resident_for_write(const document::WritableTile& tile, TilePins& pins);
  // Raises the page budget to ceil(count / 64) pages when lower; never lowers
  // it. Also returns the slots of released tiles.
  void reserve_tile_slots(std::uint64_t count);
  std::uint64_t tile_slot_capacity() const;
  std::uint64_t tile_page_generation() const;
  TilePage clone_tile_page(std::uint32_t page_index) const;
  // Returns the slots of every released tile to the spare list (a wholly empty
  // page is given up when another one is already empty). Answers how many.
  std::size_t release_dead_tiles();
  // Sets the tile's GPU-newer mark; only a resident tile may carry it (a
  // tile without a slot stops the process: its GPU pixels would be nowhere).
  static void mark_tile_gpu_dirty(document::Tile& tile);

  // ---- readback
  Status read_back_dirty_tiles(bool cpu_copies_only,
                                                        std::span<const document::TileRef> tiles);
  Result<std::vector<std::vector<std::uint8_t>>> read_tiles_rgba(
      bool cpu_copies_only, std::span<const document::TileRef> tiles);
  Result<std::vector<document::PackedBytes>> read_tiles_packed_checked(
      bool cpu_copies_only, std::span<const document::TileRef> tiles);
  Status read_back_all_resident_tiles(bool cpu_copies_only);
  // One entry per slot: none for an empty slot, else a new independent tile
  // with the same pixels.
  Result<std::vector<document::TileRef>> pack_present_tiles_as_tiles(
      bool cpu_copies_only, std::span<const document::TileRef> slots);

  // ---- health (the failure record)
  std::optional<gpu::GpuTileError> device_health() const { return gpu::gpu_device_health(health_); }
  gpu::GpuTileError record_failure(gpu::GpuTileError error) { return gpu::record_gpu_device_failure(health_, std::move(error)); }
  gpu::GpuDeviceHealth& health_record() { return health_; }
  const gpu::GpuDeviceHealth& health_record() const { return health_; }
  // Gives the device up for good (recovery). A device that has neither failed
  // nor been lost first gets `readback_budget` to read its GPU-newer tiles
  // back (a wait that runs out records "device poll failed"); then no GPU work
  // is done with it again, every tile keeps only its CPU copy, the pages are
  // dropped and the registry is emptied.
  TileDetachReport abandon(std::chrono::milliseconds readback_budget = kAbandonReadbackBudget);
  // Memory warning: when the device is healthy and every GPU-newer tile was
  // read back, every tile leaves its slot and every page is released (the
  // pages come back on demand). Answers the number of pages released, 0 when
  // the device failed or a read-back failed (then nothing is released).
  std::uint64_t release_all_pages();
  // Empties both readback pools (first the single-tile one, then the batch one).
  void release_readback_pools();

  // ---- document::TileDevice
  Status health() const override;
  bool read_back_not_needed() const override { return health_.is_abandoned(); }
  Result<std::vector<document::PackedBytes>> read_tiles_packed(std::span<const document::TileRef> tiles) override;
  Status read_back_gpu_newer_tiles() override;
  Result<document::WritableTile> copy_tile(const document::Tile& tile) override;

  ReadbackPool& single_pool() { return single_pool_; }
  ReadbackPool& batch_pool() { return batch_pool_; }
  const gpu::Device& gpu_device() const { return gpu_; }
  TileResidencyStats stats() const;
  // The (page, slot) pairs of the spare stack, bottom to top.
  std::vector<document::GpuResidency> spare_slot_stack() const;

 private:
  struct RegistryEntry {
    std::weak_ptr<const document::Tile> tile;
    const document::Tile* key = nullptr;
    std::optional<document::GpuResidency> slot;  // the slot the tile holds while registered
    std::uint64_t prev = 0;
    std::uint64_t next = 0;
    std::uint32_t pins = 0;  // pending submissions that use the slot
    bool linked = false;     // in the ring (false: recycled)
  };
  struct Slot {
    std::uint32_t page = 0;
    std::uint32_t slot = 0;
  };
  struct ReadSource {
    gpu::Texture texture;
    std::uint32_t column = 0;
    std::uint32_t row = 0;
  };

  explicit GpuTileDevice(gpu::Device device, std::uint64_t page_budget);
  friend class TilePins;

  Result<ResidentTile> make_resident(const document::TileRef& tile, TilePins* pins);
  // Under the state lock: the live registry entry of `tile`, if any.
  std::optional<std::uint64_t> live_entry_of(const document::TileRef& tile) const;
  void unpin(std::span<const document::TileRef> tiles);

  // Under the state lock.
  void unlink(std::uint64_t index);
  void link_most_recent(std::uint64_t index);
  std::uint64_t add_entry(const document::TileRef& tile, document::GpuResidency slot);
  void drop_entry(std::uint64_t index);
  void release_slot(document::GpuResidency slot);
  std::size_t release_dead_tiles_locked();
  std::optional<Slot> take_spare_slot();
  std::optional<Slot> open_new_page();
  TilePage page_locked(std::uint32_t page_index, const char* what) const;
  // Records a readback failure and answers the recorded (first) one.
  Error fail(std::string_view message);
  Error health_error() const;

  Result<Slot> evict(std::unique_lock<std::mutex>& state);
  // The live tiles the registry refers to (taken under the state lock).
  std::vector<document::TileRef> live_registered_tiles() const;
  // Reads back the GPU-newer tiles within `budget` (nothing on a failed or
  // lost device), then detaches every live tile; counts what was lost.
  TileDetachReport detach_every_tile(std::chrono::milliseconds budget);
  // Under the state lock: drops every page and empties the registry; the
  // number of pages that were live.
  std::uint64_t drop_every_page_locked();
  // The readback protocol for 1..64 tiles; the bytes of each tile in order.
  Result<std::vector<std::vector<std::uint8_t>>> read_back(std::span<const ReadSource> sources,
                                                                              ReadbackPool& pool,
                                                                              std::uint64_t buffer_size);
  Status read_back_one(const document::Tile& tile, const gpu::Texture& texture, document::GpuResidency where);

  gpu::Device gpu_;
  gpu::Queue queue_;
  gpu::GpuDeviceHealth health_;

  mutable std::mutex state_;
  std::vector<std::optional<TilePage>> pages_;
  std::vector<std::uint32_t> spare_counts_;
  std::vector<Slot> spare_slots_;
  std::vector<RegistryEntry> registry_;
  std::vector<std::uint64_t> recycled_entries_;
  std::unordered_map<const document::Tile*, std::uint64_t> entry_of_;
  std::uint64_t live_pages_ = 0;
  std::uint64_t page_budget_ = 0;
  std::uint64_t residency_generation_ = 0;
  std::uint64_t page_generation_ = 0;
  std::uint64_t uploads_ = 0;
  // While set, readback waits end here (a wait past it is a failed poll).
  std::optional<std::chrono::steady_clock::time_point> readback_deadline_;

  ReadbackPool single_pool_;
  ReadbackPool batch_pool_;
  std::atomic<std::uint64_t> readback_submissions_{0};
};

// Convenience forms over a handle.
Status read_back_all_resident_tiles(const TileStoreHandle& handle);

// The packed snapshot of the listed slots (one item per index, in order; no
// bytes for an empty or out-of-range slot) and a new, independent tile for
// each listed slot: from its packed copy, or blank for an empty slot. Every
// pixel operation that ends in new layer tiles needs both: the snapshot is
// its undo state, the new tiles receive its result.
struct TileCopies {
  document::TileSnapshotList previous;
  std::vector<std::pair<std::uint64_t, document::WritableTile>> replacements;
};
// Checks the store's health first. A stored tile that does not decode still
// yields a copy (zero-filled past the damage).
Result<TileCopies> copy_tiles_at_indices(GpuTileDevice& device, bool cpu_copies_only,
                                         const document::TileSlots& slots, std::span<const std::uint64_t> indices);
Result<TileCopies> copy_tiles_at_indices(const TileStoreHandle& handle, const document::TileSlots& slots,
                                         std::span<const std::uint64_t> indices);

// The length in bytes of a tile's packed CPU copy, read under the tile's lock
// (the undo history accounts its memory by it).
std::uint64_t tile_packed_size(const document::Tile& tile);

// GpuTileError as a document-model error (its display text).
Error to_error(const gpu::GpuTileError& error);

}  // namespace tamsel::render
