#include "document/adjustment_params.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace tamsel::document {
namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

template <class T>
T sanitized(T payload) {
  AdjustmentParams p{payload};
  sanitize_adjustment_params(p);
  return std::get<T>(p.payload);
}

TEST(AdjustmentParams, TagsFollowKindOrderAndDefaults) {
  for (std::uint16_t k = 0; k < kAdjustmentKindCount; ++k) {
    const AdjustmentParams p = default_adjustment_params(static_cast<AdjustmentKind>(k));
    EXPECT_EQ(static_cast<std::uint16_t>(p.kind()), k);
    AdjustmentParams copy = clone_adjustment_params(p);
    EXPECT_TRUE(adjustment_params_eq(copy, p));
    sanitize_adjustment_params(copy);  // defaults are already sane
    EXPECT_TRUE(adjustment_params_eq(copy, p)) << k;
  }
  const auto bw = std::get<BlackWhiteParams>(default_adjustment_params(AdjustmentKind::BlackWhite).payload);
  EXPECT_EQ(bw.tint[0], 225.00045776367188);
  EXPECT_EQ(bw.magentas, 80);
  EXPECT_EQ(std::get<PhotoFilterParams>(default_adjustment_params(AdjustmentKind::PhotoFilter).payload).lab_b, 12000);
  EXPECT_EQ(std::get<PosterizeParams>(default_adjustment_params(AdjustmentKind::Posterize).payload).levels, 6u);
  // NaN fields never compare equal.
  AdjustmentParams a{LevelsParams{kNaN, 1, 1, 0, 1}};
  EXPECT_FALSE(adjustment_params_eq(a, a));
  EXPECT_FALSE(adjustment_params_eq(default_adjustment_params(AdjustmentKind::Levels),
                                    default_adjustment_params(AdjustmentKind::Exposure)));
}

TEST(AdjustmentParams, CurvesRepair) {
  CurvesParams c;
  c.channels[0].count = 1;
  c.channels[1].count = 17;
  c.channels[2].count = 3;
  c.channels[2].points[0] = {0.9f, 0.1f};
  c.channels[2].points[1] = {0.1f, 0.2f};
  c.channels[2].points[2] = {0.5f, 0.3f};
  c.channels[3].count = 3;
  c.channels[3].points[0] = {0, 0};
  c.channels[3].points[1] = {kNaN, kNaN};
  c.channels[3].points[2] = {1, 1};
  c.channels[3].points[5] = {kInf, 0.5f};
  const CurvesParams s = sanitized(c);
  EXPECT_EQ(s.channels[0], CurveChannel{});
  EXPECT_EQ(s.channels[1], CurveChannel{});
  EXPECT_EQ(s.channels[2].points[0], (CurvePoint{0.1f, 0.2f}));
  EXPECT_EQ(s.channels[2].points[1], (CurvePoint{0.5f, 0.3f}));
  EXPECT_EQ(s.channels[2].points[2], (CurvePoint{0.9f, 0.1f}));
  EXPECT_EQ(s.channels[3].points[1], (CurvePoint{0.5f, 0.5f}));
  EXPECT_EQ(s.channels[3].points[5], (CurvePoint{0, 0}));

  CurveChannel clamp;
  clamp.points[1] = {2.0f, -1.0f};
  EXPECT_TRUE(sanitize_curves_points(clamp));
  EXPECT_EQ(clamp.points[1], (CurvePoint{1, 0}));
  EXPECT_FALSE(sanitize_curves_points(clamp));
}

TEST(AdjustmentParams, CurvesBuiltFromImportedPoints) {
  using Points = std::vector<CurvePoint>;
  std::vector<CurvePoint> twenty;
  for (int i = 19; i >= 0; --i) twenty.push_back({static_cast<float>(i) / 19, static_cast<float>(19 - i) / 19});
  Points first_sixteen;
  for (int i = 0; i < 16; ++i) first_sixteen.push_back({static_cast<float>(i) / 19, static_cast<float>(19 - i) / 19});
  struct Case {
    const char* what;
    Points in, out;  // out empty: the identity curve
  };
  const Case cases[] = {
      {"one point", {{0.5f, 0.5f}}, {}},
      {"no point", {}, {}},
      {"only non-finite points", {{kNaN, 0.2f}, {0.3f, kNaN}, {kInf, 1}}, {}},
      {"a point closer than 1/255 in x", {{0, 0}, {0.001f, 0.9f}, {1, 1}}, {{0, 0}, {1, 1}}},
      {"exactly 1/255 apart", {{0, 0}, {1.0f / 255.0f, 0.5f}}, {{0, 0}, {1.0f / 255.0f, 0.5f}}},
      {"clamped into the unit square", {{-1, 2}, {2, -1}}, {{0, 1}, {1, 0}}},
      {"equal x keeps the first given", {{0.5f, 0.1f}, {0.5f, 0.9f}, {0, 0}}, {{0, 0}, {0.5f, 0.1f}}},
      {"the first sixteen after sorting", twenty, first_sixteen},
  };
  for (const Case& c : cases) {
    const CurveChannel built = build_curves_points(c.in);
    if (c.out.empty()) {
      EXPECT_EQ(built, CurveChannel{}) << c.what;
      continue;
    }
    CurveChannel want;
    want.points = {};
    want.count = static_cast<std::uint8_t>(c.out.size());
    std::copy(c.out.begin(), c.out.end(), want.points.begin());
    EXPECT_EQ(built, want) << c.what;
    CurveChannel again = built;
    EXPECT_FALSE(sanitize_curves_points(again)) << c.what;  // what is built is already valid
  }
}

TEST(AdjustmentParams, GradientMapRepair) {
  GradientMapStops nine;
  nine.count = 9;
  nine.slots[0].color = {5, 5, 5};
  EXPECT_EQ(sanitized(nine), GradientMapStops{});

  GradientMapStops three;
  three.count = 3;
  three.selected = 7;
  three.slots[0] = {0.6f, {1, 1, 1}};
  three.slots[1] = {1.7f, {2, 2, 2}};  // clamped to 1 before the order check
  three.slots[2] = {0.2f, {3, 3, 3}};
  three.slots[6].position = kNaN;
  const GradientMapStops s = sanitized(three);
  EXPECT_EQ(s.selected, 2);
  EXPECT_EQ(s.slots[0], (GradientMapSlot{0.2f, {3, 3, 3}}));
  EXPECT_EQ(s.slots[1], (GradientMapSlot{0.6f, {1, 1, 1}}));
  EXPECT_EQ(s.slots[2], (GradientMapSlot{1.0f, {2, 2, 2}}));
  EXPECT_EQ(s.slots[6].position, 0.0f);

  GradientMapStops nan_pos;
  nan_pos.count = 3;
  nan_pos.slots[1].position = kNaN;
  nan_pos.slots[2] = {1, {255, 255, 255}};
  EXPECT_EQ(sanitized(nan_pos).slots[1].position, 0.5f);
}

TEST(AdjustmentParams, ScalarRepairs) {
  const LevelsParams l = sanitized(LevelsParams{kNaN, kInf, kNaN, kNaN, -kInf});
  EXPECT_EQ(l, (LevelsParams{0, 1, 1, 0, 1}));
  EXPECT_EQ(sanitized(LevelsParams{0, 1, 50, 0, 1}).gamma, 50.0f);  // limited only when compiled
  EXPECT_EQ(sanitized(SharpenParams{9, 0.1f, 3, 1}), (SharpenParams{4, 0.5f, 3, 1}));
  EXPECT_EQ(sanitized(SharpenParams{kNaN, kNaN, 0, 0}), (SharpenParams{1, 2, 0, 0}));
  EXPECT_EQ(sanitized(GaussianBlurParams{-3}).radius, 0.0f);
  EXPECT_EQ(sanitized(GaussianBlurParams{kNaN}).radius, 0.0f);
  EXPECT_EQ(sanitized(GaussianBlurParams{100}).radius, 85.0f);
  EXPECT_EQ(sanitized(MedianParams{0}).radius, 1u);
  EXPECT_EQ(sanitized(MedianParams{5}).radius, 2u);
  EXPECT_EQ(sanitized(MotionBlurParams{kNaN, 500}), (MotionBlurParams{0, 128}));
  EXPECT_EQ(sanitized(ThresholdParams{kNaN}).level, 0.5f);
  EXPECT_EQ(sanitized(ExposureParams{kNaN, kInf, kNaN}), (ExposureParams{0, 0, 1}));
  EXPECT_EQ(sanitized(HueSaturationParams{kNaN, kNaN, kNaN}), (HueSaturationParams{0, 0, 0}));
  EXPECT_EQ(sanitized(BrightnessContrastParams{kNaN, kInf}), (BrightnessContrastParams{0, 0}));
  ColorBalanceParams cb;
  cb.midtones[1] = kNaN;
  cb.highlights[2] = 0.3f;
  EXPECT_EQ(sanitized(cb).midtones[1], 0.0f);
  EXPECT_EQ(sanitized(cb).highlights[2], 0.3f);
  BlackWhiteParams bw;
  bw.tint[1] = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(sanitized(bw).tint[1], 0.0);
  // Integer kinds are left alone here.
  EXPECT_EQ(sanitized(PosterizeParams{300}).levels, 300u);
}

}  // namespace
}  // namespace tamsel::document

namespace tamsel::document {
namespace {

TEST(AdjustmentParams, SampleMarginOfEachNeighbourhoodKind) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    AdjustmentParams params;
    std::uint32_t margin;
  };
  const Case cases[] = {
      {default_adjustment_params(AdjustmentKind::Levels), 0},
      {{GaussianBlurParams{0.49f}}, 0},
      {{GaussianBlurParams{0.5f}}, 2},  // ceil(1.5)
      {{GaussianBlurParams{8.0f}}, 24},
      {{GaussianBlurParams{nan}}, 0},
      {{GaussianBlurParams{3e9f}}, UINT32_MAX},  // saturates
      {{MotionBlurParams{0.0f, 1}}, 0},
      {{MotionBlurParams{0.0f, 2}}, 2},
      {{MotionBlurParams{0.0f, 25}}, 13},
      {{SharpenParams{0.0f, 2.0f}}, 0},  // no amount, no reach
      {{SharpenParams{1e-30f, 0.1f}}, 2},  // radius taken as at least 0.5
      {{SharpenParams{1.0f, 2.0f}}, 6},
      {{SharpenParams{1.0f, inf}}, 0},
      {{SharpenParams{inf, 2.0f}}, 0},
      {{MedianParams{2}}, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(adjustment_sample_margin(c.params), c.margin) << static_cast<int>(c.params.kind());
  }
}

}  // namespace
}  // namespace tamsel::document
