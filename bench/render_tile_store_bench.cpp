// The tile store over the GPU layer (lavapipe on machines without a GPU):
// residency hits, misses with upload, eviction under a full budget, and batched
// readback with repacking, beside a plain memcpy of the same bytes in the same
// run.

#include <benchmark/benchmark.h>

#include <cstring>
#include <optional>
#include <vector>

#include "gpu/instance.h"
#include "render/gpu_tile_device.h"

namespace {

using namespace tamsel;
using document::kTileBytes;

struct Fixture {
  gpu::Instance instance;
  gpu::Device device;

  static Fixture* get() {
    static std::optional<Fixture> fixture = []() -> std::optional<Fixture> {
      Fixture f;
      auto instance = gpu::Instance::create({});
      if (!instance.ok()) return std::nullopt;
      f.instance = *instance;
      auto adapter = f.instance.request_adapter({});
      if (!adapter.ok()) return std::nullopt;
      auto device = adapter->request_device({});
      if (!device.ok()) return std::nullopt;
      f.device = *device;
      return f;
    }();
    return fixture ? &*fixture : nullptr;
  }
};

std::vector<std::uint8_t> noise(std::uint32_t seed) {
  std::vector<std::uint8_t> out(kTileBytes);
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& b : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<std::uint8_t>(x);
  }
  return out;
}

std::vector<document::WritableTile> make_tiles(render::GpuTileDevice& store, std::int64_t n) {
  std::vector<document::WritableTile> tiles;
  for (std::int64_t i = 0; i < n; ++i) tiles.push_back(store.new_tile_from_raw(noise(static_cast<std::uint32_t>(i))));
  return tiles;
}

// A resident tile: one move in the recency ring.
void BM_ResidencyHit(benchmark::State& state) {
  Fixture* f = Fixture::get();
  if (!f) return state.SkipWithError("no Vulkan adapter");
  auto store = render::GpuTileDevice::create(f->device, 1);
  auto tiles = make_tiles(*store, 64);
  for (auto& t : tiles) (void)store->ensure_tile_resident(t);
  std::size_t i = 0;
  for (auto _ : state) {
    auto r = store->ensure_tile_resident(tiles[i++ % tiles.size()]);
    benchmark::DoNotOptimize(r);
  }
}

// Every request misses (a cyclic sweep over more tiles than fit): evict the
// least recently used clean tile, unpack and upload, waited for per round.
void BM_ResidencyThrash(benchmark::State& state) {
  Fixture* f = Fixture::get();
  if (!f) return state.SkipWithError("no Vulkan adapter");
  auto store = render::GpuTileDevice::create(f->device, 1);
  auto tiles = make_tiles(*store, 65);
  std::size_t i = 0;
  for (auto _ : state) {
    for (int k = 0; k < 16; ++k) (void)store->ensure_tile_resident(tiles[i++ % tiles.size()]);
    (void)f->device.poll(gpu::PollType::wait);
  }
  state.SetBytesProcessed(state.iterations() * 16 * std::int64_t{kTileBytes});
}

// `range(0)` GPU-newer tiles read back in batches of 64 and repacked.
void BM_ReadBackDirtyTiles(benchmark::State& state) {
  Fixture* f = Fixture::get();
  if (!f) return state.SkipWithError("no Vulkan adapter");
  const std::int64_t n = state.range(0);
  auto store = render::GpuTileDevice::create(f->device, 2);
  auto tiles = make_tiles(*store, n);
  std::vector<document::TileRef> refs(tiles.begin(), tiles.end());
  for (auto& t : tiles) (void)store->ensure_tile_resident(t);
  for (auto _ : state) {
    state.PauseTiming();
    for (auto& t : tiles) render::GpuTileDevice::mark_tile_gpu_dirty(*t);
    state.ResumeTiming();
    if (!store->read_back_dirty_tiles(false, refs).ok()) return state.SkipWithError("readback failed");
  }
  state.SetBytesProcessed(state.iterations() * n * std::int64_t{kTileBytes});
}

// The same bytes through memcpy: the bandwidth ceiling on this machine.
void BM_MemcpyTiles(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  std::vector<std::uint8_t> src(static_cast<std::size_t>(n) * kTileBytes, 7);
  std::vector<std::uint8_t> dst(src.size());
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size());
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * n * std::int64_t{kTileBytes});
}

// Rows that wait for the GPU report wall clock: the driver's threads do part
// of the work.
BENCHMARK(BM_ResidencyHit);
BENCHMARK(BM_ResidencyThrash)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBackDirtyTiles)->Arg(1)->Arg(64)->Arg(65)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyTiles)->Arg(1)->Arg(64)->Arg(65)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
