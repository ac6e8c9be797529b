#include "ui/shell/options_bar.h"

#include <gtest/gtest.h>

#include "ui/widgets/widget_test_driver.h"

namespace tamsel::ui::shell {
namespace {

using commands::AppCommand;

// A measuring function over fixed results per mode, counting its calls.
struct OptionsFakeRow {
  std::vector<ToolOptionsMode> asked;
  std::function<ToolOptionsMeasure(ToolOptionsMode)> fn() {
    return [this](ToolOptionsMode m) {
      asked.push_back(m);
      ToolOptionsMeasure r{420.0f, {{120, 130}, {280, 290}}, 1};
      if (m.tag == ToolOptionsTag::bar && m.level == 1) r.width = 390.0f;
      return r;
    };
  }
};

TEST(ToolOptionsFit, SplitsAtTheLastMarkWithinTheLeftRegionOnly) {
  OptionsFakeRow row;
  ToolOptionsFit fit = fit_tool_options_row(300.0f, 140.0f, row.fn());
  EXPECT_EQ(row.asked.size(), 1u);
  EXPECT_EQ(fit.mode, (ToolOptionsMode{ToolOptionsTag::bar, 0}));
  ASSERT_TRUE(fit.split.has_value());
  EXPECT_EQ(*fit.split, (ToolbarSeparatorMark{280, 290}));

  // 420 - 290 = 130 does not fit 100, and the mark at 120 is never tried:
  // level 1 (390 wide) splits at 280 into 100 points.
  OptionsFakeRow narrower;
  fit = fit_tool_options_row(300.0f, 100.0f, narrower.fn());
  EXPECT_EQ(narrower.asked.size(), 2u);
  EXPECT_EQ(fit.mode, (ToolOptionsMode{ToolOptionsTag::bar, 1}));
  ASSERT_TRUE(fit.split.has_value());
  EXPECT_EQ(fit.split->start_x, 280.0f);

  fit = fit_tool_options_row(500.0f, 0.0f, OptionsFakeRow().fn());
  EXPECT_EQ(fit.mode, (ToolOptionsMode{ToolOptionsTag::bar, 0}));
  EXPECT_FALSE(fit.split.has_value());
}

TEST(ToolOptionsFit, WithoutLevelsOrMarksTheSecondPassIsTheLast) {
  std::vector<ToolOptionsMode> asked;
  const ToolOptionsFit fit = fit_tool_options_row(100.0f, 1000.0f, [&](ToolOptionsMode m) {
    asked.push_back(m);
    return ToolOptionsMeasure{400.0f, {}, 0};
  });
  EXPECT_EQ(asked, (std::vector<ToolOptionsMode>{{ToolOptionsTag::bar, 0}, {ToolOptionsTag::bar_overflow, 1}}));
  EXPECT_EQ(fit.mode.tag, ToolOptionsTag::bar_overflow);
  EXPECT_FALSE(fit.split.has_value());
}

TEST(ToolOptionsPlacement, GroupsStayInsideEvenABarTooNarrowForThem) {
  const Rect row{{0, 0}, {1000, 30}};
  ToolOptionsPlacement p = place_tool_options_groups(row, 60.0f, 100.0f, 8.0f);
  EXPECT_EQ(p.undo_redo, (Rect{{470, 0}, {530, 30}}));
  EXPECT_EQ(p.left_end, 462.0f);
  EXPECT_EQ(p.end_group, (Rect{{900, 0}, {1000, 30}}));
  EXPECT_EQ(p.right_start, 538.0f);
  EXPECT_EQ(p.right_end, 892.0f);

  p = place_tool_options_groups(row, 5000.0f, 0.0f, 8.0f);  // wider than the bar: limited, still centred
  EXPECT_EQ(p.undo_redo, (Rect{{0, 0}, {1000, 30}}));
  EXPECT_EQ(p.right_end, 1000.0f);  // no end group: the right region reaches the end
  EXPECT_EQ(p.end_group.width(), 0.0f);

  for (const Rect odd : {Rect{{100, 0}, {40, 30}}, Rect{{0, 0}, {std::nanf(""), 30}}}) {
    p = place_tool_options_groups(odd, 60.0f, 100.0f, 8.0f);
    EXPECT_GE(p.right_end, p.right_start);
    EXPECT_GE(p.left_end, odd.min.x);
  }
}

// The option sections of a fake tool: three sections with separators, two
// compaction levels, a command queued on every run and each run's mode noted.
class ToolOptionsBarTest : public WidgetTest {
 protected:
  void show(commands::ToolId tool, float width, bool can_undo = true) {
    queued_.clear();
    build_wide([this, tool, width, can_undo](Ui& root) {
      runs_.clear();
      Ui bar = root.child_ui(Rect::from_min_size({8, 6}, {width, 34}), Layout::left_to_right());
      ToolOptionsBarContext c;
      c.palette = default_theme_palette();
      c.undo_chord = "Ctrl+Z";
      c.redo_chord = "Ctrl+Shift+Z";
      c.active_tool = tool;
      c.can_undo = can_undo;
      c.can_redo = false;
      c.commands = &queued_;
      c.sections = [this](Ui& ui, ToolOptionsMode mode, commands::ToolId, std::vector<AppCommand>& out) {
        runs_.push_back(mode);
        raise_toolbar_compaction_levels(2);
        out.push_back({900, std::int64_t{static_cast<int>(mode.tag) * 16 + mode.level}});
        const float w = mode.tag == ToolOptionsTag::popup ? 200.0f : 200.0f - 60.0f * mode.level;
        for (int i = 0; i < 3; ++i) {
          if (i) paint_toolbar_separator(ui, default_theme_palette());
          ui.allocate_space({w, 18});
        }
        if (mode.tag == ToolOptionsTag::popup) popup_button_ = ui.button("popup_option", "Option").id;
      };
      arrange_tool_options_bar(bar, c);
    });
  }
  std::vector<std::int64_t> drawn_section_commands() const {
    std::vector<std::int64_t> out;
    for (const auto& c : queued_)
      if (c.code == 900) out.push_back(std::get<std::int64_t>(c.payload));
    return out;
  }

  // A screen wide enough for the widest bar.
  void build_wide(std::function<void(Ui&)> fn) {
    fn_ = std::move(fn);
    drive_ = std::make_unique<HeadlessDriver>(
        ctx_, [this](Context& c) { c.background([this](Ui& ui) { fn_(ui); }); }, Vec2{2600.0f, 600.0f});
    drive_->step();
  }
  static std::int64_t mode_code(ToolOptionsMode m) { return static_cast<int>(m.tag) * 16 + m.level; }

  std::vector<ToolOptionsMode> runs_;
  std::vector<AppCommand> queued_;
  Id popup_button_;
};

TEST_F(ToolOptionsBarTest, AWideBarMeasuresOnceAndDropsWhatMeasuringQueued) {
  show(commands::kToolBrush, 2400.0f);
  // Measured once at level 0, drawn once; the More popup is closed.
  EXPECT_EQ(runs_, (std::vector<ToolOptionsMode>{{ToolOptionsTag::bar, 0}, {ToolOptionsTag::bar, 0}}));
  EXPECT_EQ(drawn_section_commands(), (std::vector<std::int64_t>{0}));
  EXPECT_NE(drive_->log().find_by_label("label", "Brush"), nullptr);
  EXPECT_NE(drive_->log().find_by_label("button", "Erase"), nullptr);
  EXPECT_NE(drive_->find(tool_options_more_id(kWidgetTestRoot)), nullptr);
}

TEST_F(ToolOptionsBarTest, NarrowerBarsCompactThenSplitThenOverflow) {
  // 1000 wide: the left region holds the row only at level 1 or 2.
  // 900 wide: level 0 neither fits nor splits; a compacted level is drawn
  // (once, or twice when split), and nothing a measuring run queued survives.
  show(commands::kToolBrush, 900.0f);
  ASSERT_GE(runs_.size(), 3u);
  EXPECT_EQ(runs_.back().tag, ToolOptionsTag::bar);
  EXPECT_GT(runs_.back().level, 0);
  EXPECT_FALSE(drawn_section_commands().empty());
  for (const std::int64_t c : drawn_section_commands()) EXPECT_EQ(c, mode_code(runs_.back()));

  // Too narrow for any level: the row is drawn in overflow form, the tool's
  // name only as its icon's hover text, and only the drawing runs queue.
  show(commands::kToolBrush, 300.0f);
  EXPECT_EQ(runs_.back().tag, ToolOptionsTag::bar_overflow);
  EXPECT_EQ(drive_->log().find_by_label("label", "Brush"), nullptr);
  EXPECT_FALSE(drawn_section_commands().empty());
  for (const std::int64_t c : drawn_section_commands()) EXPECT_EQ(c, mode_code({ToolOptionsTag::bar_overflow, 3}));
}

TEST_F(ToolOptionsBarTest, UndoRedoAndTheEndGroupQueueTheirCommands) {
  show(commands::kToolBrush, 700.0f);
  queued_.clear();
  ASSERT_NE(drive_->log().find_by_label("button", "\u21B6"), nullptr);
  ASSERT_NE(drive_->log().find_by_label("button", "\u21B7"), nullptr);
  const WidgetRecord undo = *drive_->log().find_by_label("button", "\u21B6");
  const WidgetRecord redo = *drive_->log().find_by_label("button", "\u21B7");
  EXPECT_FALSE(redo.enabled);
  // The pair sits centred whatever the option row does beneath it, and the
  // option row's clipped copy under it takes none of its clicks.
  EXPECT_NEAR((undo.rect.min.x + redo.rect.max.x) * 0.5f, 8.0f + 350.0f, 1.0f);
  drive_->click_at(undo.rect.center());
  drive_->click_at(redo.rect.center());
  ASSERT_NE(drive_->log().find_by_label("button", "Erase"), nullptr);
  drive_->click_at(drive_->log().find_by_label("button", "Erase")->rect.center());
  std::vector<std::uint16_t> codes;
  for (const auto& c : queued_)
    if (c.code != 900) codes.push_back(c.code);
  EXPECT_EQ(codes, (std::vector<std::uint16_t>{kCodeUndo, kCodeToggleErase}));
  EXPECT_EQ(queued_.back().payload, commands::CommandPayload{true});
}

TEST_F(ToolOptionsBarTest, EndGroupByTool) {
  struct Case {
    commands::ToolId tool;
    bool erase;
    bool more;
  };
  for (const Case c : {Case{3, true, true}, Case{4, false, true}, Case{27, false, false}, Case{64, false, false}}) {
    show(c.tool, 1200.0f);
    EXPECT_EQ(drive_->log().find_by_label("button", "Erase") != nullptr, c.erase) << int(c.tool);
    EXPECT_EQ(drive_->find(tool_options_more_id(kWidgetTestRoot)) != nullptr, c.more) << int(c.tool);
  }
}

TEST_F(ToolOptionsBarTest, MorePopupStaysOpenForItsControlsAndClosesOnAClickOutside) {
  show(commands::kToolBrush, 1200.0f);
  const Id popup = tool_options_popup_id(kWidgetTestRoot);
  ASSERT_TRUE(drive_->click(tool_options_more_id(kWidgetTestRoot)));
  drive_->step();
  ASSERT_NE(drive_->find(popup), nullptr);
  EXPECT_GE(record(popup).rect.width(), kMorePopupMinWidth);
  EXPECT_NE(std::find(runs_.begin(), runs_.end(), ToolOptionsMode{ToolOptionsTag::popup, 0}), runs_.end());
  ASSERT_TRUE(drive_->click(popup_button_));
  drive_->step();
  EXPECT_NE(drive_->find(popup), nullptr);
  drive_->click_at({600, 500});
  drive_->step();
  EXPECT_EQ(drive_->find(popup), nullptr);
  // The button toggles: open, then closed again by a second click.
  ASSERT_TRUE(drive_->click(tool_options_more_id(kWidgetTestRoot)));
  drive_->step();
  ASSERT_NE(drive_->find(popup), nullptr);
  ASSERT_TRUE(drive_->click(tool_options_more_id(kWidgetTestRoot)));
  drive_->step();
  EXPECT_EQ(drive_->find(popup), nullptr);
}

}  // namespace
}  // namespace tamsel::ui::shell
