#include <gtest/gtest.h>

#include "ui/headless.h"
#include "ui/shell/dock_area.h"
#include "ui/shell/dock_commands.h"

namespace tamsel::ui {
namespace {

using enum PanelTab;

// A window of 900 x 600 points: the left dock area, the canvas, the main dock
// area; each pass runs the cross-area drag steps around the two hosts.
class DockShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    load_mode_dock_layouts(docks_, WorkspaceMode::illustration);
    drive_ = std::make_unique<HeadlessDriver>(
        ctx_,
        [this](Context& c) {
          track_dragged_dock_tab(docks_, DockDragPointer::from(c.input()), reported_dock_tab_drag(c));
          c.background([this](Ui& ui) {
            DockHostInputs in{&docks_, docks_.dock_mode, &commands_, default_theme_palette(), &body_};
            Ui left = ui.child_ui(kLeft, Layout::top_down());
            show_left_dock_area(left, in, left_slot_);
            Ui main = ui.child_ui(kMain, Layout::top_down());
            show_main_dock_area(main, in, main_slot_);
          });
          DockDropFrame frame;
          frame.left_area = left_slot_;
          frame.main_area = main_slot_;
          frame.canvas_area = Rect{{kLeft.max.x, 0}, {kMain.min.x, 600}};
          frame.window = c.input().screen_rect();
          frame.left_area_shown = true;
          frame.pointer = DockDragPointer::from(c.input());
          finish_dock_drag(docks_, frame, commands_);
        },
        Vec2{900, 600});
    drive_->step();
    drive_->step();
  }

  // Presses on `id`, moves by `delta` in three frames; the release is left to the test.
  void hold_and_move(Id id, Vec2 delta) {
    const WidgetRecord* r = drive_->find(id);
    ASSERT_NE(r, nullptr);
    const Pos2 start = r->rect.center();
    drive_->move_to(start);
    drive_->step();
    drive_->press();
    drive_->step();
    for (int i = 1; i <= 3; ++i) {
      drive_->move_to(start + delta * (static_cast<float>(i) / 3.0f));
      drive_->step();
    }
  }
  void release() {
    drive_->release();
    drive_->step();
    drive_->step();
  }

  static constexpr Rect kLeft{{0, 0}, {300, 600}};
  static constexpr Rect kMain{{600, 0}, {900, 600}};
  Context ctx_;
  DockAreas docks_;
  std::vector<commands::AppCommand> commands_;
  std::vector<PanelTab> bodies_drawn_;
  PanelTabBodies bodies_ = [this] {
    PanelTabBodies b;
    for (PanelTab kind : {BrushSettings, Layers}) {
      b[static_cast<std::size_t>(kind)] = [this](Ui& ui, PanelTab k, PanelTabViewer& viewer) {
        EXPECT_EQ(viewer.left, dock_holds_tab(docks_.left_dock, k));
        EXPECT_EQ(viewer.commands, &commands_);
        ui.label(panel_tab_name_key(k));
        bodies_drawn_.push_back(k);
      };
    }
    return b;
  }();
  PanelTabBody body_ = [this](Ui& ui, PanelTab kind, PanelTabViewer& viewer) {
    show_panel_tab_body(ui, kind, viewer, bodies_);
  };
  Rect left_slot_ = Rect::nothing(), main_slot_ = Rect::nothing();
  std::unique_ptr<HeadlessDriver> drive_;
};

TEST_F(DockShellTest, ATabDraggedToTheOtherAreaGivesTheLayoutOfTheMoveAndItsTextReadsBackByteIdentical) {
  EXPECT_EQ(left_slot_, kLeft);
  const WidgetRecord* navigator = drive_->find(dock_tab_id(kMainDockAreaId, 0, 1, 1));
  ASSERT_NE(navigator, nullptr);
  EXPECT_EQ(navigator->label, panel_tab_full_title(Navigator));
  // Each leaf draws its active tab's body through the dispatch.
  EXPECT_NE(std::find(bodies_drawn_.begin(), bodies_drawn_.end(), BrushSettings), bodies_drawn_.end());
  EXPECT_NE(std::find(bodies_drawn_.begin(), bodies_drawn_.end(), Layers), bodies_drawn_.end());
  EXPECT_NE(drive_->log().find_by_label("label", "panel.layers"), nullptr);

  hold_and_move(dock_tab_id(kMainDockAreaId, 0, 1, 1), Vec2{150, 250} - navigator->rect.center());
  DockAreas expected = docks_;
  move_panel_tabs_to_dock(expected, {Navigator}, true);
  release();

  EXPECT_EQ(panel_tabs_of_tree(docks_.left_dock.surfaces[0].tree),
            (std::vector<PanelTab>{BrushSettings, Brush, Navigator}));
  EXPECT_EQ(docks_.drag.dragged_dock, kDockNone);
  for (const DockState* state : {&docks_.left_dock, &docks_.main_dock}) {
    const std::string text = settings::write_dock_layout_text(*state);
    EXPECT_EQ(settings::write_dock_layout_text(*read_dock_layout(text)), text);
  }
  EXPECT_EQ(settings::write_dock_layout_text(expected.main_dock), settings::write_dock_layout_text(docks_.main_dock));
  EXPECT_EQ(settings::write_dock_layout_text(expected.left_dock), settings::write_dock_layout_text(docks_.left_dock));
  EXPECT_TRUE(commands_.empty()) << "the left area was shown";
}

TEST_F(DockShellTest, ATabDroppedOverTheCanvasFloatsAndAWindowMovedOnlyAFewPointsStaysFloating) {
  const WidgetRecord* layers = drive_->find(dock_tab_id(kMainDockAreaId, 0, 1, 0));
  ASSERT_NE(layers, nullptr);
  hold_and_move(dock_tab_id(kMainDockAreaId, 0, 1, 0), Vec2{400, 300} - layers->rect.center());
  release();
  const auto at = find_panel_tab(docks_.main_dock, Layers);
  ASSERT_TRUE(at);
  ASSERT_EQ(at->surface, 1u);
  const settings::DockRect shown = *docks_.main_dock.surfaces[1].window.screen_rect;
  EXPECT_EQ(shown.min, (settings::DockPoint{352, 286}));
  ASSERT_NE(drive_->find(dock_window_move_id(kMainDockAreaId, 1)), nullptr);

  // Dragged by its strip by 6 points onto the main area: still floating.
  hold_and_move(dock_window_move_id(kMainDockAreaId, 1), Vec2{6, 0});
  release();
  EXPECT_EQ(find_panel_tab(docks_.main_dock, Layers)->surface, 1u);
  EXPECT_EQ(docks_.main_dock.surfaces[1].window.screen_rect->min, (settings::DockPoint{358, 286}));

  // Dragged further, with the pointer ending over the left area: docked there.
  const Pos2 strip = drive_->find(dock_window_move_id(kMainDockAreaId, 1))->rect.center();
  hold_and_move(dock_window_move_id(kMainDockAreaId, 1), Vec2{150, 100} - strip);
  release();
  EXPECT_TRUE(dock_holds_tab(docks_.left_dock, Layers));
  EXPECT_EQ(docks_.main_dock.surfaces.size(), 1u);
}

TEST_F(DockShellTest, TabsDraggedWithinTheirDockJoinAPaneReorderOrSplitOne) {
  const WidgetRecord* navigator = drive_->find(dock_tab_id(kMainDockAreaId, 0, 1, 1));
  ASSERT_NE(navigator, nullptr);
  hold_and_move(dock_tab_id(kMainDockAreaId, 0, 1, 1), Vec2{750, 500} - navigator->rect.center());
  release();
  EXPECT_EQ(docks_.main_dock.surfaces[0].tree.nodes[1].leaf.tabs, std::vector<PanelTab>{Layers});
  EXPECT_EQ(docks_.main_dock.surfaces[0].tree.nodes[2].leaf.tabs,
            (std::vector<PanelTab>{Color, Timelapse, Reference, Navigator}));
  EXPECT_EQ(docks_.main_dock.surfaces.size(), 1u);

  // Onto the first tab of its own bar: it goes first.
  const Id moved = dock_tab_id(kMainDockAreaId, 0, 2, 3);
  const Pos2 color = drive_->find(dock_tab_id(kMainDockAreaId, 0, 2, 0))->rect.left_top() + Vec2{2, 4};
  hold_and_move(moved, color - drive_->find(moved)->rect.center());
  release();
  EXPECT_EQ(docks_.main_dock.surfaces[0].tree.nodes[2].leaf.tabs,
            (std::vector<PanelTab>{Navigator, Color, Timelapse, Reference}));
  EXPECT_EQ(docks_.main_dock.surfaces[0].tree.nodes[2].leaf.active, 0u);

  // Onto the right edge of the Layers pane: the pane splits, the tab on the right.
  const Id first = dock_tab_id(kMainDockAreaId, 0, 2, 0);
  const settings::DockRect layers = docks_.main_dock.surfaces[0].tree.nodes[1].leaf.rect;
  hold_and_move(first, Pos2{layers.max.x - 10, (layers.min.y + layers.max.y) / 2} - drive_->find(first)->rect.center());
  release();
  const auto& nodes = docks_.main_dock.surfaces[0].tree.nodes;
  ASSERT_GE(nodes.size(), 5u);
  EXPECT_EQ(nodes[1].kind, settings::DockNode::Kind::Horizontal);
  EXPECT_EQ(nodes[3].leaf.tabs, std::vector<PanelTab>{Layers});
  EXPECT_EQ(nodes[4].leaf.tabs, std::vector<PanelTab>{Navigator});
  EXPECT_EQ(nodes[2].leaf.tabs, (std::vector<PanelTab>{Color, Timelapse, Reference}));
  EXPECT_TRUE(read_dock_layout(settings::write_dock_layout_text(docks_.main_dock)).has_value());
}

TEST_F(DockShellTest, TabsSwitchAndCloseByClickAndModesComeBackAsLeft) {
  ASSERT_TRUE(drive_->click(dock_tab_id(kMainDockAreaId, 0, 2, 2)));
  EXPECT_EQ(docks_.main_dock.surfaces[0].tree.nodes[2].leaf.active, 2u);
  ASSERT_TRUE(drive_->click(dock_tab_close_id(kMainDockAreaId, 0, 2)));
  EXPECT_FALSE(is_panel_tab_open(docks_, Reference));

  const std::string main = settings::write_dock_layout_text(docks_.main_dock);
  switch_workspace_mode_docks(docks_, WorkspaceMode::vector);
  drive_->steps(2);
  EXPECT_NE(drive_->find(dock_tab_id(kMainDockAreaId, 0, 1, 0)), nullptr);
  switch_workspace_mode_docks(docks_, WorkspaceMode::illustration);
  EXPECT_EQ(settings::write_dock_layout_text(docks_.main_dock), main);
}

TEST(DockTitles, TitlesFallBackToGlyphsKeepingTheActiveTabReadableLongest) {
  Context ctx;
  const DockTabStyle style = dock_tab_style(ctx.style(), default_theme_palette());
  std::vector<PanelTabTitle> titles;
  settings::DockState state = settings::DockState::from_tabs({Layers, Navigator, Color});
  auto& leaf = state.surfaces[0].tree.nodes[0].leaf;
  leaf.active = 7;  // beyond the last tab: the last is active
  ctx.run(RawInput{}, [&](Context& c) {
    const float full = c.text_width(panel_tab_full_title(Layers), style.font) +
                       c.text_width(panel_tab_full_title(Navigator), style.font) +
                       c.text_width(panel_tab_full_title(Color), style.font) + 48.0f;
    const float active_only = c.text_width(panel_tab_glyph(Layers), style.font) +
                              c.text_width(panel_tab_glyph(Navigator), style.font) +
                              c.text_width(panel_tab_full_title(Color), style.font) + 48.0f;
    auto fit = [&](float w) {
      leaf.rect = settings::DockRect{{0, 0}, {w, 300}};
      std::string shape;
      for (const PanelTabTitle& t : fit_panel_tab_titles(c, style, state)) shape += t.full ? 'F' : 'c';
      return shape;
    };
    EXPECT_EQ(fit(full + 25.0f), "FFF");
    EXPECT_EQ(fit(full + 24.0f), "ccF");
    EXPECT_EQ(fit(active_only + 25.0f), "ccF");
    EXPECT_EQ(fit(active_only + 24.0f), "ccc");
    leaf.rect = settings::DockRect::empty();
    EXPECT_TRUE(fit_panel_tab_titles(c, style, state).empty()) << "never laid out";
  });
}

}  // namespace
}  // namespace tamsel::ui
