// Every CPU filter and pixel kernel in one run, each as megapixels per second
// (items/s) beside the memcpy of the same bytes (bytes/s), on a 2048 x 2048
// RGBA8 image (16 MiB, larger than the caches). Argument: pool threads (1, or
// 4 for the spread rows); every row uses wall-clock time.
//
//   paint_kernels_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// Peer: pixman (single-threaded; it has no thread pool) for the linear
// gradient and the bilinear enlargement, when it is installed. What differs:
// pixman writes premultiplied a8r8g8b8 and interpolates its stops per pixel,
// ours looks colours up in a 256-entry straight-alpha ramp.

#include <benchmark/benchmark.h>

#include <cstring>
#include <optional>
#include <random>
#include <vector>

#include "bench_pixel_image.h"
#include "common/parallel.h"
#include "document/filter_kernels.h"
#include "document/pixel_kernels.h"
#include "document/selection_mask_kernels.h"
#include "paint/pixel_box_blur.h"
#include "paint/pixel_gradient.h"
#include "paint/pixel_levels.h"
#include "paint/pixel_pattern.h"
#include "paint/pixel_premultiply.h"
#include "paint/pixel_resample.h"

#ifdef TAMSEL_BENCH_PIXMAN_PEER
#include <pixman.h>
#endif

namespace {

using namespace tamsel;

constexpr std::uint32_t kSide = 2048;
constexpr std::size_t kPixels = std::size_t(kSide) * kSide;

const std::vector<std::uint8_t>& noise_pixels() {
  static const std::vector<std::uint8_t> p = [] {
    std::vector<std::uint8_t> v(kPixels * 4);
    std::mt19937 rng(11);
    // Smooth areas with noise on top, as painted layers tend to be.
    for (std::size_t i = 0; i < v.size(); ++i)
      v[i] = static_cast<std::uint8_t>(((i / 4) % kSide) / 9 + ((i / 4) / kSide) / 11 + rng() % 24);
    return v;
  }();
  return p;
}

// Runs fn(image) on a fresh copy of the noise image each iteration on a pool
// of state.range(0) threads; rates per pixel (`pixels`) and per byte.
template <class Fn>
void run_on_image(benchmark::State& state, Fn&& fn, std::size_t pixels = kPixels) {
  bench::run_on_pixels(state, noise_pixels(), pixels, fn);
}

void BM_Memcpy(benchmark::State& state) {
  const auto& source = noise_pixels();
  std::vector<std::uint8_t> dst(source.size());
  for (auto _ : state) {
    std::memcpy(dst.data(), source.data(), source.size());
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPixels));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();

#define TAMSEL_KERNEL_BENCH(name) \
  BENCHMARK(name)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()

// ---- per-pixel colour kernels (document filters) and premultiplication ----
void BM_Premultiply(benchmark::State& s) { run_on_image(s, [](auto& img) { paint::par_premultiply_pixels(img); }); }
void BM_Unpremultiply(benchmark::State& s) { run_on_image(s, [](auto& img) { paint::par_unpremultiply_pixels(img); }); }
void BM_Invert(benchmark::State& s) { run_on_image(s, [](auto& img) { (void)document::invert_pixels(img, std::nullopt); }); }
void BM_Threshold(benchmark::State& s) {
  run_on_image(s, [](auto& img) { (void)document::threshold_pixels(img, std::nullopt, 0.5f); });
}
void BM_Posterize(benchmark::State& s) {
  run_on_image(s, [](auto& img) { (void)document::posterize_pixels(img, std::nullopt, 6); });
}
void BM_BrightnessContrast(benchmark::State& s) {
  run_on_image(s, [](auto& img) { (void)document::brightness_contrast_pixels(img, std::nullopt, 0.2f, 0.3f); });
}
void BM_Levels(benchmark::State& s) {
  paint::LevelsSettings levels;
  levels.master = {0.1f, 0.9f, 1.4f, 0, 1};
  levels.channels = std::array<paint::LevelsChannel, 3>{paint::LevelsChannel{0.2f, 1, 0.8f, 0, 1}, {}, {}};
  run_on_image(s, [&](auto& img) {
    const paint::ChannelTables t = paint::build_levels_tables(levels);
    (void)document::apply_channel_luts(img, std::nullopt, t);
  });
}
void BM_GradientMap(benchmark::State& s) {
  const auto table = document::gradient_map_table(document::GradientMapStops{});
  run_on_image(s, [&](auto& img) { (void)document::gradient_map_pixels(img, std::nullopt, table); });
}
void BM_HueSaturation(benchmark::State& s) {
  run_on_image(s, [](auto& img) { (void)document::hue_saturation_pixels(img, std::nullopt, 30, 0.2f, 0.1f); });
}
void BM_ColorToAlpha(benchmark::State& s) {
  run_on_image(s, [](auto& img) { (void)document::color_to_alpha_pixels(img, std::nullopt, 0, 1, {255, 255, 255}); });
}
void BM_Halftone(benchmark::State& s) {
  document::HalftoneParams p;
  p.width = kSide;
  run_on_image(s, [&](auto& img) { (void)document::halftone_pixels(img, std::nullopt, p); });
}
TAMSEL_KERNEL_BENCH(BM_Premultiply);
TAMSEL_KERNEL_BENCH(BM_Unpremultiply);
TAMSEL_KERNEL_BENCH(BM_Invert);
TAMSEL_KERNEL_BENCH(BM_Threshold);
TAMSEL_KERNEL_BENCH(BM_Posterize);
TAMSEL_KERNEL_BENCH(BM_BrightnessContrast);
TAMSEL_KERNEL_BENCH(BM_Levels);
TAMSEL_KERNEL_BENCH(BM_GradientMap);
TAMSEL_KERNEL_BENCH(BM_HueSaturation);
TAMSEL_KERNEL_BENCH(BM_ColorToAlpha);
TAMSEL_KERNEL_BENCH(BM_Halftone);

// ---- neighbourhood filters (document plane kernels) ----
void BM_GaussianBlur(benchmark::State& s) {
  run_on_image(s, [](auto& img) { (void)document::gaussian_blur_rgba(img, kSide, kSide, std::nullopt, 4); });
}
void BM_GaussianBlurReduced(benchmark::State& s) {
  run_on_image(s, [](auto& img) { (void)document::gaussian_blur_rgba_scaled(img, kSide, kSide, std::nullopt, 24); });
}
void BM_Median(benchmark::State& s) {
  run_on_image(s, [](auto& img) { (void)document::median_filter_rgba(img, kSide, kSide, std::nullopt, 4, 50); });
}
void BM_LensBlur(benchmark::State& s) {
  run_on_image(s, [](auto& img) { (void)document::lens_blur_rgba(img, kSide, kSide, std::nullopt, 8); });
}
void BM_Emboss(benchmark::State& s) {
  const auto k = document::emboss_kernel(45, 1);
  run_on_image(s, [&](auto& img) { (void)document::convolve_rgba_sparse(img, kSide, kSide, std::nullopt, k, true); });
}
void BM_MotionBlur(benchmark::State& s) {
  const auto k = document::motion_blur_kernel(30, 16);
  run_on_image(s, [&](auto& img) { (void)document::convolve_rgba_sparse(img, kSide, kSide, std::nullopt, k, false); });
}
void BM_Sharpen(benchmark::State& s) {
  run_on_image(s, [](auto& img) { (void)document::sharpen_rgba(img, kSide, kSide, std::nullopt, {}, false); });
}
void BM_EdgeDetect(benchmark::State& s) {
  run_on_image(s, [](auto& img) { (void)document::edge_detect_rgba(img, kSide, kSide, std::nullopt, 0); });
}
TAMSEL_KERNEL_BENCH(BM_GaussianBlur);
TAMSEL_KERNEL_BENCH(BM_GaussianBlurReduced);
TAMSEL_KERNEL_BENCH(BM_Median);
TAMSEL_KERNEL_BENCH(BM_LensBlur);
TAMSEL_KERNEL_BENCH(BM_Emboss);
TAMSEL_KERNEL_BENCH(BM_MotionBlur);
TAMSEL_KERNEL_BENCH(BM_Sharpen);
TAMSEL_KERNEL_BENCH(BM_EdgeDetect);

// ---- the Blur tool's box blur over the whole image (row pass, column pass) ----
void run_box_blur_bench(benchmark::State& s, std::uint32_t radius) {
  std::vector<std::uint8_t> band;
  std::vector<std::uint8_t> out(kPixels * 4);
  run_on_image(s, [&](auto& img) {
    const paint::DirtyRect rect{0, 0, kSide - 1, kSide - 1};
    const std::uint64_t y_start = paint::box_blur_row_pass(img, kSide, kSide, radius, rect, band);
    paint::box_blur_column_pass(out, kSide, radius, rect, band, y_start);
  });
}
void BM_BoxBlurR1(benchmark::State& s) { run_box_blur_bench(s, 1); }
void BM_BoxBlurR24(benchmark::State& s) { run_box_blur_bench(s, 24); }
TAMSEL_KERNEL_BENCH(BM_BoxBlurR1);
TAMSEL_KERNEL_BENCH(BM_BoxBlurR24);

// ---- resampling (rates per source pixel) ----
void BM_ResampleShrinkAlphaWeighted(benchmark::State& s) {
  run_on_image(s, [](auto& img) {
    benchmark::DoNotOptimize(paint::resample_rgba_alpha_weighted(img, kSide, kSide, kSide / 3, kSide / 3).data());
  });
}
void BM_ResampleShrinkPlain(benchmark::State& s) {
  run_on_image(s, [](auto& img) { benchmark::DoNotOptimize(paint::resample_rgba(img, kSide, kSide, kSide / 3, kSide / 3).data()); });
}
// Rates per destination pixel: a 1024 x 1024 quarter grown to 2048 x 2048.
void BM_ResampleGrowBilinear(benchmark::State& s) {
  run_on_image(s, [](auto& img) {
    benchmark::DoNotOptimize(paint::resample_rgba_alpha_weighted(std::span(img).first(kPixels), kSide / 2, kSide / 2, kSide, kSide).data());
  });
}
void BM_ResampleMaskShrink(benchmark::State& s) {
  run_on_image(s, [](auto& img) { benchmark::DoNotOptimize(paint::resample_mask(img, kSide * 2, kSide * 2, kSide / 2, kSide / 2).data()); }, kPixels * 4);
}
TAMSEL_KERNEL_BENCH(BM_ResampleShrinkAlphaWeighted);
TAMSEL_KERNEL_BENCH(BM_ResampleShrinkPlain);
TAMSEL_KERNEL_BENCH(BM_ResampleGrowBilinear);
TAMSEL_KERNEL_BENCH(BM_ResampleMaskShrink);

// ---- mask grow, shrink and feather over a 4096 x 4096 mask (16 MiB) ----
void run_mask_bench(benchmark::State& s, int kind) {
  run_on_image(s, [kind](auto& img) {
    const document::MaskRect rect{0, 0, kSide * 2 - 1, kSide * 2 - 1};
    if (kind == 2) {
      document::feather_mask(img, kSide * 2, kSide * 2, 16, rect);
    } else {
      document::expand_or_contract_mask(img, kSide * 2, kSide * 2, 8, kind == 0, rect);
    }
  }, kPixels * 4);
}
void BM_MaskGrow(benchmark::State& s) { run_mask_bench(s, 0); }
void BM_MaskShrink(benchmark::State& s) { run_mask_bench(s, 1); }
void BM_MaskFeather(benchmark::State& s) { run_mask_bench(s, 2); }
TAMSEL_KERNEL_BENCH(BM_MaskGrow);
TAMSEL_KERNEL_BENCH(BM_MaskShrink);
TAMSEL_KERNEL_BENCH(BM_MaskFeather);

// ---- gradient and pattern fills ----
paint::GradientRamp two_colour_ramp() {
  paint::GradientRamp r{};
  for (int k = 0; k < 256; ++k) {
    r[k * 4] = static_cast<std::uint8_t>(k);
    r[k * 4 + 1] = 40;
    r[k * 4 + 2] = static_cast<std::uint8_t>(255 - k);
    r[k * 4 + 3] = 255;
  }
  return r;
}
void run_gradient_bench(benchmark::State& s, paint::GradientShape shape) {
  const paint::GradientRamp ramp = two_colour_ramp();
  run_on_image(s, [&](auto& img) {
    paint::render_gradient_fill(img, kSide, kSide, {300, 500}, {1700, 1400}, ramp, shape, true);
  });
}
void BM_GradientLinear(benchmark::State& s) { run_gradient_bench(s, paint::GradientShape::Linear); }
void BM_GradientRadial(benchmark::State& s) { run_gradient_bench(s, paint::GradientShape::Radial); }
void BM_GradientConical(benchmark::State& s) { run_gradient_bench(s, paint::GradientShape::Conical); }
void BM_GradientDiamond(benchmark::State& s) { run_gradient_bench(s, paint::GradientShape::Diamond); }
void BM_PatternFill(benchmark::State& s) {
  const auto& src = noise_pixels();
  const std::vector<std::uint8_t> pattern(src.begin(), src.begin() + 256 * 256 * 4);
  run_on_image(s, [&](auto& img) { paint::render_pattern_fill(img, kSide, kSide, {pattern, 237.5, 13.25, -7.5, 256, 256}); });
}
TAMSEL_KERNEL_BENCH(BM_GradientLinear);
TAMSEL_KERNEL_BENCH(BM_GradientRadial);
TAMSEL_KERNEL_BENCH(BM_GradientConical);
TAMSEL_KERNEL_BENCH(BM_GradientDiamond);
TAMSEL_KERNEL_BENCH(BM_PatternFill);

#ifdef TAMSEL_BENCH_PIXMAN_PEER
// The peer rows run on one thread whatever the argument (pixman has no pool).
// Composites `source` over the whole 2048 x 2048 destination with SRC, then
// releases both images.
void run_pixman_peer(benchmark::State& s, pixman_image_t* source, std::vector<std::uint32_t>& dst) {
  pixman_image_t* out = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, dst.data(), kSide * 4);
  for (auto _ : s) {
    pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, out, 0, 0, 0, 0, 0, 0, kSide, kSide);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  pixman_image_unref(source);
  pixman_image_unref(out);
  s.SetItemsProcessed(static_cast<std::int64_t>(s.iterations() * kPixels));
  s.SetBytesProcessed(static_cast<std::int64_t>(s.iterations() * kPixels * 4));
}
void BM_PeerPixmanGradientLinear(benchmark::State& s) {
  std::vector<std::uint32_t> dst(kPixels);
  const pixman_point_fixed_t p1{pixman_double_to_fixed(300), pixman_double_to_fixed(500)};
  const pixman_point_fixed_t p2{pixman_double_to_fixed(1700), pixman_double_to_fixed(1400)};
  const pixman_gradient_stop_t stops[2] = {{0, {0, 0x2828, 0xffff, 0xffff}},
                                           {pixman_int_to_fixed(1), {0xffff, 0x2828, 0, 0xffff}}};
  run_pixman_peer(s, pixman_image_create_linear_gradient(&p1, &p2, stops, 2), dst);
}
void BM_PeerPixmanGrowBilinear(benchmark::State& s) {
  const auto& src = noise_pixels();
  std::vector<std::uint32_t> in(kPixels / 4), dst(kPixels);
  std::memcpy(in.data(), src.data(), in.size() * 4);
  pixman_image_t* source = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide / 2, kSide / 2, in.data(), kSide * 2);
  pixman_transform_t t;
  pixman_transform_init_scale(&t, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
  pixman_image_set_transform(source, &t);
  pixman_image_set_filter(source, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  pixman_image_set_repeat(source, PIXMAN_REPEAT_PAD);
  run_pixman_peer(s, source, dst);
}
BENCHMARK(BM_PeerPixmanGradientLinear)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PeerPixmanGrowBilinear)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

#undef TAMSEL_KERNEL_BENCH

}  // namespace

BENCHMARK_MAIN();
