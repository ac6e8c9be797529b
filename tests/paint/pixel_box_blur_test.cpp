#include "paint/pixel_box_blur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "pixel_threads.h"

namespace tamsel::paint {
namespace {

std::vector<std::uint8_t> run_box_blur(const std::vector<std::uint8_t>& src, std::uint64_t w, std::uint64_t h,
                                       std::uint32_t r, const DirtyRect& rect, std::vector<std::uint8_t> dst) {
  std::vector<std::uint8_t> band;
  const std::uint64_t y_start = box_blur_row_pass(src, w, h, r, rect, band);
  box_blur_column_pass(dst, w, r, rect, band, y_start);
  return dst;
}

// Straightforward two-pass average over windows clamped to the image, each
// pass rounded to bytes, computed for the rectangle only.
std::vector<std::uint8_t> box_blur_reference(const std::vector<std::uint8_t>& src, std::int64_t w, std::int64_t h,
                                             std::int64_t r, const DirtyRect& rect, std::vector<std::uint8_t> dst) {
  auto to_byte = [r](std::uint32_t sum) {
    return static_cast<std::uint8_t>(std::clamp(float(sum) / float(2 * r + 1) + 0.5f, 0.0f, 255.0f));
  };
  std::vector<std::uint8_t> rows(src.size());
  for (std::int64_t y = 0; y < h; ++y)
    for (std::int64_t x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c) {
        std::uint32_t s = 0;
        for (std::int64_t k = -r; k <= r; ++k) s += src[(y * w + std::clamp<std::int64_t>(x + k, 0, w - 1)) * 4 + c];
        rows[(y * w + x) * 4 + c] = to_byte(s);
      }
  for (std::int64_t y = std::int64_t(rect.y0); y <= std::int64_t(rect.y1); ++y)
    for (std::int64_t x = std::int64_t(rect.x0); x <= std::int64_t(rect.x1); ++x)
      for (int c = 0; c < 4; ++c) {
        std::uint32_t s = 0;
        for (std::int64_t k = -r; k <= r; ++k) s += rows[(std::clamp<std::int64_t>(y + k, 0, h - 1) * w + x) * 4 + c];
        dst[(y * w + x) * 4 + c] = to_byte(s);
      }
  return dst;
}

std::vector<std::uint8_t> noise_image(std::uint64_t w, std::uint64_t h, std::uint32_t seed) {
  std::vector<std::uint8_t> v(w * h * 4);
  std::uint32_t s = seed;
  for (auto& b : v) {
    s = s * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(s >> 24);
  }
  return v;
}

TEST(PixelBoxBlur, MatchesTheReferenceAndKeepsPixelsOutsideTheRectangle) {
  const std::uint64_t w = 61, h = 47;
  const auto src = noise_image(w, h, 7);
  const auto dst = noise_image(w, h, 99);  // distinct bytes outside the rectangle
  const DirtyRect rects[] = {{0, 0, w - 1, h - 1}, {0, 0, 10, 5}, {20, 13, 40, 30}, {50, 40, w - 1, h - 1}, {7, 9, 7, 9}};
  for (const std::uint32_t r : {0u, 1u, 3u, 24u, 80u}) {
    for (const DirtyRect& rect : rects) {
      const auto want = box_blur_reference(src, w, h, r, rect, dst);
      const auto [one, many] = on_one_and_many_threads([&] { return run_box_blur(src, w, h, r, rect, dst); });
      ASSERT_EQ(one, want) << "r=" << r << " rect " << rect.x0 << "," << rect.y0;
      ASSERT_EQ(many, want) << "r=" << r << " rect " << rect.x0 << "," << rect.y0;
    }
  }
  // Radius 0 copies the rectangle.
  const DirtyRect rect{5, 6, 30, 20};
  const auto copied = run_box_blur(src, w, h, 0, rect, dst);
  for (std::uint64_t y = rect.y0; y <= rect.y1; ++y)
    for (std::uint64_t x = rect.x0; x <= rect.x1; ++x)
      for (int c = 0; c < 4; ++c) ASSERT_EQ(copied[(y * w + x) * 4 + c], src[(y * w + x) * 4 + c]);
}

TEST(PixelBoxBlur, EdgePixelsContinueOutward) {
  // A white full-height line at column 0 of a black image, radius 1.
  const std::uint64_t w = 8, h = 6;
  std::vector<std::uint8_t> src(w * h * 4, 0);
  for (std::uint64_t y = 0; y < h; ++y) std::fill_n(src.begin() + std::ptrdiff_t(y * w * 4), 4, 255);
  const auto out = run_box_blur(src, w, h, 1, {0, 0, w - 1, h - 1}, std::vector<std::uint8_t>(src.size(), 0));
  for (std::uint64_t y = 0; y < h; ++y) {
    EXPECT_EQ(out[y * w * 4], 170);
    EXPECT_EQ(out[(y * w + 1) * 4], 85);
    EXPECT_EQ(out[(y * w + 2) * 4], 0);
  }
}

TEST(PixelBoxBlur, BandHeightFollowsTheThreadCount) {
  EXPECT_EQ(box_blur_band_rows(10, 8), 10u);
  EXPECT_EQ(box_blur_band_rows(1000, 8), 125u);
  EXPECT_EQ(box_blur_band_rows(1000, 100), 16u);
  EXPECT_EQ(box_blur_band_rows(1000, 0), 1000u);
  EXPECT_EQ(box_blur_band_rows(1, 8), 1u);
}

TEST(PixelBoxBlur, TallRectangleIsCutIntoBandsWithTheSameResult) {
  const std::uint64_t w = 12, h = 1000;
  const auto src = noise_image(w, h, 3);
  const DirtyRect rect{2, 0, 9, h - 1};
  const auto want = box_blur_reference(src, w, h, 5, rect, src);
  const auto [one, many] = on_one_and_many_threads([&] { return run_box_blur(src, w, h, 5, rect, src); });
  EXPECT_EQ(one, want);
  EXPECT_EQ(many, want);
}

}  // namespace
}  // namespace tamsel::paint
