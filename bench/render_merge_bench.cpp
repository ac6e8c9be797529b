// Merge Visible of 20 layers at 4096 x 4096 on the GPU (lavapipe on machines
// without one), beside memcpy of the same bytes, in one run.
//
//   render_merge_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
//
// Rows:
// - BM_MergeVisible4096x20: the pixel work of Merge Visible as the command
//   runs it: the 20 layers composed alone by the canvas renderer on an
//   isolated copy of the document and read back (`render_isolated_layers`),
//   then the image turned into new tiles of the target (`upload_image_tiles`,
//   one texture write per non-empty tile). The history bookkeeping around it
//   copies no pixels and is left out.
// - BM_MemcpyMergedBytes: memcpy of the bytes of the non-empty layer tiles the
//   merge composes, into a warm buffer.
//
// Rates are bytes of non-empty layer tiles composed per second of wall clock.
// What still differs: the merge also encodes, reads back 64 MiB and uploads
// the result; memcpy only moves the bytes once.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "bench_gpu_device.h"
#include "bench_renderer.h"
#include "bench_layer_document.h"
#include "render/canvas_render.h"
#include "render/image_tiles.h"
#include "render/isolated_render.h"
#include "render/startup_resources.h"

namespace {

using namespace tamsel;

constexpr std::uint32_t kMergeSide = bench::kLayerDocumentSide;

struct MergeFixture {
  bench::BenchGpu gpu;
  gpu::Queue queue;
  std::optional<render::StartupResources> resources;
  std::shared_ptr<render::GpuTileDevice> tiles;
  std::optional<bench::BenchDocument> document;

  static MergeFixture* get() {
    static std::unique_ptr<MergeFixture> fixture = []() -> std::unique_ptr<MergeFixture> {
      auto opened = bench::open_bench_gpu();
      if (!opened) return nullptr;
      auto f = std::make_unique<MergeFixture>();
      f->gpu = std::move(*opened);
      f->queue = f->gpu.device.queue();
      f->resources.emplace(bench::create_bench_startup_resources(f->gpu, f->queue, kMergeSide));
      // 20 layers x 256 tiles and the merged result stay resident.
      f->tiles = render::GpuTileDevice::create(f->gpu.device, 100);
      f->document.emplace(bench::build_bench_document(*f->tiles, 20, false));
      return f;
    }();
    return fixture.get();
  }

  render::CanvasRenderInputs inputs() {
    render::CanvasRenderInputs in;
    in.device = gpu.device;
    in.queue = queue;
    in.tiles = tiles.get();
    in.resources = &*resources;
    in.document = &document->doc;
    in.width = kMergeSide;
    in.height = kMergeSide;
    return in;
  }
};

void report_merged(benchmark::State& state, const bench::BenchDocument& d) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.composed_tiles * document::kTileBytes));
  state.counters["layers"] = double(d.doc.layers.size());
  state.counters["composed_tiles"] = double(d.composed_tiles);
  state.counters["empty_slots"] = double(d.empty_slots);
}

void BM_MergeVisible4096x20(benchmark::State& state) {
  MergeFixture* f = MergeFixture::get();
  if (!f) return state.SkipWithError("no Vulkan adapter");
  render::IsolationRequest request;
  for (std::size_t i = 0; i < f->document->doc.layers.size(); ++i) request.shown.push_back(i);
  std::vector<std::uint64_t> all(render::canvas_tile_total({kMergeSide, kMergeSide}));
  for (std::uint64_t i = 0; i < all.size(); ++i) all[i] = i;
  for (auto _ : state) {
    auto image = render::render_isolated_layers(f->inputs(), request);
    if (!image) return state.SkipWithError("render failed");
    auto tiles = render::upload_image_tiles(*f->tiles, *image, {kMergeSide, kMergeSide}, all);
    if (!tiles) return state.SkipWithError("upload failed");
    (void)f->gpu.device.poll(gpu::PollType::wait, std::chrono::minutes(5));
    benchmark::DoNotOptimize(tiles->data());
  }
  report_merged(state, *f->document);
}

void BM_MemcpyMergedBytes(benchmark::State& state) {
  MergeFixture* f = MergeFixture::get();
  if (!f) return state.SkipWithError("no Vulkan adapter");
  const std::size_t bytes = f->document->composed_tiles * document::kTileBytes;
  std::vector<std::uint8_t> from(bytes, 7), to(bytes, 0);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  report_merged(state, *f->document);
}

BENCHMARK(BM_MergeVisible4096x20)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_MemcpyMergedBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
