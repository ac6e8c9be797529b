#include "ui/widgets/param_widget_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace tamsel::ui {
namespace {

using i18n::ParamUnit;
using i18n::ParamUnitKind;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(ParamWidgetMath, StepOfEachUnit) {
  const struct {
    ParamUnit unit;
    double min, max, step;
  } rows[] = {
      {{ParamUnitKind::Fraction, 0}, 0, 1, 0.01},
      {{ParamUnitKind::Pixels, 0}, 0, 1000, 2.5},
      {{ParamUnitKind::Pixels, 0}, 0, 100, 1.0},  // never below one pixel
      {{ParamUnitKind::Degrees, 0}, -180, 180, 1.0},
      {{ParamUnitKind::Integer, 0}, 0, 255, 1.0},
      {{ParamUnitKind::Percent, 0}, 0, 100, 1.0},
      {{ParamUnitKind::Decimal, 2}, 0, 5, 0.01},
      {{ParamUnitKind::Decimal, 4}, -1, 1, 0.0001},
      {{ParamUnitKind::PixelsDecimal, 1}, 0, 100, 0.1},
      {{ParamUnitKind::Millimetres, 0}, 0, 20, 0.1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.unit.kind));
    EXPECT_DOUBLE_EQ(param_step(row.unit, row.min, row.max), row.step);
  }
}

TEST(ParamWidgetMath, SliderTravelAndMapping) {
  // 5.5 points in from each end; a slider too narrow still travels 1 point.
  const ParamSliderTravel travel = param_slider_travel(10.0f, 190.0f);
  EXPECT_FLOAT_EQ(travel.left, 15.5f);
  EXPECT_FLOAT_EQ(travel.right, 184.5f);
  const ParamSliderTravel narrow = param_slider_travel(10.0f, 15.0f);
  EXPECT_FLOAT_EQ(narrow.right - narrow.left, 1.0f);
  EXPECT_DOUBLE_EQ(param_pointer_fraction(travel, 100.0f), 0.5);
  EXPECT_DOUBLE_EQ(param_pointer_fraction(travel, 0.0f), 0.0);
  EXPECT_DOUBLE_EQ(param_pointer_fraction(travel, 500.0f), 1.0);

  // The middle of a logarithmic 1..1000 is the geometric mean; with min 0 the
  // slider is linear whatever the flag says.
  EXPECT_NEAR(param_slider_value_at(0.5, 1, 1000, true), 31.6228, 1e-4);
  EXPECT_DOUBLE_EQ(param_slider_value_at(0.5, 0, 1000, true), 500.0);
  EXPECT_DOUBLE_EQ(param_slider_value_at(1.0, 1, 1000, true), 1000.0);
  EXPECT_DOUBLE_EQ(param_slider_value_at(0.7, 5, 5, false), 5.0);

  EXPECT_NEAR(param_slider_fraction(31.6228, 1, 1000, true), 0.5, 1e-6);
  EXPECT_DOUBLE_EQ(param_slider_fraction(250, 0, 1000, false), 0.25);
  EXPECT_DOUBLE_EQ(param_slider_fraction(150, 0, 100, false), 1.0);
  EXPECT_DOUBLE_EQ(param_slider_fraction(0.5, 1, 1000, true), 0.0);  // below min on a log slider
  EXPECT_DOUBLE_EQ(param_slider_fraction(5, 5, 5, false), 0.0);      // min equal to max
  EXPECT_DOUBLE_EQ(param_slider_fraction(kNaN, 0, 1, false), 0.0);   // the knob never lands at NaN
}

TEST(ParamWidgetMath, KeySteps) {
  const auto keys = [](bool home, bool end, int dec, int inc) { return ParamKeyPresses{home, end, dec, inc}; };
  EXPECT_DOUBLE_EQ(*param_key_value(0.5, 0.01, 0, 1, keys(false, false, 0, 1)), 0.51);
  EXPECT_DOUBLE_EQ(*param_key_value(0.5, 0.01, 0, 1, keys(false, false, 2, 0)), 0.48);  // Left and Down
  EXPECT_DOUBLE_EQ(*param_key_value(0.5, 0.01, 0, 1, keys(false, false, 1, 1)), 0.5);
  EXPECT_DOUBLE_EQ(*param_key_value(0.995, 0.01, 0, 1, keys(false, false, 0, 1)), 1.0);
  EXPECT_DOUBLE_EQ(*param_key_value(0.5, 0.01, 0, 1, keys(false, true, 0, 0)), 1.0);
  EXPECT_DOUBLE_EQ(*param_key_value(0.5, 0.01, 0, 1, keys(true, true, 0, 1)), 0.0);  // Home wins
  EXPECT_FALSE(param_key_value(0.5, 0.01, 0, 1, keys(false, false, 0, 0)).has_value());
  // A broken stored value steps from the start of the range instead of staying broken.
  EXPECT_DOUBLE_EQ(*param_key_value(kNaN, 1, 10, 20, keys(false, false, 0, 1)), 11.0);
}

TEST(ParamWidgetMath, ChangeIsNotANumberAware) {
  EXPECT_FALSE(param_value_differs(kNaN, kNaN));
  EXPECT_TRUE(param_value_differs(kNaN, 0.5));
  EXPECT_TRUE(param_value_differs(0.5, 0.51));
  EXPECT_FALSE(param_value_differs(0.5, 0.5));
}

TEST(ParamWidgetMath, MembersRoundAndWriteBack) {
  EXPECT_DOUBLE_EQ(param_round_edit<std::int32_t>(41.6), 42.0);
  EXPECT_DOUBLE_EQ(param_round_edit<std::uint32_t>(2.5), 3.0);
  EXPECT_DOUBLE_EQ(param_round_edit<std::int16_t>(-2.5), -3.0);
  EXPECT_DOUBLE_EQ(param_round_edit<float>(41.6), 41.6);

  EXPECT_EQ(ParamValueTraits<std::int32_t>::from_working(-2.7), -2);  // truncated
  EXPECT_EQ(ParamValueTraits<std::int32_t>::from_working(3e9), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(ParamValueTraits<std::int32_t>::from_working(kNaN), 0);
  EXPECT_EQ(ParamValueTraits<std::uint32_t>::from_working(-5.0), 0u);
  EXPECT_EQ(ParamValueTraits<std::uint32_t>::from_working(5e9), std::numeric_limits<std::uint32_t>::max());
  EXPECT_EQ(ParamValueTraits<std::int16_t>::from_working(40000.0), 32767);
  EXPECT_EQ(ParamValueTraits<std::int16_t>::from_working(-40000.0), -32768);
  EXPECT_EQ(ParamValueTraits<float>::from_working(0.1), 0.1f);
  EXPECT_EQ(ParamValueTraits<float>::from_working(1e300), std::numeric_limits<float>::infinity());
}

TEST(ParamWidgetMath, NumberFieldTextAndTypedEntry) {
  const ParamUnit fraction{ParamUnitKind::Fraction, 0};
  EXPECT_EQ(param_field_format(false, fraction)(0.5), "50%");
  EXPECT_EQ(param_field_format(true, fraction)(0.5), "Mixed");
  EXPECT_DOUBLE_EQ(*param_field_parse(fraction)("75"), 0.75);
  const auto decimal = param_field_parse({ParamUnitKind::Decimal, 2});
  EXPECT_DOUBLE_EQ(*decimal("1,5"), 1.5);
  EXPECT_FALSE(decimal("1,5x").has_value());
  EXPECT_FALSE(param_field_parse(fraction)("Mixed").has_value());
}

}  // namespace
}  // namespace tamsel::ui
