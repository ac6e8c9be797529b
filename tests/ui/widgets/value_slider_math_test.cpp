#include "ui/widgets/value_slider_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tamsel::ui {
namespace {

const SliderScale kSize{1.0f, 2000.0f, true, std::nullopt};
const SliderScale kUnit{0.0f, 1.0f, false, std::nullopt};

TEST(ValueSliderMath, TrackMapping) {
  // A logarithmic 1..2000 puts 44.7 near the middle of the track.
  EXPECT_NEAR(slider_norm(kSize, 44.7), 0.5, 0.001);
  EXPECT_NEAR(slider_denorm(kSize, 0.5), std::sqrt(2000.0), 1e-9);
  EXPECT_DOUBLE_EQ(slider_norm(kUnit, 0.25), 0.25);
  EXPECT_DOUBLE_EQ(slider_norm(kUnit, 3.0), 1.0);
  EXPECT_DOUBLE_EQ(slider_norm(kUnit, std::nan("")), 0.0);
  // min 0 makes a logarithmic request linear; min equal to max maps everything to 0.
  EXPECT_DOUBLE_EQ(slider_denorm(SliderScale{0.0f, 10.0f, true, std::nullopt}, 0.5), 5.0);
  EXPECT_DOUBLE_EQ(slider_norm(SliderScale{3.0f, 3.0f, false, std::nullopt}, 3.0), 0.0);

  EXPECT_EQ(slider_fill_width(kUnit, 0.0f, 200.0f), 0.0f);
  EXPECT_EQ(slider_fill_width(kUnit, 1.0f, 200.0f), 200.0f);
  EXPECT_EQ(slider_fill_width(kUnit, 0.001953125f, 256.0f), 1.0f);  // 0.5 rounds away from zero
}

TEST(ValueSliderMath, SnapClampAndArrows) {
  const SliderScale stepped{-10.0f, 10.0f, false, 1.0f};
  EXPECT_EQ(slider_snap_and_clamp(stepped, 2.5), 3.0f);
  EXPECT_EQ(slider_snap_and_clamp(stepped, -2.5), -3.0f);
  EXPECT_EQ(slider_snap_and_clamp(stepped, 99.0), 10.0f);
  EXPECT_EQ(slider_snap_and_clamp(kUnit, 0.123), 0.123f);  // no step: no snapping

  EXPECT_EQ(slider_arrow_value(stepped, 3.0f, +1), 4.0f);
  EXPECT_EQ(slider_arrow_value(stepped, -10.0f, -1), -10.0f);
  // Without a step one press moves 2 % of the track: a factor of 2000^0.02 on the log slider.
  EXPECT_NEAR(slider_arrow_value(kSize, 44.7f, +1) / 44.7f, std::pow(2000.0, 0.02), 1e-5);
  EXPECT_NEAR(slider_arrow_value(kUnit, 0.5f, -1), 0.48f, 1e-6);
  EXPECT_EQ(slider_arrow_value(kUnit, 1.0f, +1), 1.0f);

  EXPECT_FALSE(slider_value_differs(0.5f, 0.5f));
  EXPECT_TRUE(slider_value_differs(std::nanf(""), 0.5f));
  EXPECT_FALSE(slider_value_differs(std::nanf(""), std::nanf("")));
}

TEST(ValueSliderMath, ShownNumber) {
  const SliderScale brightness{-1.0f, 1.0f, false, std::nullopt};
  const SliderNumberFormat percent_signed{100.0f, std::uint16_t{0}, true};
  EXPECT_EQ(slider_number_text(brightness, percent_signed, 0.0f, true), "+0");
  EXPECT_EQ(slider_number_text(brightness, percent_signed, -0.001f, true), "+0");  // never "-0"
  EXPECT_EQ(slider_number_text(brightness, percent_signed, 0.25f, true), "+25");
  EXPECT_EQ(slider_number_text(brightness, percent_signed, -0.25f, true), "-25");
  EXPECT_EQ(slider_number_text(brightness, percent_signed, 0.25f, false), "25");

  // Automatic decimals: 2 for a span of at most 10 shown units, else 1; 0 with a step.
  const SliderNumberFormat plain{1.0f, std::nullopt, false};
  EXPECT_EQ(slider_decimals(SliderScale{0.25f, 2.0f, false, std::nullopt}, plain), 2);
  EXPECT_EQ(slider_decimals(SliderScale{0.0f, 100.0f, false, std::nullopt}, plain), 1);
  EXPECT_EQ(slider_decimals(SliderScale{0.0f, 0.95f, false, std::nullopt}, SliderNumberFormat{100.0f, {}, false}), 1);
  EXPECT_EQ(slider_decimals(SliderScale{0.0f, 4.0f, false, 1.0f}, plain), 0);
  EXPECT_EQ(slider_number_text(SliderScale{0.25f, 2.0f, false, std::nullopt}, plain, 1.0f, false), "1.00");
}

TEST(ValueSliderMath, TypedEntry) {
  const struct {
    std::string_view text;
    float scale;
    std::optional<double> value;
  } rows[] = {
      {"50%", 100.0f, 0.5},       // a typed suffix is ignored
      {"1,5", 1.0f, 1.5},         // decimal comma
      {"  2.5 px ", 1.0f, 2.5},
      {"-,5", 1.0f, -0.5},
      {"+3", 1.0f, 3.0},
      {"1e3", 1.0f, 1.0},         // the number ends at the first other character
      {"abc", 1.0f, std::nullopt},
      {"", 1.0f, std::nullopt},
      {"%50", 1.0f, std::nullopt},
      {"1.2.3", 1.0f, std::nullopt},
      {"1,000.5", 1.0f, std::nullopt},
      {"-", 1.0f, std::nullopt},
      {"5", 0.0f, std::nullopt},  // a scale of 0 gives no finite value
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    const std::optional<double> value = slider_typed_value(row.text, row.scale);
    ASSERT_EQ(value.has_value(), row.value.has_value());
    if (value) {
      EXPECT_DOUBLE_EQ(*value, *row.value);
    }
  }
}

}  // namespace
}  // namespace tamsel::ui
