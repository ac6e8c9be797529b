#include "paint/colorize_solver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "pixel_threads.h"

namespace tamsel::paint {
namespace {

using document::ColorizeHint;
using document::ColorizeSettings;

constexpr std::array<std::uint8_t, 4> kCzRed{255, 0, 0, 255};
constexpr std::array<std::uint8_t, 4> kCzBlue{0, 0, 255, 255};
constexpr std::array<std::uint8_t, 4> kCzClear{0, 0, 0, 0};

// A transparent line layer with opaque grey pixels drawn into it.
struct LineArtFixture {
  std::uint32_t w = 0, h = 0;
  std::vector<std::uint8_t> px;
  LineArtFixture(std::uint32_t width, std::uint32_t height) : w(width), h(height), px(std::size_t{w} * h * 4, 0) {}
  // Straight grey g at full alpha is its own premultiplied form; its ink is 255 - g.
  void ink(std::uint32_t x, std::uint32_t y, std::uint8_t g = 0) {
    std::uint8_t* p = &px[(std::size_t{y} * w + x) * 4];
    p[0] = p[1] = p[2] = g;
    p[3] = 255;
  }
  void column(std::uint32_t x, std::uint8_t g = 0) {
    for (std::uint32_t y = 0; y < h; ++y) ink(x, y, g);
  }
};

ColorizeHint cz_dot(float x, float y, std::array<std::uint8_t, 4> color, float width = 2.0f) {
  return ColorizeHint{{{x, y}}, color, width};
}

std::vector<std::uint8_t> cz_solve(LineArtFixture art, const ColorizeSettings& s) {
  return solve_colorize(art.px, art.w, art.h, s);
}

std::array<std::uint8_t, 4> cz_at(const std::vector<std::uint8_t>& out, std::uint32_t w, std::uint32_t x,
                                  std::uint32_t y) {
  const std::uint8_t* p = &out[(std::size_t{y} * w + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

// Every pixel of columns x0..x1 has the colour.
void expect_cz_columns(const std::vector<std::uint8_t>& out, std::uint32_t w, std::uint32_t h, std::uint32_t x0,
                       std::uint32_t x1, std::array<std::uint8_t, 4> color) {
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = x0; x <= x1; ++x) ASSERT_EQ(cz_at(out, w, x, y), color) << x << "," << y;
  }
}

TEST(ColorizeSolver, InkWeighsDarknessByAlpha) {
  EXPECT_EQ(colorize_ink_of(0, 0, 0, 255), 255);
  EXPECT_EQ(colorize_ink_of(255, 255, 255, 255), 0);
  EXPECT_EQ(colorize_ink_of(0, 0, 0, 0), 0);
  EXPECT_EQ(colorize_ink_of(127, 127, 127, 255), 128);
  EXPECT_EQ(colorize_ink_of(0, 0, 0, 128), 128);
}

TEST(ColorizeSolver, StampsDiscsAndSegmentsWithinTheRadius) {
  // A click of width 1 covers the pixel under it (radius floored at 0.75).
  auto one = stamp_colorize_hints(std::vector{cz_dot(5.5f, 5.5f, kCzRed, 1.0f)}, 12, 12);
  ASSERT_FALSE(one.empty());
  EXPECT_EQ(one[5 * 12 + 5], 1);
  EXPECT_EQ(std::count(one.begin(), one.end(), 1), 1);

  // Width 6: every pixel centre within 3 of (10, 10) and none other.
  auto disc = stamp_colorize_hints(std::vector{cz_dot(10.0f, 10.0f, kCzRed, 6.0f)}, 20, 20);
  for (std::uint32_t y = 0; y < 20; ++y) {
    for (std::uint32_t x = 0; x < 20; ++x) {
      const float dx = x + 0.5f - 10.0f, dy = y + 0.5f - 10.0f;
      EXPECT_EQ(disc[y * 20 + x], dx * dx + dy * dy <= 9.0f ? 1 : 0) << x << "," << y;
    }
  }

  // A segment covers the capsule around it; the later hint wins the overlap.
  std::vector hints{ColorizeHint{{{2.0f, 4.0f}, {14.0f, 4.0f}}, kCzRed, 2.0f}, cz_dot(8.0f, 4.0f, kCzBlue, 2.0f)};
  auto line = stamp_colorize_hints(hints, 16, 8);
  EXPECT_EQ(line[3 * 16 + 2], 1);
  EXPECT_EQ(line[4 * 16 + 13], 1);
  EXPECT_EQ(line[4 * 16 + 7], 2);
  EXPECT_EQ(line[1 * 16 + 7], 0);

  // Wholly off the canvas: nothing written.
  EXPECT_TRUE(stamp_colorize_hints(std::vector{cz_dot(-50.0f, 3.0f, kCzRed, 8.0f)}, 16, 8).empty());
}

TEST(ColorizeSolver, NothingToSolveGivesTransparent) {
  LineArtFixture art(16, 8);
  art.column(8);
  const std::vector<std::uint8_t> transparent(16 * 8 * 4, 0);
  ColorizeSettings none;
  EXPECT_EQ(cz_solve(art, none), transparent);
  ColorizeSettings outside;
  outside.hints = {cz_dot(100.0f, 100.0f, kCzRed), cz_dot(-5.0f, 4.0f, kCzBlue, 2.0f)};
  EXPECT_EQ(cz_solve(art, outside), transparent);
  ColorizeSettings short_buffer;
  short_buffer.hints = {cz_dot(4.0f, 4.0f, kCzRed)};
  std::vector<std::uint8_t> too_short(16 * 8 * 4 - 4, 0);
  EXPECT_EQ(solve_colorize(too_short, 16, 8, short_buffer), transparent);
}

TEST(ColorizeSolver, ClosedLinesSeparateTheHintsAndLinePixelsTakeTheFirstNeighbour) {
  LineArtFixture art(32, 12);
  art.column(16);
  ColorizeSettings s;
  s.hints = {cz_dot(4.0f, 6.0f, kCzRed), cz_dot(26.0f, 6.0f, kCzBlue)};
  const auto out = cz_solve(art, s);
  expect_cz_columns(out, 32, 12, 0, 15, kCzRed);
  expect_cz_columns(out, 32, 12, 17, 31, kCzBlue);
  // The line pixel's left neighbour is labelled first.
  expect_cz_columns(out, 32, 12, 16, 16, kCzRed);

  // A closed box: the inside hint fills the inside only.
  LineArtFixture box(24, 24);
  for (std::uint32_t i = 6; i <= 17; ++i) {
    box.ink(i, 6);
    box.ink(i, 17);
    box.ink(6, i);
    box.ink(17, i);
  }
  ColorizeSettings inside;
  inside.hints = {cz_dot(12.0f, 12.0f, kCzRed), cz_dot(2.0f, 2.0f, kCzBlue)};
  const auto boxed = cz_solve(box, inside);
  for (std::uint32_t y = 7; y <= 16; ++y) {
    for (std::uint32_t x = 7; x <= 16; ++x) ASSERT_EQ(cz_at(boxed, 24, x, y), kCzRed);
  }
  EXPECT_EQ(cz_at(boxed, 24, 20, 20), kCzBlue);
  EXPECT_EQ(cz_at(boxed, 24, 6, 12), kCzBlue);  // the box's left edge: its left neighbour is outside
}

TEST(ColorizeSolver, GapsAreCrossedAtTheirInkUnlessAnotherHintIsCheaper) {
  // A line with a grey gap (ink 128) at row 5.
  LineArtFixture art(32, 11);
  art.column(16);
  art.ink(16, 5, 127);
  ColorizeSettings alone;
  alone.hints = {cz_dot(4.0f, 5.0f, kCzRed)};
  expect_cz_columns(cz_solve(art, alone), 32, 11, 0, 31, kCzRed);

  ColorizeSettings both = alone;
  both.hints.push_back(cz_dot(28.0f, 5.0f, kCzBlue));
  const auto out = cz_solve(art, both);
  expect_cz_columns(out, 32, 11, 0, 15, kCzRed);
  expect_cz_columns(out, 32, 11, 17, 31, kCzBlue);

  // A clear hint claims its side and leaves it transparent.
  ColorizeSettings cleared = alone;
  cleared.hints.push_back(cz_dot(28.0f, 5.0f, kCzClear));
  const auto clear_out = cz_solve(art, cleared);
  expect_cz_columns(clear_out, 32, 11, 0, 15, kCzRed);
  expect_cz_columns(clear_out, 32, 11, 17, 31, kCzClear);
}

TEST(ColorizeSolver, LinesStopColorKeepsColourOutOfLighterPixels) {
  LineArtFixture art(24, 8);
  art.column(12);
  ColorizeSettings s;
  s.hints = {cz_dot(3.0f, 4.0f, kCzRed)};
  expect_cz_columns(cz_solve(art, s), 24, 8, 0, 23, kCzRed);

  s.walls = 1;
  s.wall_level = 64;
  const auto walled = cz_solve(art, s);
  expect_cz_columns(walled, 24, 8, 0, 12, kCzRed);
  expect_cz_columns(walled, 24, 8, 13, 23, kCzClear);

  // A line lighter than the wall level (ink 60) does not stop it.
  LineArtFixture faint(24, 8);
  faint.column(12, 195);
  expect_cz_columns(cz_solve(faint, s), 24, 8, 0, 23, kCzRed);
}

TEST(ColorizeSolver, DropLeaksClearsRegionsReachedThroughGapsThatBorderOtherColours) {
  // Three zones split by lines at x = 10 and x = 20, each with a grey gap
  // (ink 128) at row 4. Red and blue both reach the middle zone only through
  // a gap, at the same level, and meet there.
  LineArtFixture art(31, 9);
  art.column(10);
  art.column(20);
  art.ink(10, 4, 127);
  art.ink(20, 4, 127);
  ColorizeSettings s;
  s.hints = {cz_dot(3.0f, 4.0f, kCzRed), cz_dot(27.0f, 4.0f, kCzBlue)};

  const auto kept = cz_solve(art, s);
  EXPECT_EQ(cz_at(kept, 31, 12, 4), kCzRed);
  EXPECT_EQ(cz_at(kept, 31, 18, 4), kCzBlue);

  s.drop_leaks = 1.0f;
  EXPECT_EQ(cz_solve(art, s), kept);

  s.drop_leaks = 0.0f;
  const auto dropped = cz_solve(art, s);
  expect_cz_columns(dropped, 31, 9, 0, 9, kCzRed);
  expect_cz_columns(dropped, 31, 9, 11, 19, kCzClear);
  expect_cz_columns(dropped, 31, 9, 21, 30, kCzBlue);

  // A region reached through a gap that borders only lines is no leak.
  ColorizeSettings lone;
  lone.hints = {cz_dot(3.0f, 4.0f, kCzRed)};
  lone.drop_leaks = 0.0f;
  expect_cz_columns(cz_solve(art, lone), 31, 9, 0, 30, kCzRed);
}

TEST(ColorizeSolver, SameResultOnOneAndEightThreads) {
  // Anti-aliased, partly transparent strokes, so the un-premultiply step
  // runs on the pool (the buffer is well over 131,072 bytes).
  constexpr std::uint32_t kW = 320, kH = 256;
  LineArtFixture art(kW, kH);
  for (std::uint32_t y = 0; y < kH; ++y) {
    for (std::uint32_t x = 0; x < kW; ++x) {
      const double d1 = std::fabs(std::hypot(x - 120.0, y - 128.0) - 70.0);
      const double d2 = std::fabs(std::hypot(x - 220.0, y - 110.0) - 60.0);
      const double d = std::min(d1, d2);
      if (d >= 2.5) continue;
      // Leave a gap in the first circle to make a leak.
      if (x > 185 && x < 192 && y > 120 && y < 136) continue;
      const auto a = static_cast<std::uint8_t>(255.0 * (1.0 - d / 2.5));
      std::uint8_t* p = &art.px[(std::size_t{y} * kW + x) * 4];
      p[0] = p[1] = p[2] = static_cast<std::uint8_t>(a / 8);
      p[3] = a;
    }
  }
  ColorizeSettings s;
  s.hints = {cz_dot(120.0f, 128.0f, kCzRed, 12.0f), cz_dot(230.0f, 100.0f, kCzBlue, 12.0f),
             ColorizeHint{{{10.0f, 10.0f}, {300.0f, 240.0f}}, {0, 200, 0, 255}, 4.0f}};
  s.drop_leaks = 0.3f;
  s.walls = 1;
  const auto [one, many] = on_one_and_many_threads([&] { return cz_solve(art, s); });
  EXPECT_EQ(one, many);
  EXPECT_EQ(cz_at(one, kW, 120, 128), kCzRed);
}

}  // namespace
}  // namespace tamsel::paint
