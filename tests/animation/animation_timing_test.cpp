// Imported animation timings: the frame-rate and drawing-count limits and the
// 10,000-frame timeline.

#include "animation/animation_timing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace tamsel::animation {
namespace {

constexpr const char* kRateOrCount = "Animation timing has an unsupported frame rate or drawing count.";
constexpr const char* kTooLongOrEmpty =
    "Animation timing needs more than 10,000 timeline frames or contains an empty hold. Split the source into "
    "shorter clips before importing.";

TEST(ValidateAnimationTiming, RefusesWithOneOfTwoTexts) {
  constexpr std::uint32_t kMax32 = std::numeric_limits<std::uint32_t>::max();
  struct Case {
    const char* name;
    std::uint32_t fps;
    std::vector<std::uint32_t> holds;
    const char* error;
  };
  const Case cases[] = {
      {"0 fps", 0, {1}, kRateOrCount},
      {"61 fps", 61, {1}, kRateOrCount},
      {"no drawings", 12, {}, kRateOrCount},
      {"10,001 drawings", 12, std::vector<std::uint32_t>(10'001, 1), kRateOrCount},
      {"one frame too many", 12, {5'000, 5'001}, kTooLongOrEmpty},
      {"an empty hold", 12, {3, 0, 2}, kTooLongOrEmpty},
      {"a sum past 32 bits", 12, {kMax32, kMax32, 2}, kTooLongOrEmpty},
  };
  for (const Case& c : cases) {
    const Result<AnimationTiming> r = validate_animation_timing(c.fps, c.holds);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error().message, c.error) << c.name;
  }
}

TEST(ValidateAnimationTiming, AcceptsTheLimitsThemselves) {
  const Result<AnimationTiming> full = validate_animation_timing(60, {5'000, 5'000});
  ASSERT_TRUE(full.ok());
  EXPECT_EQ(*full, (AnimationTiming{{5'000, 5'000}, 60, 10'000, 0, 0}));
  const Result<AnimationTiming> many = validate_animation_timing(1, std::vector<std::uint32_t>(10'000, 1));
  ASSERT_TRUE(many.ok());
  EXPECT_EQ(many->total_frames, 10'000u);
}

}  // namespace
}  // namespace tamsel::animation
