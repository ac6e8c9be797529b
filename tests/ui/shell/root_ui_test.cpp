#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "i18n/language.h"
#include "ui/headless.h"
#include "ui/shell/dock_commands.h"
#include "ui/shell/root_bars.h"
#include "ui/shell/root_panels.h"
#include "ui/shell/root_ui.h"
#include "ui/widgets/theme.h"

namespace tamsel::ui::shell {
namespace {

using settings::DockState;

// The left panels button's two faces: show them, collapse them.
constexpr std::string_view kIconShowLeftPanels = "\uE13A";
constexpr std::string_view kIconCollapseLeftPanels = "\uE138";
using settings::PanelTab;

// A dock whose main surface is empty and whose only tab sits in a floating window.
DockState dock_with_floating_tab_only() {
  DockState d = DockState::from_tabs({});
  settings::DockSurface window;
  window.kind = settings::DockSurface::Kind::Window;
  window.tree = DockState::from_tabs({PanelTab::Color}).surfaces.front().tree;
  d.surfaces.push_back(window);
  return d;
}

// The root UI over a shell state, headless, with every hosted piece replaced
// by a recorder of its name (and its content rectangle).
class RootUiTest : public ::testing::Test {
 protected:
  RootUiTest() {
    inputs_.shell = &shell_;
    auto body = [this](const char* name) {
      return [this, name](Ui& ui, RootFrameContext&) {
        ran_.push_back(name);
        rects_[name] = ui.max_rect();
      };
    };
    hooks_.top_bar_contents = body("top_bar");
    hooks_.tool_options = body("tool_options");
    hooks_.document_tabs = body("document_tabs");
    hooks_.status_bar = body("status_bar");
    hooks_.timeline = [this](Ui& ui, RootFrameContext&) {
      ran_.push_back("timeline");
      rects_["timeline"] = ui.max_rect();
      return timeline_extra_;
    };
    hooks_.tool_strip = body("tool_strip");
    hooks_.left_dock_area = body("left_dock");
    hooks_.main_dock_area = body("main_dock");
    hooks_.book_workspace = body("book");
    hooks_.home_screen = [this](Ui&, RootFrameContext&, bool escape) {
      ran_.push_back("home");
      escape_leaves_home_ = escape;
    };
  }

  void start(Vec2 screen = {1400.0f, 900.0f}) {
    drive_ = std::make_unique<HeadlessDriver>(
        ctx_,
        [this](Context& c) {
          ran_.clear();
          frame_ = make_root_frame_context(inputs_, theme_palette(c));
          show_main_window_ui(c, frame_, hooks_);
          store_root_frame_results(frame_, shell_);
        },
        screen);
    drive_->steps(2);
  }

  bool ran(const std::string& name) const { return std::find(ran_.begin(), ran_.end(), name) != ran_.end(); }
  // A copy: the log's records live only until the next frame.
  std::optional<WidgetRecord> rail_button(std::string_view icon) const {
    const WidgetRecord* r = drive_->log().find_by_label("button", icon);
    return r ? std::optional<WidgetRecord>(*r) : std::nullopt;
  }
  bool rail_shown() const { return rail_button(kIconShowLeftPanels) || rail_button(kIconCollapseLeftPanels); }

  Context ctx_;
  ShellState shell_;
  UiPassInputs inputs_;
  RootHooks hooks_;
  RootFrameContext frame_;
  std::vector<std::string> ran_;
  std::map<std::string, Rect> rects_;
  float timeline_extra_ = 0.0f;
  bool escape_leaves_home_ = false;
  std::unique_ptr<HeadlessDriver> drive_;
};

struct PanelCase {
  const char* name;
  float width;
  LeftPanelsMode mode;
  bool left_tabs;
  bool home;
  bool focus;
  std::vector<std::string> expected;  // bodies that run, in order
  bool rail;
};

TEST_F(RootUiTest, PanelsFollowHomeFocusWidthAndLeftPanelsMode) {
  const std::vector<PanelCase> cases = {
      {"plain window", 1400, LeftPanelsMode::responsive, false, false, false,
       {"top_bar", "tool_options", "status_bar", "tool_strip", "main_dock"}, false},
      {"home screen: top bar and home only", 1400, LeftPanelsMode::responsive, true, true, false, {"top_bar", "home"},
       false},
      {"canvas focus keeps the home screen", 1400, LeftPanelsMode::responsive, true, true, true, {"home"}, false},
      {"canvas focus without home: nothing", 1400, LeftPanelsMode::shown, true, false, true, {}, false},
      {"responsive at exactly 1180 hides the left dock", 1180, LeftPanelsMode::responsive, true, false, false,
       {"top_bar", "tool_options", "status_bar", "tool_strip", "main_dock"}, true},
      {"responsive at 1181 shows it", 1181, LeftPanelsMode::responsive, true, false, false,
       {"top_bar", "tool_options", "status_bar", "tool_strip", "left_dock", "main_dock"}, false},
      {"shown without a left tab: neither rail nor dock", 900, LeftPanelsMode::shown, false, false, false,
       {"top_bar", "tool_options", "status_bar", "tool_strip", "main_dock"}, false},
      {"shown in a narrow window: rail and dock", 900, LeftPanelsMode::shown, true, false, false,
       {"top_bar", "tool_options", "status_bar", "tool_strip", "left_dock", "main_dock"}, true},
      {"hidden: rail only", 1400, LeftPanelsMode::hidden, true, false, false,
       {"top_bar", "tool_options", "status_bar", "tool_strip", "main_dock"}, true},
  };
  for (const PanelCase& c : cases) {
    SCOPED_TRACE(c.name);
    shell_ = {};
    shell_.docks.left_panels_mode = c.mode;
    shell_.docks.left_dock = DockState::from_tabs(c.left_tabs ? std::vector{PanelTab::Layers} : std::vector<PanelTab>{});
    shell_.home_visible = c.home;
    shell_.canvas_focus = c.focus;
    ctx_.memory().clear();
    start({c.width, 800.0f});
    EXPECT_EQ(ran_, c.expected);
    EXPECT_EQ(rail_shown(), c.rail);
    EXPECT_EQ(shell_.areas.left_dock_shown, ran("left_dock"));
  }
}

TEST_F(RootUiTest, TabsBarTimelineAndMainDockSizes) {
  inputs_.home.document_or_book_open = true;
  shell_.workspace_mode = WorkspaceMode::animation;
  shell_.docks.main_dock = dock_with_floating_tab_only();
  start();
  EXPECT_TRUE(ran("document_tabs"));
  EXPECT_TRUE(ran("timeline"));
  // Tabs only in floating windows leave the main dock a 14-point strip.
  EXPECT_FLOAT_EQ(rects_["main_dock"].width(), 14.0f);
  EXPECT_FLOAT_EQ(shell_.timeline_height, kTimelineDefaultHeight);

  // The strip remembered 14 points; with a tab back the dock opens at its 220-point minimum.
  shell_.docks.main_dock = DockState::from_tabs({PanelTab::Color});
  drive_->step();
  EXPECT_FLOAT_EQ(rects_["main_dock"].width(), 220.0f);
  // The tool options bar is one row of controls and 16 points high.
  EXPECT_FLOAT_EQ(rects_["tool_options"].height() + 12.0f, ctx_.style().spacing.interact_size.y + 16.0f);
}

TEST_F(RootUiTest, CanvasAreaIsWhatPanelsLeaveLessScrollbarStripsWithADocument) {
  shell_.view.show_scrollbars = true;
  start();
  const Rect full = shell_.areas.canvas_area;
  ASSERT_TRUE(full.is_positive());
  EXPECT_FLOAT_EQ(full.min.x, rects_["tool_strip"].max.x + 6.0f) << "the strip's 52 points end where the canvas begins";
  EXPECT_FLOAT_EQ(full.max.x, 1400.0f - 14.0f);

  inputs_.home.document_or_book_open = true;
  drive_->step();
  const Rect reduced = shell_.areas.canvas_area;
  EXPECT_FLOAT_EQ(reduced.max.x, full.max.x - kScrollbarStrip);
  EXPECT_LT(reduced.max.y, full.max.y);
  for (const Rect& r : frame_.covered) EXPECT_FALSE(r.intersects(reduced)) << "no panel covers the canvas";
}

// Dragging a panel's inner edge away from it widens it, within its range,
// and the panel keeps the width; the canvas area gives the room.
TEST_F(RootUiTest, PanelsResizeByTheirInnerEdgeWithinTheirRange) {
  shell_.docks.main_dock = DockState::from_tabs({PanelTab::Color});
  start();
  const Id strip = panel_memory_id(kToolStripId).with("resize");
  const Id dock = panel_memory_id(kMainDockPanelId).with("resize");
  ASSERT_TRUE(drive_->drag(strip, {40.0f, 0.0f}));
  drive_->step();
  EXPECT_FLOAT_EQ(rects_["tool_strip"].width() + 12.0f, 92.0f) << "52 and the 40 dragged";
  ASSERT_TRUE(drive_->drag(dock, {60.0f, 0.0f}));
  drive_->step();
  EXPECT_FLOAT_EQ(rects_["main_dock"].width(), 244.0f) << "304 less 60";
  ASSERT_TRUE(drive_->drag(dock, {300.0f, 0.0f}));
  drive_->step();
  EXPECT_FLOAT_EQ(rects_["main_dock"].width(), 220.0f) << "not below its minimum";
  EXPECT_FLOAT_EQ(shell_.areas.canvas_area.max.x, 1400.0f - 220.0f);
  EXPECT_FLOAT_EQ(shell_.areas.canvas_area.min.x, 92.0f);
}

TEST(RootTimelineFit, ClampsBetweenMinimumAndSeventyPercentOfTheScreen) {
  EXPECT_FLOAT_EQ(timeline_fit_height(300.0f, 0.0f, 1000.0f), 300.0f);
  EXPECT_FLOAT_EQ(timeline_fit_height(300.0f, 1e6f, 1000.0f), 700.0f);
  EXPECT_FLOAT_EQ(timeline_fit_height(300.0f, 1e6f, 100.0f), 120.0f) << "70 % below the minimum gives the minimum";
  EXPECT_FLOAT_EQ(timeline_fit_height(100.0f, -50.0f, 1000.0f), 120.0f);
  EXPECT_FLOAT_EQ(timeline_fit_height(300.0f, std::nanf(""), 1000.0f), 120.0f);
}

TEST_F(RootUiTest, DoubleClickOnTimelineTopEdgeFitsItOnceThenItKeepsItsSize) {
  shell_.workspace_mode = WorkspaceMode::animation;
  timeline_extra_ = 80.0f;
  start();
  const Rect panel = rects_["timeline"].expand(8.0f);  // the content area inside the 8-point margin
  const Pos2 edge{panel.center().x, panel.min.y + 2.0f};
  drive_->move_to(edge);
  drive_->step();
  for (int i = 0; i < 2; ++i) {
    drive_->press();
    drive_->step();
    drive_->release();
    drive_->step();
  }
  ASSERT_TRUE(shell_.timeline_height_request.has_value()) << "a double click asks for the fitted height";
  EXPECT_FLOAT_EQ(*shell_.timeline_height_request, 380.0f);
  drive_->move_to({10.0f, 10.0f});
  drive_->step();
  EXPECT_FALSE(shell_.timeline_height_request.has_value()) << "the request is taken once";
  EXPECT_FLOAT_EQ(shell_.timeline_height, 380.0f);
  drive_->step();
  EXPECT_FLOAT_EQ(shell_.timeline_height, 380.0f) << "the panel remembers the fitted height";
}

TEST_F(RootUiTest, LeftRailButtonShowsStateQueuesModeAndStandsInForTheDock) {
  shell_.docks.left_dock = DockState::from_tabs({PanelTab::Layers});
  shell_.docks.left_panels_mode = LeftPanelsMode::shown;
  start({1000.0f, 800.0f});
  const auto collapse = rail_button(kIconCollapseLeftPanels);
  ASSERT_TRUE(collapse) << "shown in a narrow window: the rail offers to collapse";
  ASSERT_TRUE(drive_->hover(collapse->id));
  ASSERT_NE(drive_->log().find_by_label("tooltip", i18n::translate("shell.left_panels.collapse")), nullptr);
  ASSERT_TRUE(drive_->click(collapse->id));
  ASSERT_EQ(frame_.commands.size(), 1u);
  EXPECT_EQ(frame_.commands[0], make_set_left_panels_mode_command(LeftPanelsMode::hidden));

  shell_.docks.left_panels_mode = LeftPanelsMode::responsive;
  drive_->step();
  const auto show = rail_button(kIconShowLeftPanels);
  ASSERT_TRUE(show);
  EXPECT_EQ(shell_.areas.left_dock_rect.width(), 24.0f) << "the rail stands in for the hidden dock";
  ASSERT_TRUE(drive_->click(show->id));
  ASSERT_EQ(frame_.commands.size(), 1u);
  EXPECT_EQ(frame_.commands[0], make_set_left_panels_mode_command(LeftPanelsMode::shown));
}

TEST_F(RootUiTest, PanelCommandsComeBeforeDialogCommands) {
  shell_.docks.left_dock = DockState::from_tabs({PanelTab::Layers});
  shell_.docks.left_panels_mode = LeftPanelsMode::hidden;
  hooks_.hosted_dialogs = [](Context&, RootFrameContext& f) { f.queue_command({999, commands::NoPayload{}}); };
  start();
  ASSERT_TRUE(drive_->click(rail_button(kIconShowLeftPanels)->id));
  ASSERT_EQ(frame_.commands.size(), 2u);
  EXPECT_EQ(frame_.commands[0].code, kCodeSetLeftPanelsMode);
  EXPECT_EQ(frame_.commands[1].code, 999);
}

TEST_F(RootUiTest, UnderCalibrationTheWindowIgnoresClicksButItsWindowsStillReact) {
  shell_.docks.left_dock = DockState::from_tabs({PanelTab::Layers});
  shell_.docks.left_panels_mode = LeftPanelsMode::hidden;
  inputs_.pen_calibration_open = true;
  int window_clicks = 0;
  hooks_.last_hosted_windows = [&](Context& c, RootFrameContext&) {
    WindowOptions o;
    o.default_pos = Pos2{600.0f, 300.0f};
    c.window(Id::from_name("calibration"), "Calibration", o, [&](Ui& ui) {
      if (ui.button("done", "Done").clicked()) ++window_clicks;
    });
  };
  start();
  const auto show = rail_button(kIconShowLeftPanels);
  ASSERT_TRUE(show);
  EXPECT_FALSE(show->enabled);
  drive_->click(show->id);
  EXPECT_TRUE(frame_.commands.empty());
  ASSERT_TRUE(drive_->click(Id::from_name("calibration").with("done")));
  EXPECT_EQ(window_clicks, 1);
}

TEST_F(RootUiTest, HomeScreenEscapeRuleAndBookScreenWins) {
  shell_.home_visible = true;
  inputs_.home.document_or_book_open = true;
  start();
  EXPECT_TRUE(escape_leaves_home_);
  shell_.modal_dialog = 1;  // the New Document dialog takes Escape
  drive_->step();
  EXPECT_FALSE(escape_leaves_home_);

  inputs_.book.book_open = true;
  shell_.overview = true;
  drive_->step();
  EXPECT_TRUE(ran("book"));
  EXPECT_FALSE(ran("home"));
  EXPECT_TRUE(ran("tool_strip")) << "the Book screen keeps the panels";
  EXPECT_FALSE(ran("document_tabs")) << "no document tabs while a Book is open";
}

// An idle window asks for no frame; moving onto a button takes the frame the
// move brings and one more, in which its hover text first shows; then idle.
TEST_F(RootUiTest, IdleWindowWantsNoFrameAndHoveringAButtonRepaintsOnce) {
  shell_.docks.left_dock = DockState::from_tabs({PanelTab::Layers});
  shell_.docks.left_panels_mode = LeftPanelsMode::hidden;
  start();
  drive_->steps(3);
  EXPECT_FALSE(drive_->last_output().repaint_after_seconds.has_value()) << "idle";
  const auto show = rail_button(kIconShowLeftPanels);
  ASSERT_TRUE(show);
  drive_->move_to(show->rect.center());
  int frames = 0;
  do {
    drive_->step();
    ++frames;
  } while (drive_->last_output().repaint_after_seconds == 0.0 && frames < 10);
  EXPECT_EQ(frames, 2) << "the move's frame and one repaint";
  EXPECT_FALSE(drive_->last_output().repaint_after_seconds.has_value());
  EXPECT_NE(drive_->log().find_by_label("tooltip", i18n::translate("shell.left_panels.show")), nullptr);
}

}  // namespace
}  // namespace tamsel::ui::shell
