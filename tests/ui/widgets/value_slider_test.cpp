#include "ui/widgets/value_slider.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ui/widgets/edit_generation.h"
#include "widget_test_driver.h"

namespace tamsel::ui {
namespace {

class ValueSliderTest : public WidgetTest {
 protected:
  // Shows `desc` while `shown_` is set, in a 300-point column. One driver
  // serves every call, so its clock runs on and clicks of earlier calls never
  // join a later double-click.
  void show(const ValueSliderSpec& desc) {
    desc_.emplace(desc);
    id_ = value_slider_id(kWidgetTestRoot, desc.label, desc.id_salt);
    entry_ = value_slider_entry_id(kWidgetTestRoot, desc.label, desc.id_salt);
    if (!drive_) {
      build([this](Ui& ui) {
        if (!shown_ || !desc_) return;
        ui.allocate_ui_with_layout({300.0f, 200.0f}, Layout::top_down(), [&](Ui& column) {
          changes_ += show_value_slider(*desc_, column).changed();
        });
      });
    } else {
      drive_->advance_time(1.0);
      drive_->step();
    }
  }

  ValueSliderSpec opacity() {
    return {.decimals = 0, .label = "Opacity", .value = value_, .suffix = "%", .min = 0.0f, .max = 1.0f,
            .display_scale = 100.0f};
  }

  Pos2 track_at(float t) const {
    const Rect r = record(id_).rect;
    return {r.min.x + t * r.width(), r.center().y};
  }

  void open_typed_entry() {
    drive_->advance_time(1.0);  // no earlier click joins this double-click
    drive_->click_at(record(id_).rect.center());
    drive_->click_at(record(id_).rect.center());
    drive_->step();  // the field takes the focus
    ASSERT_NE(drive_->find(entry_), nullptr);
  }

  std::optional<ValueSliderSpec> desc_;
  float value_ = 0.0f;
  bool shown_ = true;
  int changes_ = 0;
  Id id_;
  Id entry_;
};

TEST_F(ValueSliderTest, ClickSetsTheValueAndADoubleClickTypesFromTheValueBefore) {
  value_ = 0.2f;
  show(opacity());
  drive_->click_at(track_at(0.75f));
  EXPECT_NEAR(value_, 0.75f, 0.01f);
  EXPECT_GT(changes_, 0);
  ASSERT_TRUE(drive_->drag(id_, {-120.0f, 0.0f}));  // from the middle of the 300-point track
  EXPECT_NEAR(value_, 0.1f, 0.01f);

  drive_->advance_time(1.0);
  value_ = 0.2f;
  drive_->click_at(track_at(0.9f));
  drive_->click_at(track_at(0.9f));
  EXPECT_EQ(value_, 0.2f) << "the double-click's first click is undone";
  drive_->step();
  ASSERT_NE(drive_->find(entry_), nullptr);
  EXPECT_EQ(record(entry_).value, "20") << "typed entry starts from the value, scaled, without suffix";
  EXPECT_TRUE(record(entry_).focused);
}

TEST_F(ValueSliderTest, TypedEntry) {
  struct Case {
    float min, max, scale;
    std::optional<float> step;
    const char* typed;
    Key end;
    float expect;
  };
  const Case cases[] = {
      {0, 1, 100, {}, "50%", Key::enter, 0.5f},
      {0, 10, 1, {}, "1,5", Key::enter, 1.5f},
      {0, 10, 1, {}, "abc", Key::enter, 4.0f},
      {0, 10, 1, {}, "", Key::enter, 4.0f},
      {0, 10, 1, {}, "250", Key::enter, 10.0f},
      {0, 10, 1, 1.0f, "2.5", Key::enter, 3.0f},
      {0, 10, 1, {}, "7", Key::escape, 4.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    value_ = 4.0f / c.scale;
    show({.step = c.step, .label = "Value", .value = value_, .min = c.min, .max = c.max, .display_scale = c.scale});
    open_typed_entry();
    replace_text(c.typed, c.end);
    EXPECT_FLOAT_EQ(value_, c.expect);
    EXPECT_EQ(drive_->find(entry_), nullptr) << "the field closes";
  }
}

TEST_F(ValueSliderTest, TypedEntryClosesWhenTheValueChangesElsewhereOrTheSliderGoesAway) {
  value_ = 0.5f;
  show(opacity());
  open_typed_entry();
  value_ = 0.3f;  // another control changed it
  drive_->step();
  EXPECT_EQ(drive_->find(entry_), nullptr);
  EXPECT_EQ(value_, 0.3f);

  open_typed_entry();
  bump_edit_generation(ctx_);
  drive_->step();
  EXPECT_EQ(drive_->find(entry_), nullptr) << "an edit elsewhere ends the entry";

  open_typed_entry();
  shown_ = false;
  drive_->step();
  shown_ = true;
  drive_->step();
  EXPECT_EQ(drive_->find(entry_), nullptr) << "a slider not drawn for a frame forgets its entry";
  EXPECT_EQ(value_, 0.3f);
}

TEST_F(ValueSliderTest, ArrowKeysStepTwoPercentOfTheTrackOrOneStep) {
  value_ = 44.7f;
  show({.label = "Size", .value = value_, .suffix = " px", .min = 1.0f, .max = 2000.0f, .logarithmic = true});
  ctx_.request_focus(id_);
  drive_->press_key(Key::arrow_right);
  EXPECT_NEAR(value_ / 44.7f, 1.1642f, 1e-4f);

  const float before = value_;
  drive_->key_down(Key::arrow_right);
  drive_->key_down(Key::arrow_left);
  drive_->step();
  EXPECT_EQ(value_, before) << "Right and Left together cancel";
}

TEST_F(ValueSliderTest, DisabledSliderIgnoresThePointerAndALongLabelShowsOnHover) {
  value_ = 0.5f;
  const std::string label = "A label far too long to fit beside its value on a narrow track";
  build([&](Ui& ui) {
    ui.allocate_ui_with_layout({120.0f, 100.0f}, Layout::top_down(), [&](Ui& column) {
      show_value_slider({.label = label, .value = value_, .id_salt = 1}, column);
      column.add_enabled_ui(false, [&](Ui& off) {
        show_value_slider({.label = "Off", .value = value_, .id_salt = 2}, off);
      });
    });
  });
  const Id off = value_slider_id(kWidgetTestRoot, "Off", 2);
  drive_->click_at(record(off).rect.min + Vec2{2.0f, 2.0f});
  EXPECT_EQ(value_, 0.5f);
  EXPECT_FALSE(record(off).enabled);

  ASSERT_TRUE(drive_->hover(value_slider_id(kWidgetTestRoot, label, 1)));
  drive_->step();
  EXPECT_NE(drive_->log().find_by_label("tooltip", label), nullptr);
}

}  // namespace
}  // namespace tamsel::ui
