#include "ui/shell/root_ui.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "ui/shell/dock_shell_strips.h"
#include "ui/shell/root_bars.h"
#include "ui/shell/root_panels.h"

namespace tamsel::ui::shell {

namespace {

bool root_tree_has_tab(const settings::DockTree& tree) {
  return std::any_of(tree.nodes.begin(), tree.nodes.end(), [](const settings::DockNode& n) {
    return n.kind == settings::DockNode::Kind::Leaf && !n.leaf.tabs.empty();
  });
}

// Colour n "made opaque": its alpha set to 255.
Color32 root_opaque(Color32 c) { return {c.r, c.g, c.b, 255}; }

PanelPlan root_bar_plan(std::string_view id, PanelSide side, Margin margin, const ThemePalette& theme) {
  PanelPlan s;
  s.id = id;
  s.side = side;
  s.min_size = 20.0f;
  s.frame = {margin, root_opaque(theme.faint_bg), {}};
  s.separator = theme.separator;
  return s;
}

PanelPlan root_side_plan(std::string_view id, PanelSide side, float size, float min, float max, bool resizable,
                         PanelFrame frame, const ThemePalette& theme) {
  PanelPlan s;
  s.id = id;
  s.side = side;
  s.default_size = size;
  s.min_size = min;
  s.max_size = max;
  s.resizable = resizable;
  s.frame = frame;
  s.separator = theme.separator;
  return s;
}

void root_run_body(const PanelBody& body, Ui& ui, RootFrameContext& frame) {
  if (body) body(ui, frame);
}

// The timeline panel and its double click on the top edge.
void root_timeline_panel(PanelLayout& layout, Ui& root, RootFrameContext& frame, const RootHooks& hooks) {
  const float inf = std::numeric_limits<float>::infinity();
  const PanelFrame panel_frame{Margin::same(8.0f), root_opaque(frame.theme.panel_bg), {1.0f, frame.theme.separator}};
  PanelPlan plan = root_side_plan(kTimelinePanelId, PanelSide::bottom, kTimelineDefaultHeight, kTimelineMinHeight,
                                  inf, true, panel_frame, frame.theme);
  std::optional<float> request;
  if (frame.timeline_height_request) request = std::exchange(*frame.timeline_height_request, std::nullopt);
  if (request && std::isfinite(*request) && *request > 0.0f) {
    // Applied for this one frame: the panel remembers it afterwards.
    root.memory().remove(panel_memory_id(kTimelinePanelId));
    plan.default_size = *request;
    plan.min_size = *request;
    plan.max_size = *request;
  }
  float extra = 0.0f;
  const Rect rect = layout.show(plan, [&](Ui& ui) {
    if (hooks.timeline) extra = hooks.timeline(ui, frame);
  });
  frame.covered.push_back(rect);
  frame.timeline_height = rect.height();
  frame.timeline_fit_extra = extra;

  const InputState& in = root.input();
  if (!in.pointer_pos()) return;
  for (const PointerButtonRecord& b : in.pointer_buttons()) {
    if (b.button != PointerButton::primary || b.pressed || b.click_count != 2) continue;
    if (b.pos.x >= rect.min.x && b.pos.x <= rect.max.x && std::fabs(b.pos.y - rect.min.y) <= kTimelineFitReach &&
        frame.timeline_height_request) {
      *frame.timeline_height_request =
          timeline_fit_height(frame.timeline_height, frame.timeline_fit_extra, in.screen_rect().height());
      root.ctx().request_repaint();
    }
    break;
  }
}

void root_panels(Ui& root, RootFrameContext& frame, const RootHooks& hooks) {
  const ThemePalette& theme = frame.theme;
  const RootLayoutFlags& f = frame.flags;
  const float inf = std::numeric_limits<float>::infinity();
  PanelLayout layout(root, root.max_rect());
  auto shown = [&frame](Rect r) { frame.covered.push_back(r); };

  if (!frame.canvas_focus) {
    shown(layout.show(root_bar_plan(kTopBarId, PanelSide::top, {10, 10, 4, 4}, theme), [&](Ui& ui) {
      show_top_bar_host(ui, frame, hooks.top_bar_contents);
    }));
    if (!f.panels_hidden) {
      // One row of controls and 16 points: follows the interface scale.
      const float h = root.style().spacing.interact_size.y + 16.0f;
      PanelPlan options = root_bar_plan(kToolOptionsBarId, PanelSide::top, {8, 8, 6, 6}, theme);
      options.default_size = h;
      options.min_size = h;
      options.max_size = h;
      shown(layout.show(options, [&](Ui& ui) { root_run_body(hooks.tool_options, ui, frame); }));
      if (frame.document_tab_count > 0 && !frame.book_view.book_open && !frame.book_view.book_screen_shown) {
        shown(layout.show(root_bar_plan(kDocumentTabsBarId, PanelSide::top, {8, 8, 6, 6}, theme),
                          [&](Ui& ui) { root_run_body(hooks.document_tabs, ui, frame); }));
      }
      shown(layout.show(root_bar_plan(kStatusBarId, PanelSide::bottom, {10, 10, 4, 4}, theme),
                        [&](Ui& ui) { root_run_body(hooks.status_bar, ui, frame); }));
      if (frame.workspace_mode == WorkspaceMode::animation) root_timeline_panel(layout, root, frame, hooks);

      const PanelFrame strip_frame{{6, 6, 8, 8}, root_opaque(theme.panel_bg), {1.0f, theme.separator}};
      shown(layout.show(root_side_plan(kToolStripId, PanelSide::left, 52, 52, inf, true, strip_frame, theme),
                        [&](Ui& ui) { root_run_body(hooks.tool_strip, ui, frame); }));

      const PanelFrame plain{{}, theme.panel_bg, {}};
      if (left_panels_rail_shown(f.left_dock_has_tabs, f.left_panels_shown, root.max_rect().width())) {
        shown(layout.show(root_side_plan(kLeftPanelsRailId, PanelSide::left, 24, 24, 24, false, plain, theme),
                          [&](Ui& ui) {
                            show_left_rail(ui, theme, f.left_panels_shown, frame.left_panels_rect, frame.commands);
                          }));
      }
      if (f.left_panels_shown) {
        frame.left_dock_shown = true;
        shown(layout.show(root_side_plan(kLeftDockPanelId, PanelSide::left, 304, 220, inf, true, plain, theme),
                          [&](Ui& ui) { root_run_body(hooks.left_dock_area, ui, frame); }));
      }
      const bool collapsed = f.main_dock_collapsed;
      shown(layout.show(root_side_plan(kMainDockPanelId, PanelSide::right, collapsed ? 14 : 304,
                                       collapsed ? 14 : 220, collapsed ? 14 : inf, !collapsed, plain, theme),
                        [&](Ui& ui) { root_run_body(hooks.main_dock_area, ui, frame); }));
    }
  }

  // The middle, also under Canvas Focus.
  const PanelFrame central{Margin::same(8.0f), root_opaque(theme.panel_bg), {1.0f, theme.separator}};
  if (frame.book_view.book_screen_shown) {
    shown(layout.show_central(kCentralPanelId, central, [&](Ui& ui) { root_run_body(hooks.book_workspace, ui, frame); }));
  } else if (frame.home_view.home_screen_open) {
    const bool escape_leaves_home = frame.home_view.home_dismissible && !frame.home_escape_taken_by_dialog;
    shown(layout.show_central(kCentralPanelId, central, [&](Ui& ui) {
      if (hooks.home_screen) hooks.home_screen(ui, frame, escape_leaves_home);
    }));
  }
  frame.canvas_area = layout.free_rect();
}

void root_step(const WindowStep& step, Context& ctx, RootFrameContext& frame) {
  if (step) step(ctx, frame);
}

}  // namespace

RootLayoutFlags derive_root_layout_flags(const settings::DockState& main_dock, const settings::DockState& left_dock,
                                         LeftPanelsMode mode, const HomeView& home, const BookView& book,
                                         float root_width) {
  RootLayoutFlags f;
  // The main surface alone counts: tabs in floating windows leave the strip collapsed.
  f.main_dock_collapsed = true;
  for (const settings::DockSurface& s : main_dock.surfaces) {
    if (s.kind == settings::DockSurface::Kind::Main && root_tree_has_tab(s.tree)) f.main_dock_collapsed = false;
  }
  f.left_dock_has_tabs = settings::has_leaf_with_tab(left_dock);
  f.wide_window = root_width > kWideWindowWidth;
  f.left_panels_shown = left_panels_shown(f.left_dock_has_tabs, mode, root_width);
  f.panels_hidden = home.home_screen_open && !book.book_screen_shown;
  return f;
}

float timeline_fit_height(float height, float fit_extra, float screen_height) {
  const float hi = std::max(kTimelineMinHeight, 0.7f * screen_height);
  const float want = height + fit_extra;
  if (!std::isfinite(want)) return std::isnan(want) ? kTimelineMinHeight : (want > 0 ? hi : kTimelineMinHeight);
  return std::clamp(want, kTimelineMinHeight, std::isfinite(hi) ? hi : kTimelineMinHeight);
}

RootFrameContext make_root_frame_context(const UiPassInputs& inputs, const ThemePalette& theme) {
  RootFrameContext f;
  f.inputs = &inputs;
  f.theme = theme;
  f.pen_calibration_open = inputs.pen_calibration_open;
  f.document_open = inputs.home.document_or_book_open;
  f.book_view.book_open = inputs.book.book_open;
  // One tab per open document until the tab list of several documents lands.
  f.document_tab_count = inputs.home.document_or_book_open ? 1 : 0;
  if (ShellState* shell = inputs.shell) {
    f.calibration_escape_pressed = shell->calibration_escape_pressed;
    f.home_view.home_screen_open = shell->home_visible;
    f.home_view.home_dismissible = inputs.home.document_or_book_open;
    f.book_view.book_screen_shown = inputs.book.book_open && shell->overview;
    f.left_panels_mode = shell->docks.left_panels_mode;
    f.canvas_focus = shell->canvas_focus;
    f.workspace_mode = shell->workspace_mode;
    f.scrollbars_shown = shell->view.show_scrollbars;
    f.home_escape_taken_by_dialog = shell->modal_dialog.has_value();
    f.main_dock = &shell->docks.main_dock;
    f.left_dock = &shell->docks.left_dock;
    f.timeline_height_request = &shell->timeline_height_request;
  }
  return f;
}

void show_main_window_ui(Context& ctx, RootFrameContext& frame, const RootHooks& hooks) {
  static const settings::DockState kNoDock = settings::DockState::from_tabs({});
  frame.flags = derive_root_layout_flags(frame.main_dock ? *frame.main_dock : kNoDock,
                                         frame.left_dock ? *frame.left_dock : kNoDock, frame.left_panels_mode,
                                         frame.home_view, frame.book_view, ctx.input().screen_rect().width());
  root_step(hooks.prepare_docks, ctx, frame);
  ctx.background([&](Ui& root) {
    // Under the pen pressure calibration the window's own UI takes no input
    // and is drawn faded; windows opened later on the context stay live.
    if (frame.pen_calibration_open || frame.dialogs_hold_input) root.disable();
    root_panels(root, frame, hooks);
  });
  root_step(hooks.graphic_text_input, ctx, frame);
  root_step(hooks.vector_canvas_menu, ctx, frame);
  if (frame.scrollbars_shown && frame.document_open && frame.canvas_area.is_positive()) {
    frame.canvas_area.max.x -= kScrollbarStrip;
    frame.canvas_area.max.y -= kScrollbarStrip;
  }
  root_step(hooks.dock_drop_zones, ctx, frame);
  root_step(hooks.hosted_dialogs, ctx, frame);
  root_step(hooks.canvas_overlays, ctx, frame);
  root_step(hooks.last_hosted_windows, ctx, frame);
}

void store_root_frame_results(const RootFrameContext& frame, ShellState& shell) {
  shell.areas.canvas_area = frame.canvas_area;
  shell.areas.left_dock_rect = frame.left_panels_rect;
  shell.areas.main_dock_rect = frame.main_dock_rect;
  shell.areas.left_dock_shown = frame.left_dock_shown;
  shell.timeline_height = frame.timeline_height;
  shell.timeline_fit_extra = frame.timeline_fit_extra;
}

}  // namespace tamsel::ui::shell
