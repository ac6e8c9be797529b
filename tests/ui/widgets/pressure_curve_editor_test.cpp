#include "ui/widgets/pressure_curve_editor.h"

#include <gtest/gtest.h>

#include <vector>

#include "ui/widgets/curve_editor_geometry.h"
#include "widget_test_driver.h"

namespace tamsel::ui {
namespace {

using paint::CurvePoint;
using paint::PressureCurve;
using Pts = std::vector<CurvePoint>;

class PressureCurveEditorTest : public WidgetTest {
 protected:
  void show(bool large, float width = 400.0f) {
    large_ = large;
    build([this, width](Ui& ui) {
      ui.allocate_ui_with_layout({width, 300.0f}, Layout::top_down(), [&](Ui& column) {
        last_changed_ = pressure_curve_editor(column, 7, curve_, Color32::white(), large_);
        changes_ += last_changed_;
      });
    });
  }

  Rect rect() const { return record(pressure_curve_editor_id(7)).rect; }
  CurvePlot plot() const {
    const Rect r = rect();
    return CurvePlot::inside(r.min.x, r.min.y, r.max.x, r.max.y);
  }
  Pos2 at(float x, float y) const {
    const CurveScreenPos p = plot().to_screen({x, y});
    return {p.x, p.y};
  }

  void press_at(Pos2 p) {
    drive_->move_to(p);
    drive_->press();
    drive_->step();
  }
  void move_to(Pos2 p) {
    drive_->move_to(p);
    drive_->step();
  }
  void release() {
    drive_->release();
    drive_->step();
  }

  PressureCurve curve_ = PressureCurve::make_gamma(1.0f);
  bool large_ = false;
  bool last_changed_ = false;
  int changes_ = 0;
};

TEST_F(PressureCurveEditorTest, CompactDragInsertsAPointAndStopsShortOfTheEnds) {
  show(false);
  EXPECT_FLOAT_EQ(rect().width(), 200.0f);
  EXPECT_FLOAT_EQ(rect().height(), 96.0f);

  press_at(at(0.3f, 0.8f));
  EXPECT_EQ(changes_, 0) << "a press alone is no drag";
  move_to(at(0.3f, 0.7f));
  EXPECT_TRUE(last_changed_);
  ASSERT_EQ(curve_.kind, PressureCurve::Kind::points);
  ASSERT_EQ(curve_.points.size(), 3u);
  EXPECT_NEAR(curve_.points[1].x, 0.3f, 0.01f);
  EXPECT_NEAR(curve_.points[1].y, 0.7f, 0.01f);

  drive_->step();
  EXPECT_FALSE(last_changed_) << "holding the point still is no change";
  move_to(at(0.0f, 0.5f) - Vec2{50.0f, 0.0f});
  EXPECT_FLOAT_EQ(curve_.points[1].x, 0.01f);
  move_to(at(1.0f, 0.5f) + Vec2{50.0f, 0.0f});
  EXPECT_FLOAT_EQ(curve_.points[1].x, 0.99f);
  release();
  EXPECT_EQ(curve_.points.size(), 3u);

  // A double click on the only interior point makes the curve straight again.
  drive_->advance_time(1.0);
  drive_->click_at(at(0.99f, 0.5f));
  drive_->click_at(at(0.99f, 0.5f));
  EXPECT_EQ(curve_, PressureCurve::make_gamma(1.0f));
}

TEST_F(PressureCurveEditorTest, LargeLayoutDragsTheGammaHandlesAndKeepsTwoPoints) {
  curve_ = PressureCurve::make_gamma(2.0f);
  show(true);
  EXPECT_FLOAT_EQ(rect().width(), 280.0f);
  EXPECT_FLOAT_EQ(rect().height(), 140.0f);

  drive_->click_at(at(0.5f, 0.25f));
  EXPECT_EQ(curve_, PressureCurve::make_gamma(2.0f)) << "a plain click changes nothing";

  press_at(at(0.5f, 0.25f));
  move_to(at(0.55f, 0.3f));
  EXPECT_TRUE(last_changed_);
  ASSERT_EQ(curve_.points.size(), 5u);
  EXPECT_NEAR(curve_.points[2].x, 0.55f, 0.01f);
  EXPECT_NEAR(curve_.points[2].y, 0.3f, 0.01f);
  release();

  curve_ = PressureCurve::make_points(Pts{{0, 0}, {0.4f, 0.6f}, {1, 1}});
  drive_->advance_time(1.0);
  drive_->click_at(at(0.4f, 0.6f));
  drive_->click_at(at(0.4f, 0.6f));
  EXPECT_EQ(curve_, PressureCurve::make_points(Pts{{0, 0}, {1, 1}}));
}

TEST_F(PressureCurveEditorTest, NarrowRowsStillGetTheSmallestEditor) {
  show(false, 100.0f);
  EXPECT_FLOAT_EQ(rect().width(), 120.0f);
}

}  // namespace
}  // namespace tamsel::ui
