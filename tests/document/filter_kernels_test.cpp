#include "document/filter_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "common/parallel.h"

namespace tamsel::document {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes flat(std::uint32_t w, std::uint32_t h, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  Bytes p(std::size_t(w) * h * 4);
  for (std::size_t i = 0; i < p.size(); i += 4) p[i] = r, p[i + 1] = g, p[i + 2] = b, p[i + 3] = a;
  return p;
}
Bytes random_image(std::uint32_t w, std::uint32_t h, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes p(std::size_t(w) * h * 4);
  for (auto& b : p) b = static_cast<std::uint8_t>(rng());
  return p;
}
std::uint8_t* at(Bytes& p, std::uint32_t w, std::uint32_t x, std::uint32_t y) { return p.data() + 4 * (std::size_t(y) * w + x); }

TEST(FilterKernels, GaussianKernelAndSmallSigma) {
  EXPECT_EQ(gaussian_kernel(0.5f).size(), 5u);
  EXPECT_EQ(gaussian_kernel(1.0f / 3).size(), 3u);
  float sum = 0;
  for (float v : gaussian_kernel(2.5f)) sum += v;
  EXPECT_NEAR(sum, 1.0f, 1e-5f);
  const Bytes start = random_image(9, 7, 1);
  for (float s : {0.0f, 0.49f, 1.0f / 3, -4.0f, std::nanf("")}) {
    Bytes p = start;
    EXPECT_TRUE(gaussian_blur_rgba(p, 9, 7, std::nullopt, s));
    EXPECT_EQ(p, start) << s;
  }
  Bytes p = start;
  EXPECT_FALSE(gaussian_blur_rgba(p, 9, 8, std::nullopt, 2));  // buffer too short: refused
  EXPECT_FALSE(median_filter_rgba(p, 9, 7, Bytes(62, 255), 1, 50));  // mask too short: refused
  EXPECT_FALSE(gaussian_blur_rgba(p, 9, 7, std::nullopt, 1e9f));    // kernel beyond any canvas
  EXPECT_TRUE(gaussian_blur_rgba(p, 0, 8, std::nullopt, 2));   // empty image: nothing to do
  EXPECT_EQ(p, start);

  std::vector<float> plane(6 * 5, 0.25f);
  plane[7] = 1.0f;
  std::vector<float> wrong = plane;
  gaussian_blur_plane(wrong, 6, 6, 1.0f);  // length does not match: untouched
  EXPECT_EQ(wrong, plane);
  gaussian_blur_plane(plane, 6, 5, 1.0f);
  EXPECT_LT(plane[7], 1.0f);
  EXPECT_GT(plane[8], 0.25f);
  float total = 0;
  for (float v : plane) total += v;
  EXPECT_NEAR(total, 0.25f * 29 + 1.0f, 0.3f);  // edges repeat, so the sum is only roughly kept
}

TEST(FilterKernels, GaussianIsAlphaAware) {
  // A transparent hole in opaque red takes red with partial alpha; its hidden
  // green never shows.
  const std::uint32_t w = 9, h = 9;
  Bytes p = flat(w, h, 255, 0, 0, 255);
  std::uint8_t* hole = at(p, w, 4, 4);
  hole[0] = 0, hole[1] = 255, hole[2] = 0, hole[3] = 0;
  ASSERT_TRUE(gaussian_blur_rgba(p, w, h, std::nullopt, 1.0f));
  EXPECT_EQ(hole[0], 255);
  EXPECT_EQ(hole[1], 0);
  EXPECT_GT(hole[3], 0);
  EXPECT_LT(hole[3], 255);
  EXPECT_EQ(at(p, w, 3, 4)[1], 0);

  // A lone opaque pixel keeps its colour while its alpha spreads.
  Bytes dot = flat(15, 15, 0, 0, 0, 0);
  std::uint8_t* c = at(dot, 15, 7, 7);
  c[0] = 20, c[1] = 200, c[2] = 90, c[3] = 255;
  ASSERT_TRUE(gaussian_blur_rgba(dot, 15, 15, std::nullopt, 3.0f));
  for (std::uint32_t x : {5u, 7u, 9u}) {
    const std::uint8_t* q = at(dot, 15, x, 7);
    EXPECT_LT(q[3], 255);
    EXPECT_GT(q[3], 0);
    EXPECT_NEAR(q[0], 20, 1);
    EXPECT_NEAR(q[1], 200, 1);
    EXPECT_NEAR(q[2], 90, 1);
  }
}

TEST(FilterKernels, ScaledGaussianMatchesFullSizeClosely) {
  const std::uint32_t w = 1400, h = 24;
  Bytes a(std::size_t(w) * h * 4);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* q = a.data() + 4 * (std::size_t(y) * w + x);
      q[0] = static_cast<std::uint8_t>(x % 256), q[1] = static_cast<std::uint8_t>(y * 10), q[2] = 50, q[3] = 255;
    }
  Bytes b = a;
  ASSERT_TRUE(gaussian_blur_rgba(a, w, h, std::nullopt, 6));
  ASSERT_TRUE(gaussian_blur_rgba_scaled(b, w, h, std::nullopt, 6));
  int worst = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (i % (4 * w) > 80 && i % (4 * w) < 4 * w - 80) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
  EXPECT_LE(worst, 6);
  EXPECT_GT(worst, 0);  // the reduced path really ran
}

TEST(FilterKernels, DiscTables) {
  EXPECT_EQ(disc_half_widths(1), (std::vector<std::uint32_t>{1, 0}));
  EXPECT_EQ(disc_pixel_count(disc_half_widths(1)), 5u);
  EXPECT_EQ(disc_half_widths(2), (std::vector<std::uint32_t>{2, 1, 0}));
  EXPECT_EQ(disc_pixel_count(disc_half_widths(2)), 13u);
  EXPECT_EQ(disc_half_widths(5)[3], 4u);
}

TEST(FilterKernels, MedianPercentiles) {
  const std::uint32_t w = 7, h = 7;
  Bytes lone = flat(w, h, 0, 0, 0, 255);
  std::fill_n(at(lone, w, 3, 3), 3, 255);
  ASSERT_TRUE(median_filter_rgba(lone, w, h, std::nullopt, 1, 50));
  EXPECT_EQ(lone, flat(w, h, 0, 0, 0, 255));

  // A dark vertical line on white: percentile 0 grows it, 100 removes it.
  Bytes line = flat(w, h, 255, 255, 255, 255);
  for (std::uint32_t y = 0; y < h; ++y) std::fill_n(at(line, w, 3, y), 3, 0);
  Bytes grow = line, shrink = line;
  ASSERT_TRUE(median_filter_rgba(grow, w, h, std::nullopt, 1, 0));
  ASSERT_TRUE(median_filter_rgba(shrink, w, h, std::nullopt, 1, 100));
  EXPECT_EQ(at(grow, w, 2, 3)[0], 0);
  EXPECT_EQ(at(grow, w, 1, 3)[0], 255);
  EXPECT_EQ(shrink, flat(w, h, 255, 255, 255, 255));

  Bytes same = line;
  ASSERT_TRUE(median_filter_rgba(same, w, h, std::nullopt, 0, 50));
  EXPECT_EQ(same, line);
}

TEST(FilterKernels, LensBlurAndRankPlanes) {
  const Bytes plane(20 * 10, 77);
  const auto disc = disc_half_widths(3);
  EXPECT_EQ(disc_mean_plane(plane, 20, 10, 3, disc_pixel_count(disc), disc), plane);
  Bytes img = flat(20, 10, 40, 50, 60, 255);
  const Bytes before = img;
  ASSERT_TRUE(lens_blur_rgba(img, 20, 10, std::nullopt, 4));
  EXPECT_EQ(img, before);

  // The disc mean of one bright pixel spreads it over the 5-pixel cross.
  Bytes spot(5 * 5, 0);
  spot[12] = 250;
  const auto d1 = disc_half_widths(1);
  const Bytes mean = disc_mean_plane(spot, 5, 5, 1, 5, d1);
  EXPECT_EQ(mean[12], 50);
  EXPECT_EQ(mean[7], 50);
  EXPECT_EQ(mean[6], 0);
  const Bytes max = rank_filter_plane(spot, 5, 5, 1, 4, d1);
  EXPECT_EQ(max[13], 250);
  EXPECT_EQ(max[18], 0);
}

TEST(FilterKernels, SparseKernels) {
  SparseKernel k;
  k.width = 3;
  k.height = 2;
  k.weights = {0, 1, 0, std::nanf(""), 0, 2};
  const auto taps = sparse_kernel_taps(k);
  ASSERT_EQ(taps.size(), 3u);
  EXPECT_EQ(taps[0], (KernelTap{-1, 0, 1}));
  EXPECT_EQ(taps[2], (KernelTap{0, 1, 2}));
  EXPECT_EQ(taps[1].dx, -1);

  const SparseKernel one = motion_blur_kernel(30, 1);
  EXPECT_EQ(one.width, 7u);
  EXPECT_EQ(sparse_kernel_taps(one).size(), 1u);
  EXPECT_FLOAT_EQ(one.norm, 1.0f);
  const SparseKernel horiz = motion_blur_kernel(0, 4);
  float sum = 0;
  for (float v : horiz.weights) sum += v;
  EXPECT_FLOAT_EQ(sum * horiz.norm, 1.0f);
  EXPECT_EQ(motion_blur_kernel(0, 100000).width, 2 * kMotionBlurMaxLength + 5);

  const Bytes start = random_image(12, 9, 4);
  Bytes p = start;
  ASSERT_TRUE(convolve_rgba_sparse(p, 12, 9, std::nullopt, one, false));
  for (std::size_t i = 0; i < p.size(); i += 4) {
    if (start[i + 3] < 40) continue;  // heavy un-premultiply rounding at low alpha
    EXPECT_NEAR(p[i], start[i], 255.0 / start[i + 3] + 1);
    EXPECT_EQ(p[i + 3], start[i + 3]);
  }

  Bytes f = flat(6, 6, 30, 90, 200, 77);
  ASSERT_TRUE(convolve_rgba_sparse(f, 6, 6, std::nullopt, emboss_kernel(45, 2), true));
  EXPECT_EQ(f, flat(6, 6, 128, 128, 128, 77));

  EXPECT_EQ(convolve_plane_sparse(Bytes(4, 9), 2, 2, {}, 1, 300), Bytes(4, 255));
}

TEST(FilterKernels, EdgeDetectAndSharpen) {
  Bytes f = flat(5, 5, 30, 90, 200, 77);
  ASSERT_TRUE(edge_detect_rgba(f, 5, 5, std::nullopt, 0));
  EXPECT_EQ(f, flat(5, 5, 0, 0, 0, 77));
  f = flat(5, 5, 30, 90, 200, 77);
  ASSERT_TRUE(edge_detect_rgba(f, 5, 5, std::nullopt, 1));
  EXPECT_EQ(f, flat(5, 5, 255, 255, 255, 77));

  // A step edge: sharpening overshoots on both sides; threshold 255 leaves it.
  const std::uint32_t w = 16, h = 4;
  Bytes step = flat(w, h, 60, 60, 60, 255);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 8; x < w; ++x) std::fill_n(at(step, w, x, y), 3, 180);
  Bytes sharp = step, held = step, lum = step;
  ASSERT_TRUE(sharpen_rgba(sharp, w, h, std::nullopt, {1, 1, 0, 0}, false));
  EXPECT_LT(at(sharp, w, 7, 1)[0], 60);
  EXPECT_GT(at(sharp, w, 8, 1)[0], 180);
  EXPECT_EQ(at(sharp, w, 0, 1)[0], 60);
  ASSERT_TRUE(sharpen_rgba(held, w, h, std::nullopt, {1, 1, 255, 0}, false));
  EXPECT_EQ(held, step);
  ASSERT_TRUE(sharpen_rgba(lum, w, h, std::nullopt, {1, 1, 0, 1}, false));
  EXPECT_EQ(at(lum, w, 7, 1)[0], at(sharp, w, 7, 1)[0]);  // grey: luminance equals each channel
  Bytes none = step;
  ASSERT_TRUE(sharpen_rgba(none, w, h, std::nullopt, {0, 1, 0, 0}, false));
  EXPECT_EQ(none, step);
}

TEST(FilterKernels, PlaneResampling) {
  const Bytes img = flat(10, 7, 200, 100, 50, 128);
  const BytePlanes small = downsample_premultiplied_planes(img, 10, 7, 4, 3, 3);
  ASSERT_EQ(small[0].size(), 12u);
  EXPECT_EQ(small[0][0], 200 * 128 / 255);
  EXPECT_EQ(small[3][11], 128);
  Bytes out = flat(10, 7, 0, 0, 0, 0);
  ASSERT_TRUE(upsample_planes_into_pixels(out, 10, 7, std::nullopt, small, 4, 3, 3));
  EXPECT_NEAR(at(out, 10, 5, 3)[0], 200, 2);
  EXPECT_EQ(at(out, 10, 5, 3)[3], 128);
}

// Rows are independent: 32,767 pixels serially and 32,768 on the pool agree.
TEST(FilterKernels, SpreadAndSerialAreIdentical) {
  struct Dim {
    std::uint32_t w, h;
  };
  for (Dim d : {Dim{32767, 1}, Dim{256, 128}, Dim{181, 190}}) {
    const Bytes start = random_image(d.w, d.h, d.w);
    Bytes mask(std::size_t(d.w) * d.h);
    for (std::size_t i = 0; i < mask.size(); ++i) mask[i] = static_cast<std::uint8_t>(i * 13);
    auto run = [&](std::size_t threads) {
      std::vector<Bytes> out(6, start);
      run_with_pool_threads(threads, [&] {
        EXPECT_TRUE(gaussian_blur_rgba(out[0], d.w, d.h, mask, 1.7f));
        EXPECT_TRUE(median_filter_rgba(out[1], d.w, d.h, mask, 2, 50));
        EXPECT_TRUE(lens_blur_rgba(out[2], d.w, d.h, mask, 3));
        EXPECT_TRUE(convolve_rgba_sparse(out[3], d.w, d.h, mask, motion_blur_kernel(33, 6), false));
        EXPECT_TRUE(sharpen_rgba(out[4], d.w, d.h, mask, {1.5f, 1.2f, 3, 0}, false));
        EXPECT_TRUE(edge_detect_rgba(out[5], d.w, d.h, mask, 0));
      });
      return out;
    };
    EXPECT_EQ(run(1), run(4)) << d.w << "x" << d.h;
  }
}

}  // namespace
}  // namespace tamsel::document
