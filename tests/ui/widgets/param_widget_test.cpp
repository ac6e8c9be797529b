#include "ui/widgets/param_widget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "ui/widgets/param_widget_math.h"
#include "widget_test_driver.h"

namespace tamsel::ui {
namespace {

using i18n::ParamId;

class ParamWidgetTest : public WidgetTest {
 protected:
  // Shows one f32 parameter in a row and counts the frames it reported a change.
  void show_f32(float& value, ParamId param, ParamRange range, bool logarithmic = false, bool mixed = false) {
    build([&, param, range, logarithmic, mixed](Ui& ui) {
      ui.horizontal([&](Ui& row) {
        const Response r = param_widget_f32(
            row, {.range = range, .value = value, .logarithmic = logarithmic, .mixed = mixed, .param = param});
        changes_ += r.changed();
      });
    });
  }

  Id slider(ParamId param) const { return param_slider_id(kWidgetTestRoot, param); }
  Id field(ParamId param) const { return param_field_id(kWidgetTestRoot, param); }

  // Presses and releases on the slider at fraction `t` of its travel.
  void click_slider_at(ParamId param, double t) {
    const Rect r = record(slider(param)).rect;
    const ParamSliderTravel travel = param_slider_travel(r.min.x, r.max.x);
    drive_->click_at({travel.left + static_cast<float>(t) * (travel.right - travel.left), r.center().y});
  }

  int changes_ = 0;
};

TEST_F(ParamWidgetTest, FractionShowsPercentAndStepsWithTheKeys) {
  float opacity = 0.5f;
  show_f32(opacity, ParamId::BrushOpacity, {0.0, 1.0});
  EXPECT_EQ(record(field(ParamId::BrushOpacity)).value, "50%");
  EXPECT_EQ(record(slider(ParamId::BrushOpacity)).label, "Opacity 50%");
  drive_->steps(3);
  EXPECT_EQ(changes_, 0) << "showing a value never writes it";

  ctx_.request_focus(slider(ParamId::BrushOpacity));
  drive_->press_key(Key::arrow_right);
  EXPECT_FLOAT_EQ(opacity, 0.51f);
  EXPECT_EQ(changes_, 1);
  drive_->press_key(Key::end);
  EXPECT_EQ(opacity, 1.0f);
  drive_->press_key(Key::home);
  EXPECT_EQ(opacity, 0.0f);
  drive_->press_key(Key::arrow_left);
  EXPECT_EQ(opacity, 0.0f) << "kept within the range";
  EXPECT_EQ(changes_, 3);
}

TEST_F(ParamWidgetTest, TypedEntry) {
  struct Case {
    ParamId param;
    ParamRange range;
    float start;
    const char* typed;
    float expect;
  };
  const Case cases[] = {
      {ParamId::BrushOpacity, {0, 1}, 0.5f, "75", 0.75f},
      {ParamId::BrushOpacity, {0, 1}, 0.5f, "35 %", 0.35f},
      {ParamId::Gamma, {0, 10}, 2.0f, "1,5", 1.5f},     // a decimal comma, in every language
      {ParamId::Gamma, {0, 10}, 2.0f, "1E1", 10.0f},    // an exponent, not "11"
      {ParamId::Gamma, {0, 10}, 2.0f, "1,5x", 2.0f},    // stray characters refuse the entry
      {ParamId::Gamma, {0, 10}, 2.0f, "1.000,5", 2.0f},
      {ParamId::Gamma, {0, 10}, 2.0f, "nan", 2.0f},
      {ParamId::Gamma, {0, 10}, 2.0f, "25", 10.0f},     // clamped to the range
      {ParamId::BrushSize, {1, 500}, 20.0f, "64 px", 64.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    float value = c.start;
    show_f32(value, c.param, c.range);
    ASSERT_TRUE(drive_->click(field(c.param)));
    drive_->step();
    replace_text(c.typed);
    EXPECT_FLOAT_EQ(value, c.expect);
  }
}

TEST_F(ParamWidgetTest, PointerJumpsToThePressedPosition) {
  float size = 10.0f;
  show_f32(size, ParamId::BrushSize, {1, 1000}, /*logarithmic=*/true);
  click_slider_at(ParamId::BrushSize, 0.5);
  EXPECT_NEAR(size, 31.62f, 0.01f) << "the middle of a logarithmic slider is the geometric mean";

  float linear = 10.0f;
  show_f32(linear, ParamId::BrushSize, {0, 1000}, /*logarithmic=*/true);  // min 0: linear after all
  click_slider_at(ParamId::BrushSize, 0.5);
  EXPECT_NEAR(linear, 500.0f, 0.01f);

  std::int32_t sides = 5;
  changes_ = 0;
  build([&](Ui& ui) {
    changes_ += param_widget_i32(ui, {.range = {0, 100}, .value = sides, .param = ParamId::ShapeSides}).changed();
  });
  click_slider_at(ParamId::ShapeSides, 0.416);
  EXPECT_EQ(sides, 42) << "41.6 rounds to 42";
  EXPECT_EQ(changes_, 1);
  // A typed value that rounds back to the stored one is no change.
  ASSERT_TRUE(drive_->click(field(ParamId::ShapeSides)));
  drive_->step();
  replace_text("42.4");
  EXPECT_EQ(sides, 42);
  EXPECT_EQ(changes_, 1);
}

TEST_F(ParamWidgetTest, OutOfRangeAndNotANumberAreShownButNeverWrittenBack) {
  float vibrance = 150.0f;
  show_f32(vibrance, ParamId::Vibrance, {0, 100});
  drive_->steps(3);
  EXPECT_EQ(record(field(ParamId::Vibrance)).value, "100%");
  EXPECT_EQ(vibrance, 150.0f);
  EXPECT_EQ(changes_, 0);

  float broken = std::numeric_limits<float>::quiet_NaN();
  changes_ = 0;
  show_f32(broken, ParamId::Vibrance, {0, 100});
  drive_->steps(3);
  EXPECT_TRUE(std::isnan(broken));
  EXPECT_EQ(changes_, 0) << "a value that is not a number is not rewritten every frame";
  ctx_.request_focus(slider(ParamId::Vibrance));
  drive_->press_key(Key::arrow_right);
  EXPECT_EQ(broken, 1.0f) << "a user edit replaces it";
  EXPECT_EQ(changes_, 1);
}

TEST_F(ParamWidgetTest, MixedShowsInTheFieldOnlyAndStillEdits) {
  float opacity = 0.25f;
  show_f32(opacity, ParamId::LayerOpacity, {0, 1}, false, /*mixed=*/true);
  EXPECT_EQ(record(field(ParamId::LayerOpacity)).value, "Mixed");
  EXPECT_EQ(record(slider(ParamId::LayerOpacity)).value, "25%");
  click_slider_at(ParamId::LayerOpacity, 1.0);
  EXPECT_EQ(opacity, 1.0f);
}

TEST_F(ParamWidgetTest, DisabledAndEmptyRangesChangeNothing) {
  float opacity = 0.5f;
  build([&](Ui& ui) {
    ui.add_enabled_ui(false, [&](Ui& inner) {
      changes_ += param_widget_f32(inner, {.range = {0, 1}, .value = opacity, .param = ParamId::BrushOpacity}).changed();
    });
  });
  click_slider_at(ParamId::BrushOpacity, 0.9);
  ctx_.request_focus(slider(ParamId::BrushOpacity));
  drive_->press_key(Key::end);
  EXPECT_EQ(opacity, 0.5f);

  float fixed = 3.0f;
  show_f32(fixed, ParamId::Gamma, {3, 3});
  click_slider_at(ParamId::Gamma, 0.9);
  drive_->press_key(Key::end);
  drive_->press_key(Key::arrow_right);
  EXPECT_EQ(fixed, 3.0f);
  EXPECT_EQ(changes_, 0);

  float untouched = 0.5f;
  show_f32(untouched, ParamId::BrushOpacity, {1, 0});  // inverted: the caller's error
  EXPECT_EQ(drive_->find(slider(ParamId::BrushOpacity)), nullptr) << "nothing is drawn";
  EXPECT_EQ(untouched, 0.5f);
}

TEST_F(ParamWidgetTest, FixedLabelColumnShowsTheAbbreviationWhenTheWordDoesNotFit) {
  float a = 0.5f;
  float b = 0.5f;
  build([&](Ui& ui) {
    ui.horizontal([&](Ui& row) {
      param_widget_f32(row, {.label_width = 20.0f, .range = {0, 1}, .value = a, .param = ParamId::Saturation});
    });
    ui.horizontal([&](Ui& row) {
      param_widget_f32(row, {.label_width = 20.0f, .range = {0, 1}, .value = b, .param = ParamId::BrushSmoothing});
    });
  });
  EXPECT_NE(drive_->log().find_by_label("label", "Sat"), nullptr);
  EXPECT_NE(drive_->log().find_by_label("label", "Stabilizer"), nullptr) << "no abbreviation: the word as it is";
  const float column_end = drive_->find(slider(ParamId::Saturation))->rect.min.x;
  EXPECT_FLOAT_EQ(column_end, drive_->find(slider(ParamId::BrushSmoothing))->rect.min.x) << "the columns line up";
}

}  // namespace
}  // namespace tamsel::ui
