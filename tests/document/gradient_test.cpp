#include "document/gradient.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tamsel::document {
namespace {

TEST(Gradient, NormalizeClampsSortsAndCuts) {
  GradientRamp r;
  r.stops = {{0.8f, {1, 0, 0, 255}, 0}, {std::nanf(""), {2, 0, 0, 255}, 0}, {1.5f, {3, 0, 0, 255}, 0}};
  normalize_gradient_stops(r);
  ASSERT_EQ(r.stops.size(), 3u);
  EXPECT_EQ(r.stops[0].offset, 0.0f);
  EXPECT_EQ(r.stops[0].color.r, 2);
  EXPECT_EQ(r.stops[1].offset, 0.8f);
  EXPECT_EQ(r.stops[2].offset, 1.0f);

  GradientRamp many;
  for (int i = 0; i < 20; ++i) many.stops.push_back({static_cast<float>(19 - i) / 19.0f, {static_cast<std::uint8_t>(i), 0, 0, 255}, 0});
  normalize_gradient_stops(many);
  ASSERT_EQ(many.stops.size(), 16u);
  EXPECT_EQ(many.stops.front().color.r, 19);  // the smallest offsets are kept
  EXPECT_EQ(many.stops.back().offset, 15.0f / 19.0f);

  GradientRamp single;
  single.stops = {{0.3f, {9, 9, 9, 9}, 0}};
  normalize_gradient_stops(single);
  EXPECT_EQ(single.stops, default_gradient_stops());

  const GradientRamp built = build_gradient_stops(std::vector<PlainGradientStop>{{1, {0, 0, 0, 255}}, {0, {255, 255, 255, 255}}});
  EXPECT_EQ(built.dither, 1);
  EXPECT_EQ(built.stops[0].color.r, 255);
  EXPECT_EQ(built.stops[0].use_main, 0);
}

TEST(Gradient, SampleStops) {
  const std::vector<GradientStop> rb = {{0, {255, 0, 0, 255}, 0}, {1, {0, 0, 255, 255}, 0}};
  EXPECT_EQ(sample_gradient_stops(rb, 0.5f, {}), (Rgba8{128, 0, 128, 255}));
  EXPECT_EQ(sample_gradient_stops(rb, -1.0f, {}), (Rgba8{255, 0, 0, 255}));
  EXPECT_EQ(sample_gradient_stops(rb, 2.0f, {}), (Rgba8{0, 0, 255, 255}));
  EXPECT_EQ(sample_gradient_stops({}, 0.5f, {1, 2, 3}), (Rgba8{1, 2, 3, 255}));
  // use_main takes the main colour's channels and keeps its own alpha.
  EXPECT_EQ(sample_gradient_stops(default_gradient_stops(), 1.0f, {10, 20, 30}), (Rgba8{10, 20, 30, 0}));

  // Two stops at the same offset: the first stop wins at its own offset; later
  // the segment ending at the first stop that reaches the position is used.
  const std::vector<GradientStop> dup = {{0, {0, 0, 0, 255}, 0}, {0.5f, {100, 0, 0, 255}, 0},
                                         {0.5f, {200, 0, 0, 255}, 0}, {1, {255, 0, 0, 255}, 0}};
  EXPECT_EQ(sample_gradient_stops(dup, 0.5f, {}).r, 100);
  const std::vector<GradientStop> dup_first = {{0.5f, {1, 0, 0, 255}, 0}, {0.5f, {2, 0, 0, 255}, 0}, {1, {3, 0, 0, 255}, 0}};
  EXPECT_EQ(sample_gradient_stops(dup_first, 0.5f, {}).r, 1);
}

TEST(Gradient, GradientMap) {
  GradientMapStops bw;
  EXPECT_EQ(sample_gradient_map_stops(bw, 0.5f), (Rgb8{128, 128, 128}));
  bw.reverse = 1;
  EXPECT_EQ(sample_gradient_map_stops(bw, 0.0f), (Rgb8{255, 255, 255}));
  EXPECT_EQ(sample_gradient_map_stops(bw, 1.0f), (Rgb8{0, 0, 0}));
  GradientMapStops none;
  none.count = 0;
  EXPECT_EQ(sample_gradient_map_stops(none, 0.7f), (Rgb8{0, 0, 0}));

  const GradientMapStops one = gradient_map_from_stops(std::vector<GradientMapInputStop>{{0.2f, {9, 9, 9}}});
  EXPECT_EQ(one.count, 2);
  EXPECT_EQ(one.slots[0].position, 0.2f);
  EXPECT_EQ(one.slots[1].color, (Rgb8{255, 255, 255}));
  const GradientMapStops clamped = gradient_map_from_stops(
      std::vector<GradientMapInputStop>{{1.5f, {1, 1, 1}}, {-1.0f, {2, 2, 2}}, {0.5f, {3, 3, 3}}});
  EXPECT_EQ(clamped.count, 3);
  EXPECT_EQ(clamped.slots[0].position, 1.0f);  // not reordered here
  EXPECT_EQ(clamped.slots[1].position, 0.0f);
}

}  // namespace
}  // namespace tamsel::document
