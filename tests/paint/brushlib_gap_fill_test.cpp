// The gap-closing fill on curved and straight line art: a gap holds from the
// setting that matches its width on, and never leaks again at a larger one.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "paint/fill_mask.h"

namespace tamsel::paint {
namespace {

struct LineArt {
  uint64_t size = 0;
  std::vector<uint8_t> px;
  void ink(uint64_t x, uint64_t y) {
    uint8_t* p = &px[(y * size + x) * 4];
    p[0] = p[1] = p[2] = 0;
  }
  bool inked(uint64_t x, uint64_t y) const { return px[(y * size + x) * 4] == 0; }
};

LineArt white_art(uint64_t size) { return LineArt{size, std::vector<uint8_t>(size * size * 4, 255)}; }

// A ring of `radius` and line width `line` about the image centre, with a gap
// of `gap` pixels cut across it in the direction `degrees` (0 right, 90 down).
LineArt curved_ring_with_gap(double radius, double line, double gap, double degrees) {
  LineArt art = white_art(static_cast<uint64_t>(2 * radius + 30));
  const double c = static_cast<double>(art.size) / 2, a = degrees * std::numbers::pi / 180;
  for (uint64_t y = 0; y < art.size; ++y) {
    for (uint64_t x = 0; x < art.size; ++x) {
      const double dx = static_cast<double>(x) + 0.5 - c, dy = static_cast<double>(y) + 0.5 - c;
      if (std::fabs(std::hypot(dx, dy) - radius) > line / 2) continue;
      const double along = dx * std::cos(a) + dy * std::sin(a), across = -dx * std::sin(a) + dy * std::cos(a);
      if (along > 0 && std::fabs(across) < gap / 2) continue;
      art.ink(x, y);
    }
  }
  return art;
}

// The open width of the ring's gap: the shortest distance between the two line
// ends' pixel centres, less one pixel.
double ring_gap_width(const LineArt& art, double degrees) {
  const double c = static_cast<double>(art.size) / 2, a = degrees * std::numbers::pi / 180;
  std::vector<std::pair<double, double>> ends[2];
  for (uint64_t y = 0; y < art.size; ++y) {
    for (uint64_t x = 0; x < art.size; ++x) {
      if (!art.inked(x, y)) continue;
      double t = std::atan2(static_cast<double>(y) + 0.5 - c, static_cast<double>(x) + 0.5 - c) - a;
      t = std::remainder(t, 2 * std::numbers::pi);
      if (std::fabs(t) < 0.6) ends[t > 0 ? 0 : 1].emplace_back(x, y);
    }
  }
  double best = 1e9;
  for (const auto& [ax, ay] : ends[0]) {
    for (const auto& [bx, by] : ends[1]) best = std::min(best, std::hypot(ax - bx, ay - by) - 1);
  }
  return best;
}

// True when the fill from the ring's centre spills round the outside of the
// ring, beyond the bulge a bridge may push past the line at the gap itself.
bool ring_fill_leaks(const LineArt& art, double radius, double line, double degrees, uint32_t setting) {
  FillRegionOptions o;
  o.close_gap = setting;
  std::vector<uint8_t> mask;
  const auto b = compute_fill_mask(mask, art.px, art.size, art.size, art.size / 2, art.size / 2, 0, {}, o, false);
  EXPECT_TRUE(b && b->found);
  const double c = static_cast<double>(art.size) / 2, a = degrees * std::numbers::pi / 180;
  for (uint64_t k = 0; k < mask.size(); ++k) {
    if (!mask[k]) continue;
    const double dx = static_cast<double>(k % art.size) + 0.5 - c, dy = static_cast<double>(k / art.size) + 0.5 - c;
    if (std::hypot(dx, dy) > radius + line / 2 + 1.5 && dx * std::cos(a) + dy * std::sin(a) < 0) return true;
  }
  return false;
}

TEST(GapFillRings, AGapHoldsFromItsWidthOnAndNeverLeaksAgain) {
  struct Ring {
    double radius, line, gap, degrees;
  };
  std::vector<Ring> rings;
  for (double radius : {20.0, 35.0}) {
    for (double line : {1.5, 2.5, 4.0}) {
      for (double gap : {4.0, 6.3, 9.0}) {
        for (double degrees : {0.0, 45.0, 200.0}) rings.push_back({radius, line, gap, degrees});
      }
    }
  }
  rings.push_back({30, 2.5, 6.3, 135});  // a diagonal gap that once leaked at every setting
  for (const Ring& r : rings) {
    const LineArt art = curved_ring_with_gap(r.radius, r.line, r.gap, r.degrees);
    const double width = ring_gap_width(art, r.degrees);
    std::string seen;
    bool held = false;
    for (uint32_t setting = 1; setting <= 16; ++setting) {
      const bool leaks = ring_fill_leaks(art, r.radius, r.line, r.degrees, setting);
      seen += leaks ? 'L' : '.';
      if (leaks) {
        EXPECT_FALSE(held) << "a larger setting leaks where a smaller one held";
        // A diagonal gap's pixels may pass a disc a fraction wider than the
        // gap; from a whole pixel above its width every gap holds.
        EXPECT_GT(width + 1, setting) << "a gap narrower than the setting leaks";
      }
      held = held || !leaks;
    }
    EXPECT_TRUE(held) << "radius " << r.radius << " line " << r.line << " gap " << r.gap << " at " << r.degrees
                      << " degrees, width " << width << ": " << seen;
  }
}

TEST(GapFillRings, VerticalGapOfFourHoldsFromFourToSixteen) {
  const LineArt art = curved_ring_with_gap(35, 2.5, 4, 0);
  std::string seen;
  for (uint32_t setting = 1; setting <= 16; ++setting) seen += ring_fill_leaks(art, 35, 2.5, 0, setting) ? 'L' : '.';
  EXPECT_EQ(seen, "LLL.............");
}

// A square outline with `gap` pixels cut out of one side's middle (0 right,
// 1 bottom, 2 left, 3 top): the gap holds exactly from the setting `gap` on,
// as it always has on straight lines.
TEST(GapFillStraight, AGapHoldsExactlyFromItsWidthOn) {
  for (uint64_t line : {1, 2, 3, 5}) {
    for (uint64_t gap : {1, 2, 3, 4, 6, 9}) {
      for (int side = 0; side < 4; ++side) {
        LineArt art = white_art(90);
        for (uint64_t y = 20; y < 70 + line; ++y) {
          for (uint64_t x = 20; x < 70 + line; ++x) {
            if (x >= 20 + line && x < 70 && y >= 20 + line && y < 70) continue;
            const uint64_t along = side % 2 == 0 ? y : x;
            const bool on_side = side == 0 ? x >= 70 : side == 1 ? y >= 70 : side == 2 ? x < 20 + line : y < 20 + line;
            if (on_side && along >= 45 && along < 45 + gap) continue;
            art.ink(x, y);
          }
        }
        for (uint32_t setting = 1; setting <= 16; ++setting) {
          FillRegionOptions o;
          o.close_gap = setting;
          std::vector<uint8_t> mask;
          const auto b = compute_fill_mask(mask, art.px, 90, 90, 40, 40, 0, {}, o, false);
          ASSERT_TRUE(b && b->found);
          EXPECT_EQ(mask[90 + 1] == 1, setting < gap)
              << "line " << line << " gap " << gap << " side " << side << " setting " << setting;
        }
      }
    }
  }
}

}  // namespace
}  // namespace tamsel::paint
