// The renderer's flatten and full canvas render at 4096 x 4096 on the GPU
// (lavapipe on machines without one), beside the CPU reference compositor on
// all cores and on one, and beside memcpy of the same bytes, in one run.
//
//   render_flatten_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// Rows:
// - BM_Flatten4096x20/gpu: `flattened_canvas_image` with an empty cache, as a
//   save or export calls it: the full composite rendered by the canvas
//   renderer and the 64 MiB canvas read back.
// - BM_Flatten4096x20/cpu_reference: the CPU reference compositor flattening
//   the same document from the tiles' CPU copies (threads as named).
// - BM_FullRender4096/<layers>: the canvas renderer composing 1, 8 or 32
//   painted layers into the canvas texture, waited for; the CPU reference
//   beside it.
// - BM_DirtyFrame4096x20: the frame's dirty-tile render during a stroke: the
//   3 x 3 tiles under the stroke's damage bounds (drawn where the bounds lie,
//   as the frame passes them) composed from the 20 layers with the live
//   stroke (a 4096 x 4096 overlay) mixed into the active layer (the 11th, or
//   the lowest painted one), waited for, with the painted layers' modes
//   mixed or all Normal. The first frame of the stroke, which composes the
//   layers below the active one (and, where they all draw with Normal, those
//   above it) and keeps them, runs before timing: the timed frames are the
//   stroke's later ones, which with all layers Normal draw each tile
//   straight into the canvas from its kept composites. Its time against the
//   16.7 ms of a 60 Hz frame is the figure that counts; the full-render rows
//   beside it show what it saves.
// - BM_MemcpyComposedBytes: memcpy of as many bytes as the flatten composes.
//
// Rates are bytes of non-empty layer tiles composed per second of wall clock
// (every GPU and threaded row uses real time); the counters name how many
// slots were empty and how many held a solid colour. What still differs: the
// GPU rows include the sRGB encode into the canvas texture (and, for the
// flatten, the readback); the CPU reference decodes packed tiles and encodes
// its result into bytes, which the GPU does in its page uploads (done once,
// before timing: the pages stay resident) and in the placement pass.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <map>
#include <utility>
#include <memory>
#include <optional>
#include <vector>

#include "bench_gpu_device.h"
#include "bench_renderer.h"
#include "bench_layer_document.h"
#include "common/parallel.h"
#include "document/document.h"
#include "render/canvas_invalidation.h"
#include "render/canvas_render.h"
#include "render/blend.h"
#include "render/flattened_image.h"
#include "render/reference_composite.h"
#include "render/startup_resources.h"

namespace {

using namespace tamsel;

constexpr std::uint32_t kCanvasSide = bench::kLayerDocumentSide;

using bench::BenchDocument;
using bench::build_bench_document;

// The GPU, the renderer's start-up resources for a 4096 x 4096 canvas, and a
// tile store large enough to keep every tile of the largest document
// resident (eviction is measured by the tile store's own benchmark).
struct RendererFixture {
  bench::BenchGpu gpu;
  gpu::Queue queue;
  std::optional<render::StartupResources> resources;
  std::shared_ptr<render::GpuTileDevice> tiles;
  render::CanvasRenderer renderer;
  render::CanvasRenderState render_state;
  std::vector<std::uint8_t> marks;
  std::vector<std::vector<std::uint8_t>> levels;

  static RendererFixture* get() {
    static std::unique_ptr<RendererFixture> fixture = []() -> std::unique_ptr<RendererFixture> {
      auto opened = bench::open_bench_gpu();
      if (!opened) return nullptr;
      auto f = std::make_unique<RendererFixture>();
      f->gpu = std::move(*opened);
      f->queue = f->gpu.device.queue();
      f->resources.emplace(bench::create_bench_startup_resources(f->gpu, f->queue, kCanvasSide));
      // 32 layers x 256 tiles, in pages of 64 slots, with room to spare.
      f->tiles = render::GpuTileDevice::create(f->gpu.device, 140);
      return f;
    }();
    return fixture.get();
  }

  render::CanvasRenderInputs inputs(const document::Document& doc) {
    render::CanvasRenderInputs in;
    in.device = gpu.device;
    in.queue = queue;
    in.tiles = tiles.get();
    in.resources = &*resources;
    in.document = &doc;
    in.width = kCanvasSide;
    in.height = kCanvasSide;
    return in;
  }

  Status render(const document::Document& doc) {
    render::mark_all_canvas_tiles(marks, kCanvasSide, kCanvasSide);
    return renderer.render_canvas_full(inputs(doc), render_state, {marks, levels});
  }
};

// One document per layer count and set of modes, built on first use; only
// the latest is kept so the fixtures do not add up.
BenchDocument& bench_document(RendererFixture& f, std::uint32_t layers, bool all_normal = false) {
  static std::map<std::pair<std::uint32_t, bool>, std::unique_ptr<BenchDocument>> cache;
  const std::pair<std::uint32_t, bool> wanted{layers, all_normal};
  auto it = cache.find(wanted);
  if (it == cache.end()) {
    cache.clear();
    f.tiles->release_dead_tiles();
    it = cache.emplace(wanted, std::make_unique<BenchDocument>(build_bench_document(*f.tiles, layers, all_normal)))
             .first;
    // Upload every tile once so the timed loops measure composition.
    (void)f.render(it->second->doc);
    (void)f.gpu.device.poll(gpu::PollType::wait, std::chrono::minutes(5));
  }
  return *it->second;
}

void report_composed(benchmark::State& state, const BenchDocument& d) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.composed_tiles * document::kTileBytes));
  state.counters["layers"] = double(d.doc.layers.size());
  state.counters["composed_tiles"] = double(d.composed_tiles);
  state.counters["empty_slots"] = double(d.empty_slots);
  state.counters["solid_slots"] = double(d.solid_slots);
}

void BM_Flatten4096x20Gpu(benchmark::State& state) {
  RendererFixture* f = RendererFixture::get();
  if (!f) return state.SkipWithError("no Vulkan adapter");
  BenchDocument& d = bench_document(*f, 20);
  render::FlattenSources sources;
  sources.health = &f->tiles->health_record();
  sources.canvas_size = [] { return render::CanvasSize{kCanvasSide, kCanvasSide}; };
  sources.prepare_readback = [&] {
    return render::prepare_canvas_readback({}, [&] { return f->render(d.doc); }, f->gpu.device, f->queue,
                                           f->resources->canvas, {kCanvasSide, kCanvasSide});
  };
  for (auto _ : state) {
    render::SharedRgbaImage cache;  // every save after an edit finds it empty
    render::SharedRgbaImage image = render::flattened_canvas_image(cache, sources);
    if (!image) return state.SkipWithError("flatten failed");
    benchmark::DoNotOptimize(image->data());
  }
  report_composed(state, d);
}

// The CPU reference flattening the document of `layers` layers on `threads`
// threads (0: every core of the machine).
void run_cpu_reference(benchmark::State& state, std::uint32_t layers, std::int64_t threads_wanted) {
  RendererFixture* f = RendererFixture::get();
  if (!f) return state.SkipWithError("no Vulkan adapter");
  BenchDocument& d = bench_document(*f, layers);
  const std::size_t threads = threads_wanted > 0 ? static_cast<std::size_t>(threads_wanted)
                                                 : std::max(1u, std::thread::hardware_concurrency());
  run_with_pool_threads(threads, [&] {
    for (auto _ : state) {
      auto image = render::reference_compose_canvas(d.doc, kCanvasSide, kCanvasSide, {});
      benchmark::DoNotOptimize(image.data());
    }
  });
  report_composed(state, d);
  state.counters["threads"] = double(threads);
}

void BM_Flatten4096x20CpuReference(benchmark::State& state) { run_cpu_reference(state, 20, state.range(0)); }

void BM_FullRender4096Gpu(benchmark::State& state) {
  RendererFixture* f = RendererFixture::get();
  if (!f) return state.SkipWithError("no Vulkan adapter");
  BenchDocument& d = bench_document(*f, static_cast<std::uint32_t>(state.range(0)));
  for (auto _ : state) {
    if (!f->render(d.doc)) return state.SkipWithError("render failed");
    if (!f->gpu.device.poll(gpu::PollType::wait, std::chrono::minutes(5))) return state.SkipWithError("wait failed");
  }
  report_composed(state, d);
}

void BM_FullRender4096CpuReference(benchmark::State& state) {
  run_cpu_reference(state, static_cast<std::uint32_t>(state.range(0)), 0);
}

// One frame of a stroke: 3 x 3 tiles in the middle of the canvas, on the
// layer at range(0) (10: the middle; 1: the lowest painted one, just above
// the paper), with the painted layers' modes mixed (range(1) 0) or all
// Normal (1).
void BM_DirtyFrame4096x20(benchmark::State& state) {
  RendererFixture* f = RendererFixture::get();
  if (!f) return state.SkipWithError("no Vulkan adapter");
  BenchDocument& d = bench_document(*f, 20, state.range(1) != 0);
  d.doc.active_layer = static_cast<std::size_t>(state.range(0));
  gpu::Texture overlay = f->gpu.device.create_texture(
      {"live stroke", {kCanvasSide, kCanvasSide, 1}, 1, gpu::TextureDimension::d2, gpu::TextureFormat::rgba8_unorm,
       gpu::TextureUsage::texture_binding | gpu::TextureUsage::copy_dst, {}});
  std::vector<std::uint8_t> stroke(std::size_t{kCanvasSide} * kCanvasSide * 4, 0);
  for (std::size_t i = 0; i < stroke.size(); i += 4) {
    stroke[i] = 200;
    stroke[i + 3] = static_cast<std::uint8_t>((i / 4) % 251);
  }
  f->queue.write_texture({overlay, 0, {}}, stroke, {0, kCanvasSide * 4, kCanvasSide}, {kCanvasSide, kCanvasSide, 1});
  const render::CanvasRenderInputs inputs = f->inputs(d.doc);
  render::DirtyRenderInputs dirty;
  const document::Layer& active = d.doc.layers[d.doc.active_layer];
  dirty.active.layer_blend_mode = static_cast<std::uint8_t>(active.blend_mode);
  dirty.active.layer_opacity = active.opacity;
  dirty.active.canvas_width = kCanvasSide;
  dirty.active.canvas_height = kCanvasSide;
  dirty.stroke_view = overlay.create_view();
  // Columns and rows 7 to 9 of the 16 x 16 tiles.
  dirty.damage = paint::DirtyRect{1800, 1800, 2500, 2500};
  const std::vector<std::uint64_t> tiles =
      render::tile_indices_for_canvas_rect(kCanvasSide, kCanvasSide, 1800, 1800, 2500, 2500);
  if (tiles.size() != 9) return state.SkipWithError("the stroke's bounds do not cover 3 x 3 tiles");
  // The stroke's first frame.
  if (!f->renderer.render_canvas_dirty_tiles(inputs, dirty, f->render_state, f->levels, tiles) ||
      !f->gpu.device.poll(gpu::PollType::wait, std::chrono::minutes(5))) {
    return state.SkipWithError("render failed");
  }
  for (auto _ : state) {
    if (!f->renderer.render_canvas_dirty_tiles(inputs, dirty, f->render_state, f->levels, tiles)) {
      return state.SkipWithError("render failed");
    }
    if (!f->gpu.device.poll(gpu::PollType::wait, std::chrono::minutes(5))) return state.SkipWithError("wait failed");
  }
  state.counters["tiles"] = double(tiles.size());
  state.counters["layers"] = double(d.doc.layers.size());
}

// The bytes the 20-layer flatten composes, moved by memcpy between fresh
// buffers of a tile's size at a time (from and to memory, as the tiles are).
void BM_MemcpyComposedBytes(benchmark::State& state) {
  const std::size_t tiles = static_cast<std::size_t>(state.range(0));
  std::vector<std::uint8_t> from(std::size_t{256} << 20, 1), to(from.size());
  const std::size_t per_pass = from.size() / document::kTileBytes;
  for (auto _ : state) {
    for (std::size_t done = 0; done < tiles; done += per_pass) {
      const std::size_t bytes = std::min(per_pass, tiles - done) * document::kTileBytes;
      std::memcpy(to.data(), from.data(), bytes);
      benchmark::DoNotOptimize(to.data());
      benchmark::ClobberMemory();
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * tiles * document::kTileBytes));
}

BENCHMARK(BM_Flatten4096x20Gpu)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Flatten4096x20CpuReference)->ArgName("threads")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);
// Its CPU column is the whole process's (lavapipe's threads included): less
// sensitive than wall time to other work on a shared machine.
BENCHMARK(BM_DirtyFrame4096x20)
    ->ArgNames({"active", "all_normal"})
    ->ArgsProduct({{10, 1}, {0, 1}})
    ->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
// 20 layers: 256 paper tiles + 19 x 192 painted tiles.
BENCHMARK(BM_MemcpyComposedBytes)->ArgName("tiles")->Arg(256 + 19 * 192)->UseRealTime()->Unit(benchmark::kMillisecond);
// Each layer count's rows side by side, so its document is built once.
BENCHMARK(BM_FullRender4096Gpu)->ArgName("layers")->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRender4096CpuReference)->ArgName("layers")->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRender4096Gpu)->ArgName("layers")->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRender4096CpuReference)->ArgName("layers")->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRender4096Gpu)->ArgName("layers")->Arg(32)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRender4096CpuReference)->ArgName("layers")->Arg(32)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
