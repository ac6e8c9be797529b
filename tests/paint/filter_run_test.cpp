// The filter run: every kind runs its own kernel with the request's
// arguments (checked against the kernel called directly, and against
// hand-computed pixels where the arithmetic is short), point-wise kinds under
// a bounded selection leave the rows outside it alone, previews of large
// Median, Lens Blur and Motion Blur runs pick the reduced path by the rule,
// Lock Transparency keeps alpha, and results do not depend on the thread count.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "document/adjustment_compile.h"
#include "document/filter_kernels.h"
#include "document/pixel_kernels.h"
#include "paint/filter_run.h"
#include "pixel_threads.h"

namespace tamsel::paint {
namespace {

using FilterRunImage = std::vector<std::uint8_t>;

constexpr std::uint32_t kRunW = 23, kRunH = 17;

// Colour ramps with a few transparent and half-transparent pixels.
FilterRunImage filter_test_image(std::uint32_t w, std::uint32_t h) {
  FilterRunImage img(std::size_t(w) * h * 4);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* p = img.data() + (std::size_t(y) * w + x) * 4;
      p[0] = static_cast<std::uint8_t>(x * 11 + y * 3);
      p[1] = static_cast<std::uint8_t>(255 - y * 13);
      p[2] = static_cast<std::uint8_t>((x * y * 7) % 256);
      p[3] = (x + y) % 9 == 0 ? 0 : (x % 5 == 0 ? 128 : 255);
    }
  return img;
}

FilterRequest with_params(std::uint8_t kind, FilterParams params) {
  FilterRequest r = *default_filter_request(kind);
  r.params = std::move(params);
  return r;
}

FilterRunImage run_on(const FilterRunImage& src, const FilterCanvas& canvas, const FilterRequest& request, bool preview) {
  FilterRunImage out = src;
  run_filter_kernel(out, canvas, request, preview);
  return out;
}

TEST(FilterRunTest, EachKindRunsItsKernelWithTheRequestsArguments) {
  document::CurvesParams curves;
  curves.channels[0].points[0] = {0, 1};
  curves.channels[0].points[1] = {1, 0};
  curves.channels[3].points[1] = {1, 0.5f};
  LevelsSettings levels;
  levels.master.input_white = 0.8f;
  levels.channels = std::array<LevelsChannel, 3>{};
  (*levels.channels)[0].gamma = 1.7f;
  document::ColorBalanceParams balance;
  balance.midtones = {0.3f, -0.2f, 0.1f};
  using document::MaskView;
  const MaskView none = std::nullopt;
  const std::uint32_t w = kRunW, h = kRunH;
  struct Case {
    const char* what;
    FilterRequest request;
    std::function<void(FilterRunImage&)> reference;
  };
  const Case cases[] = {
      {"curves shown as blue apply all four curves", with_params(kFilterCurvesBlue, curves),
       [&](FilterRunImage& i) { document::apply_channel_luts(i, none, document::build_curve_byte_tables(curves)); }},
      {"hue / saturation", with_params(kFilterHueSaturation, HueSaturationFilter{30, 0.2f, -0.1f}),
       [&](FilterRunImage& i) { document::hue_saturation_pixels(i, none, 30, 0.2f, -0.1f); }},
      {"levels", with_params(kFilterLevels, levels),
       [&](FilterRunImage& i) { document::apply_channel_luts(i, none, build_levels_tables(levels)); }},
      {"color balance", with_params(kFilterColorBalance, balance),
       [&](FilterRunImage& i) { document::color_balance_pixels(i, none, balance); }},
      {"gradient map", *default_filter_request(kFilterGradientMap),
       [&](FilterRunImage& i) { document::gradient_map_pixels(i, none, document::gradient_map_table({})); }},
      {"gaussian blur", with_params(kFilterGaussianBlur, GaussianBlurFilter{1.5f}),
       [&](FilterRunImage& i) { document::gaussian_blur_rgba(i, w, h, none, 1.5f); }},
      {"sharpen", with_params(kFilterSharpen, SharpenFilter{1.5f, 1, 3}),
       [&](FilterRunImage& i) { document::sharpen_rgba(i, w, h, none, {1.5f, 1, 3, 0}, false); }},
      {"invert", *default_filter_request(kFilterInvert), [&](FilterRunImage& i) { document::invert_pixels(i, none); }},
      {"posterize", with_params(kFilterPosterize, PosterizeFilter{4}),
       [&](FilterRunImage& i) { document::posterize_pixels(i, none, 4); }},
      {"threshold", with_params(kFilterThreshold, ThresholdFilter{0.4f}),
       [&](FilterRunImage& i) { document::threshold_pixels(i, none, 0.4f); }},
      {"brightness / contrast", with_params(kFilterBrightnessContrast, BrightnessContrastFilter{0.2f, 0.3f}),
       [&](FilterRunImage& i) { document::brightness_contrast_pixels(i, none, 0.2f, 0.3f); }},
      {"halftone at the document's resolution", with_params(kFilterHalftone, HalftoneFilter{40, 30, 1.2f, 1}),
       [&](FilterRunImage& i) { document::halftone_pixels(i, none, {w, 0, 300, 40, 30, 1.2f, 1}); }},
      {"color to alpha", with_params(kFilterColorToAlpha, ColorToAlphaFilter{0.1f, 0.9f, {200, 100, 50}}),
       [&](FilterRunImage& i) { document::color_to_alpha_pixels(i, none, 0.1f, 0.9f, {200, 100, 50}); }},
      {"median", with_params(kFilterMedian, MedianFilter{2, 30}),
       [&](FilterRunImage& i) { document::median_filter_rgba(i, w, h, none, 2, 30); }},
      {"lens blur", with_params(kFilterLensBlur, LensBlurFilter{2}),
       [&](FilterRunImage& i) { document::lens_blur_rgba(i, w, h, none, 2); }},
      {"motion blur, length 300 blurs as 200", with_params(kFilterMotionBlur, MotionBlurFilter{45, 300}),
       [&](FilterRunImage& i) { document::convolve_rgba_sparse(i, w, h, none, document::motion_blur_kernel(45, 200), false); }},
      {"emboss", with_params(kFilterEmboss, EmbossFilter{100, 2}),
       [&](FilterRunImage& i) { document::convolve_rgba_sparse(i, w, h, none, document::emboss_kernel(100, 2), true); }},
      {"edge detect inverted", with_params(kFilterEdgeDetect, EdgeDetectFilter{1}),
       [&](FilterRunImage& i) { document::edge_detect_rgba(i, w, h, none, 1); }},
  };
  const FilterRunImage src = filter_test_image(w, h);
  FilterCanvas canvas{w, h, 300, std::nullopt, std::nullopt};
  for (const Case& c : cases) {
    FilterRunImage expected = src;
    c.reference(expected);
    ASSERT_NE(expected, src) << c.what << ": the case must change something";
    for (const bool preview : {false, true}) {
      // Small canvases preview at full resolution.
      const auto [one, many] = on_one_and_many_threads([&] { return run_on(src, canvas, c.request, preview); });
      EXPECT_EQ(one, expected) << c.what << (preview ? " (preview)" : "");
      EXPECT_EQ(many, expected) << c.what << " on eight threads";
    }
  }
}

TEST(FilterRunTest, HandComputedPixels) {
  const FilterRunImage src = {10, 200, 30, 255, 100, 100, 100, 77, 200, 200, 200, 255, 0, 0, 0, 0};
  const FilterCanvas canvas{4, 1, 96, std::nullopt, std::nullopt};
  struct Case {
    const char* what;
    FilterRequest request;
    FilterRunImage expected;
  };
  const Case cases[] = {
      {"invert leaves alpha", *default_filter_request(kFilterInvert),
       {245, 55, 225, 255, 155, 155, 155, 77, 55, 55, 55, 255, 255, 255, 255, 0}},
      // t = 0.5 x 255 + 0.5 = 128; luminance (299 r + 587 g + 114 b) / 1000.
      {"threshold at 0.5", *default_filter_request(kFilterThreshold),
       {0, 0, 0, 255, 0, 0, 0, 77, 255, 255, 255, 255, 0, 0, 0, 0}},
      {"posterize to 2 tones", with_params(kFilterPosterize, PosterizeFilter{2}),
       {0, 255, 0, 255, 0, 0, 0, 77, 255, 255, 255, 255, 0, 0, 0, 0}},
      {"fewer than 3 tones behave as 2", with_params(kFilterPosterize, PosterizeFilter{1}),
       {0, 255, 0, 255, 0, 0, 0, 77, 255, 255, 255, 255, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(run_on(src, canvas, c.request, false), c.expected) << c.what;

  // A Sharpen threshold past 255 levels holds every pixel back, as 255 does.
  const FilterRunImage ramp_src = filter_test_image(kRunW, kRunH);
  const FilterCanvas ramp_canvas{kRunW, kRunH, 96, std::nullopt, std::nullopt};
  EXPECT_EQ(run_on(ramp_src, ramp_canvas, with_params(kFilterSharpen, SharpenFilter{1.5f, 1, 300}), false),
            run_on(ramp_src, ramp_canvas, with_params(kFilterSharpen, SharpenFilter{1.5f, 1, 255}), false));

  // Edge Detect with its flag gives 255 minus the plain result in every colour byte.
  const FilterRunImage ramp = filter_test_image(kRunW, kRunH);
  const FilterCanvas rc{kRunW, kRunH, 96, std::nullopt, std::nullopt};
  const FilterRunImage plain = run_on(ramp, rc, with_params(kFilterEdgeDetect, EdgeDetectFilter{0}), false);
  const FilterRunImage inverted = run_on(ramp, rc, with_params(kFilterEdgeDetect, EdgeDetectFilter{1}), false);
  for (std::size_t i = 0; i < plain.size(); ++i) {
    if (i % 4 == 3) continue;
    ASSERT_EQ(inverted[i], 255 - plain[i]) << i;
  }
}

TEST(FilterRunTest, SelectionLimitsWhatChanges) {
  const std::uint32_t w = kRunW, h = kRunH;
  const FilterRunImage src = filter_test_image(w, h);
  std::vector<std::uint8_t> weights(std::size_t(w) * h, 0);
  for (std::uint32_t y = 5; y <= 9; ++y)
    for (std::uint32_t x = 4; x <= 15; ++x) weights[std::size_t(y) * w + x] = x == 4 ? 100 : 255;
  FilterCanvas canvas{w, h, 96, std::span<const std::uint8_t>(weights), std::array<std::uint32_t, 2>{5, 9}};

  // Invert: selected pixels inverted, partial weights mixed, everything else untouched.
  const FilterRunImage inverted = run_on(src, canvas, *default_filter_request(kFilterInvert), false);
  for (std::size_t i = 0; i < weights.size(); ++i)
    for (int c = 0; c < 4; ++c) {
      const unsigned old = src[i * 4 + c], w8 = weights[i];
      const unsigned fresh = c == 3 ? old : 255 - old;
      ASSERT_EQ(inverted[i * 4 + c], (w8 * fresh + (255 - w8) * old + 127) / 255) << i << " " << c;
    }
  // A row band that names fewer rows than the weights hold: the rows outside
  // the band are not touched even where a weight is set.
  canvas.selection_rows = std::array<std::uint32_t, 2>{6, 7};
  const FilterRunImage banded = run_on(src, canvas, *default_filter_request(kFilterInvert), false);
  EXPECT_TRUE(std::equal(banded.begin(), banded.begin() + 6 * w * 4, src.begin()));
  EXPECT_TRUE(std::equal(banded.begin() + 8 * w * 4, banded.end(), src.begin() + 8 * w * 4));

  // A blur reads outside the selection but leaves unselected pixels as they were.
  const FilterRunImage blurred = run_on(src, canvas, with_params(kFilterGaussianBlur, GaussianBlurFilter{2}), false);
  bool inside_changed = false;
  for (std::size_t i = 0; i < weights.size(); ++i) {
    const bool same = std::equal(blurred.begin() + i * 4, blurred.begin() + i * 4 + 4, src.begin() + i * 4);
    if (weights[i] == 0) {
      ASSERT_TRUE(same) << i;
    }
    if (weights[i] == 255 && !same) inside_changed = true;
  }
  EXPECT_TRUE(inside_changed);

  // A selection shorter than the canvas is refused without a change.
  weights.resize(10);
  canvas.selection = std::span<const std::uint8_t>(weights);
  EXPECT_EQ(run_on(src, canvas, *default_filter_request(kFilterInvert), false), src);
}

TEST(FilterRunTest, ReducedPreviewPlanFollowsTheRule) {
  struct Case {
    const char* what;
    FilterRequest request;
    std::uint32_t w, h;
    bool preview;
    std::optional<ReducedFilterPlan> plan;
  };
  const Case cases[] = {
      {"median r3 at 4000 wide: radius below 4", with_params(kFilterMedian, MedianFilter{3, 50}), 4000, 300, true,
       std::nullopt},
      {"median r40 at 4000 wide", with_params(kFilterMedian, MedianFilter{40, 50}), 4000, 300, true,
       ReducedFilterPlan{4, 10, 1000, 75}},
      {"median r40 applied: full resolution", with_params(kFilterMedian, MedianFilter{40, 50}), 4000, 300, false,
       std::nullopt},
      {"lens r6 capped at half the radius", with_params(kFilterLensBlur, LensBlurFilter{6}), 5000, 5000, true,
       ReducedFilterPlan{3, 2, 1667, 1667}},
      {"lens r500 counts as 100", with_params(kFilterLensBlur, LensBlurFilter{500}), 1281, 10, true,
       ReducedFilterPlan{2, 50, 641, 5}},
      {"1280 is not large", with_params(kFilterLensBlur, LensBlurFilter{40}), 1280, 1280, true, std::nullopt},
      {"motion length 7 too short", with_params(kFilterMotionBlur, MotionBlurFilter{0, 7}), 3000, 10, true,
       std::nullopt},
      {"motion length 9: a quarter caps the factor", with_params(kFilterMotionBlur, MotionBlurFilter{0, 9}), 3000, 10,
       true, ReducedFilterPlan{2, 4, 1500, 5}},
      {"motion length 1000 reduced and capped at 200", with_params(kFilterMotionBlur, MotionBlurFilter{0, 1000}),
       2000, 2000, true, ReducedFilterPlan{2, 200, 1000, 1000}},
      {"gaussian has no reduced plan", with_params(kFilterGaussianBlur, GaussianBlurFilter{40}), 4000, 4000, true,
       std::nullopt},
      {"empty canvas", with_params(kFilterMedian, MedianFilter{40, 50}), 0, 4000, true, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(reduced_filter_plan(c.request, c.w, c.h, c.preview), c.plan) << c.what;
}

TEST(FilterRunTest, ReducedPathFiltersTheDownsampledPlanes) {
  const std::uint32_t w = 1400, h = 12;
  const FilterRunImage src = filter_test_image(w, h);
  const FilterCanvas canvas{w, h, 96, std::nullopt, std::nullopt};
  const FilterRequest request = with_params(kFilterMedian, MedianFilter{8, 50});
  const ReducedFilterPlan plan = *reduced_filter_plan(request, w, h, true);
  ASSERT_EQ(plan, (ReducedFilterPlan{2, 4, 700, 6}));

  FilterRunImage expected = src;
  document::BytePlanes planes = document::downsample_premultiplied_planes(src, w, h, 700, 6, 2);
  const auto disc = document::disc_half_widths(4);
  const std::uint64_t n = document::disc_pixel_count(disc);
  for (auto& p : planes)
    if (!std::all_of(p.begin(), p.end(), [&](std::uint8_t v) { return v == p[0]; }))
      p = document::rank_filter_plane(p, 700, 6, 4, (n - 1) / 2, disc);
  document::upsample_planes_into_pixels(expected, w, h, std::nullopt, planes, 700, 6, 2);
  EXPECT_EQ(run_on(src, canvas, request, true), expected);

  // Applying runs the full kernel.
  FilterRunImage full = src;
  document::median_filter_rgba(full, w, h, std::nullopt, 8, 50);
  EXPECT_EQ(run_on(src, canvas, request, false), full);
}

TEST(FilterRunTest, LockTransparencyKeepsAlphaAndFadesColourBack) {
  // source, filtered, expected
  const std::array<std::array<std::uint8_t, 4>, 3> cases[] = {
      {{{0, 0, 0, 0}, {90, 90, 90, 200}, {0, 0, 0, 0}}},                      // was transparent: stays so
      {{{100, 50, 10, 255}, {200, 250, 30, 140}, {200, 250, 30, 255}}},        // alpha 32 and up: colour kept
      {{{100, 50, 10, 255}, {200, 250, 30, 8}, {(8 * 200 + 24 * 100 + 16) / 32, (8 * 250 + 24 * 50 + 16) / 32,
                                                 (8 * 30 + 24 * 10 + 16) / 32, 255}}},  // faded: back toward source
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> filtered(c[1].begin(), c[1].end());
    keep_source_transparency(filtered, c[0]);
    EXPECT_EQ(filtered, std::vector<std::uint8_t>(c[2].begin(), c[2].end()));
  }
}

TEST(FilterRunTest, HistogramsAndMaskImages) {
  const FilterRunImage px = {255, 0, 0, 255, 0, 0, 255, 10, 9, 9, 9, 0};
  const FilterHistogram h = histogram_of_pixels(px);
  EXPECT_EQ(h.counts[0][76], 1u);  // trunc(0.299 x 255)
  EXPECT_EQ(h.counts[0][29], 1u);  // trunc(0.114 x 255)
  EXPECT_EQ(h.counts[1][255], 1u);
  EXPECT_EQ(h.counts[1][0], 1u);
  EXPECT_EQ(h.counts[1][9], 0u);  // alpha 0 is not counted

  const std::vector<std::uint8_t> mask = {0, 255, 255, 40};
  const FilterHistogram m = histogram_of_mask(mask);
  for (const auto& table : m.counts) {
    EXPECT_EQ(table[255], 2u);
    EXPECT_EQ(table[40], 1u);
  }

  std::vector<std::uint8_t> scratch;
  const FilterCanvas canvas{2, 2, 96, std::nullopt, std::nullopt};
  EXPECT_EQ(filter_mask_image(mask, scratch, canvas, *default_filter_request(kFilterInvert), false),
            (std::vector<std::uint8_t>{255, 0, 0, 215}));
  // A mask of the wrong size comes back unchanged.
  const std::vector<std::uint8_t> short_mask = {1, 2, 3};
  EXPECT_EQ(filter_mask_image(short_mask, scratch, canvas, *default_filter_request(kFilterInvert), false), short_mask);
}

}  // namespace
}  // namespace tamsel::paint
