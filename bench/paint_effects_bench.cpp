// The layer effects pass as the refresh and the editor run it: one owner's
// pixels rendered into every generated layer of its stack, in megapixels of
// canvas per second (items/s), beside the memcpy of the owner's bytes into a
// fresh buffer (the effects also write fresh canvas-size layers). The canvas
// is 2048 x 2048 (4 MP, 16 MiB of RGBA8, larger than the caches) with a
// painted shape that leaves a transparent margin. Stacks: a drop shadow
// (size 10), an outside stroke (size 3) and an outer glow (size 10) alone, and
// the three together (shadow and glow of size 5) without and with an inner bevel. Argument: pool threads (1 is
// the single-threaded row; the memcpy row is one thread). Wall-clock time.
//
//   paint_effects_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "common/parallel.h"
#include "paint/effects_raster.h"

namespace {

using namespace tamsel;
namespace dm = tamsel::document;

constexpr std::uint32_t kFxBenchSide = 2048;
constexpr std::size_t kFxBenchPixels = std::size_t(kFxBenchSide) * kFxBenchSide;

const std::vector<std::uint8_t>& fx_bench_source() {
  static const std::vector<std::uint8_t> p = [] {
    std::vector<std::uint8_t> v(kFxBenchPixels * 4, 0);
    // A disc with a soft rim and a hole, as a painted blob tends to be.
    const float c = kFxBenchSide / 2.0f, r = kFxBenchSide * 0.38f;
    for (std::uint32_t y = 0; y < kFxBenchSide; ++y) {
      for (std::uint32_t x = 0; x < kFxBenchSide; ++x) {
        const float dx = x - c, dy = y - c, d = std::sqrt(dx * dx + dy * dy);
        const float a = std::clamp(r - d, 0.0f, 1.0f) * (d < r * 0.3f ? 0.0f : 1.0f);
        std::uint8_t* px = v.data() + (std::size_t(y) * kFxBenchSide + x) * 4;
        px[0] = 180;
        px[1] = 90;
        px[2] = 40;
        px[3] = static_cast<std::uint8_t>(a * 255 + 0.5f);
      }
    }
    return v;
  }();
  return p;
}

dm::LayerEffects fx_bench_stack(int which) {
  dm::LayerEffects fx;
  if (which == 0 || which == 3 || which == 4) {
    // Together the two blurs must stay under the 268,435,456-sample budget
    // on this canvas, so the combined stacks use size 5.
    dm::ShadowEffect s;
    s.size = which >= 3 ? 5 : 10;
    fx.drop_shadows = {s};
  }
  if (which == 1 || which == 3 || which == 4) fx.strokes = {dm::StrokeEffect{}};
  if (which == 2 || which == 3 || which == 4) {
    dm::OuterGlowEffect g;
    g.size = which >= 3 ? 5 : 10;
    fx.outer_glow = g;
  }
  if (which == 4) fx.bevel = dm::BevelEffect{};
  return fx;
}

void BM_EffectsMemcpy(benchmark::State& state) {
  const std::vector<std::uint8_t>& source = fx_bench_source();
  for (auto _ : state) {
    std::vector<std::uint8_t> copy(source.size());
    std::memcpy(copy.data(), source.data(), source.size());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kFxBenchPixels));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}
BENCHMARK(BM_EffectsMemcpy)->Unit(benchmark::kMillisecond)->UseRealTime();

void fx_bench_pass(benchmark::State& state, int which) {
  const std::vector<std::uint8_t>& source = fx_bench_source();
  const dm::LayerEffects stack = fx_bench_stack(which);
  run_with_pool_threads(static_cast<std::size_t>(state.range(0)), [&] {
    for (auto _ : state) {
      auto layers = paint::rasterize_layer_effects_to_layers(source, kFxBenchSide, kFxBenchSide, stack, true);
      if (!layers) state.SkipWithError(layers.error().message.c_str());
      benchmark::DoNotOptimize(layers);
    }
  });
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kFxBenchPixels));
}

void BM_EffectsDropShadow(benchmark::State& s) { fx_bench_pass(s, 0); }
void BM_EffectsStroke(benchmark::State& s) { fx_bench_pass(s, 1); }
void BM_EffectsOuterGlow(benchmark::State& s) { fx_bench_pass(s, 2); }
void BM_EffectsShadowStrokeGlow(benchmark::State& s) { fx_bench_pass(s, 3); }
void BM_EffectsWithBevel(benchmark::State& s) { fx_bench_pass(s, 4); }

#define TAMSEL_FX_BENCH(name) BENCHMARK(name)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()
TAMSEL_FX_BENCH(BM_EffectsDropShadow);
TAMSEL_FX_BENCH(BM_EffectsStroke);
TAMSEL_FX_BENCH(BM_EffectsOuterGlow);
TAMSEL_FX_BENCH(BM_EffectsShadowStrokeGlow);
TAMSEL_FX_BENCH(BM_EffectsWithBevel);
#undef TAMSEL_FX_BENCH

}  // namespace

BENCHMARK_MAIN();
