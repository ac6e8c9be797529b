// Fill matching, the scanline fill, chamfer distances, soft coverage, the
// mask driver and the gap-closing fill.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/parallel.h"
#include "paint/fill_mask.h"
#include "paint/gap_fill.h"

namespace tamsel::paint {
namespace {

struct Image {
  uint64_t w, h;
  std::vector<uint8_t> px;
  Image(uint64_t w_, uint64_t h_, uint32_t rgba = 0xFFFFFFFF) : w(w_), h(h_), px(w_ * h_ * 4) {
    for (uint64_t i = 0; i < w * h; ++i) set(i % w, i / w, rgba);
  }
  void set(uint64_t x, uint64_t y, uint32_t rgba) {
    uint8_t* p = &px[(y * w + x) * 4];
    p[0] = rgba & 0xFF;
    p[1] = (rgba >> 8) & 0xFF;
    p[2] = (rgba >> 16) & 0xFF;
    p[3] = rgba >> 24;
  }
};

constexpr uint32_t kWhite = 0xFFFFFFFF, kBlack = 0xFF000000;

TEST(FillMatch, ThresholdAndExactMatching) {
  EXPECT_EQ(fill_threshold(0), 0.0f);
  EXPECT_NEAR(fill_threshold(100), 1.0f, 1e-5f);
  EXPECT_EQ(fill_threshold(200), fill_threshold(100));
  Image img(4, 1);
  img.set(0, 0, 0xFF808080);
  img.set(1, 0, 0xFF808080);
  img.set(2, 0, 0xFF818080);
  auto m0 = prepare_fill_matcher(img.px, 0, 0, {}, false, 4, 1, 1);
  ASSERT_TRUE(m0);
  EXPECT_TRUE(fill_pixel_matches(*m0, 1));
  EXPECT_FALSE(fill_pixel_matches(*m0, 2)) << "tolerance 0 takes identical bytes only";
  auto m5 = prepare_fill_matcher(img.px, 0, 5, {}, false, 4, 1, 1);
  EXPECT_TRUE(fill_pixel_matches(*m5, 2));
  EXPECT_FALSE(fill_pixel_matches(*m5, 3));
  EXPECT_FALSE(prepare_fill_matcher(img.px, 4, 0, {}, false, 4, 1, 1)) << "seed outside";
  EXPECT_FALSE(prepare_fill_matcher(img.px, 0, 0, {}, false, 5, 1, 1)) << "buffer too small";
}

TEST(FillMatch, TransparentPixelsAndBackgrounds) {
  Image img(3, 1);
  img.set(0, 0, 0x00123456);
  img.set(1, 0, 0x00ABCDEF);
  img.set(2, 0, 0xFF000000);
  auto loose = prepare_fill_matcher(img.px, 0, 1, {}, false, 3, 1, 1);
  EXPECT_TRUE(fill_pixel_matches(*loose, 1)) << "transparent matches transparent in straight alpha";
  auto exact = prepare_fill_matcher(img.px, 0, 0, {}, false, 3, 1, 1);
  EXPECT_FALSE(fill_pixel_matches(*exact, 1));
  // An opaque grey seed against a half-transparent pixel that is close on grey but far on white.
  Image b(2, 1);
  b.set(0, 0, 0xFF808080);
  b.set(1, 0, 0x80808080);
  auto m = prepare_fill_matcher(b.px, 0, 30, {}, false, 2, 1, 1);
  const auto [g1, w1] = pixel_oklab_pair(*m, 1);
  (void)g1;
  EXPECT_GT(std::fabs(w1.l - m->seed_on_white.l), std::sqrt(m->threshold));
  EXPECT_FALSE(fill_pixel_matches(*m, 1));
}

TEST(FillMatch, AveragedSeedAtCornerUsesInsidePixelsOnly) {
  Image img(4, 4, kBlack);
  img.set(0, 0, kWhite);
  img.set(1, 0, kWhite);
  // Window 2x2 at the corner: half white, half black; a 3x3 window would hold 2 of 9.
  auto m = prepare_fill_matcher(img.px, 0, 0, {}, false, 4, 4, 3);
  Image mean(1, 1, 0xFFBCBCBC);  // sRGB of linear 0.5
  auto ref = prepare_fill_matcher(mean.px, 0, 0, {}, false, 1, 1, 1);
  EXPECT_NEAR(m->seed_on_grey.l, ref->seed_on_grey.l, 0.003f);
  EXPECT_FALSE(m->exact_ok);
}

TEST(FillMatch, CheckerboardFillsOnlyTheSeed) {
  Image img(8, 8, kBlack);
  for (uint64_t y = 0; y < 8; ++y) {
    for (uint64_t x = 0; x < 8; ++x) {
      if ((x + y) % 2 == 0) img.set(x, y, kWhite);
    }
  }
  std::vector<uint8_t> mask;
  auto b = compute_fill_mask(mask, img.px, 8, 8, 2, 2, 0, {}, {}, false);
  ASSERT_TRUE(b);
  EXPECT_EQ((FillBounds{true, 2, 2, 2, 2}), *b);
  int n = 0;
  for (uint8_t v : mask) n += v;
  EXPECT_EQ(n, 1);
}

TEST(FillMatch, ChamferDistances) {
  std::vector<uint8_t> none(9, 0);
  for (uint16_t d : chamfer_distance_map(none, 3, 3)) EXPECT_EQ(d, 65535);
  std::vector<uint8_t> one(9, 0);
  one[4] = 1;
  EXPECT_EQ(chamfer_distance_map(one, 3, 3), (std::vector<uint16_t>{4, 3, 4, 3, 0, 3, 4, 3, 4}));
  EXPECT_TRUE(chamfer_distance_map({}, 0, 0).empty());
}

TEST(FillMatch, SoftCoverage) {
  Image img(3, 1);
  img.set(1, 0, 0xFFF0F0F0);
  img.set(2, 0, kBlack);
  const std::vector<uint8_t> region{2, 1, 0}, tested{1, 1, 1};
  auto hard = fill_region_in_rect(img.px, 3, 1, 0, 0, false, 1, {0, 0, 2, 0}, region, tested);
  ASSERT_TRUE(hard);
  EXPECT_EQ(*hard, (std::vector<uint8_t>{255, 255, 0})) << "any nonzero region byte is inside";
  auto soft = fill_region_in_rect(img.px, 3, 1, 0, 40, false, 1, {0, 0, 2, 0}, region, tested);
  ASSERT_TRUE(soft);
  EXPECT_EQ((*soft)[0], 255) << "the seed colour itself";
  EXPECT_GT((*soft)[1], 0);
  EXPECT_EQ((*soft)[2], 0);
  EXPECT_FALSE(fill_region_in_rect(img.px, 3, 1, 0, 40, false, 1, {0, 0, 3, 0}, region, tested)) << "rect outside";
}

TEST(FillMask, DriverModes) {
  // Two areas split by a vertical line at x = 5.
  Image img(10, 6);
  for (uint64_t y = 0; y < 6; ++y) img.set(5, y, kBlack);
  std::vector<uint8_t> mask;
  auto off = compute_fill_mask(mask, img.px, 10, 6, 10, 0, 0, {}, {}, false);
  ASSERT_TRUE(off);
  EXPECT_FALSE(off->found);
  EXPECT_EQ(mask.size(), 60u);

  auto side = compute_fill_mask(mask, img.px, 10, 6, 1, 1, 0, {}, {}, false);
  ASSERT_TRUE(side);
  EXPECT_EQ((FillBounds{true, 0, 0, 4, 5}), *side);

  FillRegionOptions everywhere;
  everywhere.contiguous = false;
  auto all = compute_fill_mask(mask, img.px, 10, 6, 1, 1, 0, {}, everywhere, false);
  ASSERT_TRUE(all);
  EXPECT_EQ((FillBounds{true, 0, 0, 9, 5}), *all);
  EXPECT_EQ(mask[5], 0);

  std::vector<uint8_t> sel(60, 1);
  sel[1 * 10 + 1] = 0;
  auto none = compute_fill_mask(mask, img.px, 10, 6, 1, 1, 0, sel, {}, false);
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->found);
}

TEST(FillMask, RefusedAboveTheBudgetWithAClearError) {
  Image img(300, 300);
  std::vector<uint8_t> mask;
  auto r = compute_fill_mask(mask, img.px, 300, 300, 5, 5, 0, {}, {}, false, FillBudget{100000});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, ErrorCode::limit);
  EXPECT_NE(r.error().message.find("MiB"), std::string::npos);
  // The gap-closing fill charges its window on top.
  FillRegionOptions gap;
  gap.close_gap = 3;
  Image ring(300, 300);
  for (uint64_t x = 0; x < 300; ++x) ring.set(x, 150, kBlack);
  auto g = compute_fill_mask(mask, ring.px, 300, 300, 5, 5, 0, {}, gap, false, FillBudget{1'000'000});
  ASSERT_FALSE(g);
  EXPECT_EQ(g.error().code, ErrorCode::limit);
  // A plain fill of a 16384x16384 canvas fits the default budget (2 bytes per pixel).
  EXPECT_LE(uint64_t{16384} * 16384 * 2, FillBudget{}.bytes);
}

Image ring_with_gap(uint64_t gap_px) {
  Image img(120, 120);
  for (uint64_t y = 0; y < 120; ++y) {
    for (uint64_t x = 0; x < 120; ++x) {
      const double d = std::hypot(x + 0.5 - 60, y + 0.5 - 60);
      if (d >= 38 && d <= 41 && !(x >= 60 && x < 60 + gap_px && y > 80)) img.set(x, y, kBlack);
    }
  }
  return img;
}

TEST(GapFill, RingWithTwoPixelGapHoldsAtThreeAndLeaksAtOne) {
  const Image img = ring_with_gap(2);
  std::vector<uint8_t> plain, mask;
  ASSERT_TRUE(compute_fill_mask(plain, img.px, 120, 120, 60, 60, 0, {}, {}, false));
  ASSERT_EQ(plain[2 * 120 + 2], 1) << "the plain fill leaks through the gap";
  for (uint32_t gap : {1u, 3u}) {
    FillRegionOptions o;
    o.close_gap = gap;
    auto b = compute_fill_mask(mask, img.px, 120, 120, 60, 60, 0, {}, o, false);
    ASSERT_TRUE(b) << gap;
    ASSERT_TRUE(b->found);
    EXPECT_EQ(mask[60 * 120 + 60], 1);
    if (gap == 1) {
      EXPECT_EQ(mask[2 * 120 + 2], 1) << "a 1-pixel setting does not close a 2-pixel gap";
    } else {
      EXPECT_EQ(mask[2 * 120 + 2], 0) << "a 3-pixel setting closes a 2-pixel gap";
      EXPECT_LE(b->max_y, 103u) << "the fill stops in the gap";
    }
    for (std::size_t i = 0; i < mask.size(); ++i) ASSERT_LE(mask[i], plain[i]) << "never outside the plain fill";
  }
}

TEST(GapFill, NoLinesInTheWindowGivesThePlainFill) {
  Image img(40, 40);
  for (uint64_t y = 10; y < 20; ++y) {
    for (uint64_t x = 10; x < 20; ++x) img.set(x, y, 0xFF0000FF);
  }
  std::vector<uint8_t> plain, gap;
  ASSERT_TRUE(compute_fill_mask(plain, img.px, 40, 40, 0, 0, 0, {}, {}, false));
  FillRegionOptions o;
  o.close_gap = 2;
  auto b = compute_fill_mask(gap, img.px, 40, 40, 15, 15, 0, {}, o, false);
  ASSERT_TRUE(b);
  EXPECT_EQ((FillBounds{true, 10, 10, 19, 19}), *b);
}

TEST(GapFill, LineEndCastsASegmentAcrossASmallOpening) {
  GapMaps g;
  g.width = 20;
  g.height = 5;
  g.gap = 4;
  g.open.assign(100, 1);
  g.walls.assign(100, 0);
  for (uint64_t x = 0; x <= 8; ++x) g.open[2 * 20 + x] = 0;     // line ending at x = 8
  for (uint64_t x = 12; x < 20; ++x) g.open[2 * 20 + x] = 0;    // next line from x = 12
  for (uint64_t k = 0; k < 100; ++k) g.walls[k] = !g.open[k];
  const auto seg = line_end_segments(g, 0, 0, 19, 4);
  std::vector<uint64_t> expect{2 * 20 + 9, 2 * 20 + 10, 2 * 20 + 11};
  std::vector<uint64_t> got(seg.begin(), seg.end());
  std::sort(got.begin(), got.end());
  got.erase(std::unique(got.begin(), got.end()), got.end());
  EXPECT_EQ(got, expect);
  g.gap = 2;  // D = 4 > g + 1: no segment
  EXPECT_TRUE(line_end_segments(g, 0, 0, 19, 4).empty());
}

TEST(FillMask, OneAndEightThreadsAgree) {
  Image img(400, 300);
  for (uint64_t y = 0; y < 300; ++y) {
    for (uint64_t x = 0; x < 400; ++x) {
      if ((x * 7 + y * 13) % 29 == 0 || (x / 50 + y / 40) % 3 == 0) img.set(x, y, 0xFF202020 + ((x ^ y) & 0xF));
    }
  }
  const Image ring = ring_with_gap(2);
  struct Case {
    const Image* im;
    FillRegionOptions o;
    uint8_t tol;
  };
  FillRegionOptions nc;
  nc.contiguous = false;
  FillRegionOptions gapped;
  gapped.close_gap = 3;
  const Case cases[] = {{&img, {}, 10}, {&img, nc, 10}, {&ring, gapped, 0}};
  for (const auto& c : cases) {
    std::vector<uint8_t> one, eight;
    Result<FillBounds> b1 = FillBounds{}, b8 = FillBounds{};
    run_with_pool_threads(1, [&] { b1 = compute_fill_mask(one, c.im->px, c.im->w, c.im->h, 1, 1, c.tol, {}, c.o, false); });
    run_with_pool_threads(8, [&] { b8 = compute_fill_mask(eight, c.im->px, c.im->w, c.im->h, 1, 1, c.tol, {}, c.o, false); });
    ASSERT_TRUE(b1 && b8);
    EXPECT_EQ(*b1, *b8);
    EXPECT_EQ(one, eight);
  }
}

}  // namespace
}  // namespace tamsel::paint

namespace tamsel::paint {
namespace {

TEST(GapFill, GapAtTheCanvasEdgeClosesWithWallCanvasEdge) {
  // A line from the bottom edge up to row 2 leaves a 2-pixel opening at the top edge.
  Image img(60, 60);
  for (uint64_t y = 2; y < 60; ++y) {
    img.set(30, y, kBlack);
    img.set(31, y, kBlack);
  }
  std::vector<uint8_t> mask;
  FillRegionOptions o;
  o.close_gap = 3;
  ASSERT_TRUE(compute_fill_mask(mask, img.px, 60, 60, 10, 30, 0, {}, o, false));
  EXPECT_EQ(mask[30 * 60 + 50], 1) << "without the edge as a wall the opening is no gap";
  o.wall_canvas_edge = true;
  auto b = compute_fill_mask(mask, img.px, 60, 60, 10, 30, 0, {}, o, false);
  ASSERT_TRUE(b);
  EXPECT_EQ(mask[30 * 60 + 50], 0) << "the opening onto the border is closed";
  EXPECT_EQ(mask[30 * 60 + 0], 1) << "the fill still reaches the border pixels";
  EXPECT_EQ(mask[59 * 60 + 0], 1);
}

}  // namespace
}  // namespace tamsel::paint

namespace tamsel::paint {
namespace {

TEST(GapFill, RandomLineArtStaysInsideThePlainFill) {
  uint32_t rng = 12345;
  auto next = [&] {
    rng ^= rng << 13;
    rng ^= rng >> 17;
    rng ^= rng << 5;
    return rng;
  };
  for (int img_i = 0; img_i < 120; ++img_i) {
    const uint64_t w = 40 + next() % 40, h = 40 + next() % 40;
    Image img(w, h);
    // A few thick random segments and dots as line art.
    const int strokes = 3 + next() % 6;
    for (int s = 0; s < strokes; ++s) {
      float x = next() % w, y = next() % h;
      const float dx = (next() % 200) / 100.0f - 1, dy = (next() % 200) / 100.0f - 1;
      const int len = 10 + next() % 60;
      const int thick = 1 + next() % 3;
      for (int i = 0; i < len; ++i) {
        for (int t = 0; t < thick; ++t) {
          const auto px = static_cast<int64_t>(x + t), py = static_cast<int64_t>(y);
          if (px >= 0 && py >= 0 && px < static_cast<int64_t>(w) && py < static_cast<int64_t>(h)) img.set(px, py, kBlack);
        }
        x += dx;
        y += dy;
      }
    }
    const uint64_t sx = next() % w, sy = next() % h;
    std::vector<uint8_t> plain, gap;
    ASSERT_TRUE(compute_fill_mask(plain, img.px, w, h, sx, sy, 0, {}, {}, false));
    FillRegionOptions o;
    o.close_gap = 1 + next() % 8;
    o.wall_canvas_edge = next() % 2;
    auto b = compute_fill_mask(gap, img.px, w, h, sx, sy, 0, {}, o, false);
    ASSERT_TRUE(b) << "image " << img_i;
    FillBounds seen;
    for (uint64_t i = 0; i < w * h; ++i) {
      ASSERT_LE(gap[i], plain[i]) << "image " << img_i << " pixel " << i;
      if (gap[i]) seen.add(i % w, i / w);
    }
    EXPECT_EQ(seen, *b) << "bounds match the mask, image " << img_i;
  }
}

}  // namespace
}  // namespace tamsel::paint

namespace tamsel::paint {
namespace {

TEST(GapFill, ThinCorridorWithoutCoreIsFilledByTheCut) {
  Image img(60, 30);
  for (uint64_t x = 0; x < 60; ++x) {
    img.set(x, 10, kBlack);
    img.set(x, 14, kBlack);
  }
  std::vector<uint8_t> plain, gap;
  ASSERT_TRUE(compute_fill_mask(plain, img.px, 60, 30, 30, 12, 0, {}, {}, false));
  FillRegionOptions o;
  o.close_gap = 8;
  auto b = compute_fill_mask(gap, img.px, 60, 30, 30, 12, 0, {}, o, false);
  ASSERT_TRUE(b);
  EXPECT_EQ((FillBounds{true, 0, 11, 59, 13}), *b);
  EXPECT_EQ(gap, plain);
}

}  // namespace
}  // namespace tamsel::paint
