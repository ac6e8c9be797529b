#include "render/gpu_tile_device.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "../gpu/gpu_test_support.h"
#include "document/document.h"

namespace tamsel::render {
namespace {

using document::kTileBytes;
using document::TileRef;
using document::WritableTile;
using gpu::testing::pattern;

class TileStoreTest : public gpu::testing::GpuTest {
 protected:
  std::shared_ptr<GpuTileDevice> make_store(std::uint64_t pages) { return GpuTileDevice::create(device_, pages); }

  // What a renderer does: draw into the tile's slot, then mark the tile.
  void paint_on_gpu(GpuTileDevice& store, const WritableTile& tile, const std::vector<std::uint8_t>& pixels) {
    auto where = store.ensure_tile_resident(tile);
    ASSERT_TRUE(where.ok()) << where.error().message;
    queue_.write_texture({where->page.texture, 0, {where->column * 256, where->row * 256, 0}}, pixels, {0, 1024, 256},
                         {256, 256, 1});
    GpuTileDevice::mark_tile_gpu_dirty(*tile);
  }

  std::vector<std::uint8_t> slot_pixels(const ResidentTile& where) {
    return read_texture(where.page.texture, 0, {256, 256, 1}, {where.column * 256, where.row * 256, 0});
  }
};

// Slots fill a page left to right, top to bottom; the 65th tile opens page 1;
// 65 GPU-newer tiles come back in two batches, in input order, and a list with
// nothing GPU-newer costs no GPU work.
TEST_F(TileStoreTest, ResidencyTableAndBatchedReadback) {
  auto store = make_store(2);
  std::vector<WritableTile> tiles;
  std::vector<ResidentTile> where;
  for (std::uint32_t i = 0; i < 65; ++i) {
    tiles.push_back(store->new_tile_from_raw(pattern(kTileBytes, i)));
    auto r = store->ensure_tile_resident(tiles.back());
    ASSERT_TRUE(r.ok()) << r.error().message;
    where.push_back(*r);
  }
  struct Expect {
    std::size_t tile;
    std::uint32_t page, slot, column, row;
  };
  for (const Expect& e : {Expect{0, 0, 0, 0, 0}, Expect{1, 0, 1, 1, 0}, Expect{9, 0, 9, 1, 1},
                          Expect{63, 0, 63, 7, 7}, Expect{64, 1, 0, 0, 0}}) {
    SCOPED_TRACE(e.tile);
    EXPECT_EQ(where[e.tile].page_index, e.page);
    EXPECT_EQ(where[e.tile].slot, e.slot);
    EXPECT_EQ(where[e.tile].column, e.column);
    EXPECT_EQ(where[e.tile].row, e.row);
  }
  EXPECT_EQ(store->stats().live_pages, 2u);
  // The upload put the CPU copy into the slot; a hit uploads nothing.
  EXPECT_EQ(slot_pixels(where[9]), pattern(kTileBytes, 9));
  const auto uploads = store->stats().uploads;
  ASSERT_TRUE(store->ensure_tile_resident(tiles[9]).ok());
  EXPECT_EQ(store->stats().uploads, uploads);

  std::vector<TileRef> refs(tiles.begin(), tiles.end());
  ASSERT_TRUE(store->read_tiles_packed(refs).ok());
  EXPECT_EQ(store->stats().readback_submissions, 0u);
  EXPECT_EQ(store->stats().readback_buffers_created, 0u);

  for (std::uint32_t i = 0; i < 65; ++i) paint_on_gpu(*store, tiles[i], pattern(kTileBytes, 1000 + i));
  auto pixels = store->read_tiles_rgba(false, refs);
  ASSERT_TRUE(pixels.ok()) << pixels.error().message;
  EXPECT_EQ(store->stats().readback_submissions, 2u);
  for (std::uint32_t i = 0; i < 65; ++i) {
    EXPECT_EQ((*pixels)[i], pattern(kTileBytes, 1000 + i)) << i;
    EXPECT_FALSE(tiles[i]->gpu_newer());
    EXPECT_TRUE(tiles[i]->residency().has_value());  // readback keeps residency
  }
}

// With the budget full the least recently used tile is evicted; a GPU-newer
// victim is read back first and its CPU copy then holds the GPU pixels.
TEST_F(TileStoreTest, EvictionReadsBackGpuNewerVictim) {
  auto store = make_store(1);
  std::vector<WritableTile> tiles;
  for (std::uint32_t i = 0; i < 64; ++i) {
    tiles.push_back(store->new_tile_from_raw(pattern(kTileBytes, i)));
    ASSERT_TRUE(store->ensure_tile_resident(tiles.back()).ok());
  }
  const auto gpu_pixels = pattern(kTileBytes, 777);
  paint_on_gpu(*store, tiles[1], gpu_pixels);  // also makes tile 1 the most recent
  ASSERT_TRUE(store->ensure_tile_resident(tiles[0]).ok());
  ASSERT_TRUE(store->ensure_tile_resident(tiles[1]).ok());
  // LRU order now: 2, 3, ..., 63, 0, 1. Evict 2 (clean), then make 3 GPU-newer
  // by drawing without touching the ring and evict it.
  auto first = store->new_tile_from_raw(pattern(kTileBytes, 500));
  auto r = store->ensure_tile_resident(first);
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(r->slot, 2u);
  EXPECT_FALSE(tiles[2]->residency().has_value());
  EXPECT_EQ(tiles[2]->rgba(), pattern(kTileBytes, 2));
  EXPECT_EQ(slot_pixels(*r), pattern(kTileBytes, 500));

  queue_.write_texture({r->page.texture, 0, {3 * 256, 0, 0}}, gpu_pixels, {0, 1024, 256}, {256, 256, 1});
  GpuTileDevice::mark_tile_gpu_dirty(*tiles[3]);
  auto second = store->new_tile_from_raw(pattern(kTileBytes, 501));
  r = store->ensure_tile_resident(second);
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(r->slot, 3u);
  EXPECT_FALSE(tiles[3]->residency().has_value());
  EXPECT_FALSE(tiles[3]->gpu_newer());
  EXPECT_EQ(tiles[3]->rgba(), gpu_pixels);  // bit-exact
  EXPECT_EQ(store->stats().residency_generation, 2u);
  EXPECT_EQ(store->stats().live_pages, 1u);
  // Back on the GPU, the victim's pixels are its read-back ones.
  auto back = store->ensure_tile_resident(tiles[3]);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(slot_pixels(*back), gpu_pixels);
}

// Released tiles give their slots back; a page is given up only when another
// one is already wholly empty, and its index is reused by the next page.
TEST_F(TileStoreTest, ReleasedTilesReturnSlotsAndOneEmptyPageIsKept) {
  auto store = make_store(2);
  std::vector<WritableTile> page0;
  for (std::uint32_t i = 0; i < 64; ++i) {
    page0.push_back(store->new_blank_tile());
    ASSERT_TRUE(store->ensure_tile_resident(page0.back()).ok());
  }
  auto lone = store->new_blank_tile();
  ASSERT_TRUE(store->ensure_tile_resident(lone).ok());
  EXPECT_EQ(store->stats().live_pages, 2u);

  lone.reset();
  EXPECT_EQ(store->release_dead_tiles(), 1u);
  EXPECT_EQ(store->stats().live_pages, 2u);  // the only empty page is kept
  EXPECT_EQ(store->tile_page_generation(), 0u);

  page0.clear();
  store->reserve_tile_slots(1);  // the per-frame call also sweeps
  const auto s = store->stats();
  EXPECT_EQ(s.live_pages, 1u);
  EXPECT_EQ(s.page_generation, 1u);
  for (const auto& slot : store->spare_slot_stack()) EXPECT_EQ(slot.page, 1u);
  EXPECT_EQ(s.spare_slots, 64u);

  // Page 1 fills again; the next page takes the free index 0.
  std::vector<WritableTile> again;
  for (std::uint32_t i = 0; i < 65; ++i) {
    again.push_back(store->new_blank_tile());
    auto r = store->ensure_tile_resident(again.back());
    ASSERT_TRUE(r.ok());
    if (i == 64) {
      EXPECT_EQ(r->page_index, 0u);
      EXPECT_EQ(r->slot, 0u);
    }
  }
}

TEST_F(TileStoreTest, CopiesAndCpuOnlyReaders) {
  auto store = make_store(1);
  auto a = store->new_tile_from_raw(pattern(kTileBytes, 1));
  auto b = store->new_tile_from_raw(pattern(kTileBytes, 2));
  paint_on_gpu(*store, b, pattern(kTileBytes, 3));

  // [tile, none, tile] gives [new tile, none, new tile] with the same pixels.
  std::vector<TileRef> slots{a, nullptr, b};
  auto copies = store->pack_present_tiles_as_tiles(false, slots);
  ASSERT_TRUE(copies.ok()) << copies.error().message;
  ASSERT_EQ(copies->size(), 3u);
  EXPECT_EQ((*copies)[1], nullptr);
  EXPECT_NE((*copies)[0], a);
  EXPECT_EQ((*copies)[0]->rgba(), pattern(kTileBytes, 1));
  EXPECT_EQ((*copies)[2]->rgba(), pattern(kTileBytes, 3));
  EXPECT_FALSE((*copies)[2]->residency().has_value());

  // Snapshot and working copies of slots [b, empty, out of range].
  std::vector<std::uint64_t> indices{2, 1, 9};
  auto copied = copy_tiles_at_indices({store, false}, slots, indices);
  ASSERT_TRUE(copied.ok()) << copied.error().message;
  ASSERT_EQ(copied->previous.size(), 3u);
  EXPECT_EQ(copied->previous[0].slot, 2u);
  EXPECT_EQ(document::unpack_tile_or_zero_fill(*copied->previous[0].bytes), pattern(kTileBytes, 3));
  EXPECT_EQ(copied->previous[1].bytes, nullptr);
  EXPECT_EQ(copied->previous[2].bytes, nullptr);
  ASSERT_EQ(copied->replacements.size(), 3u);
  EXPECT_EQ(copied->replacements[0].second->rgba(), pattern(kTileBytes, 3));
  EXPECT_EQ(copied->replacements[1].first, 1u);
  EXPECT_EQ(copied->replacements[1].second->rgba(), std::vector<std::uint8_t>(kTileBytes, 0));

  // copy_tile of a GPU-newer tile copies the GPU pixels.
  paint_on_gpu(*store, a, pattern(kTileBytes, 4));
  auto copy = store->copy_tile(*a);
  ASSERT_TRUE(copy.ok());
  EXPECT_EQ((*copy)->rgba(), pattern(kTileBytes, 4));

  // A recorded failure reaches cpu-only readers until the device is abandoned;
  // then they return the CPU copies without GPU work.
  paint_on_gpu(*store, b, pattern(kTileBytes, 5));
  store->record_failure(gpu::GpuTileError::readback(gpu::kBufferMapFailed));
  std::vector<TileRef> list{b};
  auto failed = store->read_tiles_rgba(true, list);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message, "GPU tile readback failed: buffer map failed");
  store->abandon();
  const auto submissions = store->stats().readback_submissions;
  auto cpu = store->read_tiles_rgba(true, list);
  ASSERT_TRUE(cpu.ok());
  EXPECT_EQ((*cpu)[0], pattern(kTileBytes, 3));  // the CPU copy, GPU pixels not read
  EXPECT_EQ(store->stats().readback_submissions, submissions);
  EXPECT_EQ(store->health().error().message, "GPU tile device has been abandoned");
  EXPECT_FALSE(store->ensure_tile_resident(a).ok());
}

// Tiles die on other threads while the UI thread makes tiles resident: their
// slots come back and are reused, and no live tile loses its slot.
TEST_F(TileStoreTest, TilesReleasedOnOtherThreads) {
  auto store = make_store(2);
  std::vector<std::vector<WritableTile>> held(4);
  for (auto& group : held) {
    for (std::uint32_t i = 0; i < 16; ++i) {
      group.push_back(store->new_blank_tile());
      ASSERT_TRUE(store->ensure_tile_resident(group.back()).ok());
    }
  }
  std::vector<std::thread> workers;
  for (auto& group : held) {
    workers.emplace_back([&group] {
      while (!group.empty()) group.pop_back();
    });
  }
  std::vector<WritableTile> fresh;
  for (std::uint32_t i = 0; i < 96; ++i) {
    fresh.push_back(store->new_tile_from_raw(pattern(kTileBytes, i)));
    auto r = store->ensure_tile_resident(fresh.back());
    ASSERT_TRUE(r.ok()) << r.error().message;
  }
  for (auto& w : workers) w.join();
  store->release_dead_tiles();
  const auto s = store->stats();
  EXPECT_EQ(s.registered_tiles, 96u);
  for (const auto& t : fresh) EXPECT_TRUE(t->residency().has_value());  // older tiles were the victims
  EXPECT_EQ(s.spare_slots, 2u * 64u - 96u);
  for (std::uint32_t i = 0; i < 96; i += 19) {
    auto r = store->ensure_tile_resident(fresh[i]);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(slot_pixels(*r), pattern(kTileBytes, i)) << i;
  }
}

TEST_F(TileStoreTest, ReadbackPoolKeepsTwoBuffers) {
  ReadbackPool pool;
  std::vector<gpu::Buffer> taken;
  for (int i = 0; i < 3; ++i) taken.push_back(take_readback_buffer(device_, pool, kSingleReadbackBytes));
  EXPECT_EQ(pool.created, 3u);
  for (auto& b : taken) return_readback_buffer(pool, b);
  EXPECT_EQ(pool.buffers.size(), 2u);
  EXPECT_EQ(take_readback_buffer(device_, pool, kSingleReadbackBytes), taken[1]);  // last pushed first
}

// A GPU-newer tile without a slot is a broken cache, and an empty ring with the
// budget reached cannot evict; both are recorded, the first one wins.
TEST_F(TileStoreTest, CacheInconsistenciesAreRecordedFirstWins) {
  auto store = make_store(1);
  auto orphan = store->new_blank_tile();
  orphan->mark_gpu_newer();
  std::vector<TileRef> list{orphan};
  auto r = store->read_tiles_packed(list);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "GPU tile readback failed: dirty tile has no resident slot");
  EXPECT_EQ(store->device_health(), gpu::GpuTileError::readback(gpu::kDirtyTileHasNoResidentSlot));
  EXPECT_EQ(store->record_failure(gpu::GpuTileError::readback(gpu::kDevicePollFailed)),
            gpu::GpuTileError::readback(gpu::kDirtyTileHasNoResidentSlot));
  EXPECT_FALSE(store->ensure_tile_resident(store->new_blank_tile()).ok());
}

TEST(TileStoreBudget, CachePagesFromEnvironmentAndReservations) {
  struct Case {
    const char* value;  // null: unset
    std::uint64_t pages;
  };
  const Case cases[] = {{"4", 8},  {"0", 8},  {"64", 64}, {"+64", 64}, {"", 32},
                        {"+", 32}, {"-1", 32}, {" 64", 32}, {"abc", 32}, {nullptr, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    if (c.value) {
      setenv("KELVARIN_CACHE_PAGES", c.value, 1);
    } else {
      unsetenv("KELVARIN_CACHE_PAGES");
    }
    EXPECT_EQ(GpuTileDevice::create(gpu::Device())->stats().page_budget, c.pages);
  }
  unsetenv("KELVARIN_CACHE_PAGES");
  auto store = GpuTileDevice::create(gpu::Device());
  for (const auto& [count, pages] : std::vector<std::pair<std::uint64_t, std::uint64_t>>{
           {1, 32}, {2048, 32}, {2049, 33}, {64, 33}}) {
    store->reserve_tile_slots(count);
    EXPECT_EQ(store->stats().page_budget, pages) << count;
  }
  EXPECT_EQ(store->tile_slot_capacity(), 33u * 64u);
}


// A CPU write to a resident tile: the slot must not keep serving the old
// pixels (a probe wrote 200 on the CPU and read 50 from the slot), and a
// later GPU-newer mark must not read old pixels back over the write.
TEST_F(TileStoreTest, CpuWriteTakesTheTileOffItsSlot) {
  auto store = make_store(1);
  auto tile = store->new_tile_from_raw(std::vector<std::uint8_t>(kTileBytes, 50));
  auto first = store->ensure_tile_resident(tile);
  ASSERT_TRUE(first.ok());
  tile->write_rgba(std::vector<std::uint8_t>(kTileBytes, 200));
  EXPECT_FALSE(tile->residency().has_value());
  auto again = store->ensure_tile_resident(tile);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->page_index, first->page_index);  // the tile keeps its own slot
  EXPECT_EQ(again->slot, first->slot);
  EXPECT_EQ(slot_pixels(*again), std::vector<std::uint8_t>(kTileBytes, 200));
  GpuTileDevice::mark_tile_gpu_dirty(*tile);
  std::vector<TileRef> list{tile};
  auto read = store->read_tiles_rgba(false, list);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ((*read)[0], std::vector<std::uint8_t>(kTileBytes, 200));
  EXPECT_EQ(store->stats().registered_tiles, 1u);

  // Written again while off its slot, the tile can still be the eviction
  // victim: its slot is handed on without a readback.
  tile->write_rgba(std::vector<std::uint8_t>(kTileBytes, 7));
  std::vector<WritableTile> others;
  for (int i = 0; i < 64; ++i) {
    others.push_back(store->new_blank_tile());
    ASSERT_TRUE(store->ensure_tile_resident(others.back()).ok());
  }
  EXPECT_EQ(store->stats().readback_submissions, 1u);
  EXPECT_EQ(tile->rgba(), std::vector<std::uint8_t>(kTileBytes, 7));
}

// A tool that writes through the layer's own slot tile gets the GPU pixels
// in its CPU copy first.
TEST_F(TileStoreTest, WritableSlotTileHoldsTheGpuPixels) {
  auto store = make_store(1);
  document::Document doc;
  doc.layers.push_back(document::new_raster_layer(1, "a", 1, 1));
  auto tile = store->new_tile_from_raw(std::vector<std::uint8_t>(kTileBytes, 50));
  const auto painted = pattern(kTileBytes, 9);
  paint_on_gpu(*store, tile, painted);
  document::put_grid_tile(doc.layers[0].pixels, 0, tile);
  tile.reset();
  auto writable = document::layer_tile_for_write(doc, *store, 0, 0);
  ASSERT_TRUE(writable.ok());
  EXPECT_EQ((*writable)->rgba(), painted);
  EXPECT_FALSE((*writable)->gpu_newer());
}

// Slots handed out through pins are passed over by eviction until released.
TEST_F(TileStoreTest, PinnedTilesAreNotEvicted) {
  auto store = make_store(1);
  std::vector<WritableTile> tiles;
  TilePins pins(*store);
  for (int i = 0; i < 64; ++i) {
    tiles.push_back(store->new_blank_tile());
    auto r = i == 0 ? store->ensure_tile_resident(tiles.back(), pins) : store->ensure_tile_resident(tiles.back());
    ASSERT_TRUE(r.ok());
  }
  tiles.push_back(store->new_blank_tile());
  ASSERT_TRUE(store->ensure_tile_resident(tiles.back()).ok());
  EXPECT_TRUE(tiles[0]->residency().has_value());
  EXPECT_FALSE(tiles[1]->residency().has_value());
  pins.release();
  tiles.push_back(store->new_blank_tile());
  ASSERT_TRUE(store->ensure_tile_resident(tiles.back()).ok());
  EXPECT_FALSE(tiles[0]->residency().has_value());
}

}  // namespace
}  // namespace tamsel::render
