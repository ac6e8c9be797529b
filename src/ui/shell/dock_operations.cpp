#include "ui/shell/dock_operations.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tamsel::ui {

namespace {

using settings::DockLeaf;
using settings::DockNode;
using settings::DockPoint;
using settings::DockSurface;

// Trees deeper than this (node indices past 1022) are refused: a tree of
// 2^k slots per level would otherwise let a stored text allocate without bound.
constexpr std::size_t kMaxDockTreeNodes = 1023;

bool dock_is_split(const DockNode& n) {
  return n.kind == DockNode::Kind::Vertical || n.kind == DockNode::Kind::Horizontal;
}

DockNode dock_leaf_node(std::vector<PanelTab> tabs) {
  DockNode n;
  n.kind = DockNode::Kind::Leaf;
  n.leaf.tabs = std::move(tabs);
  return n;
}

// The subtree under `abs` copied into `sub` as a tree of its own (root at `rel`).
void dock_collect_subtree(const DockTree& t, std::size_t abs, std::vector<DockNode>& sub, std::size_t rel) {
  if (abs >= t.nodes.size()) return;
  if (sub.size() <= rel) sub.resize(rel + 1);
  sub[rel] = t.nodes[abs];
  if (dock_is_split(t.nodes[abs])) {
    dock_collect_subtree(t, 2 * abs + 1, sub, 2 * rel + 1);
    dock_collect_subtree(t, 2 * abs + 2, sub, 2 * rel + 2);
  }
}

void dock_clear_subtree(DockTree& t, std::size_t abs) {
  if (abs >= t.nodes.size()) return;
  t.nodes[abs] = DockNode{};
  dock_clear_subtree(t, 2 * abs + 1);
  dock_clear_subtree(t, 2 * abs + 2);
}

void dock_place_subtree(DockTree& t, std::size_t abs, const std::vector<DockNode>& sub, std::size_t rel) {
  if (rel >= sub.size()) return;
  if (t.nodes.size() <= abs) t.nodes.resize(abs + 1);
  t.nodes[abs] = sub[rel];
  if (dock_is_split(sub[rel])) {
    dock_place_subtree(t, 2 * abs + 1, sub, 2 * rel + 1);
    dock_place_subtree(t, 2 * abs + 2, sub, 2 * rel + 2);
  }
}

// Deepest node index a subtree reaches when placed with its root at `abs`.
std::size_t dock_deepest_index(const std::vector<DockNode>& sub, std::size_t rel, std::size_t abs) {
  if (rel >= sub.size()) return 0;
  std::size_t deepest = abs;
  if (dock_is_split(sub[rel])) {
    deepest = std::max(deepest, dock_deepest_index(sub, 2 * rel + 1, 2 * abs + 1));
    deepest = std::max(deepest, dock_deepest_index(sub, 2 * rel + 2, 2 * abs + 2));
  }
  return deepest;
}

void dock_trim_tree(DockTree& t) {
  while (t.nodes.size() > 1 && t.nodes.back().kind == DockNode::Kind::Empty) t.nodes.pop_back();
  if (t.focused_node && (*t.focused_node >= t.nodes.size() || t.nodes[*t.focused_node].kind != DockNode::Kind::Leaf)) {
    t.focused_node.reset();
  }
}

void dock_remove_surface(DockState& state, std::size_t index) {
  if (index == 0 || index >= state.surfaces.size()) return;
  if (index + 1 == state.surfaces.size()) {
    state.surfaces.pop_back();
  } else {
    state.surfaces[index] = DockSurface{DockSurface::Kind::Empty, {}, {}};
  }
  if (state.focused_surface && *state.focused_surface == index) state.focused_surface.reset();
}

DockSurface dock_window_surface(std::vector<PanelTab> tabs, DockRect rect) {
  DockSurface s;
  s.kind = DockSurface::Kind::Window;
  s.tree.nodes.push_back(dock_leaf_node(std::move(tabs)));
  s.window.next_position = rect.min;
  s.window.next_size = DockPoint{rect.max.x - rect.min.x, rect.max.y - rect.min.y};
  return s;
}

DockState dock_split_below(std::vector<PanelTab> top, std::vector<PanelTab> bottom, float fraction) {
  DockState s = DockState::from_tabs(std::move(top));
  DockTree& t = s.surfaces[0].tree;
  DockNode split;
  split.kind = DockNode::Kind::Vertical;
  split.split.fraction = fraction;
  DockNode first = std::move(t.nodes[0]);
  t.nodes = {std::move(split), std::move(first), dock_leaf_node(std::move(bottom))};
  return s;
}

std::size_t dock_count_main_surface_tabs(const DockState& state) {
  std::size_t n = 0;
  for (const DockNode& node : state.surfaces[0].tree.nodes) {
    if (node.kind == DockNode::Kind::Leaf) n += node.leaf.tabs.size();
  }
  return n;
}

void dock_remove_every(DockState& state, PanelTab kind) {
  while (auto at = find_panel_tab(state, kind)) remove_tab_at(state, at->surface, at->node, at->index);
}

bool dock_bring_to_front(DockState& state, PanelTab kind) {
  auto at = find_panel_tab(state, kind);
  if (!at) return false;
  state.surfaces[at->surface].tree.nodes[at->node].leaf.active = at->index;
  return true;
}

// Checks and repairs one tree of a stored layout; false when it cannot hold.
bool dock_check_tree(DockTree& t) {
  if (t.nodes.size() > kMaxDockTreeNodes) return false;
  std::vector<bool> reachable(t.nodes.size(), false);
  if (!t.nodes.empty()) reachable[0] = true;
  for (std::size_t i = 0; i < t.nodes.size(); ++i) {
    DockNode& n = t.nodes[i];
    if (!reachable[i]) {
      if (n.kind != DockNode::Kind::Empty) return false;  // a node hanging below a leaf or an empty slot
      continue;
    }
    if (dock_is_split(n)) {
      const std::size_t a = 2 * i + 1, b = 2 * i + 2;
      if (b >= t.nodes.size() || t.nodes[a].kind == DockNode::Kind::Empty ||
          t.nodes[b].kind == DockNode::Kind::Empty) {
        return false;
      }
      reachable[a] = reachable[b] = true;
      if (!std::isfinite(n.split.fraction)) return false;
      n.split.fraction = std::clamp(n.split.fraction, 0.0f, 1.0f);
    } else if (n.kind == DockNode::Kind::Leaf) {
      if (n.leaf.tabs.empty()) {
        n.leaf.active = 0;
      } else {
        n.leaf.active = std::min<std::uint64_t>(n.leaf.active, n.leaf.tabs.size() - 1);
      }
      if (!std::isfinite(n.leaf.scroll)) n.leaf.scroll = 0;
    }
  }
  if (t.focused_node && (*t.focused_node >= t.nodes.size() || t.nodes[*t.focused_node].kind != DockNode::Kind::Leaf)) {
    t.focused_node.reset();
  }
  return true;
}

bool dock_finite_point(const DockPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

// ---- building blocks

DockState default_dock_layout(WorkspaceMode mode) {
  switch (mode) {
    case WorkspaceMode::illustration:
      return dock_split_below({PanelTab::Layers, PanelTab::Navigator},
                              {PanelTab::Color, PanelTab::Timelapse, PanelTab::Reference}, 0.55f);
    case WorkspaceMode::vector:
      return vector_dock_layout(0);
    case WorkspaceMode::animation:
      break;
  }
  return dock_split_below({PanelTab::Layers}, {PanelTab::Color}, 0.6f);
}

DockState vector_dock_layout(std::uint8_t variant) {
  using enum PanelTab;
  switch (variant) {
    case 0:
      return dock_split_below({GProperties, Layers}, {Color, GSwatches, GGradient}, 0.58f);
    case 1:
      return dock_split_below({GProperties, Layers, GAlign, GPathfinder}, {Color, GSwatches, GGradient}, 0.58f);
    case 2:
      return dock_split_below({GProperties, Layers, GTypography}, {Color, GSwatches, GSymbols}, 0.58f);
    default:
      return dock_split_below({GProperties, Layers, GTypography}, {Color, GSwatches, GGradient}, 0.58f);
  }
}

DockState default_left_dock(WorkspaceMode mode) {
  if (mode == WorkspaceMode::vector) return DockState::from_tabs({});
  return DockState::from_tabs({PanelTab::BrushSettings, PanelTab::Brush});
}

std::vector<PanelTab> panel_tabs_of_tree(const DockTree& tree) {
  std::vector<PanelTab> tabs;
  tabs.reserve(8);
  for (const DockNode& n : tree.nodes) {
    if (n.kind == DockNode::Kind::Leaf) tabs.insert(tabs.end(), n.leaf.tabs.begin(), n.leaf.tabs.end());
  }
  return tabs;
}

void list_floating_panel_windows(const DockState& state, std::vector<FloatingPanelWindow>& out) {
  for (const DockSurface& s : state.surfaces) {
    if (s.kind != DockSurface::Kind::Window) continue;
    std::vector<PanelTab> tabs = panel_tabs_of_tree(s.tree);
    if (tabs.empty()) continue;
    out.push_back({std::move(tabs), s.window.screen_rect.value_or(DockRect::empty())});
  }
}

std::optional<TabLocation> find_panel_tab(const DockState& state, PanelTab kind) {
  for (std::size_t s = 0; s < state.surfaces.size(); ++s) {
    if (state.surfaces[s].kind == DockSurface::Kind::Empty) continue;
    const auto& nodes = state.surfaces[s].tree.nodes;
    for (std::size_t n = 0; n < nodes.size(); ++n) {
      if (nodes[n].kind != DockNode::Kind::Leaf) continue;
      const auto& tabs = nodes[n].leaf.tabs;
      for (std::size_t i = 0; i < tabs.size(); ++i) {
        if (tabs[i] == kind) return TabLocation{s, n, i};
      }
    }
  }
  return std::nullopt;
}

bool dock_holds_tab(const DockState& state, PanelTab kind) { return find_panel_tab(state, kind).has_value(); }

bool main_surface_has_tabs(const DockState& state) {
  return !state.surfaces.empty() && dock_count_main_surface_tabs(state) > 0;
}

void remove_tab_at(DockState& state, std::size_t surface, std::size_t node, std::size_t index) {
  if (surface >= state.surfaces.size()) return;
  DockTree& t = state.surfaces[surface].tree;
  if (node >= t.nodes.size() || t.nodes[node].kind != DockNode::Kind::Leaf) return;
  DockLeaf& leaf = t.nodes[node].leaf;
  if (index >= leaf.tabs.size()) return;
  leaf.tabs.erase(leaf.tabs.begin() + static_cast<std::ptrdiff_t>(index));
  if (!leaf.tabs.empty()) {
    if (leaf.active > index) --leaf.active;
    leaf.active = std::min<std::uint64_t>(leaf.active, leaf.tabs.size() - 1);
    return;
  }
  if (node == 0) {
    t.nodes[0] = DockNode{};
  } else {
    // The emptied leaf's parent split gives way to the sibling's subtree.
    const std::size_t parent = (node - 1) / 2;
    const std::size_t sibling = node % 2 == 1 ? node + 1 : node - 1;
    std::vector<DockNode> sub;
    dock_collect_subtree(t, sibling, sub, 0);
    dock_clear_subtree(t, parent);
    dock_place_subtree(t, parent, sub, 0);
    if (t.focused_node && *t.focused_node == node) t.focused_node = parent;
  }
  dock_trim_tree(t);
}

void push_to_first_leaf(DockState& state, PanelTab kind) {
  DockTree& t = state.surfaces[0].tree;
  for (std::size_t i = 0; i < t.nodes.size(); ++i) {
    DockNode& n = t.nodes[i];
    if (n.kind == DockNode::Kind::Leaf) {
      n.leaf.tabs.push_back(kind);
      n.leaf.active = n.leaf.tabs.size() - 1;
      t.focused_node = i;
      return;
    }
    if (n.kind == DockNode::Kind::Empty) {
      n = dock_leaf_node({kind});
      t.focused_node = i;
      return;
    }
  }
  t.nodes.push_back(dock_leaf_node({kind}));
  t.focused_node = t.nodes.size() - 1;
}

void set_panel_tab_open(DockState& main, DockState& left, PanelTab kind, bool open) {
  if (!open) {
    dock_remove_every(main, kind);
    dock_remove_every(left, kind);
    return;
  }
  if (dock_bring_to_front(main, kind) || dock_bring_to_front(left, kind)) return;
  push_to_first_leaf(main, kind);
}

void remove_duplicate_panel_tabs(DockState& main, DockState& left) {
  for (int k = 0; k <= static_cast<int>(PanelTab::Stats); ++k) {
    const auto kind = static_cast<PanelTab>(k);
    if (!dock_holds_tab(left, kind)) continue;
    if (auto at = find_panel_tab(main, kind)) remove_tab_at(main, at->surface, at->node, at->index);
  }
}

void move_floating_windows_to_main_dock(DockState& main, DockState& left) {
  struct Qualifying {
    std::size_t surface;
    DockRect rect;
  };
  std::vector<Qualifying> moving;
  for (std::size_t i = 0; i < left.surfaces.size(); ++i) {
    const DockSurface& s = left.surfaces[i];
    if (s.kind != DockSurface::Kind::Window || !s.window.screen_rect) continue;
    const DockRect& r = *s.window.screen_rect;
    if (!(r.min.x < r.max.x && r.min.y < r.max.y)) continue;
    if (panel_tabs_of_tree(s.tree).empty()) continue;
    moving.push_back({i, r});
  }
  for (auto it = moving.rbegin(); it != moving.rend(); ++it) {
    std::vector<PanelTab> tabs = panel_tabs_of_tree(left.surfaces[it->surface].tree);
    dock_remove_surface(left, it->surface);
    if (!tabs.empty()) main.surfaces.push_back(dock_window_surface(std::move(tabs), it->rect));
  }
  for (DockState* state : {&main, &left}) {
    for (std::size_t i = state->surfaces.size(); i-- > 1;) {
      const DockSurface& s = state->surfaces[i];
      if (s.kind == DockSurface::Kind::Window && panel_tabs_of_tree(s.tree).empty()) dock_remove_surface(*state, i);
    }
  }
}

// ---- the dock areas

bool is_panel_tab_open(const DockAreas& docks, PanelTab kind) {
  return dock_holds_tab(docks.main_dock, kind) || dock_holds_tab(docks.left_dock, kind);
}

void toggle_panel_and_tidy_docks(DockAreas& docks, PanelTab kind, bool open) {
  set_panel_tab_open(docks.main_dock, docks.left_dock, kind, open);
  move_floating_windows_to_main_dock(docks.main_dock, docks.left_dock);
}

namespace {
void install_dock_pair(DockAreas& docks, DockState main, DockState left) {
  docks.main_dock = std::move(main);
  docks.left_dock = std::move(left);
  docks.drag.tracked_window_tab = kNoTrackedWindow;
  docks.drag.dragged_dock = kDockNone;
  docks.drag.previous_windows.clear();
}
}  // namespace

void reset_dock_layout(DockAreas& docks) {
  install_dock_pair(docks, default_dock_layout(docks.dock_mode), default_left_dock(docks.dock_mode));
}

void apply_vector_workspace_preset(DockAreas& docks, std::uint8_t variant) {
  if (docks.dock_mode != WorkspaceMode::vector) return;
  install_dock_pair(docks, vector_dock_layout(variant), DockState::from_tabs({}));
}

void move_panel_tabs_to_dock(DockAreas& docks, const std::vector<PanelTab>& kinds, bool to_left) {
  for (PanelTab kind : kinds) {
    dock_remove_every(docks.main_dock, kind);
    dock_remove_every(docks.left_dock, kind);
    push_to_first_leaf(to_left ? docks.left_dock : docks.main_dock, kind);
  }
  remove_duplicate_panel_tabs(docks.main_dock, docks.left_dock);
  move_floating_windows_to_main_dock(docks.main_dock, docks.left_dock);
}

void undock_panel_tab_at(DockAreas& docks, PanelTab kind, float x, float y) {
  DockState* state = &docks.main_dock;
  auto at = find_panel_tab(*state, kind);
  if (!at) {
    state = &docks.left_dock;
    at = find_panel_tab(*state, kind);
  }
  if (at) {
    const DockRect leaf_rect = state->surfaces[at->surface].tree.nodes[at->node].leaf.rect;
    float w = 240.0f, h = 200.0f;
    if (!leaf_rect.is_empty() && dock_finite_point(leaf_rect.min) && dock_finite_point(leaf_rect.max)) {
      w = std::clamp(leaf_rect.max.x - leaf_rect.min.x, 240.0f, 460.0f);
      h = std::clamp(leaf_rect.max.y - leaf_rect.min.y, 200.0f, 540.0f);
    }
    const DockRect rect{{x - 48.0f, y - 14.0f}, {x - 48.0f + w, y - 14.0f + h}};
    remove_tab_at(*state, at->surface, at->node, at->index);
    DockSurface window = dock_window_surface({kind}, rect);
    // Known at once, so a window torn off the left dock moves to the main dock now.
    window.window.screen_rect = rect;
    state->surfaces.push_back(std::move(window));
  }
  move_floating_windows_to_main_dock(docks.main_dock, docks.left_dock);
}

namespace {

DockNode dock_split_node(SplitSide side) {
  DockNode split;
  split.kind = side == SplitSide::left || side == SplitSide::right ? DockNode::Kind::Horizontal
                                                                   : DockNode::Kind::Vertical;
  split.split.fraction = 0.5f;
  return split;
}

bool dock_new_first(SplitSide side) { return side == SplitSide::left || side == SplitSide::above; }

}  // namespace

bool split_leaf(DockState& state, std::size_t surface, std::size_t node, SplitSide side, PanelTab kind,
                std::size_t* moved_leaf) {
  if (surface >= state.surfaces.size() || state.surfaces[surface].kind == DockSurface::Kind::Empty) return false;
  DockTree& t = state.surfaces[surface].tree;
  if (node >= t.nodes.size() || t.nodes[node].kind != DockNode::Kind::Leaf) return false;
  if (2 * node + 2 >= kMaxDockTreeNodes) return false;
  // A leaf has nothing below it, so only its own slot and its two children change.
  DockNode old = std::move(t.nodes[node]);
  old.leaf.rect = DockRect::empty();
  t.nodes[node] = dock_split_node(side);
  if (t.nodes.size() <= 2 * node + 2) t.nodes.resize(2 * node + 3);
  const std::size_t new_at = dock_new_first(side) ? 2 * node + 1 : 2 * node + 2;
  const std::size_t old_at = dock_new_first(side) ? 2 * node + 2 : 2 * node + 1;
  t.nodes[old_at] = std::move(old);
  t.nodes[new_at] = dock_leaf_node({kind});
  t.focused_node = new_at;
  if (moved_leaf) *moved_leaf = old_at;
  return true;
}

void split_panel_tab(DockAreas& docks, PanelTab kind, SplitSide side, bool in_left) {
  DockState& state = in_left ? docks.left_dock : docks.main_dock;
  const auto at = find_panel_tab(state, kind);
  if (!at) return;
  const std::size_t count = dock_count_main_surface_tabs(state);
  if (at->surface == 0 && count < 2) return;
  if (at->surface != 0 && count == 0) return;

  DockTree& t = state.surfaces[0].tree;
  std::vector<DockNode> old_tree;
  dock_collect_subtree(t, 0, old_tree, 0);
  const bool new_first = dock_new_first(side);
  const std::size_t old_at = new_first ? 2 : 1;
  // The tab leaves first; the tree it left may collapse by a level.
  if (at->surface == 0) {
    DockState probe = state;
    remove_tab_at(probe, at->surface, at->node, at->index);
    old_tree.clear();
    dock_collect_subtree(probe.surfaces[0].tree, 0, old_tree, 0);
  }
  if (dock_deepest_index(old_tree, 0, old_at) >= kMaxDockTreeNodes) return;

  remove_tab_at(state, at->surface, at->node, at->index);
  t.nodes.clear();
  t.nodes.push_back(dock_split_node(side));
  dock_place_subtree(t, old_at, old_tree, 0);
  const std::size_t new_at = new_first ? 1 : 2;
  if (t.nodes.size() <= new_at) t.nodes.resize(new_at + 1);
  t.nodes[new_at] = dock_leaf_node({kind});
  t.focused_node = new_at;
  move_floating_windows_to_main_dock(docks.main_dock, docks.left_dock);
}

void load_mode_dock_layouts(DockAreas& docks, WorkspaceMode mode) {
  docks.dock_mode = mode;
  const auto entry = docks.per_mode.find(mode);
  if (entry == docks.per_mode.end()) {
    docks.main_dock = default_dock_layout(mode);
    docks.left_dock = default_left_dock(mode);
  } else {
    // A stored text that does not read gives the mode's default rather than
    // keeping the previous mode's panels.
    std::optional<DockState> main;
    if (entry->second.main) main = read_dock_layout(*entry->second.main);
    docks.main_dock = main ? std::move(*main) : default_dock_layout(mode);
    std::optional<DockState> left;
    if (entry->second.left) left = read_dock_layout(*entry->second.left);
    docks.left_dock = left ? std::move(*left) : default_left_dock(mode);
  }
  remove_duplicate_panel_tabs(docks.main_dock, docks.left_dock);
  move_floating_windows_to_main_dock(docks.main_dock, docks.left_dock);
}

void switch_workspace_mode_docks(DockAreas& docks, WorkspaceMode to) {
  docks.per_mode[docks.dock_mode] =
      ModeDockLayouts{settings::write_dock_layout_text(docks.main_dock), left_dock_layout_text(docks.left_dock)};
  load_mode_dock_layouts(docks, to);
}

// ---- texts

std::optional<DockState> read_dock_layout(std::string_view text) {
  Result<DockState> read = settings::read_dock_layout_text(text);
  if (!read) return std::nullopt;
  DockState state = std::move(*read);
  if (state.surfaces.empty() || state.surfaces[0].kind != DockSurface::Kind::Main) return std::nullopt;
  for (std::size_t i = 0; i < state.surfaces.size(); ++i) {
    DockSurface& s = state.surfaces[i];
    if (s.kind == DockSurface::Kind::Empty) continue;
    if (i > 0 && s.kind == DockSurface::Kind::Main) return std::nullopt;
    if (!dock_check_tree(s.tree)) return std::nullopt;
    if (s.kind == DockSurface::Kind::Window) {
      auto& w = s.window;
      if (w.next_position && !dock_finite_point(*w.next_position)) w.next_position.reset();
      if (w.next_size && (!dock_finite_point(*w.next_size) || w.next_size->x <= 0 || w.next_size->y <= 0)) {
        w.next_size.reset();
      }
    }
  }
  if (state.focused_surface && (*state.focused_surface >= state.surfaces.size() ||
                                state.surfaces[*state.focused_surface].kind == DockSurface::Kind::Empty)) {
    state.focused_surface.reset();
  }
  return state;
}

std::optional<std::string> left_dock_layout_text(const DockState& left) {
  if (!settings::has_leaf_with_tab(left)) return std::nullopt;
  return settings::write_dock_layout_text(left);
}

void restore_dock_layouts(DockAreas& docks, const StoredDockLayouts& stored) {
  if (stored.current_version && stored.main_text && read_dock_layout(*stored.main_text)) {
    docks.per_mode[stored.mode] = ModeDockLayouts{stored.main_text, stored.left_text};
  }
  load_mode_dock_layouts(docks, stored.mode);
  docks.left_panels_mode = left_panels_mode_from_setting(stored.left_visible);
}

StoredDockLayouts stored_dock_layouts(const settings::Settings& settings, WorkspaceMode mode) {
  return StoredDockLayouts{mode, settings.dock_layout_version == settings::kDockLayoutVersion, settings.dock_layout,
                           settings.dock_layout_left, settings.left_dock_visible};
}

void gather_dock_settings(const DockAreas& docks, settings::SettingsSources& sources) {
  sources.main_dock = docks.main_dock;
  sources.left_dock = docks.left_dock;
  sources.left_dock_visible = left_panels_setting(docks.left_panels_mode);
}

std::optional<bool> left_panels_setting(LeftPanelsMode mode) {
  switch (mode) {
    case LeftPanelsMode::hidden:
      return false;
    case LeftPanelsMode::shown:
      return true;
    case LeftPanelsMode::responsive:
      break;
  }
  return std::nullopt;
}

LeftPanelsMode left_panels_mode_from_setting(std::optional<bool> visible) {
  if (!visible) return LeftPanelsMode::responsive;
  return *visible ? LeftPanelsMode::shown : LeftPanelsMode::hidden;
}

}  // namespace tamsel::ui
