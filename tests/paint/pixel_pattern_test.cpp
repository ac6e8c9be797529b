#include "paint/pixel_pattern.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "pixel_threads.h"

namespace tamsel::paint {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A pattern whose pixel (x, y) is (x, y, x + y, 200 + x).
Bytes coded_pattern(std::uint32_t w, std::uint32_t h) {
  Bytes p;
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x)
      p.insert(p.end(), {std::uint8_t(x), std::uint8_t(y), std::uint8_t(x + y), std::uint8_t(200 + x)});
  return p;
}

Bytes pattern_fill(const Bytes& pix, std::uint32_t pw, std::uint32_t ph, double scale, double ox, double oy,
                   std::uint64_t w = 23, std::uint64_t h = 17) {
  Bytes out(w * h * 4, 0);
  render_pattern_fill(out, w, h, {pix, scale, ox, oy, pw, ph});
  return out;
}

TEST(PixelPattern, RepeatsShiftsAndScales) {
  const Bytes pat = coded_pattern(10, 4);
  const std::uint64_t w = 23;
  const Bytes plain = pattern_fill(pat, 10, 4, 100, 0, 0);
  for (std::uint64_t y = 0; y < 17; ++y)
    for (std::uint64_t x = 0; x < w; ++x)
      ASSERT_EQ(plain[(y * w + x) * 4 + 2], (x % 10) + (y % 4)) << x << "," << y;
  EXPECT_EQ(pattern_fill(pat, 10, 4, 100, 3, 0)[0], 7);  // column -3 wraps to 7
  const Bytes half = pattern_fill(pat, 10, 4, 50, 0, 0);
  EXPECT_EQ(half[1 * 4], 2);  // every second pattern pixel, no averaging
  EXPECT_EQ(half[4 * 4], 8);
  // Scale 1000: ten buffer pixels per pattern pixel, the last column blending
  // back into the first.
  const Bytes big = pattern_fill(Bytes{0, 0, 0, 255, 100, 0, 0, 255}, 2, 1, 1000, 0, 0, 40, 1);
  EXPECT_EQ(big[0], 0);
  EXPECT_EQ(big[5 * 4], 50);
  EXPECT_EQ(big[10 * 4], 100);
  EXPECT_EQ(big[15 * 4], 50);
  EXPECT_EQ(big[20 * 4], 0);
}

TEST(PixelPattern, RefusedSettingsWriteNothing) {
  const Bytes pat = coded_pattern(10, 4);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    Bytes pixels;
    std::uint32_t pw, ph;
    double scale, ox, oy;
  };
  const Case cases[] = {
      {"scale 0.5", pat, 10, 4, 0.5, 0, 0},
      {"scale 1000.5", pat, 10, 4, 1000.5, 0, 0},
      {"offset not finite", pat, 10, 4, 100, nan, 0},
      {"offset 1,000,001", pat, 10, 4, 100, 0, 1'000'001},
      {"one byte short", Bytes(pat.begin(), pat.end() - 1), 10, 4, 100, 0, 0},
      {"height 0", Bytes(), 10, 0, 100, 0, 0},
      {"width 8193", Bytes(8193 * 4, 1), 8193, 1, 100, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pattern_fill(c.pixels, c.pw, c.ph, c.scale, c.ox, c.oy), Bytes(23 * 17 * 4, 0)) << c.what;
  Bytes wrong_size(23 * 17 * 4 + 4, 0);
  render_pattern_fill(wrong_size, 23, 17, {pat, 100, 0, 0, 10, 4});
  EXPECT_EQ(wrong_size, Bytes(wrong_size.size(), 0));
}

TEST(PixelPattern, SameBytesOnOneAndManyThreads) {
  const Bytes pat = coded_pattern(13, 7);
  const auto [one, many] = on_one_and_many_threads([&] { return pattern_fill(pat, 13, 7, 237.5, -41.25, 9.5, 300, 200); });
  EXPECT_EQ(one, many);
}

}  // namespace
}  // namespace tamsel::paint
