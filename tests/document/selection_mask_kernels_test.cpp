#include "document/selection_mask_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "common/parallel.h"

namespace tamsel::document {
namespace {

using Mask = std::vector<std::uint8_t>;

MaskRect full(std::uint32_t w, std::uint32_t h) { return {0, 0, w - 1u, h - 1u}; }

Mask random_mask(std::uint32_t w, std::uint32_t h, unsigned seed) {
  std::mt19937 rng(seed);
  Mask m(std::size_t(w) * h);
  for (auto& b : m) b = rng() % 5 == 0 ? static_cast<std::uint8_t>(rng()) : (rng() % 3 ? 0 : 255);
  return m;
}

// Straightforward square extremum restricted to the rectangle.
Mask reference_extremum(const Mask& in, std::uint32_t w, std::uint64_t r, bool grow, MaskRect rc) {
  Mask out = in;
  for (std::uint64_t y = rc.y0; y <= rc.y1; ++y)
    for (std::uint64_t x = rc.x0; x <= rc.x1; ++x) {
      std::uint8_t v = grow ? 0 : 255;
      for (std::uint64_t yy = (y > rc.y0 + r ? y - r : rc.y0); yy <= std::min(rc.y1, y + r); ++yy)
        for (std::uint64_t xx = (x > rc.x0 + r ? x - r : rc.x0); xx <= std::min(rc.x1, x + r); ++xx)
          v = grow ? std::max(v, in[yy * w + xx]) : std::min(v, in[yy * w + xx]);
      out[y * w + x] = v;
    }
  return out;
}

TEST(MaskKernels, ExpandAndContractMatchBruteForce) {
  const std::uint32_t w = 37, h = 23;
  for (unsigned seed = 1; seed <= 4; ++seed) {
    const Mask in = random_mask(w, h, seed);
    for (std::uint64_t r : {1u, 2u, 5u, 40u}) {
      for (bool grow : {true, false}) {
        for (MaskRect rc : {full(w, h), MaskRect{3, 2, 30, 19}}) {
          Mask got = in;
          expand_or_contract_mask(got, w, h, r, grow, rc);
          EXPECT_EQ(got, reference_extremum(in, w, r, grow, rc)) << "r=" << r << " grow=" << grow;
        }
      }
    }
  }
}

TEST(MaskKernels, ExpandContractExamples) {
  // A single pixel expanded by 2 becomes a 5 x 5 square, clipped at the edge.
  Mask m(10 * 10, 0);
  m[1 * 10 + 1] = 255;
  expand_or_contract_mask(m, 10, 10, 2, true, full(10, 10));
  for (std::uint32_t y = 0; y < 10; ++y)
    for (std::uint32_t x = 0; x < 10; ++x) EXPECT_EQ(m[y * 10 + x], (x <= 3 && y <= 3) ? 255 : 0);

  // A 3 x 3 square contracted by 1 keeps its centre; by 2 nothing.
  Mask sq(9 * 9, 0);
  for (int y = 3; y <= 5; ++y)
    for (int x = 3; x <= 5; ++x) sq[y * 9 + x] = 255;
  Mask one = sq;
  expand_or_contract_mask(one, 9, 9, 1, false, full(9, 9));
  EXPECT_EQ(std::count(one.begin(), one.end(), 255), 1);
  EXPECT_EQ(one[4 * 9 + 4], 255);
  Mask two = sq;
  expand_or_contract_mask(two, 9, 9, 2, false, full(9, 9));
  EXPECT_EQ(std::count(two.begin(), two.end(), 0), 81);

  // r = 0 and a rectangle outside the mask change nothing.
  Mask same = sq;
  expand_or_contract_mask(same, 9, 9, 0, true, full(9, 9));
  expand_or_contract_mask(same, 9, 9, 3, true, MaskRect{0, 0, 9, 8});
  EXPECT_EQ(same, sq);
}

TEST(MaskKernels, BorderSelectsBandAroundEdge) {
  // Border of width 4: expand a copy by 2, contract another by 2, keep the first
  // where the second is below 128.
  const std::uint32_t w = 30, h = 30;
  Mask sel(w * h, 0);
  for (std::uint32_t y = 10; y < 20; ++y)
    for (std::uint32_t x = 10; x < 20; ++x) sel[y * w + x] = 255;
  const MaskRect rc = grow_rect(MaskRect{10, 10, 19, 19}, w, h, 2);
  Mask outer = sel, inner = sel;
  expand_or_contract_mask(outer, w, h, 2, true, rc);
  expand_or_contract_mask(inner, w, h, 2, false, rc);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::uint8_t v = inner[y * w + x] < 128 ? outer[y * w + x] : 0;
      const bool in_outer = x >= 8 && x <= 21 && y >= 8 && y <= 21;
      const bool in_inner = x >= 12 && x <= 17 && y >= 12 && y <= 17;
      EXPECT_EQ(v, in_outer && !in_inner ? 255 : 0) << x << "," << y;
    }
}

TEST(MaskKernels, FeatherSmallRadiiAndBlend) {
  const Mask in = random_mask(20, 12, 3);
  Mask m = in;
  feather_mask(m, 20, 12, 0.4f, full(20, 12));
  feather_mask(m, 20, 12, std::nanf(""), full(20, 12));
  EXPECT_EQ(m, in);

  // Feather 1: s = 0.5, each repetition blends the radius-0 (identity) and
  // radius-1 box blurs half and half.
  Mask line(9, 0);
  line[4] = 255;
  feather_mask(line, 9, 1, 1.0f, full(9, 1));
  Mask expect(9, 0);
  expect[4] = 255;
  for (int rep = 0; rep < 3; ++rep) {
    Mask rows(9);
    for (int k = 0; k < 9; ++k) {
      unsigned s = expect[k] + (k > 0 ? expect[k - 1] : 0) + (k < 8 ? expect[k + 1] : 0);
      const float A = expect[k], B = static_cast<float>(s / 3);
      rows[k] = static_cast<std::uint8_t>(std::floor(A + 0.5f * (B - A) + 0.5f));
    }
    expect = rows;  // the column pass over a 1-row rectangle: B = v / 3
    for (int k = 0; k < 9; ++k) {
      const float A = expect[k], B = static_cast<float>(expect[k] / 3u);
      expect[k] = static_cast<std::uint8_t>(std::floor(A + 0.5f * (B - A) + 0.5f));
    }
  }
  EXPECT_EQ(line, expect);
}

// The box blur as written: window sums over [k - a, k + a] clipped to the
// rectangle, divided by the full window, the two radii blended.
void reference_box_pass(const Mask& src, Mask& dst, std::uint32_t w, MaskRect rc, bool rows, float s) {
  const std::uint64_t a = static_cast<std::uint64_t>(std::floor(s)), b = static_cast<std::uint64_t>(std::ceil(s));
  const float frac = s - std::floor(s);
  for (std::uint64_t y = rc.y0; y <= rc.y1; ++y)
    for (std::uint64_t x = rc.x0; x <= rc.x1; ++x) {
      auto window = [&](std::uint64_t r) {
        std::uint64_t sum = 0;
        const std::uint64_t pos = rows ? x : y, lo = rows ? rc.x0 : rc.y0, hi = rows ? rc.x1 : rc.y1;
        for (std::uint64_t q = (pos > lo + r ? pos - r : lo); q <= std::min(hi, pos + r); ++q)
          sum += rows ? src[y * w + q] : src[q * w + x];
        return sum / (2 * r + 1);
      };
      const float A = static_cast<float>(window(a)), B = static_cast<float>(window(b));
      dst[y * w + x] = static_cast<std::uint8_t>(std::clamp(std::floor(A + frac * (B - A) + 0.5f), 0.0f, 255.0f));
    }
}

TEST(MaskKernels, FeatherMatchesDirectWindowSums) {
  const std::uint32_t w = 41, h = 29;
  for (float f : {1.0f, 2.6f, 5.3f, 17.0f, 80.0f, 3.0e6f, 2.0e7f}) {  // the last two take both sum widths
    for (MaskRect rc : {full(w, h), MaskRect{4, 3, 33, 20}}) {
      const Mask in = random_mask(w, h, static_cast<unsigned>(f * 10));
      Mask got = in;
      feather_mask(got, w, h, f, rc);
      Mask want = in, scratch = in;
      for (int rep = 0; rep < 3; ++rep) {
        reference_box_pass(want, scratch, w, rc, true, f * 0.5f);
        reference_box_pass(scratch, want, w, rc, false, f * 0.5f);
      }
      EXPECT_EQ(got, want) << "f=" << f;
    }
  }
}

TEST(MaskKernels, FeatherFadesTowardRectangleEdge) {
  Mask m(64 * 64, 255);
  feather_mask(m, 64, 64, 8.0f, MaskRect{10, 10, 53, 53});
  EXPECT_EQ(m[0], 255);                 // outside the rectangle: untouched
  EXPECT_LT(m[10 * 64 + 10], 128);      // corner of the rectangle fades
  EXPECT_EQ(m[32 * 64 + 32], 255);      // centre stays selected
}

// Threshold rule: 65,535 pixels run on the calling thread, 65,536 may be
// spread; both must equal the serial result byte for byte.
TEST(MaskKernels, SpreadAndSerialResultsAreIdentical) {
  struct Dim {
    std::uint32_t w, h;
  };
  for (Dim d : {Dim{255, 257}, Dim{256, 256}, Dim{300, 300}}) {
    const Mask in = random_mask(d.w, d.h, d.w);
    auto run = [&](std::size_t threads) {
      Mask a = in, b = in, c = in;
      run_with_pool_threads(threads, [&] {
        expand_or_contract_mask(a, d.w, d.h, 7, true, full(d.w, d.h));
        expand_or_contract_mask(b, d.w, d.h, 3, false, MaskRect{1, 1, d.w - 2u, d.h - 2u});
        feather_mask(c, d.w, d.h, 5.3f, full(d.w, d.h));
      });
      return std::vector<Mask>{a, b, c};
    };
    EXPECT_EQ(run(1), run(4)) << d.w << "x" << d.h;
  }
}

TEST(MaskKernels, WorkRectangles) {
  const MaskRect b{5, 5, 10, 10};
  const MaskRect g = grow_rect(b, 100, 12, 3);
  EXPECT_EQ(g.x0, 2u);
  EXPECT_EQ(g.y0, 2u);
  EXPECT_EQ(g.x1, 13u);
  EXPECT_EQ(g.y1, 11u);  // clipped to the canvas
  const MaskRect f = feather_work_rect(b, 100, 100, 5.0f);  // 3 * ceil(2.5) + 1 = 10
  EXPECT_EQ(f.x0, 0u);
  EXPECT_EQ(f.x1, 20u);
}

}  // namespace
}  // namespace tamsel::document
