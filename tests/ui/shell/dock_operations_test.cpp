#include <gtest/gtest.h>

#include "settings/settings_codec.h"
#include "ui/shell/dock_commands.h"
#include "ui/shell/dock_operations.h"

namespace tamsel::ui {
namespace {

using enum PanelTab;
using settings::DockNode;
using settings::DockSurface;

std::vector<PanelTab> leaf_tabs(const DockState& s, std::size_t surface, std::size_t node) {
  return s.surfaces.at(surface).tree.nodes.at(node).leaf.tabs;
}

DockAreas areas_in(WorkspaceMode mode) {
  DockAreas d;
  load_mode_dock_layouts(d, mode);
  return d;
}

DockSurface shown_window(std::vector<DockNode> nodes, DockRect rect) {
  DockSurface w;
  w.kind = DockSurface::Kind::Window;
  w.tree.nodes = std::move(nodes);
  w.window.screen_rect = rect;
  return w;
}

DockNode leaf_of(std::vector<PanelTab> tabs) {
  DockNode n;
  n.kind = DockNode::Kind::Leaf;
  n.leaf.tabs = std::move(tabs);
  return n;
}

TEST(DockDefaults, EachModeHasItsArrangementAndItsTextReadsBackByteIdenticalBeforeLayout) {
  struct Case {
    WorkspaceMode mode;
    std::vector<PanelTab> top, bottom, left;
    float share;
  };
  const Case cases[] = {
      {WorkspaceMode::illustration, {Layers, Navigator}, {Color, Timelapse, Reference}, {BrushSettings, Brush}, 0.55f},
      {WorkspaceMode::vector, {GProperties, Layers}, {Color, GSwatches, GGradient}, {}, 0.58f},
      {WorkspaceMode::animation, {Layers}, {Color}, {BrushSettings, Brush}, 0.6f},
  };
  for (const Case& c : cases) {
    const DockState main = default_dock_layout(c.mode);
    ASSERT_EQ(main.surfaces.size(), 1u);
    const auto& nodes = main.surfaces[0].tree.nodes;
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[0].kind, DockNode::Kind::Vertical);
    EXPECT_FLOAT_EQ(nodes[0].split.fraction, c.share);
    EXPECT_EQ(leaf_tabs(main, 0, 1), c.top);
    EXPECT_EQ(leaf_tabs(main, 0, 2), c.bottom);
    EXPECT_EQ(panel_tabs_of_tree(default_left_dock(c.mode).surfaces[0].tree), c.left);

    // Never laid out: the empty rectangles are written as nulls and must reopen.
    for (const DockState& s : {main, default_left_dock(c.mode)}) {
      const std::string text = settings::write_dock_layout_text(s);
      const auto back = read_dock_layout(text);
      ASSERT_TRUE(back.has_value()) << text;
      EXPECT_EQ(*back, s);
      EXPECT_EQ(settings::write_dock_layout_text(*back), text);
    }
  }
  EXPECT_EQ(vector_dock_layout(7), vector_dock_layout(3));
  EXPECT_EQ(leaf_tabs(vector_dock_layout(2), 0, 2), (std::vector<PanelTab>{Color, GSwatches, GSymbols}));
}

TEST(DockOpen, OpeningAppendsToTheFirstLeafOrOnlyBringsAnOpenPanelToTheFront) {
  DockAreas d = areas_in(WorkspaceMode::illustration);
  toggle_panel_and_tidy_docks(d, Stats, true);
  EXPECT_EQ(leaf_tabs(d.main_dock, 0, 1), (std::vector<PanelTab>{Layers, Navigator, Stats}));
  EXPECT_EQ(d.main_dock.surfaces[0].tree.nodes[1].leaf.active, 2u);
  EXPECT_EQ(d.main_dock.surfaces[0].tree.focused_node, 1u);

  const DockState before = d.main_dock;
  toggle_panel_and_tidy_docks(d, Color, true);
  EXPECT_EQ(leaf_tabs(d.main_dock, 0, 2), leaf_tabs(before, 0, 2)) << "nothing moves";
  EXPECT_EQ(d.main_dock.surfaces[0].tree.nodes[2].leaf.active, 0u);

  toggle_panel_and_tidy_docks(d, Brush, true);
  EXPECT_EQ(leaf_tabs(d.left_dock, 0, 0), (std::vector<PanelTab>{BrushSettings, Brush}));
  EXPECT_EQ(d.left_dock.surfaces[0].tree.nodes[0].leaf.active, 1u);
  EXPECT_FALSE(dock_holds_tab(d.main_dock, Brush));

  toggle_panel_and_tidy_docks(d, Brush, false);
  toggle_panel_and_tidy_docks(d, Navigator, false);
  EXPECT_FALSE(is_panel_tab_open(d, Brush));
  EXPECT_EQ(leaf_tabs(d.main_dock, 0, 1), (std::vector<PanelTab>{Layers, Stats}));
}

TEST(DockOpen, ClosingTheLastTabOfALeafGivesItsPlaceToTheSibling) {
  DockAreas d = areas_in(WorkspaceMode::animation);
  toggle_panel_and_tidy_docks(d, Layers, false);
  ASSERT_EQ(d.main_dock.surfaces[0].tree.nodes.size(), 1u);
  EXPECT_EQ(leaf_tabs(d.main_dock, 0, 0), std::vector<PanelTab>{Color});
  toggle_panel_and_tidy_docks(d, Color, false);
  EXPECT_FALSE(main_surface_has_tabs(d.main_dock));
  toggle_panel_and_tidy_docks(d, Stats, true);
  EXPECT_EQ(leaf_tabs(d.main_dock, 0, 0), std::vector<PanelTab>{Stats}) << "an empty root takes the tab";
}

TEST(DockTidy, DuplicateRasterPanelsLeaveTheMainDockOnce) {
  DockState main = DockState::from_tabs({Brush, Layers, Brush, GLayers});
  DockState left = DockState::from_tabs({Brush, GLayers});
  remove_duplicate_panel_tabs(main, left);
  EXPECT_EQ(leaf_tabs(main, 0, 0), (std::vector<PanelTab>{Layers, Brush, GLayers})) << "one removal per kind; G kinds stay";

  DockAreas d = areas_in(WorkspaceMode::illustration);
  push_to_first_leaf(d.main_dock, Brush);
  move_panel_tabs_to_dock(d, {Brush}, true);
  EXPECT_FALSE(dock_holds_tab(d.main_dock, Brush));
  EXPECT_EQ(leaf_tabs(d.left_dock, 0, 0), (std::vector<PanelTab>{BrushSettings, Brush}));
}

TEST(DockTidy, ShownLeftWindowsMoveToTheMainDockAsOneLeafAndEmptyWindowsGo) {
  DockState main = DockState::from_tabs({Layers});
  DockState left = DockState::from_tabs({});
  DockNode split;
  split.kind = DockNode::Kind::Vertical;
  const DockRect at{{100, 120}, {400, 520}};
  left.surfaces.push_back(shown_window({split, leaf_of({Brush}), leaf_of({BrushSettings})}, at));
  DockSurface never_shown = shown_window({leaf_of({Color})}, at);
  never_shown.window.screen_rect.reset();
  left.surfaces.push_back(never_shown);
  main.surfaces.push_back(shown_window({leaf_of({})}, at));
  main.surfaces.push_back(DockSurface{DockSurface::Kind::Empty, {}, {}});
  main.surfaces.push_back(shown_window({leaf_of({Stats})}, at));

  move_floating_windows_to_main_dock(main, left);
  // Left: the moved window's slot stays empty, the never-shown window stays.
  ASSERT_EQ(left.surfaces.size(), 3u);
  EXPECT_EQ(left.surfaces[1].kind, DockSurface::Kind::Empty);
  EXPECT_EQ(panel_tabs_of_tree(left.surfaces[2].tree), std::vector<PanelTab>{Color});
  // Main: the tab-less window went (its slot left empty), the moved one is appended.
  ASSERT_EQ(main.surfaces.size(), 5u);
  EXPECT_EQ(main.surfaces[1].kind, DockSurface::Kind::Empty);
  const DockSurface& moved = main.surfaces[4];
  ASSERT_EQ(moved.tree.nodes.size(), 1u);
  EXPECT_EQ(moved.tree.nodes[0].leaf.tabs, (std::vector<PanelTab>{Brush, BrushSettings}));
  EXPECT_EQ(moved.window.next_position, (settings::DockPoint{100, 120}));
  EXPECT_EQ(moved.window.next_size, (settings::DockPoint{300, 400}));

  std::vector<FloatingPanelWindow> listed;
  list_floating_panel_windows(main, listed);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].tabs, std::vector<PanelTab>{Stats});
  EXPECT_TRUE(listed[1].rect.is_empty()) << "not shown yet";
}

TEST(DockFloat, AFloatedTabIsSizedLikeItsLeafAndLandsInTheMainDock) {
  DockAreas d = areas_in(WorkspaceMode::illustration);
  d.main_dock.surfaces[0].tree.nodes[1].leaf.rect = DockRect{{0, 0}, {600, 150}};
  undock_panel_tab_at(d, Navigator, 500, 300);
  ASSERT_EQ(d.main_dock.surfaces.size(), 2u);
  const auto& w = d.main_dock.surfaces[1].window;
  EXPECT_EQ(w.next_position, (settings::DockPoint{452, 286}));
  EXPECT_EQ(w.next_size, (settings::DockPoint{460, 200}));
  EXPECT_TRUE(is_panel_tab_open(d, Navigator));
  EXPECT_EQ(leaf_tabs(d.main_dock, 0, 1), std::vector<PanelTab>{Layers});

  undock_panel_tab_at(d, Brush, 50, 60);
  EXPECT_EQ(d.left_dock.surfaces.size(), 1u) << "floated out of the left dock, it ends in the main dock";
  ASSERT_EQ(d.main_dock.surfaces.size(), 3u);
  EXPECT_EQ(panel_tabs_of_tree(d.main_dock.surfaces[2].tree), std::vector<PanelTab>{Brush});
  EXPECT_EQ(d.main_dock.surfaces[2].window.next_size, (settings::DockPoint{240, 200})) << "never laid out";
}

TEST(DockSplit, SplitsTheMainSurfaceButNeverItsOnlyTab) {
  DockAreas d = areas_in(WorkspaceMode::vector);
  d.left_dock = DockState::from_tabs({Brush});
  split_panel_tab(d, Brush, SplitSide::right, true);
  EXPECT_EQ(d.left_dock, DockState::from_tabs({Brush})) << "the only tab is not split off";

  split_panel_tab(d, GGradient, SplitSide::left, false);
  const auto& nodes = d.main_dock.surfaces[0].tree.nodes;
  ASSERT_GE(nodes.size(), 7u);
  EXPECT_EQ(nodes[0].kind, DockNode::Kind::Horizontal);
  EXPECT_FLOAT_EQ(nodes[0].split.fraction, 0.5f);
  EXPECT_EQ(nodes[1].leaf.tabs, std::vector<PanelTab>{GGradient});
  EXPECT_EQ(nodes[2].kind, DockNode::Kind::Vertical) << "the old content moved below the new split";
  EXPECT_EQ(nodes[5].leaf.tabs, (std::vector<PanelTab>{GProperties, Layers}));
  EXPECT_EQ(nodes[6].leaf.tabs, (std::vector<PanelTab>{Color, GSwatches}));
  EXPECT_TRUE(read_dock_layout(settings::write_dock_layout_text(d.main_dock)).has_value());
}

TEST(DockModes, EachModeComesBackAsItWasLeftAndResetTouchesOnlyTheCurrentMode) {
  DockAreas d = areas_in(WorkspaceMode::illustration);
  move_panel_tabs_to_dock(d, {Color}, true);
  undock_panel_tab_at(d, Stats, 300, 300);
  const DockState main = d.main_dock, left = d.left_dock;

  switch_workspace_mode_docks(d, WorkspaceMode::vector);
  EXPECT_EQ(d.main_dock, default_dock_layout(WorkspaceMode::vector));
  toggle_panel_and_tidy_docks(d, GAlign, true);
  reset_dock_layout(d);
  EXPECT_FALSE(settings::has_leaf_with_tab(d.left_dock)) << "the vector mode's left dock has no tabs";
  switch_workspace_mode_docks(d, WorkspaceMode::illustration);
  EXPECT_EQ(d.main_dock, main);
  EXPECT_EQ(d.left_dock, left);
  EXPECT_EQ(d.dock_mode, WorkspaceMode::illustration);
}

TEST(DockModes, VectorPresetsApplyOnlyInTheVectorDockMode) {
  for (WorkspaceMode mode : {WorkspaceMode::illustration, WorkspaceMode::animation}) {
    DockAreas d = areas_in(mode);
    d.drag.dragged_dock = kDockMain;
    const DockState main = d.main_dock;
    const DockState left = d.left_dock;
    apply_vector_workspace_preset(d, 1);
    EXPECT_EQ(d.main_dock, main);
    EXPECT_EQ(d.left_dock, left);
    EXPECT_EQ(d.drag.dragged_dock, kDockMain);
  }
  DockAreas d = areas_in(WorkspaceMode::vector);
  d.left_dock = default_left_dock(WorkspaceMode::illustration);
  d.drag.dragged_dock = kDockLeft;
  d.drag.tracked_window_tab = 3;
  d.drag.previous_windows.push_back(FloatingPanelWindow{});
  apply_vector_workspace_preset(d, 2);
  EXPECT_EQ(d.main_dock, vector_dock_layout(2));
  EXPECT_FALSE(settings::has_leaf_with_tab(d.left_dock));
  EXPECT_EQ(d.drag.dragged_dock, kDockNone);
  EXPECT_EQ(d.drag.tracked_window_tab, kNoTrackedWindow);
  EXPECT_TRUE(d.drag.previous_windows.empty());
}

TEST(DockModes, AStoredMainLayoutThatDoesNotReadGivesTheDefaultNotThePreviousModesPanels) {
  DockAreas d = areas_in(WorkspaceMode::vector);
  d.per_mode[WorkspaceMode::illustration] = ModeDockLayouts{"{\"surfaces\":[]}", "not json"};
  switch_workspace_mode_docks(d, WorkspaceMode::illustration);
  EXPECT_EQ(d.main_dock, default_dock_layout(WorkspaceMode::illustration));
  EXPECT_EQ(d.left_dock, default_left_dock(WorkspaceMode::illustration));
}

TEST(DockText, LayoutsThatBreakTheTreeRulesAreRefusedAndIndicesClamped) {
  auto text_of = [](const std::function<void(DockState&)>& change) {
    DockState s = default_dock_layout(WorkspaceMode::illustration);
    change(s);
    return settings::write_dock_layout_text(s);
  };
  const std::pair<const char*, std::string> refused[] = {
      {"no surfaces", text_of([](DockState& s) { s.surfaces.clear(); })},
      {"surface 0 is a window", text_of([](DockState& s) { s.surfaces[0].kind = DockSurface::Kind::Window; })},
      {"a second main surface", text_of([](DockState& s) { s.surfaces.push_back(s.surfaces[0]); })},
      {"a split without its second child", text_of([](DockState& s) { s.surfaces[0].tree.nodes.pop_back(); })},
      {"a split over an empty child",
       text_of([](DockState& s) { s.surfaces[0].tree.nodes[2].kind = DockNode::Kind::Empty; })},
      {"a node below a leaf",
       text_of([](DockState& s) { s.surfaces[0].tree.nodes.resize(5, leaf_of({Stats})); })},
      {"a tree too deep", text_of([](DockState& s) { s.surfaces[0].tree.nodes.resize(1024); })},
  };
  for (const auto& [what, text] : refused) EXPECT_FALSE(read_dock_layout(text).has_value()) << what;

  const auto clamped = read_dock_layout(text_of([](DockState& s) {
    s.surfaces[0].tree.nodes[2].leaf.active = 9;
    s.surfaces[0].tree.focused_node = 40;
    s.focused_surface = 3;
  }));
  ASSERT_TRUE(clamped.has_value());
  EXPECT_EQ(clamped->surfaces[0].tree.nodes[2].leaf.active, 2u);
  EXPECT_FALSE(clamped->surfaces[0].tree.focused_node.has_value());
  EXPECT_FALSE(clamped->focused_surface.has_value());
}

TEST(DockSettings, ARestartKeepsTheLayoutTheActiveTabsAndTheLeftPanelsMode) {
  DockAreas before = areas_in(WorkspaceMode::animation);
  move_panel_tabs_to_dock(before, {Color}, true);
  before.left_dock.surfaces[0].tree.nodes[0].leaf.active = 0;
  before.main_dock.surfaces[0].tree.nodes[0].leaf.rect = DockRect{{900, 40}, {1204, 700}};
  before.left_panels_mode = LeftPanelsMode::hidden;

  settings::Settings stored;
  settings::SettingsSources sources;
  gather_dock_settings(before, sources);
  settings::gather_settings(stored, sources);
  auto text = settings::encode_settings(stored);
  ASSERT_TRUE(text) << text.error().message;
  auto reread = settings::read_settings_text(*text);
  ASSERT_TRUE(reread) << reread.error().message;

  DockAreas after;
  restore_dock_layouts(after, stored_dock_layouts(*reread, WorkspaceMode::animation));
  EXPECT_EQ(after.main_dock, before.main_dock);
  EXPECT_EQ(after.left_dock, before.left_dock);
  EXPECT_EQ(after.left_panels_mode, LeftPanelsMode::hidden);

  // Another version, or a start in another mode, loads that mode's defaults.
  auto old = stored_dock_layouts(*reread, WorkspaceMode::animation);
  old.current_version = false;
  DockAreas fresh;
  restore_dock_layouts(fresh, old);
  EXPECT_EQ(fresh.main_dock, default_dock_layout(WorkspaceMode::animation));
  EXPECT_EQ(fresh.left_panels_mode, LeftPanelsMode::hidden);
  old.left_visible.reset();
  restore_dock_layouts(fresh, old);
  EXPECT_EQ(fresh.left_panels_mode, LeftPanelsMode::responsive);
}

TEST(DockCommands, CommandsCarryTheirFieldsAndRunOnTheDocks) {
  DockAreas d = areas_in(WorkspaceMode::illustration);
  EXPECT_TRUE(run_dock_command(d, make_toggle_panel_command(Stats, true)));
  EXPECT_TRUE(is_panel_tab_open(d, Stats));
  EXPECT_TRUE(run_dock_command(d, make_split_panel_command(Stats, SplitSide::below, false)));
  EXPECT_EQ(d.main_dock.surfaces[0].tree.nodes[2].leaf.tabs, std::vector<PanelTab>{Stats});
  EXPECT_TRUE(run_dock_command(d, make_set_left_panels_mode_command(LeftPanelsMode::hidden)));
  EXPECT_EQ(d.left_panels_mode, LeftPanelsMode::hidden);
  EXPECT_TRUE(run_dock_command(d, commands::AppCommand{kCodeResetDockLayout, {}}));
  EXPECT_EQ(d.main_dock, default_dock_layout(WorkspaceMode::illustration));

  const commands::AppCommand out_of_range[] = {
      {kCodeTogglePanel, std::int64_t{22 | 1 << 8}},
      {kCodeTogglePanel, std::int64_t{3 | 2 << 8}},
      {kCodeSplitPanel, std::int64_t{3 | 4 << 8}},
      {kCodeSetLeftPanelsMode, std::int64_t{3}},
      {kCodeSetLeftPanelsMode, commands::NoPayload{}},
  };
  for (const auto& c : out_of_range) EXPECT_FALSE(run_dock_command(d, c)) << c.code;

  const auto at = decode_reference_window_position(make_open_reference_window_command(std::array{12.5f, -3.0f}));
  ASSERT_TRUE(at);
  EXPECT_EQ(*at, (std::array{12.5f, -3.0f}));
  EXPECT_FALSE(decode_reference_window_position(make_open_reference_window_command(std::nullopt)));
}

}  // namespace
}  // namespace tamsel::ui
