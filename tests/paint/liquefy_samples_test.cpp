#include "paint/liquefy_samples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace tamsel::paint {
namespace {

TEST(LiquefySettings, SizeAndStrengthClampAndBrushGeometry) {
  EXPECT_EQ(clamp_liquefy_size(8.0f), 12.0f);
  EXPECT_EQ(clamp_liquefy_size(2000.0f), 1024.0f);
  EXPECT_EQ(clamp_liquefy_strength(-1.0f), 0.0f);
  EXPECT_EQ(clamp_liquefy_strength(2.0f), 1.0f);
  EXPECT_EQ(clamp_liquefy_size(std::numeric_limits<float>::quiet_NaN()), 12.0f);

  struct Case {
    float size, radius, spacing, first_step;
    std::uint32_t side;
  };
  const Case cases[] = {{12, 6, 1, 1, 21}, {1024, 512, 51.2f, 8, 1286}, {1, 1, 1, 1, 9}, {128, 64, 6.4f, 6.4f, 166}};
  for (const Case& c : cases) {
    const LiquefyBrushGeometry g = liquefy_brush_geometry(c.size);
    EXPECT_FLOAT_EQ(g.radius, c.radius) << c.size;
    EXPECT_FLOAT_EQ(g.spacing, c.spacing) << c.size;
    EXPECT_FLOAT_EQ(g.first_step, c.first_step) << c.size;
    EXPECT_EQ(g.dab_side, c.side) << c.size;
  }
}

TEST(LiquefySettings, MemoryEstimateSaturatesAndRefusesHugeCanvases) {
  // One target on 300 x 200: two tiles, one 16 MiB group.
  EXPECT_EQ(liquefy_memory_estimate(300, 200, 1, 21), 300ull * 200 * 4 + 16ull * 1024 * 1024 + 2 * 262'144 + 21 * 21 * 4);
  EXPECT_GT(liquefy_memory_estimate(20'000, 20'000, 1, 21), kLiquefyMemoryBudget);
  EXPECT_LT(liquefy_memory_estimate(4096, 4096, 1, 1286), kLiquefyMemoryBudget);
  EXPECT_EQ(liquefy_memory_estimate(4'000'000'000u, 4'000'000'000u, ~0ull, 4'000'000'000u), ~0ull);
}

TEST(LiquefySampler, SamplesAreSpacedAndTheFirstCarriesItsShare) {
  // Size 1024: spacing 51.2, first step 8.
  LiquefySampler s(liquefy_brush_geometry(1024));
  std::vector<LiquefySample> out;
  s.press(0, 0, 1.0f, false);
  s.move(120, 0, 0.0f, false, out);
  ASSERT_EQ(out.size(), 3u);  // at 8, 59.2 and 110.4
  EXPECT_FLOAT_EQ(out[0].x, 8.0f);
  EXPECT_FLOAT_EQ(out[0].weight, 8.0f / 51.2f);
  EXPECT_FLOAT_EQ(out[0].delta_x, 8.0f);
  EXPECT_NEAR(out[0].pressure, 1.0f - 8.0f / 120.0f, 1e-6);
  EXPECT_FLOAT_EQ(out[1].x, 59.2f);
  EXPECT_FLOAT_EQ(out[1].weight, 1.0f);
  EXPECT_NEAR(out[2].delta_x, 51.2f, 1e-4);
  // 9.6 of the next step is travelled: 41.6 remain.
  EXPECT_NEAR(s.remaining(), 51.2f - 9.6f, 1e-4);

  // The release draws the partial step with its share.
  s.flush(out);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_FLOAT_EQ(out[3].x, 120.0f);
  EXPECT_NEAR(out[3].weight, 9.6f / 51.2f, 1e-5);
  EXPECT_FALSE(s.has_pending());
}

TEST(LiquefySampler, StillnessAltAndHeldSamples) {
  LiquefySampler s(liquefy_brush_geometry(12));  // spacing 1
  std::vector<LiquefySample> out;
  s.press(10, 10, 0.5f, false);
  // No motion: nothing drawn, and the release has no partial step to draw.
  s.move(10, 10.00001f, 0.5f, true, out);
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(s.alt_held());  // Alt counts only with motion
  // Alt pressed midway marks only the samples after it.
  s.move(12, 10, 0.5f, false, out);
  s.move(14, 10, 0.5f, true, out);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_FALSE(out[0].alt || out[1].alt);
  EXPECT_TRUE(out[2].alt && out[3].alt);
  EXPECT_TRUE(s.alt_held());
  // A held pointer adds samples without motion at the pending point.
  s.hold(2, false, out);
  ASSERT_EQ(out.size(), 6u);
  EXPECT_EQ(out[5], (LiquefySample{14, 10, 0, 0, 0.5f, 1.0f, false}));
  // Non-finite input changes nothing.
  s.move(std::numeric_limits<float>::infinity(), 0, 1, false, out);
  EXPECT_EQ(out.size(), 6u);
  s.flush(out);
  s.hold(1, false, out);  // nothing pending after the release
  EXPECT_EQ(out.size(), 6u);
}

TEST(LiquefySampler, RepeatTicksAddUpToFourSamples) {
  using std::chrono::nanoseconds;
  const std::pair<std::int64_t, std::size_t> cases[] = {
      {0, 1}, {16'666'666, 1}, {16'666'667, 2}, {50'000'001, 4}, {1'000'000'000, 4}};
  for (const auto& [elapsed, samples] : cases) {
    const LiquefyRepeatTick t = liquefy_repeat_tick(nanoseconds(elapsed));
    EXPECT_EQ(t.samples, samples) << elapsed;
    EXPECT_GT(t.advance.count(), elapsed) << elapsed;
    EXPECT_EQ(t.advance.count() % kLiquefyRepeatPeriod.count(), 0) << elapsed;
  }
}

}  // namespace
}  // namespace tamsel::paint
