#include "document/colorize_hints.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace tamsel::document {
namespace {

constexpr std::array<std::uint8_t, 4> kClipRed{200, 10, 10, 255};

ColorizeHint clip_hint(std::vector<std::array<float, 2>> points, float width = 12.0f) {
  return ColorizeHint{std::move(points), kClipRed, width};
}

TEST(ColorizeHintClipping, AcceptableHintsStayAndUnusableOnesGo) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    ColorizeHint hint;
    std::size_t pieces;
  };
  const std::vector<Case> cases{
      // A little outside the canvas but within L = 12,096: unchanged.
      {"slightly outside", clip_hint({{-30.0f, 10.0f}, {500.0f, 1200.0f}}), 1},
      {"NaN coordinate", clip_hint({{10.0f, 10.0f}, {nan, 20.0f}}), 0},
      {"one point outside R", clip_hint({{20000.0f, 10.0f}}), 0},
      {"width 0.5", clip_hint({{10.0f, 10.0f}, {20000.0f, 10.0f}}, 0.5f), 0},
      {"width 300", clip_hint({{10.0f, 10.0f}, {20000.0f, 10.0f}}, 300.0f), 0},
      {"no points", clip_hint({}), 0},
  };
  for (const Case& c : cases) {
    const auto out = clip_colorize_hints_to_canvas({c.hint}, 2000, 1000);
    ASSERT_EQ(out.size(), c.pieces) << c.name;
    if (c.pieces == 1) {
      EXPECT_EQ(out[0], c.hint) << c.name;
    }
  }
  // A width of 0.5 makes an otherwise acceptable hint unacceptable too.
  EXPECT_TRUE(clip_colorize_hints_to_canvas({clip_hint({{5.0f, 5.0f}}, 0.5f)}, 100, 100).empty());
  // A one-point hint inside R stays as one point.
  const auto kept = clip_colorize_hints_to_canvas({clip_hint({{5.0f, 5.0f}})}, 100, 100);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].points.size(), 1u);
}

TEST(ColorizeHintClipping, FarStrokesAreCutToTheCanvasAndSplitWhereTheyLeave) {
  // 2,000 x 1,000 canvas, width 12: R = [-7, 2007] x [-7, 1007].
  const auto out = clip_colorize_hints_to_canvas(
      {clip_hint({{100.0f, 500.0f}, {100000.0f, 500.0f}, {100000.0f, 600.0f}, {1900.0f, 600.0f}})}, 2000, 1000);
  ASSERT_EQ(out.size(), 2u);
  ASSERT_EQ(out[0].points.size(), 2u);
  EXPECT_EQ(out[0].points[0], (std::array<float, 2>{100.0f, 500.0f}));
  EXPECT_FLOAT_EQ(out[0].points[1][0], 2007.0f);
  EXPECT_FLOAT_EQ(out[0].points[1][1], 500.0f);
  ASSERT_EQ(out[1].points.size(), 2u);
  EXPECT_FLOAT_EQ(out[1].points[0][0], 2007.0f);
  EXPECT_FLOAT_EQ(out[1].points[0][1], 600.0f);
  EXPECT_EQ(out[1].points[1], (std::array<float, 2>{1900.0f, 600.0f}));
  EXPECT_EQ(out[1].color, kClipRed);
  EXPECT_EQ(out[1].width, 12.0f);

  // A stroke that passes through R from far outside on both ends.
  const auto across = clip_colorize_hints_to_canvas({clip_hint({{-50000.0f, 10.0f}, {50000.0f, 10.0f}})}, 100, 100);
  ASSERT_EQ(across.size(), 1u);
  EXPECT_FLOAT_EQ(across[0].points[0][0], -7.0f);
  EXPECT_FLOAT_EQ(across[0].points[1][0], 107.0f);
}

TEST(ColorizeHintClipping, KeepsTheFirst4096Hints) {
  std::vector<ColorizeHint> many;
  for (int i = 0; i < 5000; ++i) many.push_back(clip_hint({{float(i % 100), 1.0f}}));
  const auto out = clip_colorize_hints_to_canvas(many, 100, 100);
  ASSERT_EQ(out.size(), kMaxColorizeHints);
  EXPECT_EQ(out.back(), many[4095]);
}

}  // namespace
}  // namespace tamsel::document
