#include "ui/shell/dock_drag.h"

#include <cmath>

#include "ui/shell/dock_commands.h"
#include "ui/ui.h"

namespace tamsel::ui {

namespace {

// A floating window's first tab as the tracking byte.
std::uint8_t dock_first_tab_byte(const FloatingPanelWindow& w) { return static_cast<std::uint8_t>(w.tabs.front()); }

Rect dock_ui_rect(const DockRect& r) { return Rect{{r.min.x, r.min.y}, {r.max.x, r.max.y}}; }

std::vector<FloatingPanelWindow> dock_floating_windows_of(const DockAreas& docks) {
  std::vector<FloatingPanelWindow> windows;
  list_floating_panel_windows(docks.main_dock, windows);
  list_floating_panel_windows(docks.left_dock, windows);
  return windows;
}

// Outside the main window grown by 8 points on every side.
bool dock_outside_window(const Rect& window, Pos2 p) {
  return p.x < window.min.x - 8.0f || p.x > window.max.x + 8.0f || p.y < window.min.y - 8.0f ||
         p.y > window.max.y + 8.0f;
}

bool dock_try_window_drop(DockAreas& docks, const DockDropFrame& frame, const std::vector<FloatingPanelWindow>& c,
                          std::uint8_t t, Pos2 at, std::vector<commands::AppCommand>& commands) {
  const FloatingPanelWindow* window = nullptr;
  for (const FloatingPanelWindow& w : c) {
    if (dock_first_tab_byte(w) == t) {
      window = &w;
      break;
    }
  }
  if (window && dock_rect_is_valid(frame.left_area) && dock_rect_holds(frame.left_area, at)) {
    move_panel_tabs_to_dock(docks, std::vector<PanelTab>(window->tabs), true);
    if (!frame.left_area_shown) commands.push_back(make_set_left_panels_mode_command(LeftPanelsMode::shown));
    return true;
  }
  if (window && dock_rect_is_valid(frame.main_area) && dock_rect_holds(frame.main_area, at)) {
    move_panel_tabs_to_dock(docks, std::vector<PanelTab>(window->tabs), false);
    return true;
  }
  if (t == static_cast<std::uint8_t>(PanelTab::Reference) && frame.pointer.position &&
      dock_outside_window(frame.window, *frame.pointer.position)) {
    for (const FloatingPanelWindow& w : c) {
      if (w.tabs.size() == 1 && w.tabs[0] == PanelTab::Reference) {
        move_panel_tabs_to_dock(docks, {PanelTab::Reference}, false);
        const Pos2 p = *frame.pointer.position;
        commands.push_back(make_open_reference_window_command(std::array{p.x, p.y}));
        return true;
      }
    }
  }
  return false;
}

bool dock_tab_drop(DockAreas& docks, const DockDropFrame& frame, PanelTab k, std::uint8_t src,
                   std::vector<commands::AppCommand>& commands) {
  if (!frame.pointer.position) return false;
  const Pos2 at = *frame.pointer.position;
  const bool main_is_empty = !main_surface_has_tabs(docks.main_dock);
  if (dock_rect_is_valid(frame.left_area) && dock_rect_holds(frame.left_area, at)) {
    // A drop inside the shown left dock was the dock widget's own.
    if (src == kDockLeft && frame.left_area_shown) return false;
    move_panel_tabs_to_dock(docks, {k}, true);
    if (!frame.left_area_shown) commands.push_back(make_set_left_panels_mode_command(LeftPanelsMode::shown));
    return true;
  }
  if (dock_rect_is_valid(frame.main_area) && dock_rect_holds(frame.main_area, at)) {
    if (src != kDockLeft && !main_is_empty) return false;
    move_panel_tabs_to_dock(docks, {k}, false);
    return true;
  }
  if (k == PanelTab::Reference && dock_outside_window(frame.window, at)) {
    commands.push_back(make_open_reference_window_command(std::array{at.x, at.y}));
    return true;
  }
  if (dock_rect_is_valid(frame.canvas_area) && dock_rect_holds(frame.canvas_area, at)) {
    undock_panel_tab_at(docks, k, at.x, at.y);
    return true;
  }
  return false;
}

}  // namespace

DockDragPointer DockDragPointer::from(const InputState& input) {
  DockDragPointer p;
  for (int b = 0; b < kPointerButtonCount; ++b) {
    const auto button = static_cast<PointerButton>(b);
    p.any_down |= input.button_down(button);
    p.released |= input.button_released(button);
    p.pressed |= input.button_pressed(button);
  }
  p.position = input.pointer_pos();
  return p;
}

bool dock_rect_is_valid(const Rect& r) { return r.min.x < r.max.x && r.min.y < r.max.y; }

bool dock_rect_holds(const Rect& r, Pos2 p) {
  return p.x >= r.min.x && p.x <= r.max.x && p.y >= r.min.y && p.y <= r.max.y;
}

void track_dragged_dock_tab(DockAreas& docks, const DockDragPointer& pointer,
                            const std::optional<DraggedDockTab>& dragged) {
  if (!(pointer.any_down || pointer.released) || pointer.pressed || !dragged) return;
  const DockState& state = dragged->dock == kDockLeft ? docks.left_dock : docks.main_dock;
  if (!dock_holds_tab(state, dragged->kind)) return;
  docks.drag.dragged_tab = dragged->kind;
  docks.drag.dragged_dock = dragged->dock;
}

bool finish_dock_drag(DockAreas& docks, const DockDropFrame& frame, std::vector<commands::AppCommand>& commands) {
  DockDragTracking& drag = docks.drag;
  const std::vector<FloatingPanelWindow> c = dock_floating_windows_of(docks);
  bool changed = false;
  bool tab_drop = false;

  if (frame.pointer.any_down) {
    for (const FloatingPanelWindow& w : c) {
      const FloatingPanelWindow* p = nullptr;
      for (const FloatingPanelWindow& prev : drag.previous_windows) {
        if (prev.tabs.front() == w.tabs.front()) {
          p = &prev;
          break;
        }
      }
      if (!p) continue;
      const Rect wr = dock_ui_rect(w.rect), pr = dock_ui_rect(p->rect);
      if (!dock_rect_is_valid(wr) || !dock_rect_is_valid(pr)) continue;
      const float d = std::hypot(wr.min.x - pr.min.x, wr.min.y - pr.min.y);
      const float s = std::hypot(wr.width() - pr.width(), wr.height() - pr.height());
      if (!(d > 0.5f && s < 0.5f)) continue;  // not moved, or resized
      if (dock_first_tab_byte(w) == drag.tracked_window_tab) {
        drag.tracked_distance += d;
      } else {
        drag.tracked_window_tab = dock_first_tab_byte(w);
        drag.tracked_distance = d;
      }
      if (frame.pointer.position) drag.tracked_pointer = {frame.pointer.position->x, frame.pointer.position->y};
    }
    tab_drop = frame.pointer.released && drag.dragged_dock != kDockNone;
  } else {
    const std::uint8_t t = drag.tracked_window_tab;
    const float distance = drag.tracked_distance;
    const Pos2 at{drag.tracked_pointer[0], drag.tracked_pointer[1]};
    drag.tracked_window_tab = kNoTrackedWindow;
    if (t != kNoTrackedWindow && distance > 8.0f && dock_try_window_drop(docks, frame, c, t, at, commands)) {
      drag.previous_windows = dock_floating_windows_of(docks);
      drag.dragged_dock = kDockNone;
      return true;
    }
    tab_drop = frame.pointer.released && drag.dragged_dock != kDockNone;
  }

  if (tab_drop) {
    const std::uint8_t src = drag.dragged_dock;
    drag.dragged_dock = kDockNone;
    changed = dock_tab_drop(docks, frame, drag.dragged_tab, src, commands);
  } else if (!frame.pointer.any_down) {
    drag.dragged_dock = kDockNone;
  }
  // After every pass: a window torn off the left dock and drawn once joins the main dock.
  move_floating_windows_to_main_dock(docks.main_dock, docks.left_dock);
  drag.previous_windows = dock_floating_windows_of(docks);
  return changed;
}

// ---- drop zones

DockDropZones dock_drop_zones(Rect left_panels, Rect tool_strip, Rect main_dock, bool main_dock_collapsed,
                              Rect canvas_area, Rect screen) {
  DockDropZones z;
  if (dock_rect_is_valid(left_panels)) {
    z.left = left_panels;
  } else if (dock_rect_is_valid(tool_strip)) {
    z.left = Rect{{tool_strip.max.x, tool_strip.min.y}, {tool_strip.max.x + 96.0f, tool_strip.max.y}};
  }
  if (dock_rect_is_valid(main_dock)) {
    z.right = main_dock;
    if (main_dock_collapsed) z.right.min.x -= 82.0f;
  } else {
    z.right = Rect{{screen.max.x - 96.0f, canvas_area.min.y}, {screen.max.x, screen.max.y}};
  }
  return z;
}

void paint_dock_drop_zones(Context& ctx, const DockDropZones& zones, std::optional<Pos2> pointer, Color32 accent) {
  const Rect screen = ctx.input().screen_rect();
  // The layer sits off the bottom-right corner so that it never takes the pointer.
  ctx.area(Id::from_name("dock_drop_zones"), screen.max, Order::foreground, [&](Ui& ui) {
    Painter painter = ui.painter();
    painter.set_clip_rect(screen);
    for (const Rect& zone : {zones.left, zones.right}) {
      if (!dock_rect_is_valid(zone)) continue;
      const bool hovered = pointer && dock_rect_holds(zone, *pointer);
      const Rect r = zone.shrink(3.0f);
      painter.rect_filled(r, CornerRadius::same(6), accent.gamma_multiply(hovered ? 0.28f : 0.1f));
      painter.rect_stroke(r, CornerRadius::same(6),
                          Stroke{hovered ? 2.0f : 1.0f, accent.gamma_multiply(hovered ? 0.95f : 0.55f)},
                          StrokeKind::inside);
    }
  });
}

}  // namespace tamsel::ui
