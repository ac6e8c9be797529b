// Tile upload and readback throughput through the GPU layer (lavapipe on the
// machines without a GPU), beside a plain memcpy of the same bytes measured in
// the same run. A tile is 256x256 RGBA8 (262,144 bytes) in a 2048x2048 sRGB
// page of 64 slots, as the tile store keeps them.

#include <benchmark/benchmark.h>

#include <cstring>
#include <optional>
#include <vector>

#include "gpu/device.h"
#include "gpu/instance.h"

namespace {

using namespace tamsel::gpu;

constexpr std::uint32_t kTile = 256;
constexpr std::uint32_t kTileBytes = kTile * kTile * 4;
constexpr std::uint32_t kPage = 2048;

struct Fixture {
  Instance instance;
  Device device;
  Queue queue;
  Texture page;
  Buffer readback;
  std::vector<std::uint8_t> tile = std::vector<std::uint8_t>(kTileBytes);

  static Fixture* get() {
    static std::optional<Fixture> fixture = [] () -> std::optional<Fixture> {
      Fixture f;
      auto instance = Instance::create({});
      if (!instance.ok()) return std::nullopt;
      f.instance = *instance;
      auto adapter = f.instance.request_adapter({});
      if (!adapter.ok()) return std::nullopt;
      auto device = adapter->request_device({});
      if (!device.ok()) return std::nullopt;
      f.device = *device;
      f.queue = f.device.queue();
      f.page = f.device.create_texture({"page",
                                        {kPage, kPage, 1},
                                        1,
                                        TextureDimension::d2,
                                        TextureFormat::rgba8_unorm_srgb,
                                        TextureUsage::copy_src | TextureUsage::copy_dst |
                                            TextureUsage::texture_binding | TextureUsage::render_attachment,
                                        {TextureFormat::rgba8_unorm}});
      f.readback = f.device.create_buffer(
          {"readback", std::uint64_t{kTileBytes} * 64, BufferUsage::map_read | BufferUsage::copy_dst});
      for (std::size_t i = 0; i < f.tile.size(); ++i) f.tile[i] = static_cast<std::uint8_t>(i * 7);
      return f;
    }();
    return fixture ? &*fixture : nullptr;
  }
};

Origin3d slot_origin(std::int64_t slot) {
  return {static_cast<std::uint32_t>(slot % 8) * kTile, static_cast<std::uint32_t>(slot / 8) * kTile, 0};
}

// Queue writes of `tiles` tiles into page slots, one submission, waited for.
void BM_TileUpload(benchmark::State& state) {
  Fixture* f = Fixture::get();
  if (!f) return state.SkipWithError("no Vulkan adapter");
  const std::int64_t tiles = state.range(0);
  for (auto _ : state) {
    for (std::int64_t i = 0; i < tiles; ++i) {
      f->queue.write_texture({f->page, 0, slot_origin(i)}, f->tile, {0, kTile * 4, kTile}, {kTile, kTile, 1});
    }
    f->queue.submit({});
    if (!f->device.poll(PollType::wait).ok()) return state.SkipWithError("poll failed");
  }
  state.SetBytesProcessed(state.iterations() * tiles * kTileBytes);
}

// Copies of `tiles` slots into one mappable buffer, mapped and repacked.
void BM_TileReadback(benchmark::State& state) {
  Fixture* f = Fixture::get();
  if (!f) return state.SkipWithError("no Vulkan adapter");
  const std::int64_t tiles = state.range(0);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(tiles) * kTileBytes);
  for (auto _ : state) {
    CommandEncoder encoder = f->device.create_command_encoder("readback");
    for (std::int64_t i = 0; i < tiles; ++i) {
      encoder.copy_texture_to_buffer({f->page, 0, slot_origin(i)},
                                     {f->readback, {static_cast<std::uint64_t>(i) * kTileBytes, kTile * 4, kTile}},
                                     {kTile, kTile, 1});
    }
    f->queue.submit({encoder.finish()});
    bool mapped = false;
    const std::uint64_t bytes = static_cast<std::uint64_t>(tiles) * kTileBytes;
    f->readback.map_async(MapMode::read, 0, bytes, [&](MapStatus s) { mapped = s == MapStatus::success; });
    if (!f->device.poll(PollType::wait).ok() || !mapped) return state.SkipWithError("map failed");
    auto range = f->readback.get_mapped_range(0, bytes);
    std::memcpy(out.data(), range.data(), range.size());
    f->readback.unmap();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * tiles * kTileBytes);
}

// The same bytes moved by memcpy: the bound the transfers are compared with.
void BM_TileMemcpy(benchmark::State& state) {
  const std::size_t bytes = static_cast<std::size_t>(state.range(0)) * kTileBytes;
  std::vector<std::uint8_t> from(bytes, 1);
  std::vector<std::uint8_t> to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// Wall clock: the driver's own threads (lavapipe's rasterizer and copy
// threads) do part of the work, so CPU time of this thread reads too fast.
BENCHMARK(BM_TileUpload)->Arg(1)->Arg(16)->Arg(64)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TileReadback)->Arg(1)->Arg(16)->Arg(64)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TileMemcpy)->Arg(1)->Arg(16)->Arg(64)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
