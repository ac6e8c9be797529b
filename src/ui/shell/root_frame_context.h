#pragma once
// The record the root UI of the main window works on for one frame, and the
// entry points of the pieces it hosts.
//
// `RootFrameContext` holds references into the shell state (dock states,
// timeline height, rectangle slots) and the frame's inputs, the values the
// root derives before the panels, and the frame's command list. It is built
// anew every pass and dropped after it; writes through it reach the shell
// state.
//
// `RootHooks`: each bar, panel, dock area, central page, canvas overlay and
// dialog host is drawn by its own piece. The root calls it through one slot
// here at its place in the frame's order; an empty slot draws nothing.
//
// UI thread only, inside a UI pass.

#include <cstdint>
#include <functional>
#include <vector>

#include "commands/app_command.h"
#include "ui/context.h"
#include "ui/geometry.h"
#include "ui/shell_state.h"
#include "ui/ui.h"
#include "ui/ui_pass_inputs.h"
#include "ui/widgets/theme.h"

namespace tamsel::ui::shell {

// The area over the canvas that the canvas overlays paint into. It takes no
// input, so input routing looks through it to the canvas.
inline constexpr Id kCanvasOverlayAreaId = Id::from_name("canvas_overlay_painter");

// Width of the root UI above which the responsive left panels are shown.
inline constexpr float kWideWindowWidth = 1180.0f;

struct HomeView {
  bool home_screen_open = false;
  bool home_dismissible = false;  // Escape may leave the home screen
};

struct BookView {
  bool book_open = false;
  bool book_screen_shown = false;
};

// What the root derives once per frame before any panel.
struct RootLayoutFlags {
  bool main_dock_collapsed = false;  // the main surface of the main dock holds no tab
  bool left_dock_has_tabs = false;   // any surface of the left dock holds a tab
  bool wide_window = false;          // the root UI is wider than 1180 points
  bool left_panels_shown = false;
  bool panels_hidden = false;        // the home screen covers the window (no Book screen)
};

struct RootFrameContext {
  // ---- read
  const UiPassInputs* inputs = nullptr;
  ThemePalette theme;
  bool pen_calibration_open = false;
  // Escape was pressed while the calibration window was open (its cancel).
  bool calibration_escape_pressed = false;
  // A modal dialog, an export prompt or the calibration holds the window:
  // the panels take no input.
  bool dialogs_hold_input = false;
  HomeView home_view;
  BookView book_view;
  LeftPanelsMode left_panels_mode = LeftPanelsMode::responsive;
  bool canvas_focus = false;
  WorkspaceMode workspace_mode = WorkspaceMode::illustration;
  bool document_open = false;
  bool scrollbars_shown = false;
  // Document tabs shown in the tabs bar (the tab strip reads the entries).
  std::size_t document_tab_count = 0;
  bool show_dock_drop_zones = false;  // a panel tab is being dragged
  // The New Document or the message dialog is open (Escape belongs to it).
  bool home_escape_taken_by_dialog = false;

  // ---- read and changed by the dock areas
  settings::DockState* main_dock = nullptr;
  settings::DockState* left_dock = nullptr;

  // ---- taken and set
  std::optional<float>* timeline_height_request = nullptr;

  // ---- written
  float timeline_height = 0.0f;
  float timeline_fit_extra = 0.0f;
  Rect tool_strip_rect = Rect::nothing();
  Rect left_panels_rect = Rect::nothing();
  Rect main_dock_rect = Rect::nothing();
  bool left_dock_shown = false;
  // What is left for the canvas after the panels; later steps draw in it.
  Rect canvas_area = Rect::nothing();
  // Panels, bars and central pages of the root, for input routing.
  std::vector<Rect> covered;
  RootLayoutFlags flags;

  // An address the dialog host let through to the web browser this pass.
  std::optional<std::string> link_to_open;

  // ---- appended
  std::vector<commands::AppCommand> commands;
  void queue_command(commands::AppCommand command) { commands.push_back(std::move(command)); }
};

// A panel's content: the Ui inside the panel's frame and the frame context.
using PanelBody = std::function<void(Ui&, RootFrameContext&)>;
// A step drawn on the whole window (areas, windows, modals, overlays).
using WindowStep = std::function<void(Context&, RootFrameContext&)>;

struct RootHooks {
  // Before any panel: prepares the two dock areas' tab data (main, then left).
  WindowStep prepare_docks;
  // Bars along the top and the bottom.
  PanelBody top_bar_contents;  // menu bar row and workspace controls
  PanelBody tool_options;
  PanelBody document_tabs;
  PanelBody status_bar;
  // The timeline's content; returns the extra height (points) it wants.
  std::function<float(Ui&, RootFrameContext&)> timeline;
  // Left and right: the tool strip writes `tool_strip_rect`, the dock areas
  // `left_panels_rect` and `main_dock_rect`.
  PanelBody tool_strip;
  PanelBody left_dock_area;
  PanelBody main_dock_area;
  // The middle: the Book workspace, or the home screen (told whether Escape may leave it).
  PanelBody book_workspace;
  std::function<void(Ui&, RootFrameContext&, bool escape_leaves_home)> home_screen;
  // After the panels, in this order.
  WindowStep graphic_text_input;
  WindowStep vector_canvas_menu;
  WindowStep dock_drop_zones;
  WindowStep hosted_dialogs;   // prompts, modal dialogs and tool windows
  WindowStep canvas_overlays;  // everything drawn over the canvas area
  WindowStep last_hosted_windows;  // background-work wait, pen pressure calibration
  // After the pass, with its results stored in the shell state: tidying of the
  // dock states and the dragging of panels between them. Returns true when the
  // dock layout changed (the next frame is wanted at once).
  std::function<bool(Context&, RootFrameContext&, ShellState&)> finish_pass;
};

}  // namespace tamsel::ui::shell
