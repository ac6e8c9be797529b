// The full canvas render of a 4096 x 4096 document (256 tiles) with 1, 8
// and 32 painted layers on the machine's Vulkan device (lavapipe where there
// is no GPU), beside the CPU reference compositor doing the same work on
// every core, and a memcpy of the same bytes (each layer's RGBA8 pixels read
// once, the canvas written once), in the same run.
//
// Every layer covers every tile with its own tile (no slot empty, none
// shared), so the GPU path makes every tile resident under the default page
// budget and evicts as it goes, as a real document does. What still differs:
// the renderer writes the sRGB canvas texture on the GPU; the reference
// writes the same bytes into a CPU buffer and keeps the tiles' CPU copies.
//
// Wall clock throughout (UseRealTime): lavapipe and the pool run threads.
// Run with --benchmark_repetitions=3 --benchmark_report_aggregates_only=true.

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "bench_gpu_device.h"
#include "common/parallel.h"
#include "render/canvas_render.h"
#include "render/reference_composite.h"
#include "render/startup_resources.h"

namespace {

using namespace tamsel;

constexpr std::uint32_t kSide = 4096;
constexpr std::uint64_t kColumns = kSide / 256;
constexpr std::uint64_t kTiles = kColumns * kColumns;

// A painted tile: smooth colour with noise, premultiplied, partly transparent.
std::vector<std::uint8_t> painted_tile(std::uint32_t seed) {
  std::vector<std::uint8_t> out(document::kTileBytes);
  std::uint32_t x = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < document::kTilePixels; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    const std::uint8_t a = static_cast<std::uint8_t>(128 + (x & 127));
    out[i * 4 + 0] = static_cast<std::uint8_t>(((i & 255) + seed) % a);
    out[i * 4 + 1] = static_cast<std::uint8_t>(((i >> 8) + seed * 3) % a);
    out[i * 4 + 2] = static_cast<std::uint8_t>((x >> 8) % a);
    out[i * 4 + 3] = a;
  }
  return out;
}

document::Document painted_document(document::TileDevice& tiles, int layers) {
  document::Document doc;
  doc.grid_tile_count = kTiles;
  doc.grid_columns = kColumns;
  for (int l = 0; l < layers; ++l) {
    document::Layer layer = document::new_raster_layer(static_cast<std::uint64_t>(l), "layer", kTiles, kColumns);
    for (std::uint64_t t = 0; t < kTiles; ++t) {
      document::put_grid_tile(layer.pixels, t,
                              tiles.new_tile_from_raw(painted_tile(static_cast<std::uint32_t>(l * kTiles + t))));
    }
    layer.blend_mode = static_cast<document::BlendMode>(l % 3 == 2 ? 1 : 0);  // normal and multiply
    layer.opacity = l == 0 ? 1.0f : 0.8f;
    doc.layers.push_back(std::move(layer));
  }
  return doc;
}

struct GpuCanvas {
  bench::BenchGpu gpu;
  gpu::Queue queue;
  std::shared_ptr<render::GpuTileDevice> tiles;
  std::optional<render::StartupResources> resources;
};

GpuCanvas* gpu_canvas() {
  static std::optional<GpuCanvas> canvas = []() -> std::optional<GpuCanvas> {
    auto opened = bench::open_bench_gpu();
    if (!opened) return std::nullopt;
    GpuCanvas c{*opened, opened->device.queue(), nullptr, std::nullopt};
    c.tiles = render::GpuTileDevice::create(c.gpu.device);  // the default page budget
    render::PipelineContext context{c.gpu.device, c.queue, gpu::TextureFormat::bgra8_unorm_srgb};
    render::StartupResourceOptions options;
    options.canvas_width = kSide;
    options.canvas_height = kSide;
    options.canvas_mip_levels = 1;
    c.resources.emplace(render::create_startup_resources(context, options));
    return c;
  }();
  return canvas ? &*canvas : nullptr;
}

// Documents are made once per layer count and kept for both rows.
const document::Document& document_with(document::TileDevice& tiles, int layers) {
  static std::map<int, document::Document> made;
  auto it = made.find(layers);
  if (it == made.end()) it = made.emplace(layers, painted_document(tiles, layers)).first;
  return it->second;
}

void set_rates(benchmark::State& state, int layers) {
  const double bytes = double(kSide) * kSide * 4 * (layers + 1);
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * static_cast<std::int64_t>(state.iterations()));
  state.counters["layers"] = layers;
  state.counters["empty_slots"] = 0;
}

void BM_FullRenderGpu(benchmark::State& state) {
  GpuCanvas* c = gpu_canvas();
  if (!c) return state.SkipWithError("no Vulkan adapter");
  const int layers = static_cast<int>(state.range(0));
  const document::Document& doc = document_with(*c->tiles, layers);
  render::CanvasRenderer renderer;
  render::CanvasRenderState render_state;
  std::vector<std::uint8_t> marks;
  std::vector<std::vector<std::uint8_t>> levels;
  render::CanvasRenderInputs inputs;
  inputs.device = c->gpu.device;
  inputs.queue = c->queue;
  inputs.tiles = c->tiles.get();
  inputs.resources = &*c->resources;
  inputs.document = &doc;
  inputs.width = kSide;
  inputs.height = kSide;
  for (auto _ : state) {
    render::mark_all_canvas_tiles(marks, kSide, kSide);
    if (!renderer.render_canvas_full(inputs, render_state, {marks, levels}).ok()) return state.SkipWithError("render failed");
    if (!c->gpu.device.poll(gpu::PollType::wait).ok()) return state.SkipWithError("device wait failed");
  }
  set_rates(state, layers);
}

void BM_FullRenderCpuReference(benchmark::State& state) {
  GpuCanvas* c = gpu_canvas();
  if (!c) return state.SkipWithError("no Vulkan adapter");
  const int layers = static_cast<int>(state.range(0));
  const document::Document& doc = document_with(*c->tiles, layers);
  for (auto _ : state) {
    auto pixels = render::reference_compose_canvas(doc, kSide, kSide, {});
    benchmark::DoNotOptimize(pixels.data());
  }
  set_rates(state, layers);
  state.counters["threads"] = static_cast<double>(pool_thread_count());
}

// The bytes both renders move: every layer's pixels read once, the canvas
// written once, into fresh memory as the reference's output is.
void BM_MemcpySameBytes(benchmark::State& state) {
  const int layers = static_cast<int>(state.range(0));
  const std::size_t canvas_bytes = std::size_t{kSide} * kSide * 4;
  std::vector<std::uint8_t> source(canvas_bytes * static_cast<std::size_t>(layers), 7);
  for (auto _ : state) {
    std::vector<std::uint8_t> out(canvas_bytes);
    for (int l = 0; l < layers; ++l) std::memcpy(out.data(), source.data() + canvas_bytes * l, canvas_bytes);
    benchmark::DoNotOptimize(out.data());
  }
  set_rates(state, layers);
}

BENCHMARK(BM_FullRenderGpu)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FullRenderCpuReference)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemcpySameBytes)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
