// Every filter kind as the Filter and Adjustments menus run it (the filter
// run with the kind's default parameters, as the menu entry opens its dialog),
// in megapixels per second (items/s) beside the memcpy of the same bytes
// (bytes/s), on a 2048 x 2048 straight RGBA8 image (16 MiB, larger than the
// caches). Apply rows run at full quality; preview rows take the reduced
// paths that previews of the large blurs use. Argument: pool threads (the
// memcpy row is one thread). Every row uses wall-clock time, and each
// iteration restores the image from its source untimed.
//
//   paint_filters_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "bench_pixel_image.h"
#include "paint/filter_run.h"

namespace {

using namespace tamsel;

constexpr std::uint32_t kFilterSide = 2048;
constexpr std::size_t kFilterPixels = std::size_t(kFilterSide) * kFilterSide;

const std::vector<std::uint8_t>& filter_source() {
  static const std::vector<std::uint8_t> p = [] {
    std::vector<std::uint8_t> v(kFilterPixels * 4);
    std::mt19937 rng(5);
    // Smooth areas with noise on top and some transparency, as painted layers tend to be.
    for (std::size_t i = 0; i < v.size(); ++i) {
      const std::size_t px = i / 4, x = px % kFilterSide, y = px / kFilterSide;
      v[i] = i % 4 == 3 ? static_cast<std::uint8_t>((x / 64 + y / 64) % 5 == 0 ? 0 : 255)
                        : static_cast<std::uint8_t>(x / 9 + y / 11 + rng() % 24);
    }
    return v;
  }();
  return p;
}

void BM_FilterMemcpy(benchmark::State& state) {
  const std::vector<std::uint8_t>& source = filter_source();
  std::vector<std::uint8_t> dst(source.size());
  for (auto _ : state) {
    std::memcpy(dst.data(), source.data(), source.size());
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kFilterPixels));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}
BENCHMARK(BM_FilterMemcpy)->Unit(benchmark::kMillisecond)->UseRealTime();

void run_filter_row(benchmark::State& state, std::uint8_t kind, bool preview) {
  const paint::FilterRequest request = *paint::default_filter_request(kind);
  const paint::FilterCanvas canvas{kFilterSide, kFilterSide, 300, std::nullopt, std::nullopt};
  bench::run_on_pixels(state, filter_source(), kFilterPixels,
                       [&](std::vector<std::uint8_t>& img) { paint::run_filter_kernel(img, canvas, request, preview); });
}

#define TAMSEL_FILTER_ROW(name, kind, preview)                                   \
  void name(benchmark::State& state) { run_filter_row(state, kind, preview); } \
  BENCHMARK(name)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()

TAMSEL_FILTER_ROW(BM_FilterCurves, paint::kFilterCurves, false);
TAMSEL_FILTER_ROW(BM_FilterHueSaturation, paint::kFilterHueSaturation, false);
TAMSEL_FILTER_ROW(BM_FilterLevels, paint::kFilterLevels, false);
TAMSEL_FILTER_ROW(BM_FilterColorBalance, paint::kFilterColorBalance, false);
TAMSEL_FILTER_ROW(BM_FilterGradientMap, paint::kFilterGradientMap, false);
TAMSEL_FILTER_ROW(BM_FilterGaussianBlur, paint::kFilterGaussianBlur, false);
TAMSEL_FILTER_ROW(BM_FilterGaussianBlurPreview, paint::kFilterGaussianBlur, true);
TAMSEL_FILTER_ROW(BM_FilterSharpen, paint::kFilterSharpen, false);
TAMSEL_FILTER_ROW(BM_FilterInvert, paint::kFilterInvert, false);
TAMSEL_FILTER_ROW(BM_FilterPosterize, paint::kFilterPosterize, false);
TAMSEL_FILTER_ROW(BM_FilterThreshold, paint::kFilterThreshold, false);
TAMSEL_FILTER_ROW(BM_FilterBrightnessContrast, paint::kFilterBrightnessContrast, false);
TAMSEL_FILTER_ROW(BM_FilterHalftone, paint::kFilterHalftone, false);
TAMSEL_FILTER_ROW(BM_FilterColorToAlpha, paint::kFilterColorToAlpha, false);
TAMSEL_FILTER_ROW(BM_FilterMedian, paint::kFilterMedian, false);
TAMSEL_FILTER_ROW(BM_FilterLensBlur, paint::kFilterLensBlur, false);
TAMSEL_FILTER_ROW(BM_FilterLensBlurPreview, paint::kFilterLensBlur, true);
TAMSEL_FILTER_ROW(BM_FilterMotionBlur, paint::kFilterMotionBlur, false);
TAMSEL_FILTER_ROW(BM_FilterMotionBlurPreview, paint::kFilterMotionBlur, true);
TAMSEL_FILTER_ROW(BM_FilterEmboss, paint::kFilterEmboss, false);
TAMSEL_FILTER_ROW(BM_FilterEdgeDetect, paint::kFilterEdgeDetect, false);

#undef TAMSEL_FILTER_ROW

}  // namespace

BENCHMARK_MAIN();
