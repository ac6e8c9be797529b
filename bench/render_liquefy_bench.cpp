// Liquefy dab passes on the GPU (lavapipe on machines without one) beside
// memcpy of the same bytes, in one run.
//
//   render_liquefy_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
//
// Rows:
// - BM_LiquefyDabs/<side>: one frame's pass as a stroke runs it
//   (`draw_liquefy_dabs`): 64 Pinch dabs of the brush whose snapshot side is
//   21 (size 12) or 1286 (size 1024), spread over a 4096 x 4096 canvas copy,
//   each a snapshot copy and a scissored draw, waited for.
// - BM_MemcpyDabBytes/<side>: memcpy of the bytes the dabs' snapshots copy
//   (64 x side x side x 4), into a warm buffer.
//
// Rates are snapshot bytes per second of wall clock. What still differs: each
// dab also draws the displaced pixels under its scissor (about the snapshot's
// area) and the pass uploads its parameter blocks; memcpy moves the bytes once.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "bench_gpu_device.h"
#include "gpu/startup_resources.h"
#include "paint/liquefy_samples.h"
#include "render/liquefy_pass.h"

namespace {

using namespace tamsel;

constexpr std::uint32_t kLiquefySide = 4096;
constexpr int kDabsPerFrame = 64;

struct LiquefyFixture {
  bench::BenchGpu gpu;
  gpu::Queue queue;
  render::LiquefyPipeline pipeline;
  gpu::CanvasSamplers samplers;
  render::LiquefyTargetView target;

  static LiquefyFixture* get() {
    static std::unique_ptr<LiquefyFixture> fixture = []() -> std::unique_ptr<LiquefyFixture> {
      auto opened = bench::open_bench_gpu();
      if (!opened) return nullptr;
      auto f = std::make_unique<LiquefyFixture>();
      f->gpu = std::move(*opened);
      f->queue = f->gpu.device.queue();
      f->pipeline = render::create_liquefy_pipeline(f->gpu.device);
      f->samplers = gpu::create_canvas_samplers(f->gpu.device);
      f->target.texture = f->gpu.device.create_texture(
          {"liquefy bench canvas",
           {kLiquefySide, kLiquefySide, 1},
           1,
           gpu::TextureDimension::d2,
           gpu::TextureFormat::rgba8_unorm,
           gpu::TextureUsage::copy_src | gpu::TextureUsage::copy_dst | gpu::TextureUsage::render_attachment,
           {}});
      f->target.view = f->target.texture.create_view();
      return f;
    }();
    return fixture.get();
  }
};

float brush_size_for_side(std::int64_t side) { return side <= 21 ? 12.0f : 1024.0f; }

void BM_LiquefyDabs(benchmark::State& state) {
  LiquefyFixture* f = LiquefyFixture::get();
  if (!f) {
    state.SkipWithError("no Vulkan device");
    return;
  }
  const paint::LiquefyBrushGeometry g = paint::liquefy_brush_geometry(brush_size_for_side(state.range(0)));
  const render::LiquefyStrokeValues stroke{kLiquefySide, kLiquefySide, g.radius, 0.5f, paint::LiquefyMode::pinch,
                                           false, g.dab_side};
  std::vector<render::LiquefyDab> dabs;
  for (int i = 0; i < kDabsPerFrame; ++i) {
    const float x = 700.0f + float(i % 8) * 380.0f, y = 700.0f + float(i / 8) * 380.0f;
    dabs.push_back(*render::prepare_liquefy_dab(stroke, {x, y, 0, 0, 1, 1, false}));
  }
  render::LiquefyStrokeGpu stroke_gpu =
      render::create_liquefy_stroke_gpu(f->gpu.device, f->pipeline, g.dab_side, f->samplers.linear);
  const render::LiquefyTargetView targets[] = {f->target};
  std::uint64_t bytes = 0;
  for (const auto& d : dabs) bytes += std::uint64_t{d.copy.width} * d.copy.height * 4;
  for (auto _ : state) {
    render::draw_liquefy_dabs(f->gpu.device, f->queue, f->pipeline, stroke_gpu, dabs, targets);
    (void)f->gpu.device.poll(gpu::PollType::wait);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
  state.counters["dab_side"] = double(g.dab_side);
}

void BM_MemcpyDabBytes(benchmark::State& state) {
  const paint::LiquefyBrushGeometry g = paint::liquefy_brush_geometry(brush_size_for_side(state.range(0)));
  const std::size_t one = std::size_t{g.dab_side} * g.dab_side * 4;
  std::vector<std::uint8_t> source(one * kDabsPerFrame, 7), destination(one * kDabsPerFrame, 0);
  for (auto _ : state) {
    for (int i = 0; i < kDabsPerFrame; ++i) std::memcpy(destination.data() + i * one, source.data() + i * one, one);
    benchmark::DoNotOptimize(destination.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(one * kDabsPerFrame) * state.iterations());
}

}  // namespace

BENCHMARK(BM_LiquefyDabs)->Arg(21)->Arg(1286)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemcpyDabBytes)->Arg(21)->Arg(1286)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
