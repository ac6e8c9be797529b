#pragma once
// Panels dragged across the two dock areas. The dock widget moves tabs inside
// one dock area itself; this part adds what crosses areas: a tab dropped on
// the other area moves into its dock, a floating window dragged onto an area
// is docked there, the Reference panel dragged out of the main window opens
// the board in its own window (command 604), and a tab dropped on the canvas
// floats. It runs in two steps around the root UI of each pass; and the drop
// zones that show, while a tab is dragged, where the areas take it.
//
// UI thread, inside a UI pass.

#include <optional>
#include <vector>

#include "commands/app_command.h"
#include "ui/context.h"
#include "ui/geometry.h"
#include "ui/shell/dock_operations.h"

namespace tamsel::ui {

// A tab the dock widget reports held and moved past a click (see dock_area.h).
struct DraggedDockTab {
  PanelTab kind = PanelTab::Layers;
  std::uint8_t dock = kDockMain;  // kDockMain or kDockLeft
};

// The pointer as one pass sees it.
struct DockDragPointer {
  bool any_down = false;
  bool released = false;  // a button went up in this pass
  bool pressed = false;   // a button went down in this pass
  std::optional<Pos2> position;
  static DockDragPointer from(const InputState& input);
};

// D1, before the root UI: notes the tab the dock widget reports dragged.
void track_dragged_dock_tab(DockAreas& docks, const DockDragPointer& pointer,
                            const std::optional<DraggedDockTab>& dragged);

// What the root UI recorded in this pass (Rect::nothing() when not drawn).
struct DockDropFrame {
  Rect left_area = Rect::nothing();
  Rect main_area = Rect::nothing();
  Rect canvas_area = Rect::nothing();
  Rect window = Rect::nothing();  // the main window's screen rectangle
  bool left_area_shown = false;
  DockDragPointer pointer;
};

// D2, after the root UI: finishes drops across areas, queues 506 and 604
// into `commands`, moves the left dock's shown floating windows to the main
// dock and remembers the floating windows for the next pass.
// True when the layout changed (the pass then asks for a repaint at once).
bool finish_dock_drag(DockAreas& docks, const DockDropFrame& frame, std::vector<commands::AppCommand>& commands);

// ---- drop zones

// Two rectangles where a dragged tab docks: left, then right; Rect::nothing() when absent.
struct DockDropZones {
  Rect left = Rect::nothing();
  Rect right = Rect::nothing();
};

// The left panels' rectangle, else a 96-point strip right of the tool strip;
// the main dock's rectangle (widened to 96 points when collapsed), else a
// 96-point strip at the window's right edge below the canvas top.
DockDropZones dock_drop_zones(Rect left_panels, Rect tool_strip, Rect main_dock, bool main_dock_collapsed,
                              Rect canvas_area, Rect screen);
// Paints the zones on the foreground layer (id "dock_drop_zones") in the
// accent colour; the hovered one stronger.
void paint_dock_drop_zones(Context& ctx, const DockDropZones& zones, std::optional<Pos2> pointer, Color32 accent);

// Min below max on both axes; and containment with the edges included.
bool dock_rect_is_valid(const Rect& r);
bool dock_rect_holds(const Rect& r, Pos2 p);

}  // namespace tamsel::ui
