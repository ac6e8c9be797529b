// Selection mask morphology and pixel kernels. The mask kernels must take the
// same time whatever the radius; compare each with the memcpy of the same
// bytes measured in the same run.
//
//   document_kernels_bench --benchmark_filter=Mask

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "bench_pixel_image.h"
#include "common/parallel.h"
#include "document/filter_kernels.h"
#include "document/pixel_kernels.h"
#include "document/selection_mask_kernels.h"

namespace {

using namespace tamsel;
using namespace tamsel::document;

constexpr std::uint32_t kSide = 4096;

std::vector<std::uint8_t> selection_like_mask(std::uint32_t w, std::uint32_t h) {
  // Blobs and noise: runs of every length, so the queues see real work.
  std::vector<std::uint8_t> m(std::size_t(w) * h);
  std::mt19937 rng(3);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      const bool blob = ((x / 97) + (y / 61)) % 3 == 0;
      m[std::size_t(y) * w + x] = blob ? 255 : (rng() % 50 == 0 ? static_cast<std::uint8_t>(rng()) : 0);
    }
  return m;
}

// Arguments: radius, pool threads.
void run_mask(benchmark::State& state, int kind) {
  const std::uint64_t radius = static_cast<std::uint64_t>(state.range(0));
  const std::size_t threads = static_cast<std::size_t>(state.range(1));
  const std::vector<std::uint8_t> source = selection_like_mask(kSide, kSide);
  std::vector<std::uint8_t> mask = source;
  const MaskRect rect{0, 0, kSide - 1, kSide - 1};
  run_with_pool_threads(threads, [&] {
    for (auto _ : state) {
      state.PauseTiming();
      std::memcpy(mask.data(), source.data(), source.size());
      state.ResumeTiming();
      if (kind == 2) {
        feather_mask(mask, kSide, kSide, static_cast<float>(radius), rect);
      } else {
        expand_or_contract_mask(mask, kSide, kSide, radius, kind == 0, rect);
      }
      benchmark::DoNotOptimize(mask.data());
    }
  });
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}

void BM_MaskExpand(benchmark::State& s) { run_mask(s, 0); }
void BM_MaskContract(benchmark::State& s) { run_mask(s, 1); }
void BM_MaskFeather(benchmark::State& s) { run_mask(s, 2); }

// On a shared machine the fastest of several repetitions is the steadiest
// figure; run with --benchmark_repetitions=N to get it.
double fastest(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); }

void radius_args(benchmark::internal::Benchmark* b) {
  for (int threads : {1, 4})
    for (int r : {1, 2, 4, 8, 16, 32, 64}) b->Args({r, threads});
  b->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", fastest);
}

BENCHMARK(BM_MaskExpand)->Apply(radius_args);
BENCHMARK(BM_MaskContract)->Apply(radius_args);
BENCHMARK(BM_MaskFeather)->Apply(radius_args);

// The same number of bytes through memcpy, for scale.
void BM_MaskMemcpy(benchmark::State& state) {
  std::vector<std::uint8_t> a(std::size_t(kSide) * kSide, 1), b(a.size());
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * a.size()));
}
BENCHMARK(BM_MaskMemcpy)->Unit(benchmark::kMillisecond)->UseRealTime();

// Table kernels and blurs on a 2048 x 2048 RGBA8 image; argument: pool threads.
constexpr std::uint32_t kImage = 2048;

std::vector<std::uint8_t> noise_image() {
  std::vector<std::uint8_t> p(std::size_t(kImage) * kImage * 4);
  std::mt19937 rng(9);
  for (auto& b : p) b = static_cast<std::uint8_t>(rng());
  return p;
}

template <class Fn>
void run_image(benchmark::State& state, Fn&& fn) {
  static const std::vector<std::uint8_t> source = noise_image();
  bench::run_on_pixels(state, source, std::size_t(kImage) * kImage, fn);
}

void BM_KernelHueSaturation(benchmark::State& s) {
  run_image(s, [](auto& img) { (void)hue_saturation_pixels(img, std::nullopt, 30, 0.2f, 0.1f); });
}
void BM_KernelInvert(benchmark::State& s) {
  run_image(s, [](auto& img) { (void)invert_pixels(img, std::nullopt); });
}
void BM_GaussianFull(benchmark::State& s) {
  run_image(s, [](auto& img) { (void)gaussian_blur_rgba(img, kImage, kImage, std::nullopt, 8); });
}
void BM_GaussianScaled(benchmark::State& s) {
  run_image(s, [](auto& img) { (void)gaussian_blur_rgba_scaled(img, kImage, kImage, std::nullopt, 8); });
}
BENCHMARK(BM_KernelInvert)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KernelHueSaturation)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GaussianFull)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GaussianScaled)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
