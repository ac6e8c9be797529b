// The Fill tool's region shaping: symmetric seeds, growth and shrink in the
// three modes, the anti-aliased edge and the paint image.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "paint/fill_shaping.h"

namespace tamsel::paint {
namespace {

struct ShapingCanvas {
  std::uint64_t w, h;
  std::vector<std::uint8_t> mask;
  std::vector<std::uint8_t> rgba;
  ShapingCanvas(std::uint64_t w_, std::uint64_t h_) : w(w_), h(h_), mask(w_ * h_, 0), rgba(w_ * h_ * 4, 255) {}
  void region(std::uint64_t x0, std::uint64_t y0, std::uint64_t x1, std::uint64_t y1) {
    for (std::uint64_t y = y0; y <= y1; ++y)
      for (std::uint64_t x = x0; x <= x1; ++x) mask[y * w + x] = 1;
  }
  void grey(std::uint64_t x, std::uint64_t y, std::uint8_t v) {
    std::uint8_t* p = &rgba[(y * w + x) * 4];
    p[0] = p[1] = p[2] = v;
    p[3] = 255;
  }
  std::size_t count() const { return static_cast<std::size_t>(std::count(mask.begin(), mask.end(), 1)); }
  bool at(std::uint64_t x, std::uint64_t y) const { return mask[y * w + x] != 0; }
};

TEST(FillSeeds, SymmetricCopiesOnTheCanvasOnceEach) {
  struct Case {
    const char* name;
    SymmetryMode mode;
    float centre_x;
    std::uint64_t x;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> seeds;
  };
  const std::vector<Case> cases{
      {"no symmetry", SymmetryMode::off, 5.0f, 2, {{2, 3}}},
      {"mirror gives a second seed", SymmetryMode::vertical, 5.0f, 2, {{2, 3}, {7, 3}}},
      {"mirror onto the same pixel fills once", SymmetryMode::vertical, 4.5f, 4, {{4, 3}}},
      {"mirror off the canvas fills once", SymmetryMode::vertical, 8.0f, 2, {{2, 3}}},
      {"both mirrors", SymmetryMode::both, 5.0f, 2, {{2, 3}, {7, 3}, {2, 6}, {7, 6}}},
  };
  for (const Case& c : cases) {
    SymmetrySettings s;
    s.mode = c.mode;
    s.center_x = c.centre_x;
    s.center_y = 5.0f;
    EXPECT_EQ(fill_seed_pixels(s, c.x, 3, 10, 10), c.seeds) << c.name;
  }
}

TEST(FillExpand, EvenGrowthFollowsChamferDistance) {
  // One pixel grown by 1 reaches its four neighbours only (a diagonal step
  // costs 4 > 3); by 2 it reaches the 3x3 block and the arms of length 2.
  for (const auto& [n, expected] : std::vector<std::pair<int, std::size_t>>{{1, 5}, {2, 13}}) {
    ShapingCanvas c(9, 9);
    c.region(4, 4, 4, 4);
    const auto r = expand_fill_region(c.mask, 9, 9, {4, 4, 4, 4}, n, 0, c.rgba, false, 1.0f);
    ASSERT_TRUE(r);
    EXPECT_EQ(c.count(), expected) << "grow by " << n;
    EXPECT_EQ(r->x0, 4u - n);
    EXPECT_EQ(r->x1, 4u + n);
  }
  // Beyond the limit the growth stays at 20 pixels.
  ShapingCanvas a(61, 61), b(61, 61);
  a.region(30, 30, 30, 30);
  b.region(30, 30, 30, 30);
  expand_fill_region(a.mask, 61, 61, {30, 30, 30, 30}, 25, 0, a.rgba, false, 1.0f);
  expand_fill_region(b.mask, 61, 61, {30, 30, 30, 30}, 20, 0, b.rgba, false, 1.0f);
  EXPECT_EQ(a.mask, b.mask);
  EXPECT_TRUE(a.at(10, 30));
  EXPECT_FALSE(a.at(9, 30));
}

TEST(FillExpand, ShrinkPullsBackFromTheCanvasEdgeToo) {
  ShapingCanvas c(20, 20);
  c.region(0, 0, 19, 19);
  const auto r = expand_fill_region(c.mask, 20, 20, {0, 0, 19, 19}, -3, 0, c.rgba, false, 1.0f);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->x0, 3u);
  EXPECT_EQ(r->y0, 3u);
  EXPECT_EQ(r->x1, 16u);
  EXPECT_EQ(r->y1, 16u);
  EXPECT_EQ(c.count(), 14u * 14u);
  // A region thinner than twice the shrink vanishes.
  ShapingCanvas thin(20, 20);
  thin.region(5, 5, 9, 14);
  EXPECT_FALSE(expand_fill_region(thin.mask, 20, 20, {5, 5, 9, 14}, -3, 0, thin.rgba, false, 1.0f));
}

TEST(FillExpand, ToDarkestKeepsOnlyDarkerGrownPixels) {
  ShapingCanvas c(10, 3);
  c.region(0, 0, 4, 2);
  c.grey(5, 1, 40);   // darker than the white seed: joins
  c.grey(6, 1, 255);  // as light as the seed: leaves again
  c.grey(5, 0, 250);
  expand_fill_region(c.mask, 10, 3, {0, 0, 4, 2}, 3, 1, c.rgba, false, 1.0f);
  EXPECT_TRUE(c.at(5, 1));
  EXPECT_FALSE(c.at(6, 1));
  EXPECT_TRUE(c.at(5, 0)) << "slightly grey is still darker than white";
}

TEST(FillExpand, UnderLineStopsAtTheLineCentre) {
  // A dark vertical line five pixels wide (columns 6..10) beside the region.
  struct Case {
    int expand;
    std::uint64_t last_column;  // the last line column added
  };
  for (const Case& k : std::vector<Case>{{20, 8}, {2, 7}, {1, 6}}) {
    ShapingCanvas c(20, 5);
    c.region(0, 0, 5, 4);
    for (std::uint64_t y = 0; y < 5; ++y)
      for (std::uint64_t x = 6; x <= 10; ++x) c.grey(x, y, 0);
    expand_fill_region(c.mask, 20, 5, {0, 0, 5, 4}, k.expand, 2, c.rgba, false, 1.0f);
    for (std::uint64_t x = 6; x <= 12; ++x) {
      EXPECT_EQ(c.at(x, 2), x <= k.last_column) << "expand " << k.expand << " column " << x;
    }
  }
}

TEST(FillEdgeAlpha, RadiusTable) {
  ShapingCanvas c(12, 12);
  c.region(2, 2, 9, 9);
  const PixelRect r{2, 2, 9, 9};
  struct Case {
    std::uint8_t aa;
    std::uint8_t edge, inner;  // at (2, 5) and (5, 5)
  };
  for (const Case& k : std::vector<Case>{{0, 255, 255}, {1, 128, 255}, {3, 43, 255}, {7, 255, 255}}) {
    const std::vector<std::uint8_t> a = fill_edge_alpha(c.mask, 12, 12, r, k.aa);
    ASSERT_EQ(a.size(), 64u);
    EXPECT_EQ(a[3 * 8 + 0], k.edge) << "aa " << int(k.aa);
    EXPECT_EQ(a[3 * 8 + 3], k.inner) << "aa " << int(k.aa);
  }
  // A region over the whole canvas has no edge: the border is not outside.
  ShapingCanvas whole(6, 6);
  whole.region(0, 0, 5, 5);
  const auto all = fill_edge_alpha(whole.mask, 6, 6, {0, 0, 5, 5}, 3);
  EXPECT_TRUE(std::all_of(all.begin(), all.end(), [](std::uint8_t v) { return v == 255; }));
}

TEST(FillPaintImage, FlatColourAndGradientColumns) {
  ShapingCanvas c(5, 2);
  c.region(1, 0, 3, 0);
  const PixelRect r{1, 0, 3, 0};
  const std::vector<std::uint8_t> alpha{200, 200, 200};
  const settings::RgbColor fg{10, 20, 30};
  const auto flat = fill_paint_image(c.mask, 5, r, alpha, fg, nullptr);
  EXPECT_EQ(flat, (std::vector<std::uint8_t>{10, 20, 30, 200, 10, 20, 30, 200, 10, 20, 30, 200}));

  const std::vector<settings::ToolGradientStop> ramp{{0.0f, {0, 0, 0}, 255, false}, {1.0f, {255, 255, 255}, 102, false}};
  const auto g = fill_paint_image(c.mask, 5, r, alpha, fg, &ramp);
  EXPECT_EQ(g[0], 0);
  EXPECT_EQ(g[4], 128) << "t = 0.5 gives 127.5, rounded away from zero";
  EXPECT_EQ(g[8], 255);
  EXPECT_EQ(g[3], 200);
  EXPECT_EQ(g[11], 200 * 102 / 255) << "alpha times the stop's alpha, integer division";

  const std::vector<settings::ToolGradientStop> one{{0.4f, {0, 0, 0}, 255, true}};
  const auto single = fill_paint_image(c.mask, 5, r, alpha, fg, &one);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(single[i * 4 + 1], 20) << "a single main-colour stop everywhere";

  // A box one pixel wide uses t = 0.
  ShapingCanvas narrow(3, 1);
  narrow.region(1, 0, 1, 0);
  const auto n = fill_paint_image(narrow.mask, 3, {1, 0, 1, 0}, std::vector<std::uint8_t>{255}, fg, &ramp);
  EXPECT_EQ(n, (std::vector<std::uint8_t>{0, 0, 0, 255}));
}

TEST(FillLightness, StraightAndPremultipliedOverWhite) {
  const std::uint8_t black[4]{0, 0, 0, 255}, clear[4]{0, 0, 0, 0}, half[4]{0, 0, 0, 128};
  EXPECT_FLOAT_EQ(pixel_lightness_over_white(black, false), 0.0f);
  EXPECT_FLOAT_EQ(pixel_lightness_over_white(clear, false), 1.0f);
  EXPECT_FLOAT_EQ(pixel_lightness_over_white(clear, true), 1.0f);
  EXPECT_NEAR(pixel_lightness_over_white(half, true), 1.0f - 128.0f / 255.0f, 1e-6f);
}

}  // namespace
}  // namespace tamsel::paint
