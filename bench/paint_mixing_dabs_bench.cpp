// Smudge and Blur dabs per second beside plain brush dabs of the same size, on
// a 2048x2048 canvas, at radii 8, 32 and 128, on one core and on the pool.
//
// Each row calls what the running program calls for one batch of a stroke:
// plain dabs go through the brush stamper (`stamp_round_dab_rows`, one call
// per dab), Smudge dabs through `apply_smudge_batches` (ground sampling, the
// carried colour's mix and the deposit into the stroke buffers; the ground
// is captured once before timing, as the first frame of a stroke does), and
// Blur dabs through `apply_blur_dabs` (the re-blur of the overlap with the
// previous batch, the box blur of tiles new to the stroke and the dabs; the
// target is loaded from memory, where the program reads it back from the
// tile store). All three write into the same kind of stroke buffers; the
// plain rows deposit one colour, the others read the layer as they go.
// Wall clock: the pool's threads are counted.
#include <benchmark/benchmark.h>

#include "bench_dab_path.h"

#include <cstdint>
#include <random>
#include <vector>

#include "common/parallel.h"
#include "paint/blur_dabs.h"
#include "paint/smudge_dabs.h"
#include "paint/stamp_kernels.h"

namespace {

using namespace tamsel::paint;

constexpr std::uint64_t kMixSide = 2048;
constexpr int kMixDabsPerBatch = 32;

// The ground: a noisy, mostly opaque image (straight colour for Smudge,
// gamma-premultiplied for Blur: the same bytes serve both here).
const std::vector<std::uint8_t>& ground_image() {
  static const std::vector<std::uint8_t> img = [] {
    std::mt19937 rng(3);
    std::vector<std::uint8_t> out(kMixSide * kMixSide * 4);
    for (std::size_t i = 0; i < out.size(); i += 4) {
      const std::uint8_t a = static_cast<std::uint8_t>(128 + rng() % 128);
      for (int k = 0; k < 3; ++k) out[i + k] = static_cast<std::uint8_t>(rng() % (a + 1u));
      out[i + 3] = a;
    }
    return out;
  }();
  return img;
}

void fill_tiles_from_ground(std::span<const std::uint64_t> tiles, TiledImage& into) {
  for (std::uint64_t t : tiles) {
    into.write_rect(scratch_tile_rect(t, into.tiles_across(), kMixSide, kMixSide), ground_image(), kMixSide, 0, 0);
  }
}

using MixPath = tamsel::bench::DabPath;

Dab mix_dab(float x, float radius) {
  Dab d;
  d.x = x;
  d.y = 1024.3f;
  d.radius = radius;
  d.flow = 0.8f;
  d.hardness = 0.85f;
  return d;
}

template <class Body>
void on_threads(bool one_core, Body&& body) {
  if (one_core) {
    tamsel::ScopedSerialPool one;
    body();
  } else {
    body();
  }
}

void report_dabs(benchmark::State& state) {
  const double dabs = static_cast<double>(state.iterations()) * kMixDabsPerBatch;
  state.counters["dabs/s"] = benchmark::Counter(dabs, benchmark::Counter::kIsRate);
}

void plain_dabs(benchmark::State& state, bool one_core) {
  StrokeScratch scratch;
  if (!prepare_stroke_scratch(scratch, kMixSide, kMixSide)) return state.SkipWithError("buffers");
  StampContext ctx;
  ctx.width = ctx.height = kMixSide;
  ctx.r = 200;
  StampTarget target{scratch.buffers.coverage.data(), scratch.buffers.color.data(), kMixSide, kMixSide, kMixSide,
                     kMixSide * 4};
  MixPath path{static_cast<float>(state.range(0))};
  on_threads(one_core, [&] {
    for (auto _ : state) {
      for (int i = 0; i < kMixDabsPerBatch; ++i) {
        benchmark::DoNotOptimize(stamp_round_dab_rows(mix_dab(path.next_x(), path.radius), ctx, target));
      }
    }
  });
  report_dabs(state);
}

void smudge_dabs(benchmark::State& state, bool one_core) {
  StrokeScratch scratch;
  if (!prepare_stroke_scratch(scratch, kMixSide, kMixSide)) return state.SkipWithError("buffers");
  SmudgeSession session;
  session.target = SmudgeTarget::layer_pixels;
  session.captured.reset(kMixSide, kMixSide);
  session.copies.assign(1, SmudgeCopy{});
  BrushData brush = default_brush();
  brush.tip = make_round_dab_tip(0.85f);
  brush.size = static_cast<float>(2 * state.range(0));
  brush.mix_amount = 0.2f;
  MixPath path{static_cast<float>(state.range(0))};
  std::vector<Dab> dabs(kMixDabsPerBatch);
  const auto next_batch = [&] {
    for (Dab& d : dabs) d = mix_dab(path.next_x(), path.radius);
    queue_smudge_dabs(session, brush, SymmetrySettings{}, 0.7f, dabs, {});
  };
  std::vector<std::uint64_t> all(session.captured.tile_count());
  for (std::uint64_t i = 0; i < all.size(); ++i) all[i] = i;
  fill_tiles_from_ground(all, session.captured);
  on_threads(one_core, [&] {
    for (auto _ : state) {
      // Queueing is the pointer handler's share of the same dabs.
      next_batch();
      benchmark::DoNotOptimize(apply_smudge_batches(session, scratch));
    }
  });
  report_dabs(state);
}

void blur_dabs(benchmark::State& state, bool one_core) {
  StrokeScratch scratch;
  if (!prepare_stroke_scratch(scratch, kMixSide, kMixSide)) return state.SkipWithError("buffers");
  BlurStroke stroke;
  begin_blur_stroke(stroke, kMixSide, kMixSide, blur_radius_for(static_cast<float>(2 * state.range(0)), 0));
  const BlurSourceLoader load = [](std::span<const std::uint64_t> tiles, TiledImage& source) {
    fill_tiles_from_ground(tiles, source);
    return true;
  };
  MixPath path{static_cast<float>(state.range(0))};
  on_threads(one_core, [&] {
    for (auto _ : state) {
      for (int i = 0; i < kMixDabsPerBatch; ++i) stroke.queue.push_back(mix_dab(path.next_x(), path.radius));
      benchmark::DoNotOptimize(apply_blur_dabs(stroke, SymmetrySettings{}, scratch, load));
    }
  });
  report_dabs(state);
}

void BM_PlainDabs_OneCore(benchmark::State& s) { plain_dabs(s, true); }
void BM_SmudgeDabs_OneCore(benchmark::State& s) { smudge_dabs(s, true); }
void BM_BlurDabs_OneCore(benchmark::State& s) { blur_dabs(s, true); }
void BM_PlainDabs_Pool(benchmark::State& s) { plain_dabs(s, false); }
void BM_SmudgeDabs_Pool(benchmark::State& s) { smudge_dabs(s, false); }
void BM_BlurDabs_Pool(benchmark::State& s) { blur_dabs(s, false); }

BENCHMARK(BM_PlainDabs_OneCore)->Arg(8)->Arg(32)->Arg(128)->UseRealTime();
BENCHMARK(BM_SmudgeDabs_OneCore)->Arg(8)->Arg(32)->Arg(128)->UseRealTime();
BENCHMARK(BM_BlurDabs_OneCore)->Arg(8)->Arg(32)->Arg(128)->UseRealTime();
BENCHMARK(BM_PlainDabs_Pool)->Arg(8)->Arg(32)->Arg(128)->UseRealTime();
BENCHMARK(BM_SmudgeDabs_Pool)->Arg(8)->Arg(32)->Arg(128)->UseRealTime();
BENCHMARK(BM_BlurDabs_Pool)->Arg(8)->Arg(32)->Arg(128)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
