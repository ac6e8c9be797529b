#include "app/ruler_tools.h"

#include <algorithm>
#include <cmath>

#include "app/app_state.h"

namespace tamsel::app {

namespace {

using rulers::RulerDragTarget;
using rulers::RulerEntry;
using rulers::RulerRail;

float ruler_tool_distance(paint::Vec2 a, paint::Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

float ruler_tool_zoom(const AppState& app) { return std::max(view_zoom_of(app, 1.0f), 0.05f); }

paint::Vec2 ruler_handle_a(const RulerEntry& e) { return {e.geometry[0], e.geometry[1]}; }
paint::Vec2 ruler_handle_b(const RulerEntry& e) { return {e.geometry[2], e.geometry[3]}; }

bool ruler_has_two_handles(const RulerEntry& e) {
  return e.kind == rulers::kRulerLinear || e.kind == rulers::kRulerParallel;
}

bool ruler_is_placed(const RulerEntry& e) { return e.present && e.kind != rulers::kRulerNone; }

float guide_distance(const rulers::Guide& g, paint::Vec2 p) {
  return std::abs((g.orientation == rulers::kGuideAlongY ? p.x : p.y) - g.position);
}

paint::Vec2 symmetry_centre_of(const AppState& app) {
  return app.pointer_tools.symmetry.centre.value_or(paint::Vec2{static_cast<float>(app.documents.canvas_width) / 2,
                                                                static_cast<float>(app.documents.canvas_height) / 2});
}

paint::Vec2 symmetry_axis_handle(const AppState& app) {
  const paint::Vec2 c = symmetry_centre_of(app);
  const float reach = 64.0f / ruler_tool_zoom(app);
  const float a = app.pointer_tools.symmetry.axis_angle;
  return {c.x + reach * std::cos(a), c.y + reach * std::sin(a)};
}

std::size_t vanishing_points_in_use(const AppState& app) {
  return std::min<std::size_t>(app.pointer_tools.vanishing_point_count, 3);
}

// The nearest candidate so far and the tool that owns it.
struct RulerPick {
  float distance;
  std::optional<commands::ToolId> tool;
  void offer(float d, commands::ToolId t) {
    if (d <= distance && (!tool || d < distance)) {
      distance = d;
      tool = t;
    }
  }
};

// A press on any aid's handle makes the tool that owns it the active one.
void ruler_tool_pick(AppState& app, paint::Vec2 p, float radius) {
  const rulers::RulerState& r = app.rulers;
  const commands::ToolId active = app.tools.active_tool;
  RulerPick pick{radius, std::nullopt};
  if (ruler_is_placed(r.loaded)) {
    const auto tool = static_cast<commands::ToolId>(29 + r.loaded.kind);
    pick.offer(ruler_tool_distance(p, ruler_handle_a(r.loaded)), tool);
    if (ruler_has_two_handles(r.loaded)) pick.offer(ruler_tool_distance(p, ruler_handle_b(r.loaded)), tool);
  }
  const commands::ToolId guide_tool =
      active >= 30 && active <= 33 ? active : static_cast<commands::ToolId>(29 + std::max<int>(r.loaded.kind, 1));
  for (const rulers::Guide& g : r.guides) pick.offer(guide_distance(g, p), guide_tool);
  if (app.pointer_tools.symmetry.mode != 0) {
    pick.offer(ruler_tool_distance(p, symmetry_centre_of(app)), kToolSymmetry);
    pick.offer(ruler_tool_distance(p, symmetry_axis_handle(app)), kToolSymmetry);
  }
  const std::size_t used = vanishing_points_in_use(app);
  for (std::size_t i = 0; i < used; ++i) {
    const VanishingPointSlot& v = app.pointer_tools.vanishing_points[i];
    if (v.set) pick.offer(ruler_tool_distance(p, {v.x, v.y}), kToolPerspective);
  }
  if (used > 0) pick.offer(std::abs(p.y - r.eye_level_y), kToolPerspective);
  if (pick.tool) app.tools.active_tool = *pick.tool;
}

void ruler_drag_apply(AppState& app, paint::Vec2 p) {
  rulers::RulerState& r = app.rulers;
  switch (r.drag) {
    case RulerDragTarget::handle_a: r.loaded.geometry[0] = p.x, r.loaded.geometry[1] = p.y; break;
    case RulerDragTarget::handle_b: r.loaded.geometry[2] = p.x, r.loaded.geometry[3] = p.y; break;
    case RulerDragTarget::guide:
      if (r.drag_guide < r.guides.size()) {
        rulers::Guide& g = r.guides[r.drag_guide];
        g.position = g.orientation == rulers::kGuideAlongY ? p.x : p.y;
      }
      break;
    case RulerDragTarget::none: break;
  }
}

void ruler_drag_press(AppState& app, paint::Vec2 p, float radius) {
  rulers::RulerState& r = app.rulers;
  r.drag = RulerDragTarget::none;
  if (ruler_is_placed(r.loaded)) {
    const float da = ruler_tool_distance(p, ruler_handle_a(r.loaded));
    const float db = ruler_has_two_handles(r.loaded) ? ruler_tool_distance(p, ruler_handle_b(r.loaded)) : INFINITY;
    if (da <= radius && da <= db) {
      r.drag = RulerDragTarget::handle_a;
    } else if (db <= radius) {
      r.drag = RulerDragTarget::handle_b;
    }
    if (r.drag != RulerDragTarget::none) return;
  }
  std::optional<std::size_t> nearest;
  for (std::size_t i = 0; i < r.guides.size(); ++i) {
    const float d = guide_distance(r.guides[i], p);
    if (d <= radius && (!nearest || d < guide_distance(r.guides[*nearest], p))) nearest = i;
  }
  if (nearest) {
    r.drag = RulerDragTarget::guide;
    r.drag_guide = *nearest;
    ruler_drag_apply(app, p);
    return;
  }
  switch (r.loaded.kind) {
    case rulers::kRulerLinear:
    case rulers::kRulerParallel:
      r.loaded.geometry = {p.x, p.y, p.x, p.y};
      r.loaded.present = true;
      r.drag = RulerDragTarget::handle_b;
      break;
    case rulers::kRulerRadial:
    case rulers::kRulerConcentric:
      r.loaded.geometry[0] = p.x;
      r.loaded.geometry[1] = p.y;
      r.loaded.present = true;
      r.drag = RulerDragTarget::handle_a;
      break;
    default: break;
  }
}

void symmetry_drag_apply(AppState& app, paint::Vec2 p) {
  SymmetryGuide& s = app.pointer_tools.symmetry;
  switch (app.rulers.symmetry_drag) {
    case rulers::SymmetryDrag::centre: s.centre = p; break;
    case rulers::SymmetryDrag::axis: {
      const paint::Vec2 c = symmetry_centre_of(app);
      if (ruler_tool_distance(p, c) > 0.001f) s.axis_angle = std::atan2(p.y - c.y, p.x - c.x);
      break;
    }
    case rulers::SymmetryDrag::none: break;
  }
}

void perspective_drag_apply(AppState& app, paint::Vec2 p) {
  rulers::RulerState& r = app.rulers;
  switch (r.perspective_drag) {
    case rulers::PerspectiveDrag::vanishing_point:
      app.pointer_tools.vanishing_points[r.drag_vanishing_point] = {true, p.x, p.y};
      break;
    case rulers::PerspectiveDrag::eye_level: r.eye_level_y = p.y; break;
    case rulers::PerspectiveDrag::none: break;
  }
}

void perspective_drag_press(AppState& app, paint::Vec2 p, float radius) {
  rulers::RulerState& r = app.rulers;
  r.perspective_drag = rulers::PerspectiveDrag::none;
  float best = radius;
  for (std::size_t i = 0; i < vanishing_points_in_use(app); ++i) {
    const VanishingPointSlot& v = app.pointer_tools.vanishing_points[i];
    if (!v.set) continue;
    const float d = ruler_tool_distance(p, {v.x, v.y});
    if (d <= best && (r.perspective_drag == rulers::PerspectiveDrag::none || d < best)) {
      best = d;
      r.perspective_drag = rulers::PerspectiveDrag::vanishing_point;
      r.drag_vanishing_point = static_cast<std::uint8_t>(i);
    }
  }
  if (r.perspective_drag == rulers::PerspectiveDrag::none && std::abs(p.y - r.eye_level_y) <= radius) {
    r.perspective_drag = rulers::PerspectiveDrag::eye_level;
  }
}

// The drag's end: the edit becomes one history entry.
void ruler_tool_release(AppState& app) {
  rulers::RulerState& r = app.rulers;
  r.drag = RulerDragTarget::none;
  r.symmetry_drag = rulers::SymmetryDrag::none;
  r.perspective_drag = rulers::PerspectiveDrag::none;
  commit_ruler_edit(app);
}

paint::Vec2 ruler_rail_project(const RulerRail& rail, paint::Vec2 p) {
  switch (rail.kind) {
    case RulerRail::Kind::line: {
      const paint::Vec2 o = rail.origin, u = rail.direction;
      const float t = (p.x - o.x) * u.x + (p.y - o.y) * u.y;
      return {o.x + u.x * t, o.y + u.y * t};
    }
    case RulerRail::Kind::circle: {
      const paint::Vec2 c = rail.origin;
      const float d = ruler_tool_distance(p, c);
      if (d < 1e-6f) return {c.x + rail.radius, c.y};
      return {c.x + (p.x - c.x) * rail.radius / d, c.y + (p.y - c.y) * rail.radius / d};
    }
    case RulerRail::Kind::none: break;
  }
  return p;
}

std::optional<RulerRail> ruler_line_rail(paint::Vec2 origin, paint::Vec2 from, paint::Vec2 to) {
  const float len = ruler_tool_distance(from, to);
  if (len < 1e-6f) return std::nullopt;
  return RulerRail{RulerRail::Kind::line, origin, {(to.x - from.x) / len, (to.y - from.y) / len}, 0.0f};
}

// The ruler a stroke follows: the loaded one when shown, else the first
// other layer's ruler shown in all layers.
const RulerEntry* snapping_ruler(const AppState& app) {
  const rulers::RulerState& r = app.rulers;
  if (r.loaded.visible && ruler_is_placed(r.loaded)) return &r.loaded;
  for (const auto& [id, e] : r.layer_rulers) {
    if (ruler_is_placed(e) && e.visible && e.all_layers) return &e;
  }
  return nullptr;
}

void end_ruler_stroke(rulers::RulerState& r) {
  r.stroke_active = false;
  r.rail.reset();
}

}  // namespace

float ruler_pick_radius(const AppState& app) { return 12.0f / ruler_tool_zoom(app); }

void ruler_tool_press(AppState& app, platform::PointerPhase phase, double x, double y) {
  sync_ruler_to_active_layer(app);
  const paint::Vec2 p = canvas_point_of(app, x, y);
  const float radius = ruler_pick_radius(app);
  rulers::RulerState& r = app.rulers;
  const bool press = phase == platform::PointerPhase::press;
  const bool release = phase == platform::PointerPhase::release;
  if (press) ruler_tool_pick(app, p, radius);
  const commands::ToolId tool = app.tools.active_tool;
  if (tool >= 30 && tool <= 33) {
    if (press) {
      r.pending_edit = snapshot_ruler_state(app);
      ruler_drag_press(app, p, radius);
    } else {
      ruler_drag_apply(app, p);
      if (release) ruler_tool_release(app);
    }
  } else if (tool == kToolSymmetry) {
    if (press) {
      r.pending_edit = snapshot_ruler_state(app);
      r.symmetry_drag = ruler_tool_distance(p, symmetry_axis_handle(app)) <= radius ? rulers::SymmetryDrag::axis
                        : ruler_tool_distance(p, symmetry_centre_of(app)) <= radius ? rulers::SymmetryDrag::centre
                                                                                     : rulers::SymmetryDrag::none;
    }
    symmetry_drag_apply(app, p);
    if (release) ruler_tool_release(app);
  } else if (tool == kToolPerspective) {
    if (press) {
      r.pending_edit = snapshot_ruler_state(app);
      perspective_drag_press(app, p, radius);
    }
    perspective_drag_apply(app, p);
    if (release) ruler_tool_release(app);
  }
  app.frame.redraw_requested = true;
}

RulerRail choose_ruler_rail(const AppState& app, paint::Vec2 s) {
  const rulers::RulerState& r = app.rulers;
  if (!r.snapping) return {};
  if (const RulerEntry* e = snapping_ruler(app)) {
    const paint::Vec2 a = ruler_handle_a(*e), b = ruler_handle_b(*e);
    std::optional<RulerRail> rail;
    switch (e->kind) {
      case rulers::kRulerLinear: rail = ruler_line_rail(a, a, b); break;
      case rulers::kRulerParallel: rail = ruler_line_rail(s, a, b); break;
      case rulers::kRulerRadial: rail = ruler_line_rail(a, a, s); break;
      case rulers::kRulerConcentric: {
        const float radius = ruler_tool_distance(s, a);
        if (radius >= 0.001f) rail = RulerRail{RulerRail::Kind::circle, a, {}, radius};
        break;
      }
      default: break;
    }
    if (rail) return *rail;
  }
  const float reach = 6.0f / ruler_tool_zoom(app);
  const rulers::Guide* best = nullptr;
  for (const rulers::Guide& g : r.guides) {
    if (!g.visible) continue;
    const float d = guide_distance(g, s);
    if (d <= reach && (!best || d < guide_distance(*best, s))) best = &g;
  }
  if (!best) return {};
  if (best->orientation == rulers::kGuideAlongY) return {RulerRail::Kind::line, {best->position, s.y}, {0, 1}, 0.0f};
  return {RulerRail::Kind::line, {s.x, best->position}, {1, 0}, 0.0f};
}

std::optional<paint::Vec2> snap_to_active_ruler(AppState& app, platform::PointerPhase phase, paint::Vec2 p) {
  sync_ruler_to_active_layer(app);
  rulers::RulerState& r = app.rulers;
  const bool applies = (r.snapping && (snapping_ruler(app) || !r.guides.empty())) || r.grid_snap;
  if (!applies) {
    end_ruler_stroke(r);
    return std::nullopt;
  }
  if (phase == platform::PointerPhase::press) {
    r.stroke_active = true;
    r.stroke_start = p;
    const RulerRail rail = choose_ruler_rail(app, p);
    if (rail.kind != RulerRail::Kind::none) {
      r.rail = rail;
    } else {
      r.rail.reset();
    }
  } else {
    if (!r.stroke_active) return p;
    const paint::Vec2 s = r.stroke_start;
    if (!r.rail) {
      if (const RulerRail rail = choose_ruler_rail(app, s); rail.kind != RulerRail::Kind::none) {
        r.rail = rail;
      } else if (r.grid_snap && ruler_tool_distance(p, s) >= 6.0f / ruler_tool_zoom(app)) {
        const float g = std::max(static_cast<float>(app.shell.view.grid_spacing), 1.0f);
        if (std::abs(p.x - s.x) < std::abs(p.y - s.y)) {
          r.rail = RulerRail{RulerRail::Kind::line, {std::round(s.x / g) * g, s.y}, {0, 1}, 0.0f};
        } else {
          r.rail = RulerRail{RulerRail::Kind::line, {s.x, std::round(s.y / g) * g}, {1, 0}, 0.0f};
        }
      }
    }
  }
  const paint::Vec2 q = r.rail ? ruler_rail_project(*r.rail, p) : p;
  const float m = std::clamp(r.magnetism, 0.0f, 1.0f);
  const paint::Vec2 out = m >= 1.0f ? q : m <= 0.0f ? p : paint::Vec2{p.x + m * (q.x - p.x), p.y + m * (q.y - p.y)};
  if (phase == platform::PointerPhase::release) end_ruler_stroke(r);
  return out;
}

CanvasAidSources canvas_aid_sources(AppState& app) {
  sync_ruler_to_active_layer(app);
  const rulers::RulerState& r = app.rulers;
  const auto overlay_of = [](const RulerEntry& e) {
    return RulerState{e.geometry, e.kind, e.visible, e.present, e.all_layers};
  };
  CanvasAidSources aids;
  std::vector<std::pair<std::uint64_t, RulerEntry>> parked(r.layer_rulers.begin(), r.layer_rulers.end());
  std::sort(parked.begin(), parked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [id, e] : parked) aids.layer_rulers.emplace_back(id, overlay_of(e));
  aids.active_layer_id = r.owner;
  aids.live_ruler = overlay_of(r.loaded);
  for (const rulers::Guide& g : r.guides) aids.guides.push_back({g.position, g.orientation, g.visible});
  for (std::size_t i = 0; i < vanishing_points_in_use(app); ++i) {
    const VanishingPointSlot& v = app.pointer_tools.vanishing_points[i];
    if (v.set) aids.vanishing_points[i] = std::array<float, 2>{v.x, v.y};
  }
  const paint::Vec2 c = symmetry_centre_of(app);
  aids.symmetry_centre = {c.x, c.y};
  aids.symmetry_angle = app.pointer_tools.symmetry.axis_angle;
  return aids;
}

}  // namespace tamsel::app
