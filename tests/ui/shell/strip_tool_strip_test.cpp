#include "ui/shell/strip_tool_strip.h"
#include "ui/shell/dock_shell_strips.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui/widgets/widget_test_driver.h"

namespace tamsel::ui::shell {
namespace {

using commands::AppCommand;
using commands::ToolLayout;

TEST(ToolStripGeometry, ColumnsFollowTheWidthAndNeverFail) {
  struct Case {
    float width;
    std::size_t slots;
    std::size_t columns;
  };
  const Case cases[] = {
      {40.0f, 20, 1},  // the default 52-point panel less its margins
      {83.9f, 20, 1},  {84.0f, 20, 2}, {128.0f, 20, 3}, {1000.0f, 3, 3},
      {10.0f, 20, 1},  {-50.0f, 20, 1}, {500.0f, 0, 1},
      {std::numeric_limits<float>::quiet_NaN(), 5, 1},  {std::numeric_limits<float>::infinity(), 5, 5},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tool_strip_columns(c.width, c.slots), c.columns) << c.width << " " << c.slots;
}

TEST(ToolStripGeometry, CaptionsOnlyOnTheExactDefaultVectorStripInOneColumn) {
  i18n::set_ui_language("en-US");
  const ToolLayout vector = commands::default_vector_tool_layout();
  const auto shown = tool_strip_captions(true, true, vector, 1);
  ASSERT_EQ(shown.size(), 15u);
  const std::pair<std::size_t, const char*> expected[] = {{0, "Select"}, {2, "Shapes"}, {4, "Draw"}, {7, "Modify"},
                                                          {10, "Type"},  {11, "View"},  {14, "Color"}};
  std::size_t count = 0;
  for (const auto& caption : shown) count += caption.has_value();
  EXPECT_EQ(count, 7u);
  for (const auto& [slot, text] : expected) EXPECT_EQ(shown[slot].value_or(""), text);

  const auto none = [](const std::vector<std::optional<std::string>>& c) {
    return std::none_of(c.begin(), c.end(), [](const auto& x) { return x.has_value(); });
  };
  ToolLayout one_tool_differs = vector;
  std::swap(one_tool_differs[0][0], one_tool_differs[0][1]);
  ToolLayout one_slot_more = vector;
  one_slot_more.push_back({});
  EXPECT_TRUE(none(tool_strip_captions(true, true, one_tool_differs, 1)));
  EXPECT_TRUE(none(tool_strip_captions(true, true, one_slot_more, 1)));
  EXPECT_TRUE(none(tool_strip_captions(true, true, vector, 2)));
  EXPECT_TRUE(none(tool_strip_captions(true, false, vector, 1)));
  EXPECT_TRUE(none(tool_strip_captions(false, true, vector, 1)));
}

// A fake clock drives the press: the hold is noticed at 0.35 s through the
// repaint the strip asks for, and a move of more than 12 points makes it a drag.
TEST(ToolStripPress, HoldAndMoveFollowTheirLimits) {
  const auto pressed = [] {
    ToolStripMemory m;
    m.press = ToolPress{3, 0.0, {100, 100}, {100, 100}, false, false};
    return m;
  };
  ToolStripMemory m = pressed();
  EXPECT_FALSE(tool_strip_drag_scrolls(m));
  const auto wait = track_tool_press(m, 0.1, Pos2{100, 100}, true);
  ASSERT_TRUE(wait.has_value());
  EXPECT_NEAR(*wait, 0.25, 1e-9);
  EXPECT_FALSE(track_tool_press(m, 0.35, std::nullopt, true).has_value());  // no pointer motion needed
  EXPECT_TRUE(m.press->held_long);
  EXPECT_FALSE(tool_strip_drag_scrolls(m));

  m = pressed();
  track_tool_press(m, 0.2, std::nullopt, false);  // released early: nothing changes
  EXPECT_FALSE(m.press->held_long);

  m = pressed();
  track_tool_press(m, 0.1, Pos2{112.0f, 100.0f}, true);
  EXPECT_FALSE(m.press->moved);
  track_tool_press(m, 0.12, Pos2{112.1f, 100.0f}, true);
  EXPECT_TRUE(m.press->moved);
  EXPECT_TRUE(tool_strip_drag_scrolls(m));
  track_tool_press(m, 1.0, Pos2{112.1f, 100.0f}, true);
  EXPECT_FALSE(m.press->held_long);  // a drag never becomes a hold
  EXPECT_TRUE(tool_strip_drag_scrolls(ToolStripMemory{}));
}

class ToolStripTest : public WidgetTest {
 protected:
  void show(WorkspaceMode mode, const ToolLayout& layout, float width = 40.0f, float height = 560.0f) {
    layout_ = layout;
    build([this, mode, width, height](Ui& root) {
      Ui panel = root.child_ui(Rect::from_min_size({6, 8}, {width, height}), Layout::top_down());
      ToolStripInputs in;
      in.palette = default_theme_palette();
      in.content_rect = &content_;
      in.mode = mode;
      in.layout = &layout_;
      in.commands = &queued_;
      in.active_tool = active_;
      in.paint_footer = [this](Ui& ui, std::vector<AppCommand>&) {
        ++footer_runs_;
        ui.label("paint footer");
      };
      show_tool_strip(panel, in);
    });
  }
  Id key(std::size_t slot) const { return tool_strip_key_id(kWidgetTestRoot, slot); }

  ToolLayout layout_;
  Rect content_;
  std::vector<AppCommand> queued_;
  commands::ToolId active_ = commands::kToolBrush;
  int footer_runs_ = 0;
};

TEST_F(ToolStripTest, ClickingAKeyQueuesItsToolAndTheActiveToolStandsForItsSlot) {
  active_ = 8;  // Heal, in Clone's flyout
  show(WorkspaceMode::illustration, commands::default_raster_tool_layout());
  EXPECT_EQ(content_, Rect::from_min_size({6, 8}, {40, 560}));
  EXPECT_EQ(record(key(6)).label, "Heal");
  EXPECT_EQ(record(key(6)).value, "active");
  ASSERT_TRUE(drive_->click(key(1)));
  EXPECT_EQ(queued_, (std::vector<AppCommand>{{kCodeSelectTool, std::int64_t{1}}}));
  // One column at the default width: keys stack.
  EXPECT_LT(record(key(0)).rect.max.y, record(key(1)).rect.min.y);
  EXPECT_EQ(footer_runs_, 0);
  EXPECT_EQ(drive_->log().find_by_label("label", "paint footer"), nullptr);
}

TEST_F(ToolStripTest, HoldingAKeyOpensItsFlyoutWithoutPickingTheKey) {
  show(WorkspaceMode::illustration, commands::default_raster_tool_layout());
  drive_->move_to(record(key(6)).rect.center());
  drive_->press();
  const FrameOutput pressed = drive_->step();
  ASSERT_TRUE(pressed.repaint_after_seconds.has_value());
  EXPECT_LE(*pressed.repaint_after_seconds, kToolHoldSeconds + 1e-9);
  drive_->advance_time(0.4);
  drive_->steps(3);  // the hold is noticed, then the popup appears
  ASSERT_NE(drive_->find(tool_strip_flyout_id(kWidgetTestRoot, 6)), nullptr);
  drive_->release();
  drive_->step();
  EXPECT_TRUE(queued_.empty()) << "the released hold picked the key's tool";
  const WidgetRecord* heal = drive_->log().find_by_label("selectable", "Heal");
  ASSERT_NE(heal, nullptr);
  drive_->click_at(heal->rect.center());
  EXPECT_EQ(queued_, (std::vector<AppCommand>{{kCodeSelectTool, std::int64_t{8}}}));
}

TEST_F(ToolStripTest, VectorStripHasItsFootPanelAndCaptionsWhileOneColumnWide) {
  show(WorkspaceMode::vector, commands::default_vector_tool_layout());
  EXPECT_GT(footer_runs_, 0);
  ASSERT_NE(drive_->log().find_by_label("label", "paint footer"), nullptr);
  const WidgetRecord* select = drive_->log().find_by_label("label", "Select");
  const WidgetRecord* shapes = drive_->log().find_by_label("label", "Shapes");
  ASSERT_NE(select, nullptr);
  ASSERT_NE(shapes, nullptr);
  EXPECT_LT(select->rect.max.y, record(key(0)).rect.min.y);
  EXPECT_LT(record(key(1)).rect.max.y, shapes->rect.min.y);
  // The keys stay above the foot panel.
  EXPECT_LT(record(key(0)).rect.max.y, drive_->log().find_by_label("label", "paint footer")->rect.min.y);

  show(WorkspaceMode::vector, commands::default_vector_tool_layout(), 84.0f);
  EXPECT_EQ(drive_->log().find_by_label("label", "Select"), nullptr);
  EXPECT_FLOAT_EQ(record(key(0)).rect.min.y, record(key(1)).rect.min.y);  // two columns
}

TEST_F(ToolStripTest, ADragScrollsTheStripWithoutPickingATool) {
  show(WorkspaceMode::illustration, commands::default_raster_tool_layout(), 40.0f, 200.0f);
  const float top = record(key(0)).rect.min.y;
  ASSERT_TRUE(drive_->drag(key(2), {0.0f, -80.0f}, 8));
  drive_->steps(2);
  EXPECT_LT(record(key(0)).rect.min.y, top - 40.0f);
  EXPECT_TRUE(queued_.empty());
  // A press held still never scrolls, however long it lasts.
  const float held_top = record(key(0)).rect.min.y;
  drive_->move_to(record(key(4)).rect.center());
  drive_->press();
  drive_->step();
  drive_->move_to({record(key(4)).rect.center().x, record(key(4)).rect.center().y - 5.0f});
  drive_->steps(3);
  drive_->release();
  drive_->steps(2);
  EXPECT_FLOAT_EQ(record(key(0)).rect.min.y, held_top);
}

TEST_F(ToolStripTest, EmptySlotsAreSkippedAndAnEmptyLayoutShowsNothing) {
  show(WorkspaceMode::illustration, ToolLayout{{0}, {}, {4}});
  EXPECT_NE(drive_->find(key(0)), nullptr);
  EXPECT_EQ(drive_->find(key(1)), nullptr);
  EXPECT_NE(drive_->find(key(2)), nullptr);
  show(WorkspaceMode::illustration, ToolLayout{});
  EXPECT_EQ(drive_->find(key(0)), nullptr);
}

}  // namespace
}  // namespace tamsel::ui::shell
