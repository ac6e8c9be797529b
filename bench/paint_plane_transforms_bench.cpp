// Image Size from 4096 x 4096 to 8192 x 8192 and back, as the canvas resize
// runs it for one layer: straight colour from the stored pixels
// (unpremultiply), the resample, the cut into packed tiles. Beside it, the
// memcpy of the same output bytes into fresh memory (the resize allocates
// its planes fresh too). Argument: pool threads (1, or 8); every row uses
// wall-clock time and reports output bytes per second.
//
//   paint_plane_transforms_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// Not timed here: reading the layer back from the tile store and making the
// new tiles on the graphics device (the GPU benchmarks cover those paths).

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "common/parallel.h"
#include "paint/pixel_premultiply.h"
#include "paint/plane_transforms.h"

namespace {

using namespace tamsel;

constexpr std::uint32_t kSmall = 4096, kLarge = 8192;

// A painted-looking layer: smooth ramps with noise, a few transparent areas.
std::vector<std::uint8_t> layer_pixels(std::uint32_t side) {
  std::vector<std::uint8_t> v(std::size_t(side) * side * 4);
  std::mt19937 rng(5);
  for (std::size_t i = 0; i < v.size(); i += 4) {
    const std::size_t x = (i / 4) % side, y = (i / 4) / side;
    v[i] = static_cast<std::uint8_t>(x / 17 + rng() % 16);
    v[i + 1] = static_cast<std::uint8_t>(y / 19 + rng() % 16);
    v[i + 2] = static_cast<std::uint8_t>((x + y) / 37);
    v[i + 3] = (x / 512 + y / 512) % 5 == 0 ? 0 : 255;
  }
  paint::par_premultiply_pixels(v);
  return v;
}

const std::vector<std::uint8_t>& small_layer() {
  static const std::vector<std::uint8_t> v = layer_pixels(kSmall);
  return v;
}
const std::vector<std::uint8_t>& large_layer() {
  static const std::vector<std::uint8_t> v = layer_pixels(kLarge);
  return v;
}

void image_size_pass(benchmark::State& state, const std::vector<std::uint8_t>& stored, std::uint32_t from,
                     std::uint32_t to) {
  std::vector<std::uint8_t> rgba(stored.size());
  run_with_pool_threads(static_cast<std::size_t>(state.range(0)), [&] {
    for (auto _ : state) {
      state.PauseTiming();
      std::memcpy(rgba.data(), stored.data(), stored.size());
      state.ResumeTiming();
      paint::par_unpremultiply_pixels(rgba);
      auto resized = paint::resample_rgba_plane(rgba, from, from, to, to);
      auto tiles = paint::pack_rgba_into_tiles(resized, to, to);
      benchmark::DoNotOptimize(tiles.data());
      benchmark::ClobberMemory();
    }
  });
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::uint64_t(to) * to * 4));
}

void BM_ImageSizeUp(benchmark::State& state) { image_size_pass(state, small_layer(), kSmall, kLarge); }
void BM_ImageSizeDown(benchmark::State& state) { image_size_pass(state, large_layer(), kLarge, kSmall); }

void memcpy_fresh(benchmark::State& state, const std::vector<std::uint8_t>& source, std::size_t bytes) {
  for (auto _ : state) {
    std::vector<std::uint8_t> dst(bytes);
    for (std::size_t at = 0; at < bytes; at += source.size())
      std::memcpy(dst.data() + at, source.data(), std::min(source.size(), bytes - at));
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_MemcpyUp(benchmark::State& state) { memcpy_fresh(state, small_layer(), std::size_t(kLarge) * kLarge * 4); }
void BM_MemcpyDown(benchmark::State& state) { memcpy_fresh(state, large_layer(), std::size_t(kSmall) * kSmall * 4); }

BENCHMARK(BM_MemcpyUp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImageSizeUp)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemcpyDown)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImageSizeDown)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
