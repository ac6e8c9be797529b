#pragma once
// The dock widget and the two dock area hosts. A dock area draws one dock
// state: its main surface laid out in the rectangle it is given (splits with
// draggable separators, leaves with a tab bar over the active tab's body) and
// its floating windows as movable, resizable layers. Clicking a tab makes it
// active; its close button closes it. A tab dragged within its own dock goes
// between the tabs of the bar it is dropped on, splits a pane when dropped on
// the pane's edge band, and joins a pane dropped on its middle. Drops outside
// the dock are left to the cross-area drag step (dock_drag.h), which learns of
// the dragged tab through `reported_dock_tab_drag`.
//
// Each tab's body runs through one dispatch, `PanelTabBody`.
//
// UI thread, inside a UI pass.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "commands/app_command.h"
#include "ui/shell/dock_drag.h"
#include "ui/shell/dock_titles.h"
#include "ui/ui.h"

namespace tamsel::ui {

// What the tab bodies read, assembled by the host every frame.
struct PanelTabViewer {
  bool left = false;  // serves the left dock
  WorkspaceMode mode = WorkspaceMode::illustration;
  std::vector<commands::AppCommand>* commands = nullptr;
};

// Draws the body of one tab into `ui` (the area below the tab bar).
using PanelTabBody = std::function<void(Ui& ui, PanelTab kind, PanelTabViewer& viewer)>;

// One body per panel kind; an empty entry draws nothing (the panel is not built yet).
using PanelTabBodies = std::array<PanelTabBody, settings::kPanelTabCount>;
// The dispatch of every tab body: Layers, Brush and Reference draw themselves;
// every other kind draws inside a vertical scroll area.
void show_panel_tab_body(Ui& ui, PanelTab kind, PanelTabViewer& viewer, const PanelTabBodies& bodies);

// The tab held by the pointer and moved past a click, if any.
std::optional<DraggedDockTab> reported_dock_tab_drag(Context& ctx);

struct DockAreaView {
  Id id;                           // the area's fixed id
  std::uint8_t dock = kDockMain;   // kDockMain or kDockLeft
  const DockTabStyle* style = nullptr;
  const std::vector<PanelTabTitle>* titles = nullptr;  // fit_panel_tab_titles of the state
  PanelTabViewer viewer;
  const PanelTabBody* body = nullptr;  // null: empty bodies
};

// Draws `state` with its main surface in `rect`.
void show_dock_area(Ui& ui, Rect rect, settings::DockState& state, DockAreaView& view);

// The widget ids of a tab and of a floating window's move strip (tests drive them).
Id dock_tab_id(Id area, std::size_t surface, std::size_t node, std::size_t index);
Id dock_window_id(Id area, std::size_t surface);
Id dock_window_move_id(Id area, std::size_t surface);
Id dock_tab_close_id(Id area, std::size_t surface, std::size_t node);

inline constexpr Id kMainDockAreaId = Id::from_name("main_dock_area");
inline constexpr Id kLeftDockAreaId = Id::from_name("left_dock_area");

// What a dock area host reads and writes each frame.
struct DockHostInputs {
  DockAreas* docks = nullptr;
  WorkspaceMode mode = WorkspaceMode::illustration;
  std::vector<commands::AppCommand>* commands = nullptr;
  ThemePalette palette;
  const PanelTabBody* body = nullptr;  // e.g. show_panel_tab_body over the panels' bodies
};

// The hosts the root runs as the bodies of the two dock panels: the edge
// line half a point inside the left edge, the area's rectangle written to
// `rect_slot`, then the dock area over the panel's content with titles
// fitted to its panes.
void show_main_dock_area(Ui& ui, DockHostInputs& in, Rect& rect_slot);
void show_left_dock_area(Ui& ui, DockHostInputs& in, Rect& rect_slot);

}  // namespace tamsel::ui
