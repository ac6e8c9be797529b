#include <gtest/gtest.h>

#include "ui/shell/dock_commands.h"
#include "ui/shell/dock_drag.h"
#include "ui/ui.h"
#include "ui/widgets/theme.h"

namespace tamsel::ui {
namespace {

using enum PanelTab;
using settings::DockNode;
using settings::DockSurface;

// Window of 1200 x 800 points: left area, canvas, main area.
DockDropFrame drag_frame_at(Pos2 pointer, bool down, bool released, bool left_shown = false) {
  DockDropFrame f;
  f.left_area = Rect{{60, 40}, {300, 780}};
  f.canvas_area = Rect{{300, 40}, {896, 780}};
  f.main_area = Rect{{896, 40}, {1200, 780}};
  f.window = Rect{{0, 0}, {1200, 800}};
  f.left_area_shown = left_shown;
  f.pointer.position = pointer;
  f.pointer.any_down = down;
  f.pointer.released = released;
  return f;
}

class DockDragTest : public ::testing::Test {
 protected:
  void SetUp() override { load_mode_dock_layouts(docks_, WorkspaceMode::illustration); }

  // A shown floating window of the main dock holding `tabs` at `at`.
  void add_window(std::vector<PanelTab> tabs, DockRect at) {
    for (PanelTab t : tabs) set_panel_tab_open(docks_.main_dock, docks_.left_dock, t, false);
    DockSurface w;
    w.kind = DockSurface::Kind::Window;
    DockNode leaf;
    leaf.kind = DockNode::Kind::Leaf;
    leaf.leaf.tabs = std::move(tabs);
    w.tree.nodes.push_back(leaf);
    w.window.screen_rect = at;
    docks_.main_dock.surfaces.push_back(w);
    window_ = docks_.main_dock.surfaces.size() - 1;
    finish_dock_drag(docks_, drag_frame_at({0, 0}, false, false), commands_);  // remembers the windows
  }
  // One pass in which the window's rectangle is `at` while the button is down.
  void window_pass(DockRect at, Pos2 pointer) {
    docks_.main_dock.surfaces[window_].window.screen_rect = at;
    finish_dock_drag(docks_, drag_frame_at(pointer, true, false), commands_);
  }
  bool release_at(Pos2 pointer, bool left_shown = false) {
    return finish_dock_drag(docks_, drag_frame_at(pointer, false, true, left_shown), commands_);
  }
  void drag_tab(PanelTab kind, std::uint8_t dock) {
    DockDragPointer held;
    held.any_down = true;
    track_dragged_dock_tab(docks_, held, DraggedDockTab{kind, dock});
  }

  DockAreas docks_;
  std::vector<commands::AppCommand> commands_;
  std::size_t window_ = 0;
};

TEST_F(DockDragTest, AWindowMovedByEightPointsOrLessStaysFloatingOverAnArea) {
  add_window({Brush, Color}, DockRect{{400, 200}, {640, 400}});
  window_pass(DockRect{{396, 200}, {636, 400}}, {100, 300});
  window_pass(DockRect{{392, 200}, {632, 400}}, {100, 300});
  EXPECT_FALSE(release_at({100, 300}));
  EXPECT_EQ(docks_.main_dock.surfaces.size(), 2u);
  EXPECT_TRUE(commands_.empty());
}

TEST_F(DockDragTest, AResizedWindowIsNeverDocked) {
  add_window({Brush, Color}, DockRect{{400, 200}, {640, 400}});
  window_pass(DockRect{{400, 200}, {540, 300}}, {100, 300});
  window_pass(DockRect{{400, 200}, {440, 220}}, {100, 300});
  EXPECT_FALSE(release_at({100, 300}));
  EXPECT_EQ(docks_.main_dock.surfaces.size(), 2u);
}

TEST_F(DockDragTest, AWindowDroppedOnTheHiddenLeftAreaMovesAllItsTabsThereAndShowsIt) {
  add_window({Brush, Color}, DockRect{{400, 200}, {640, 400}});
  window_pass(DockRect{{350, 200}, {590, 400}}, {150, 300});
  window_pass(DockRect{{300, 200}, {540, 400}}, {100, 300});
  EXPECT_TRUE(release_at({100, 300}));
  EXPECT_EQ(panel_tabs_of_tree(docks_.left_dock.surfaces[0].tree),
            (std::vector<PanelTab>{BrushSettings, Brush, Color}));
  EXPECT_EQ(docks_.main_dock.surfaces.size(), 1u);
  ASSERT_EQ(commands_.size(), 1u);
  EXPECT_EQ(decode_left_panels_mode(commands_[0]), LeftPanelsMode::shown);
  EXPECT_EQ(docks_.drag.tracked_window_tab, kNoTrackedWindow);
}

TEST_F(DockDragTest, TabDropsOnTheAreasMoveOnlyWhatTheDockWidgetDidNotHandle) {
  drag_tab(Brush, kDockLeft);
  EXPECT_FALSE(release_at({100, 300}, true)) << "inside the shown left dock";
  EXPECT_EQ(docks_.drag.dragged_dock, kDockNone);

  drag_tab(Layers, kDockMain);
  EXPECT_FALSE(release_at({1000, 300})) << "within the main dock that has other tabs";

  drag_tab(Brush, kDockLeft);
  EXPECT_TRUE(release_at({1000, 300}));
  EXPECT_TRUE(dock_holds_tab(docks_.main_dock, Brush));
  EXPECT_FALSE(dock_holds_tab(docks_.left_dock, Brush));

  drag_tab(Layers, kDockMain);
  EXPECT_TRUE(release_at({100, 300}));
  EXPECT_TRUE(dock_holds_tab(docks_.left_dock, Layers));
  ASSERT_EQ(commands_.size(), 1u);
  EXPECT_EQ(commands_[0].code, kCodeSetLeftPanelsMode);
  // The layout text of the moved arrangement reads back byte-identical.
  const std::string text = settings::write_dock_layout_text(docks_.left_dock);
  EXPECT_EQ(text,
            "{\"surfaces\":[{\"Main\":{\"nodes\":[{\"Leaf\":{\"rect\":{\"min\":{\"x\":null,\"y\":null},\"max\":{\"x\":null,"
            "\"y\":null}},\"viewport\":{\"min\":{\"x\":null,\"y\":null},\"max\":{\"x\":null,\"y\":null}},\"tabs\":["
            "\"BrushSettings\",\"Layers\"],\"active\":1,\"scroll\":0.0,\"collapsed\":false}}],\"focused_node\":0,\"collapsed\":false,"
            "\"collapsed_leaf_count\":0}}],\"focused_surface\":null,\"translations\":"
            + text.substr(text.find("\"translations\":") + 15));
  EXPECT_EQ(settings::write_dock_layout_text(*read_dock_layout(text)), text);
}

TEST_F(DockDragTest, AMainDockWithoutDockedTabsTakesATabDroppedOnIt) {
  for (PanelTab t : {Layers, Navigator}) undock_panel_tab_at(docks_, t, 500, 300);
  for (PanelTab t : {Color, Timelapse, Reference}) undock_panel_tab_at(docks_, t, 500, 300);
  ASSERT_FALSE(main_surface_has_tabs(docks_.main_dock));
  drag_tab(Navigator, kDockMain);
  EXPECT_TRUE(release_at({1000, 300}));
  EXPECT_TRUE(main_surface_has_tabs(docks_.main_dock));
}

TEST_F(DockDragTest, TheReferenceTabReleasedPastTheWindowEdgeOpensTheBoardWindow) {
  drag_tab(Reference, kDockMain);
  EXPECT_FALSE(release_at({1208, 300})) << "8 points out is still the window";
  EXPECT_TRUE(commands_.empty());
  drag_tab(Reference, kDockMain);
  EXPECT_TRUE(release_at({1209, 300}));
  ASSERT_EQ(commands_.size(), 1u);
  EXPECT_EQ(decode_reference_window_position(commands_[0]), (std::array{1209.0f, 300.0f}));
  EXPECT_EQ(find_panel_tab(docks_.main_dock, Reference)->surface, 0u) << "the tab stays docked";
}

TEST_F(DockDragTest, ATabReleasedOverTheCanvasFloatsAtThePointer) {
  drag_tab(Timelapse, kDockMain);
  EXPECT_TRUE(release_at({500, 300}));
  const auto at = find_panel_tab(docks_.main_dock, Timelapse);
  ASSERT_TRUE(at);
  ASSERT_NE(at->surface, 0u);
  EXPECT_EQ(docks_.main_dock.surfaces[at->surface].window.next_position, (settings::DockPoint{452, 286}));
  ASSERT_EQ(docks_.drag.previous_windows.size(), 1u);
  EXPECT_EQ(docks_.drag.previous_windows[0].tabs, std::vector<PanelTab>{Timelapse});
}

TEST(DockDropZones, ZonesFallBackToStripsBesideTheToolStripAndTheWindowEdge) {
  const Rect screen{{0, 0}, {1200, 800}};
  const Rect canvas{{60, 70}, {896, 780}};
  DockDropZones z = dock_drop_zones(Rect::nothing(), Rect{{0, 70}, {52, 780}}, Rect{{1186, 70}, {1200, 780}}, true,
                                    canvas, screen);
  EXPECT_EQ(z.left, (Rect{{52, 70}, {148, 780}}));
  EXPECT_EQ(z.right, (Rect{{1104, 70}, {1200, 780}})) << "a collapsed dock offers 96 points";
  z = dock_drop_zones(Rect::nothing(), Rect::nothing(), Rect::nothing(), false, canvas, screen);
  EXPECT_FALSE(dock_rect_is_valid(z.left));
  EXPECT_EQ(z.right, (Rect{{1104, 70}, {1200, 800}}));

  // Painted on their own foreground layer, which takes no pointer input.
  Context ctx;
  bool hovered = true;
  RawInput first;
  first.screen_size = screen.size();
  ctx.run(first, [&](Context& c) {
    c.background([&](Ui& ui) { hovered = ui.interact(screen, ui.make_id("canvas"), Sense::click_only()).hovered(); });
    paint_dock_drop_zones(c, z, Pos2{1150, 400}, default_theme_palette().accent);
  });
  RawInput moved = first;
  moved.time = 0.1;
  moved.events.push_back(PointerMoved{{1150, 400}});
  const FrameOutput out = ctx.run(moved, [&](Context& c) {
    c.background([&](Ui& ui) { hovered = ui.interact(screen, ui.make_id("canvas"), Sense::click_only()).hovered(); });
    paint_dock_drop_zones(c, z, Pos2{1150, 400}, default_theme_palette().accent);
  });
  EXPECT_TRUE(hovered);
  EXPECT_GT(out.draw.total_vertices, 0u);
}

}  // namespace
}  // namespace tamsel::ui
