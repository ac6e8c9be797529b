// Stroke width profile presets: matching, applying and changing the taper.
#include "vector/width_profile.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace tamsel::vector {
namespace {

void expect_points(const WidthProfile& got, const std::vector<WidthPoint>& want) {
  ASSERT_TRUE(got.has_value());
  ASSERT_EQ(got->size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR((*got)[i].position, want[i].position, 1e-6) << i;
    EXPECT_NEAR((*got)[i].width, want[i].width, 1e-6) << i;
  }
}

TEST(WidthProfile, MatchesPresetsByShapeWithinAThousandth) {
  const struct {
    std::vector<WidthPoint> points;
    std::uint8_t preset;
    float strength;
  } cases[] = {
      {{{0, 1}, {1, 0.4f}}, 0, 0.6f},
      {{{0, 0.4f}, {1, 1}}, 1, 0.6f},
      {{{0, 1}, {1, 1}}, 0, 0},  // both tests pass: the first wins
      {{{0, 0.5f}, {0.5f, 1}, {1, 0.5005f}}, 2, 0.5f},
      {{{0, 0.5f}, {0.5f, 1}, {1, 0.502f}}, kNoWidthPreset, 0},
      {{{0, 0.4f}, {0.3f, 1}, {0.5f, 1}, {0.7f, 1}, {1, 0.4f}}, 3, 0.6f},
      {{{0, 1}, {0.25f, 0.3f}, {0.5f, 1}, {0.75f, 0.3f}, {1, 1}}, 4, 0.7f},
      {{{0, 1}, {0.25f, 0.3f}, {0.5f, 1}, {0.75f, 0.4f}, {1, 1}}, kNoWidthPreset, 0},
      {{{0, 1.5f}, {1, 1}}, 1, 0},  // a width above 1 gives strength 0
      {{{0, 1}, {0.5f, 0.5f}, {0.7f, 1}, {1, 1}}, kNoWidthPreset, 0},
      {{}, kNoWidthPreset, 0},
  };
  for (const auto& c : cases) {
    const WidthPresetMatch m = match_width_profile_preset(c.points);
    EXPECT_EQ(m.preset, c.preset) << c.points.size() << " points";
    if (c.preset != kNoWidthPreset) {
      EXPECT_NEAR(m.strength, c.strength, 1e-5);
    }
  }
}

TEST(WidthProfile, ApplyingKeepsTheStrengthOfAPresetAndStartsFullOtherwise) {
  WidthProfile taper_both = std::vector<WidthPoint>{{0, 0.4f}, {0.5f, 1}, {1, 0.4f}};
  apply_width_profile_preset(3, taper_both);
  expect_points(taper_both, {{0, 0.4f}, {0.3f, 1}, {0.5f, 1}, {0.7f, 1}, {1, 0.4f}});

  WidthProfile uniform;
  apply_width_profile_preset(0, uniform);
  expect_points(uniform, {{0, 1}, {1, kNarrowestWidth}});

  WidthProfile custom = std::vector<WidthPoint>{{0, 1}, {0.2f, 0.5f}, {1, 1}};
  apply_width_profile_preset(4, custom);
  expect_points(custom, {{0, 1}, {0.25f, kNarrowestWidth}, {0.5f, 1}, {0.75f, kNarrowestWidth}, {1, 1}});

  apply_width_profile_preset(kNoWidthPreset, custom);
  EXPECT_FALSE(custom.has_value());
  WidthProfile unknown = std::vector<WidthPoint>{{0, 1}, {1, 0.5f}};
  apply_width_profile_preset(7, unknown);
  expect_points(unknown, {{0, 1}, {1, 0.5f}});
}

TEST(WidthProfile, TaperStrengthIsClampedAndNeverRewritesACustomProfile) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float strength;
    float narrow;
  } cases[] = {{2, kNarrowestWidth}, {-1, 1}, {0.25f, 0.75f}, {nan, kNarrowestWidth}};
  for (const auto& c : cases) {
    WidthProfile p = std::vector<WidthPoint>{{0, 0.4f}, {1, 1}};
    set_width_profile_taper(c.strength, p);
    expect_points(p, {{0, c.narrow}, {1, 1}});
  }
  // Strength 0 keeps the profile (all widths 1), which still reads as the preset.
  WidthProfile zero = std::vector<WidthPoint>{{0, 1}, {0.5f, 1}, {1, 1}};
  set_width_profile_taper(0.5f, zero);
  expect_points(zero, {{0, 0.5f}, {0.5f, 1}, {1, 0.5f}});

  const std::vector<WidthPoint> four{{0, 1}, {0.3f, 0.2f}, {0.6f, 0.8f}, {1, 1}};
  WidthProfile custom = four;
  set_width_profile_taper(0.5f, custom);
  EXPECT_EQ(custom, WidthProfile(four));
  WidthProfile uniform;
  set_width_profile_taper(0.5f, uniform);
  EXPECT_FALSE(uniform.has_value());
}

}  // namespace
}  // namespace tamsel::vector
