#include "ui/shell/dock_area.h"

#include <algorithm>
#include <cmath>

#include "i18n/language.h"

namespace tamsel::ui {

namespace {

using settings::DockNode;
using settings::DockSurface;

constexpr Id kDockTabDragMemoryId = Id::from_name("dock_tab_drag");
constexpr float kDockClickDistance = 6.0f;    // points a press may move and still click
constexpr double kDockLongestClick = 0.8;     // seconds a press may last and still click
constexpr float kDockWindowStrip = 14.0f;     // the floating window's move strip
constexpr float kDockCloseWidth = 22.0f;
constexpr const char* kDockCloseGlyph = "\uE4F6";

// The tab being held, kept between frames until the button goes up.
struct DockTabHold {
  Id area;
  std::uint8_t dock = kDockMain;
  PanelTab kind = PanelTab::Layers;
  std::size_t surface = 0, node = 0, index = 0;
  Pos2 origin;
  double started = 0.0;
  bool decisive = false;
};

// Changes found while drawing, applied afterwards so that node indices hold.
struct DockAction {
  enum class Kind : std::uint8_t { activate, close, move, reorder, split } kind;
  std::size_t surface, node, index;
  std::size_t to_surface = 0, to_node = 0;
  std::size_t to_index = 0;  // move and reorder: the place among the target's tabs
  SplitSide side = SplitSide::left;
};

// The edge band of a pane's body that splits it, as a share of its size.
constexpr float kDockSplitBand = 0.25f;

settings::DockRect dock_rect_of(const Rect& r) { return settings::DockRect{{r.min.x, r.min.y}, {r.max.x, r.max.y}}; }

struct DockDrawing {
  Ui& ui;
  settings::DockState& state;
  DockAreaView& view;
  std::vector<DockAction> actions;
  struct LeafArea {
    std::size_t surface, node;
    Rect rect, bar;
    std::vector<float> tab_centres;
  };
  std::vector<LeafArea> leaves;

  std::string title_of(std::size_t s, std::size_t n, std::size_t i, PanelTab kind) const {
    if (view.titles) {
      std::size_t seen = 0;
      for (const PanelTabTitle& t : *view.titles) {
        if (t.surface != s || t.node != n) continue;
        if (seen++ == i) return t.title;
      }
    }
    return panel_tab_full_title(kind);
  }

  void leaf(Ui& in, std::size_t s, std::size_t n, Rect r) {
    const DockTabStyle& style = *view.style;
    settings::DockLeaf& leaf = state.surfaces[s].tree.nodes[n].leaf;
    leaf.rect = dock_rect_of(r);
    const Rect bar{r.min, {r.max.x, std::min(r.max.y, r.min.y + style.tab_bar_height)}};
    leaves.push_back({s, n, r, bar, {}});
    const Painter& painter = in.painter();
    painter.rect_filled(bar, {}, style.tab_bar_bg);
    painter.line_segment({bar.min.x, bar.max.y - 0.5f}, {bar.max.x, bar.max.y - 0.5f}, Stroke{1.0f, style.tab_bar_line});

    const std::size_t active = leaf.tabs.empty() ? 0 : std::min<std::uint64_t>(leaf.active, leaf.tabs.size() - 1);
    float x = bar.min.x;
    for (std::size_t i = 0; i < leaf.tabs.size(); ++i) {
      const PanelTab kind = leaf.tabs[i];
      const std::string title = title_of(s, n, i, kind);
      const float w = in.ctx().text_width(title, style.font) + 16.0f + style.tab_margin_left + style.tab_margin_right;
      const Rect tab{{x, bar.min.y}, {x + w, bar.max.y}};
      x += w + style.tab_spacing;
      leaves.back().tab_centres.push_back(tab.center().x);
      const Response resp = in.interact(tab, dock_tab_id(view.id, s, n, i), Sense::click_and_drag());
      in.record_widget(resp, "dock_tab", title, i == active ? "active" : "");
      if (i == active) {
        painter.rect_filled(tab, CornerRadius{3, 3, 0, 0}, style.tab_active_bg);
        painter.rect_stroke(tab, CornerRadius{3, 3, 0, 0}, style.tab_stroke, StrokeKind::inside);
      }
      painter.with_clip_rect(tab).text(tab.center(), Align2::center_center(), title, style.font,
                                       i == active ? style.tab_text_active : style.tab_text);
      if (resp.clicked()) actions.push_back({DockAction::Kind::activate, s, n, i});
      if (resp.is_pointer_button_down_on() && !in.memory().contains(kDockTabDragMemoryId)) {
        const InputState& input = in.input();
        in.memory().insert(kDockTabDragMemoryId,
                           DockTabHold{view.id, view.dock, kind, s, n, i,
                                       input.press_origin().value_or(input.pointer_pos().value_or(tab.center())),
                                       input.time(), false});
      }
    }
    if (!leaf.tabs.empty()) {
      const Rect close{{bar.max.x - kDockCloseWidth, bar.min.y}, bar.max};
      const Response resp = in.interact(close, dock_tab_close_id(view.id, s, n), Sense::click_only());
      in.record_widget(resp, "button", kDockCloseGlyph, "");
      painter.text(close.center(), Align2::center_center(), kDockCloseGlyph, style.font,
                   resp.hovered() ? style.tab_text_active : style.tab_text);
      if (resp.clicked()) actions.push_back({DockAction::Kind::close, s, n, active});
      resp.on_hover_text(i18n::translate("panel.close_tab"));

      const Rect body{{r.min.x, bar.max.y}, r.max};
      if (body.is_positive()) {
        Ui child = in.child_ui(body, Layout::top_down());
        child.push_id(static_cast<std::uint64_t>(leaf.tabs[active]), [&](Ui& tab_ui) {
          if (view.body && *view.body) (*view.body)(tab_ui, leaf.tabs[active], view.viewer);
        });
      }
    }
  }

  void node(Ui& in, std::size_t s, std::size_t n, Rect r) {
    auto& nodes = state.surfaces[s].tree.nodes;
    if (n >= nodes.size() || !r.is_positive()) return;
    DockNode& node_ref = nodes[n];
    if (node_ref.kind == DockNode::Kind::Leaf) {
      leaf(in, s, n, r);
      return;
    }
    if (node_ref.kind == DockNode::Kind::Empty) return;
    const bool vertical = node_ref.kind == DockNode::Kind::Vertical;
    node_ref.split.rect = dock_rect_of(r);
    const float extent = vertical ? r.height() : r.width();
    const float at = std::round((vertical ? r.min.y : r.min.x) + extent * node_ref.split.fraction);
    const Rect handle = vertical ? Rect{{r.min.x, at - 2.0f}, {r.max.x, at + 3.0f}}
                                 : Rect{{at - 2.0f, r.min.y}, {at + 3.0f, r.max.y}};
    const Response resp = in.interact(handle, view.id.with("separator").with(s).with(n), Sense::drag_only());
    if (resp.dragged() && extent > 0.0f) {
      if (auto p = in.input().pointer_pos()) {
        const float f = ((vertical ? p->y - r.min.y : p->x - r.min.x)) / extent;
        nodes[n].split.fraction = std::clamp(f, 0.1f, 0.9f);
      }
    }
    const Color32 line = resp.hovered() || resp.dragged() ? view.style->separator_hover : view.style->separator;
    if (vertical) {
      in.painter().line_segment({r.min.x, at + 0.5f}, {r.max.x, at + 0.5f}, Stroke{1.0f, line});
      node(in, s, 2 * n + 1, Rect{r.min, {r.max.x, at}});
      node(in, s, 2 * n + 2, Rect{{r.min.x, at + 1.0f}, r.max});
    } else {
      in.painter().line_segment({at + 0.5f, r.min.y}, {at + 0.5f, r.max.y}, Stroke{1.0f, line});
      node(in, s, 2 * n + 1, Rect{r.min, {at, r.max.y}});
      node(in, s, 2 * n + 2, Rect{{at + 1.0f, r.min.y}, r.max});
    }
  }

  void window(std::size_t s) {
    Context& ctx = ui.ctx();
    settings::DockWindowState& w = state.surfaces[s].window;
    const Rect screen = ctx.input().screen_rect();
    Vec2 size{240.0f, 200.0f};
    Pos2 pos = screen.center() - size * 0.5f;
    if (w.screen_rect && !w.screen_rect->is_empty()) {
      pos = {w.screen_rect->min.x, w.screen_rect->min.y};
      size = {w.screen_rect->max.x - w.screen_rect->min.x, w.screen_rect->max.y - w.screen_rect->min.y};
    }
    if (w.next_position) pos = {w.next_position->x, w.next_position->y};
    if (w.next_size) size = {w.next_size->x, w.next_size->y};
    w.next_position.reset();
    w.next_size.reset();
    size = {std::max(size.x, 120.0f), std::max(size.y, 80.0f)};
    Rect r = Rect::from_min_size(pos, size);
    ctx.area(dock_window_id(view.id, s), r.min, Order::middle, [&](Ui& wui) {
      const Response move = wui.interact(Rect{r.min, {r.max.x, r.min.y + kDockWindowStrip}},
                                         dock_window_move_id(view.id, s), Sense::drag_only());
      wui.record_widget(move, "interact", "", "");
      // The window follows the pointer from where the press began, so small moves count in full.
      const Id start_id = dock_window_move_id(view.id, s).with("start");
      const auto origin = wui.input().press_origin();
      const auto pointer = wui.input().pointer_pos();
      if (move.is_pointer_button_down_on() && origin && pointer) {
        const Rect start = wui.memory().get_or_insert(start_id, r);
        r = start.translate(*pointer - *origin);
      } else {
        wui.memory().remove(start_id);
      }
      const Response resize = wui.interact(Rect{r.max - Vec2{12.0f, 12.0f}, r.max},
                                           dock_window_id(view.id, s).with("resize"), Sense::drag_only());
      if (resize.dragged()) {
        r.max += resize.drag_delta();
        r.max = {std::max(r.max.x, r.min.x + 120.0f), std::max(r.max.y, r.min.y + 80.0f)};
      }
      Painter painter = wui.painter();
      painter.set_clip_rect(r);
      painter.rect_filled(r, CornerRadius::same(4), view.style->tab_active_bg);
      painter.rect_filled(Rect{r.min, {r.max.x, r.min.y + kDockWindowStrip}}, CornerRadius{4, 4, 0, 0},
                          view.style->tab_bar_bg);
      Ui inner = wui.child_ui(r, Layout::top_down());
      inner.painter().set_clip_rect(r);
      node(inner, s, 0, Rect{{r.min.x, r.min.y + kDockWindowStrip}, r.max});
      painter.rect_stroke(r, CornerRadius::same(4), Stroke{1.0f, view.style->separator}, StrokeKind::inside);
      wui.allocate_space(r.size());
    });
    w.screen_rect = dock_rect_of(r);
    w.is_new = false;
  }

  // A held tab released over another leaf of this dock moves there.
  void finish_tab_hold() {
    Context& ctx = ui.ctx();
    DockTabHold* hold = ctx.memory().get_mut<DockTabHold>(kDockTabDragMemoryId);
    if (!hold || hold->area != view.id) return;
    const InputState& input = ctx.input();
    const auto pointer = input.pointer_pos();
    if (pointer && ((*pointer - hold->origin).length() > kDockClickDistance ||
                    input.time() - hold->started > kDockLongestClick)) {
      hold->decisive = true;
    }
    if (input.button_down(PointerButton::primary)) return;
    if (hold->decisive && pointer && input.button_released(PointerButton::primary)) drop_held_tab(*hold, *pointer);
    ctx.memory().remove(kDockTabDragMemoryId);
  }

  // On a tab bar: the tab goes between the tabs there. On a pane's edge band:
  // the pane splits. Elsewhere on another pane: the tab joins it.
  void drop_held_tab(const DockTabHold& hold, Pos2 p) {
    for (auto it = leaves.rbegin(); it != leaves.rend(); ++it) {
      if (!dock_rect_holds(it->rect, p)) continue;
      const bool same = it->surface == hold.surface && it->node == hold.node;
      DockAction a{DockAction::Kind::move, hold.surface, hold.node, hold.index, it->surface, it->node};
      if (dock_rect_holds(it->bar, p)) {
        a.to_index = static_cast<std::size_t>(
            std::count_if(it->tab_centres.begin(), it->tab_centres.end(), [&](float c) { return c < p.x; }));
        if (same) {
          a.kind = DockAction::Kind::reorder;
          if (a.to_index > hold.index) --a.to_index;
          if (a.to_index == hold.index) return;
        }
        actions.push_back(a);
        return;
      }
      const Rect body{{it->rect.min.x, it->bar.max.y}, it->rect.max};
      if (!body.is_positive()) return;
      const float fx = (p.x - body.min.x) / body.width(), fy = (p.y - body.min.y) / body.height();
      const std::pair<float, SplitSide> edges[] = {
          {fx, SplitSide::left}, {1.0f - fx, SplitSide::right}, {fy, SplitSide::above}, {1.0f - fy, SplitSide::below}};
      const auto nearest = std::min_element(std::begin(edges), std::end(edges),
                                            [](const auto& x, const auto& y) { return x.first < y.first; });
      if (nearest->first < kDockSplitBand) {
        if (same && it->tab_centres.size() < 2) return;  // the only tab is not split off
        a.kind = DockAction::Kind::split;
        a.side = nearest->second;
        actions.push_back(a);
      } else if (!same) {
        a.to_index = it->tab_centres.size();
        actions.push_back(a);
      }
      return;
    }
  }

  void apply() {
    for (const DockAction& a : actions) {
      auto& surfaces = state.surfaces;
      if (a.surface >= surfaces.size() || a.node >= surfaces[a.surface].tree.nodes.size()) continue;
      DockNode& from = surfaces[a.surface].tree.nodes[a.node];
      if (from.kind != DockNode::Kind::Leaf || a.index >= from.leaf.tabs.size()) continue;
      switch (a.kind) {
        case DockAction::Kind::activate:
          from.leaf.active = a.index;
          surfaces[a.surface].tree.focused_node = a.node;
          state.focused_surface = a.surface;
          break;
        case DockAction::Kind::close:
          remove_tab_at(state, a.surface, a.node, a.index);
          break;
        case DockAction::Kind::move: {
          DockNode& to = surfaces[a.to_surface].tree.nodes[a.to_node];
          if (to.kind != DockNode::Kind::Leaf) break;
          // Insert first: removing may collapse the source's branch and renumber nodes.
          const std::size_t at = std::min(a.to_index, to.leaf.tabs.size());
          to.leaf.tabs.insert(to.leaf.tabs.begin() + static_cast<std::ptrdiff_t>(at), from.leaf.tabs[a.index]);
          to.leaf.active = at;
          surfaces[a.to_surface].tree.focused_node = a.to_node;
          remove_tab_at(state, a.surface, a.node, a.index);
          break;
        }
        case DockAction::Kind::reorder: {
          auto& tabs = from.leaf.tabs;
          const PanelTab kind = tabs[a.index];
          tabs.erase(tabs.begin() + static_cast<std::ptrdiff_t>(a.index));
          const std::size_t at = std::min(a.to_index, tabs.size());
          tabs.insert(tabs.begin() + static_cast<std::ptrdiff_t>(at), kind);
          from.leaf.active = at;
          break;
        }
        case DockAction::Kind::split: {
          const PanelTab kind = from.leaf.tabs[a.index];
          std::size_t moved = 0;
          if (!split_leaf(state, a.to_surface, a.to_node, a.side, kind, &moved)) break;
          const bool same = a.surface == a.to_surface && a.node == a.to_node;
          remove_tab_at(state, a.surface, same ? moved : a.node, a.index);
          break;
        }
      }
      break;  // one change per frame: later actions may point at moved nodes
    }
  }
};

}  // namespace

Id dock_tab_id(Id area, std::size_t surface, std::size_t node, std::size_t index) {
  return area.with("tab").with(surface).with(node).with(index);
}
Id dock_window_id(Id area, std::size_t surface) { return area.with("window").with(surface); }
Id dock_window_move_id(Id area, std::size_t surface) { return dock_window_id(area, surface).with("move"); }
Id dock_tab_close_id(Id area, std::size_t surface, std::size_t node) {
  return area.with("close").with(surface).with(node);
}

void show_panel_tab_body(Ui& ui, PanelTab kind, PanelTabViewer& viewer, const PanelTabBodies& bodies) {
  const PanelTabBody& body = bodies[static_cast<std::size_t>(kind)];
  if (kind == PanelTab::Layers || kind == PanelTab::Brush || kind == PanelTab::Reference) {
    if (body) body(ui, kind, viewer);
    return;
  }
  ui.scroll_area("panel_tab_scroll", 0.0f, [&](Ui& inner) {
    if (body) body(inner, kind, viewer);
  });
}

std::optional<DraggedDockTab> reported_dock_tab_drag(Context& ctx) {
  const DockTabHold* hold = ctx.memory().get<DockTabHold>(kDockTabDragMemoryId);
  if (!hold || !hold->decisive) return std::nullopt;
  return DraggedDockTab{hold->kind, hold->dock};
}

void show_dock_area(Ui& ui, Rect rect, settings::DockState& state, DockAreaView& view) {
  if (state.surfaces.empty()) return;
  DockDrawing drawing{ui, state, view, {}, {}};
  drawing.node(ui, 0, 0, rect);
  for (std::size_t s = 1; s < state.surfaces.size(); ++s) {
    if (state.surfaces[s].kind == DockSurface::Kind::Window) drawing.window(s);
  }
  drawing.finish_tab_hold();
  drawing.apply();
}

namespace {

void show_dock_host(Ui& ui, DockHostInputs& in, Rect& rect_slot, bool left) {
  const Rect area = ui.max_rect();
  ui.painter().line_segment({area.min.x + 0.5f, area.min.y}, {area.min.x + 0.5f, area.max.y},
                            Stroke{1.0f, in.palette.separator});
  rect_slot = area;
  settings::DockState& state = left ? in.docks->left_dock : in.docks->main_dock;
  const DockTabStyle style = dock_tab_style(ui.style(), in.palette);
  const std::vector<PanelTabTitle> titles = fit_panel_tab_titles(ui.ctx(), style, state);
  DockAreaView view{left ? kLeftDockAreaId : kMainDockAreaId,
                    left ? kDockLeft : kDockMain,
                    &style,
                    &titles,
                    PanelTabViewer{left, in.mode, in.commands},
                    in.body};
  show_dock_area(ui, area, state, view);
  ui.allocate_space(area.size());
}

}  // namespace

void show_main_dock_area(Ui& ui, DockHostInputs& in, Rect& rect_slot) { show_dock_host(ui, in, rect_slot, false); }

void show_left_dock_area(Ui& ui, DockHostInputs& in, Rect& rect_slot) { show_dock_host(ui, in, rect_slot, true); }

}  // namespace tamsel::ui
