// Magic Wand fill rate in megapixels selected per second on a 4096x4096
// image (the pixels of the region, not the canvas): a uniform canvas (one
// region over everything, solid interior) and circles of line art with a
// non-contiguous match; one core and the whole pool. Beside them, memcpy of
// the image's bytes (the RGBA8 bytes the wand reads) into a warm buffer,
// reported in megapixels per second too, as the floor of any pass over the
// image. What differs: the wand also writes its coverage and region planes
// and runs the two distance passes of the solid interior.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "common/parallel.h"
#include "paint/magic_wand.h"

namespace {

using namespace tamsel::paint;

constexpr std::uint64_t kSide = 4096;

const std::vector<std::uint8_t>& wand_image(bool line_art) {
  static const std::vector<std::uint8_t> white(kSide * kSide * 4, 255);
  static const std::vector<std::uint8_t> circles = [] {
    std::vector<std::uint8_t> v(kSide * kSide * 4, 255);
    for (std::uint64_t y = 0; y < kSide; ++y) {
      for (std::uint64_t x = 0; x < kSide; ++x) {
        const double d = std::hypot((x % 512) + 0.5 - 256, (y % 512) + 0.5 - 256);
        if (d >= 200 && d <= 203) {
          std::uint8_t* p = &v[(y * kSide + x) * 4];
          p[0] = p[1] = p[2] = 0;
        }
      }
    }
    return v;
  }();
  return line_art ? circles : white;
}

void run_wand(benchmark::State& state, bool serial, bool line_art) {
  const auto& px = wand_image(line_art);
  const std::pair<std::uint64_t, std::uint64_t> seed[] = {{256, 256}};
  MagicWandRequest r;
  r.pixels = px;
  r.premultiplied = false;
  r.width = r.height = kSide;
  r.seeds = seed;
  r.tolerance = 10;
  r.options.contiguous = !line_art;
  r.edge_aa = 1;
  r.budget_bytes = std::uint64_t{4} << 30;
  std::uint64_t selected = 0;
  const auto body = [&] {
    for (auto _ : state) {
      auto planes = magic_wand_region(r);
      if (!planes) {
        state.SkipWithError(planes.error().message.c_str());
        return;
      }
      selected = 0;
      for (std::uint8_t v : planes->region) selected += v;
      benchmark::DoNotOptimize(planes->coverage.data());
    }
  };
  if (serial) {
    tamsel::ScopedSerialPool one;
    body();
  } else {
    body();
  }
  state.counters["selected_px"] = static_cast<double>(selected);
  state.counters["selected_Mpx/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(selected) / 1e6,
                         benchmark::Counter::kIsRate);
}

void BM_MagicWand_Uniform_OneCore(benchmark::State& s) { run_wand(s, true, false); }
void BM_MagicWand_Uniform_Pool(benchmark::State& s) { run_wand(s, false, false); }
void BM_MagicWand_LineArtNonContiguous_Pool(benchmark::State& s) { run_wand(s, false, true); }

// The same image bytes through memcpy (one core), in pixels per second.
void BM_Memcpy_ImageBytes_OneCore(benchmark::State& state) {
  const auto& px = wand_image(false);
  std::vector<std::uint8_t> dst(px.size(), 0);
  for (auto _ : state) {
    std::memcpy(dst.data(), px.data(), px.size());
    benchmark::ClobberMemory();
  }
  state.counters["copied_Mpx/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(kSide * kSide) / 1e6, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_MagicWand_Uniform_OneCore)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MagicWand_Uniform_Pool)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MagicWand_LineArtNonContiguous_Pool)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Memcpy_ImageBytes_OneCore)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
