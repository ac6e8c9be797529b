// Dab stamping throughput: dabs per second of the round stamper at several
// radii, serial and on the whole pool, on a 2048x2048 stroke buffer.
#include <benchmark/benchmark.h>

#include <vector>

#include "common/parallel.h"
#include "paint/stamp_kernels.h"
#include "paint/stroke_smoother.h"

#include <cmath>

namespace {

using namespace tamsel::paint;

struct Buffers {
  static constexpr uint64_t kSide = 2048;
  std::vector<float> cov = std::vector<float>(kSide * kSide, 0.0f);
  std::vector<uint8_t> col = std::vector<uint8_t>(kSide * kSide * 4, 0);
  StampTarget target() { return {cov.data(), col.data(), kSide, kSide, kSide, kSide * 4}; }
};

void stamp_dabs(benchmark::State& state, bool serial) {
  const float radius = static_cast<float>(state.range(0));
  Buffers buf;
  StampContext ctx;
  ctx.width = ctx.height = Buffers::kSide;
  ctx.r = 200;
  Dab d;
  d.radius = radius;
  d.flow = 0.3f;
  d.hardness = 0.85f;
  d.feather = 0.5f;
  float x = 600;
  const auto body = [&] {
    for (auto _ : state) {
      d.x = x;
      d.y = 1024.3f;
      benchmark::DoNotOptimize(stamp_round_dab_rows(d, ctx, buf.target()));
      x += 0.1f * radius + 0.5f;
      if (x > 1450) x = 600;
    }
  };
  if (serial) {
    tamsel::ScopedSerialPool one;
    body();
  } else {
    body();
  }
  state.counters["dabs/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  const double box = (2.0 * radius + 1) * (2.0 * radius + 1);
  state.counters["box_Mpx/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * box / 1e6, benchmark::Counter::kIsRate);
}

void BM_RoundDab_OneCore(benchmark::State& s) { stamp_dabs(s, true); }
void BM_RoundDab_Pool(benchmark::State& s) { stamp_dabs(s, false); }

BENCHMARK(BM_RoundDab_OneCore)->Arg(1)->Arg(10)->Arg(100)->Arg(500)->UseRealTime();
BENCHMARK(BM_RoundDab_Pool)->Arg(1)->Arg(10)->Arg(100)->Arg(500)->UseRealTime();

// Smoother cost per pen sample at a stabiliser of 0, 0.35 and 0.95 (x100).
void BM_SmootherPerSample(benchmark::State& state) {
  BrushData b;
  b.stabilizer = static_cast<float>(state.range(0)) / 100.0f;
  StrokeSmoother s;
  std::vector<Dab> out;
  out.reserve(4096);
  int i = 0;
  s.current_time = 0;
  begin_smoothed_stroke(s, b, 0, 0, 0.5f, std::nullopt, out);
  for (auto _ : state) {
    ++i;
    s.current_time = i / 240.0;
    add_smoothed_stroke_sample(s, b, 200 + 150 * std::cos(i * 0.01f), 200 + 150 * std::sin(i * 0.013f), 0.6f, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_SmootherPerSample)->Arg(0)->Arg(35)->Arg(95);

}  // namespace

BENCHMARK_MAIN();
