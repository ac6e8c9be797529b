#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui/shell/root_ui_pass.h"

namespace tamsel::ui::shell {
namespace {

TEST(RootUiPass, InterfaceScaleIsClampedAndNonFiniteMeansOne) {
  const float inf = std::numeric_limits<float>::infinity();
  const std::pair<float, float> cases[] = {{std::nanf(""), 1.0f}, {inf, 1.0f}, {-inf, 1.0f}, {0.5f, 0.6f},
                                           {3.0f, 2.0f},          {1.25f, 1.25f}};
  for (auto [in, out] : cases) EXPECT_FLOAT_EQ(clamp_interface_scale(in), out) << in;
  EXPECT_FALSE(interface_scale_changed(1.0f, 1.0009f));
  EXPECT_TRUE(interface_scale_changed(1.0f, 1.0015f));
}

TEST(RootUiPass, CalibrationLetsOnlyPointerAndFocusThroughAndReportsEscape) {
  RawInput in;
  in.modifiers.ctrl = true;
  Modifiers shift;
  shift.shift = true;
  in.events = {PointerMoved{{1, 2}},
               KeyEvent{Key::a, true, false, shift},
               PointerButtonEvent{{1, 2}, PointerButton::primary, true, shift},
               TextEvent{"a"},
               ScrollEvent{{0, 5}},
               PointerGone{},
               WindowFocusEvent{false}};
  EXPECT_FALSE(filter_calibration_input(in));
  ASSERT_EQ(in.events.size(), 4u);
  EXPECT_TRUE(std::holds_alternative<PointerMoved>(in.events[0]));
  ASSERT_TRUE(std::holds_alternative<PointerButtonEvent>(in.events[1]));
  EXPECT_TRUE(std::get<PointerButtonEvent>(in.events[1]).modifiers.none()) << "buttons arrive without modifiers";
  EXPECT_TRUE(std::holds_alternative<PointerGone>(in.events[2]));
  EXPECT_TRUE(std::holds_alternative<WindowFocusEvent>(in.events[3]));
  EXPECT_TRUE(in.modifiers.none());

  RawInput esc;
  esc.events = {KeyEvent{Key::escape, false, false, {}}};
  EXPECT_FALSE(filter_calibration_input(esc)) << "a release of Escape is no cancel";
  esc.events = {KeyEvent{Key::escape, true, false, {}}};
  EXPECT_TRUE(filter_calibration_input(esc));
  EXPECT_TRUE(esc.events.empty());
}

TEST(RootUiPass, PanelListPerWorkspace) {
  using settings::PanelTab;
  const auto vector = panel_tabs_in_display_order(WorkspaceMode::vector);
  ASSERT_EQ(vector.size(), 22u);
  EXPECT_EQ(vector.front(), PanelTab::GProperties);
  EXPECT_EQ(vector[10], PanelTab::GLayers);
  EXPECT_EQ(vector[11], PanelTab::Layers);
  EXPECT_EQ(vector.back(), PanelTab::BrushCreate);
  const auto paint = panel_tabs_in_display_order(WorkspaceMode::animation);
  ASSERT_EQ(paint.size(), 9u);
  EXPECT_EQ(paint.front(), PanelTab::Layers);
  EXPECT_EQ(paint.back(), PanelTab::Stats);
}

TEST(RootUiPass, BookAddsTheComicPanelSlot) {
  const commands::ToolLayout layout = commands::default_raster_tool_layout();
  EXPECT_EQ(tool_strip_slots(layout, false), layout);
  const commands::ToolLayout with_book = tool_strip_slots(layout, true);
  ASSERT_EQ(with_book.size(), layout.size() + 1);
  EXPECT_EQ(with_book.back(), std::vector<commands::ToolId>{kToolComicPanel});
}

}  // namespace
}  // namespace tamsel::ui::shell
