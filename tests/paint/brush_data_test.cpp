#include "paint/brush_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace tamsel::paint {
namespace {

TEST(BrushData, DefaultBrushHasTheDocumentedDefaults) {
  const BrushData b = default_brush();
  EXPECT_EQ(b.name, "Round");
  EXPECT_EQ(b.folder, "Basic");
  EXPECT_EQ(b.size, 24.0f);
  EXPECT_EQ(b.spacing, 0.08f);
  EXPECT_EQ(b.hardness, 0.85f);
  EXPECT_TRUE(b.size_dynamics.by_pressure);
  EXPECT_EQ(b.size_dynamics.minimum, 0.1f);
  EXPECT_TRUE(b.flow_dynamics.by_pressure);
  EXPECT_FALSE(b.roundness_dynamics.by_pressure);
  EXPECT_EQ(b.stabilizer, 0.35f);
  EXPECT_EQ(b.stabilizer_speed_mode, 1);
  EXPECT_EQ(b.antialias, 0.5f);
  EXPECT_EQ(b.stabilizer_extra, 0.15f);
  EXPECT_EQ(b.scatter_count, 1u);
  EXPECT_FALSE(b.has_tip_image());
  EXPECT_TRUE(b.pack.empty());
}

TEST(BrushData, StoredValuesAreNormalised) {
  EXPECT_EQ(store_scatter_count(0), 1u);
  EXPECT_EQ(store_scatter_count(40), 16u);
  EXPECT_NEAR(store_brush_angle(4.0f), 4.0f - 2 * std::numbers::pi_v<float>, 1e-5f);
  EXPECT_EQ(store_brush_angle(-1.0f), -1.0f);
  EXPECT_EQ(store_brush_angle(std::numeric_limits<float>::infinity()), 0.0f);
  EXPECT_EQ(store_brush_angle(std::nanf("")), 0.0f);
  EXPECT_NEAR(store_texture_rotation(-1.0f), 2 * std::numbers::pi_v<float> - 1.0f, 1e-5f);
  EXPECT_EQ(store_auto_spacing_coefficient(std::numeric_limits<float>::infinity()), 1.0f);
  EXPECT_EQ(store_auto_spacing_coefficient(0.1f), 0.25f);

  std::vector<CurvePoint> nine;
  for (int i = 8; i >= 0; --i) nine.push_back({i / 8.0f + (i == 8 ? 0.5f : 0.0f), i == 0 ? -1.0f : 0.5f});
  const auto c = store_dynamics_curve(PressureCurve::make_points(nine));
  ASSERT_EQ(c.points.size(), 8u);
  for (std::size_t i = 1; i < c.points.size(); ++i) EXPECT_LE(c.points[i - 1].x, c.points[i].x);
  EXPECT_EQ(c.points.back().x, 1.0f);  // 1.5 clamped; the ninth point (x 0) was cut before sorting
  EXPECT_EQ(store_dynamics_curve(PressureCurve::make_gamma(10.0f)).gamma, 4.0f);
}

TEST(BrushData, ClampBrushFieldsKeepsRanges) {
  BrushData b;
  b.size = 5000;
  b.spacing = 0;
  b.roundness = 0;
  b.stabilizer = 1;
  b.antialias = std::nanf("");
  b.scatter_count = 0;
  b.pack = std::string(200, 'a');
  clamp_brush_fields(b);
  EXPECT_EQ(b.size, 2000.0f);
  EXPECT_EQ(b.spacing, 0.001f);
  EXPECT_EQ(b.roundness, 0.05f);
  EXPECT_EQ(b.stabilizer, 0.95f);
  EXPECT_EQ(b.antialias, 0.5f);
  EXPECT_EQ(b.scatter_count, 1u);
  EXPECT_EQ(b.pack.size(), 128u);
}

TEST(BrushData, CopiesShareImagesButNotSlots) {
  BrushData a;
  auto tip = std::make_shared<TipImage>();
  tip->pixels = {255};
  tip->width = tip->height = 1;
  a.tip = tip;
  BrushData copy = a;
  EXPECT_EQ(copy.tip.get(), a.tip.get());
  copy.tip.reset();
  ASSERT_TRUE(a.tip);
  EXPECT_EQ(a.tip->pixels[0], 255);
}

}  // namespace
}  // namespace tamsel::paint
