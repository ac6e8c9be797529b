#include "paint/pressure_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace tamsel::paint {
namespace {

using Pts = std::vector<CurvePoint>;

TEST(PressureCurve, GammaIsClampedAndOneIsExactIdentity) {
  const auto one = PressureCurve::make_gamma(1.0f);
  for (float p : {0.0f, 0.1234567f, 0.5f, 1.0f}) EXPECT_EQ(eval_pressure_curve(one, p), p);
  EXPECT_EQ(eval_pressure_curve(one, 2.0f), 1.0f);
  EXPECT_EQ(eval_pressure_curve(one, -1.0f), 0.0f);
  EXPECT_FLOAT_EQ(eval_pressure_curve(PressureCurve::make_gamma(0.1f), 0.5f), std::pow(0.5f, 0.25f));
  EXPECT_FLOAT_EQ(eval_pressure_curve(PressureCurve::make_gamma(10.0f), 0.5f), std::pow(0.5f, 4.0f));
  EXPECT_TRUE(std::isnan(eval_pressure_curve(one, std::nanf(""))));
}

TEST(PressureCurve, ControlPointsOfEachKind) {
  EXPECT_EQ(pressure_curve_points(PressureCurve::make_gamma(1.0f)), (Pts{{0, 0}, {1, 1}}));
  // The exponent as stored, not clamped: the editor shows what the curve holds.
  const Pts squared = pressure_curve_points(PressureCurve::make_gamma(2.0f));
  EXPECT_EQ(squared, (Pts{{0, 0}, {0.25f, 0.0625f}, {0.5f, 0.25f}, {0.75f, 0.5625f}, {1, 1}}));
  EXPECT_FLOAT_EQ(pressure_curve_points(PressureCurve::make_gamma(8.0f))[2].y, std::pow(0.5f, 8.0f));
  const Pts three{{0, 0}, {0.3f, 0.8f}, {1, 1}};
  EXPECT_EQ(pressure_curve_points(PressureCurve::make_points(three)), three);
  EXPECT_TRUE(pressure_curve_points(PressureCurve::make_points({})).empty());
}

TEST(PressureCurve, PointCurvesKeepTheirShape) {
  const auto linear = PressureCurve::make_points(Pts{{0, 0}, {1, 1}});
  for (float p : {0.0f, 0.25f, 0.5f, 0.9f, 1.0f}) EXPECT_NEAR(eval_pressure_curve(linear, p), p, 1e-6f);

  const auto window = PressureCurve::make_points(Pts{{0.2f, 0}, {0.8f, 1}});
  EXPECT_EQ(eval_pressure_curve(window, 0.1f), 0.0f);
  EXPECT_EQ(eval_pressure_curve(window, 0.2f), 0.0f);
  EXPECT_EQ(eval_pressure_curve(window, 0.8f), 1.0f);
  EXPECT_EQ(eval_pressure_curve(window, 0.95f), 1.0f);

  // A flat stretch stays exactly flat between its points.
  const auto flat = PressureCurve::make_points(Pts{{0, 0}, {0.3f, 0.5f}, {0.7f, 0.5f}, {1, 1}});
  for (float p = 0.3f; p <= 0.7f; p += 0.05f) EXPECT_EQ(eval_pressure_curve(flat, p), 0.5f) << p;

  // Results stay inside 0..1 for wild but finite curves.
  const auto wild = PressureCurve::make_points(Pts{{0, 0}, {0.05f, 1}, {0.1f, 0}, {0.9f, 1}, {1, 0}});
  for (float p = 0; p <= 1.0f; p += 0.01f) {
    const float r = eval_pressure_curve(wild, p);
    EXPECT_GE(r, 0.0f);
    EXPECT_LE(r, 1.0f);
  }
}

TEST(PressureCurve, EvaluationUsesOnlyFirstEightPoints) {
  Pts nine;
  for (int i = 0; i < 8; ++i) nine.push_back({i / 7.0f, i / 7.0f});
  nine.push_back({1.0f, 0.0f});  // would pull the end down if it were used
  const auto c = PressureCurve::make_points(nine);
  EXPECT_FALSE(set_pressure_curve(c).has_value());
  EXPECT_NEAR(eval_pressure_curve(c, 0.5f), 0.5f, 1e-5f);
  EXPECT_EQ(eval_pressure_curve(c, 1.0f), 1.0f);
}

TEST(PressureCurve, NonFinitePointsFallBackToInput) {
  const auto c = PressureCurve::make_points(Pts{{0, 0}, {0.5f, std::numeric_limits<float>::infinity()}, {1, 1}});
  EXPECT_EQ(eval_pressure_curve(c, 0.3f), 0.3f);
}

TEST(PressureCurve, ValidationTable) {
  struct Case {
    const char* what;
    PressureCurve curve;
    bool valid;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {"linear", PressureCurve::make_points(Pts{{0, 0}, {1, 1}}), true},
      {"inner ends", PressureCurve::make_points(Pts{{0.2f, 0}, {0.8f, 1}}), true},
      {"one point", PressureCurve::make_points(Pts{{0, 0}}), false},
      {"x too close", PressureCurve::make_points(Pts{{0, 0}, {0.5f, 0.5f}, {0.5000005f, 0.6f}, {1, 1}}), false},
      {"y goes down", PressureCurve::make_points(Pts{{0, 0}, {0.3f, 0.6f}, {0.6f, 0.5f}, {1, 1}}), false},
      {"first y 0.01", PressureCurve::make_points(Pts{{0, 0.01f}, {1, 1}}), false},
      {"last y 0.99", PressureCurve::make_points(Pts{{0, 0}, {1, 0.99f}}), false},
      {"x above 1", PressureCurve::make_points(Pts{{0, 0}, {1.1f, 1}}), false},
      {"nan", PressureCurve::make_points(Pts{{0, 0}, {std::nanf(""), 0.5f}, {1, 1}}), false},
      {"gamma inf", PressureCurve::make_gamma(inf), false},
      {"gamma 2", PressureCurve::make_gamma(2.0f), true},
  };
  for (const auto& c : cases) EXPECT_EQ(set_pressure_curve(c.curve).has_value(), c.valid) << c.what;
  EXPECT_EQ(set_pressure_curve(PressureCurve::make_gamma(10.0f))->gamma, 4.0f);
  EXPECT_EQ(set_pressure_curve(PressureCurve::make_gamma(0.1f))->gamma, 0.25f);
}

TEST(PressureCurve, CalibrationFit) {
  std::vector<float> scratch;
  std::vector<float> samples(49, 0.5f);
  samples.push_back(0.0f);
  samples.push_back(-1.0f);
  samples.push_back(std::nanf(""));
  EXPECT_FALSE(fit_pressure_curve_from_samples(samples, scratch).has_value()) << "49 usable samples";

  samples.push_back(0.5f);
  auto flat = fit_pressure_curve_from_samples(samples, scratch);
  ASSERT_TRUE(flat);
  EXPECT_EQ(flat->samples_used, 50u);
  EXPECT_EQ(flat->curve, PressureCurve::make_gamma(1.0f));

  std::vector<float> spread;
  for (int i = 0; i < 101; ++i) spread.push_back(i / 100.0f + 0.001f);
  spread.push_back(7.0f);  // counts as 1
  auto fit = fit_pressure_curve_from_samples(spread, scratch);
  ASSERT_TRUE(fit);
  EXPECT_EQ(fit->samples_used, 102u);
  ASSERT_EQ(fit->curve.kind, PressureCurve::Kind::points);
  ASSERT_EQ(fit->curve.points.size(), 3u);
  EXPECT_EQ(fit->curve.points[1].y, 0.5f);
  EXPECT_NEAR(fit->q50, 0.506f, 0.01f);
  EXPECT_TRUE(set_pressure_curve(fit->curve).has_value());
}

}  // namespace
}  // namespace tamsel::paint
