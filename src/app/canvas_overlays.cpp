#include "app/canvas_overlays.h"

#include <cmath>

#include "ui/shell/overlay_paint.h"

namespace tamsel::app {

namespace {

std::uint32_t overlay_viewport_side(float v) {
  return (std::isfinite(v) && v >= 1.0f) ? static_cast<std::uint32_t>(std::min(v, 1.0e9f)) : 1u;
}

}  // namespace

ui::ScreenPoint CanvasToScreen::map(float x, float y) const {
  const auto p = document::canvas_point_to_view(view, overlay_viewport_side(viewport[2]),
                                                overlay_viewport_side(viewport[3]), canvas_width, canvas_height, x, y);
  return {viewport[0] + static_cast<float>(p[0]), viewport[1] + static_cast<float>(p[1])};
}

std::array<float, 2> CanvasToScreen::unmap(float x, float y) const {
  const auto p = document::view_point_to_canvas(view, overlay_viewport_side(viewport[2]),
                                                overlay_viewport_side(viewport[3]), canvas_width, canvas_height,
                                                x - viewport[0], y - viewport[1]);
  return {static_cast<float>(p[0]), static_cast<float>(p[1])};
}

float CanvasToScreen::scale() const {
  const float s = viewport[2] * view.scale_x / std::max(static_cast<float>(canvas_width), 1.0f);
  return std::isnormal(s) && s > 0.0f ? s : 1.0f;
}

void collect_ruler_overlays(const CanvasAidSources& aids, commands::ToolId tool, const CanvasToScreen& m,
                            ui::CanvasOverlayInputs& out) {
  for (const auto& [layer_id, ruler] : aids.layer_rulers) out.ruler_badges.push_back({layer_id, ruler.shown, ruler.active});
  const RulerState& live = aids.live_ruler;
  if (live.kind != 0 && live.shown && aids.active_layer_id) {
    out.ruler_badges.push_back({*aids.active_layer_id, live.shown, live.active});
  }

  const RulerState* drawn = &live;
  const bool ruler_tool = tool >= kFirstRulerTool && tool <= kLastRulerTool;
  if (!ruler_tool && !(live.kind != 0 && live.shown && live.active)) {
    for (const auto& [layer_id, ruler] : aids.layer_rulers) {
      if (ruler.kind != 0 && ruler.shown && ruler.active && ruler.third_flag) {
        drawn = &ruler;
        break;
      }
    }
  }
  ui::RulerOverlay& r = out.ruler;
  r.geometry = drawn->geometry;
  r.kind = drawn->kind;
  r.shown = drawn->shown;
  r.active = drawn->active;
  r.screen = {m.map(r.geometry[0], r.geometry[1]), m.map(r.geometry[2], r.geometry[3])};
  const float dx = r.screen[1][0] - r.screen[0][0], dy = r.screen[1][1] - r.screen[0][1];
  r.screen_distance = std::sqrt(dx * dx + dy * dy);
}

void collect_guide_overlays(const std::vector<CanvasGuide>& guides, const CanvasToScreen& m,
                            ui::CanvasOverlayInputs& out) {
  const float w = static_cast<float>(m.canvas_width), h = static_cast<float>(m.canvas_height);
  out.guide_count = 0;
  for (const CanvasGuide& g : guides) {
    if (out.guide_count == ui::kMaxDrawnGuides) break;
    ui::GuideOverlay& slot = out.guides[out.guide_count++];
    if (g.orientation == kGuideVertical) {
      slot.start = m.map(g.position, 0.0f);
      slot.end = m.map(g.position, h);
    } else {
      slot.start = m.map(0.0f, g.position);
      slot.end = m.map(w, g.position);
    }
    slot.flags = g.flags;
  }
}

void collect_symmetry_and_vanishing_points(const CanvasAidSources& aids, const CanvasToScreen& m,
                                           ui::CanvasOverlayInputs& out) {
  const auto [cx, cy] = aids.symmetry_centre;
  const float ux = std::cos(aids.symmetry_angle), uy = std::sin(aids.symmetry_angle);
  out.symmetry.centre = m.map(cx, cy);
  out.symmetry.near_point = m.map(cx + 64.0f * ux, cy + 64.0f * uy);
  out.symmetry.far_point = m.map(cx + 100.0f * ux, cy + 100.0f * uy);
  for (std::size_t i = 0; i < aids.vanishing_points.size(); ++i) {
    const auto& p = aids.vanishing_points[i];
    out.vanishing_points[i] = p ? ui::VanishingPointOverlay{true, m.map((*p)[0], (*p)[1])} : ui::VanishingPointOverlay{};
  }
}

const document::Layer* governing_colorize_layer(const document::Document& doc) {
  if (doc.active_layer >= doc.layers.size()) return nullptr;
  const document::Layer& active = doc.layers[doc.active_layer];
  if (active.colorize) return &active;
  for (const document::Layer& l : doc.layers) {
    if (l.colorize && l.colorize->source_layer_id == active.id) return &l;
  }
  return nullptr;
}

std::vector<ui::ColorizeStrokeOverlay> collect_colorize_strokes(const document::Document* doc, bool tool_current,
                                                                const ColorizeToolSource& tool,
                                                                const CanvasToScreen& m) {
  std::vector<ui::ColorizeStrokeOverlay> out;
  if (!doc || !tool_current) return out;
  const float scale = m.scale();
  const auto to_screen = [&m](const std::vector<std::array<float, 2>>& points) {
    std::vector<ui::ScreenPoint> s;
    s.reserve(points.size());
    for (const auto& p : points) s.push_back(m.map(p[0], p[1]));
    return s;
  };
  if (const document::Layer* layer = governing_colorize_layer(*doc)) {
    for (const document::ColorizeHint& hint : layer->colorize->hints) {
      out.push_back({to_screen(hint.points), hint.color, hint.width * scale, false});
    }
  }
  if (tool.pending_stroke) {
    const std::array<std::uint8_t, 4> color =
        tool.erase ? std::array<std::uint8_t, 4>{} : std::array<std::uint8_t, 4>{tool.color[0], tool.color[1], tool.color[2], 255};
    out.push_back({to_screen(*tool.pending_stroke), color, tool.width * scale, true});
  }
  return out;
}

ui::shell::CanvasFrameInputs canvas_frame_inputs(const ui::CanvasOverlayInputs& overlays, const CanvasToScreen& m,
                                                 const ui::ViewPreferences& view, commands::ToolId tool) {
  using ui::shell::OverlayPoint;
  const auto point = [](const ui::ScreenPoint& p) { return OverlayPoint{p[0], p[1]}; };
  ui::shell::CanvasFrameInputs in;
  const float w = static_cast<float>(m.canvas_width), h = static_cast<float>(m.canvas_height);
  in.canvas_corners = {point(m.map(0, 0)), point(m.map(w, 0)), point(m.map(w, h)), point(m.map(0, h))};
  for (std::size_t i = 0; i < std::min(overlays.guide_count, in.guide_segments.size()); ++i) {
    const ui::GuideOverlay& g = overlays.guides[i];
    in.guide_segments[i] = {g.start[0], g.start[1], g.end[0], g.end[1], ui::shell::kGuideSegmentPresent};
  }
  in.view_pan = {m.view.pan_x, m.view.pan_y};
  in.view_zoom = m.view.scale_x;
  in.view_rotation = m.view.rotation;
  in.view_flip_horizontal = m.view.mirror_x;
  in.view_flip_vertical = m.view.mirror_y;

  // The axis runs from the centre towards the far point, which the symmetry
  // tool turns to rotate the guide.
  in.symmetry_centre = point(overlays.symmetry.centre);
  in.symmetry_handle = point(overlays.symmetry.far_point);
  const float ax = overlays.symmetry.far_point[0] - overlays.symmetry.centre[0];
  const float ay = overlays.symmetry.far_point[1] - overlays.symmetry.centre[1];
  const float len = std::hypot(ax, ay);
  if (std::isnormal(len)) in.symmetry_axis = {ax / len, ay / len};

  const auto& vp = overlays.vanishing_points;
  in.vanishing_point_1_present = vp[0].present;
  in.vanishing_point_1 = point(vp[0].point);
  in.vanishing_point_2_tag = vp[1].present ? 1 : 0;
  in.vanishing_point_2 = point(vp[1].point);
  in.vanishing_point_3_tag = vp[2].present ? 1 : 0;
  in.vanishing_point_3 = point(vp[2].point);

  const ui::RulerOverlay& ruler = overlays.ruler;
  in.ruler_start = point(ruler.screen[0]);
  in.ruler_end = point(ruler.screen[1]);
  in.ruler_kind = ruler.kind <= 4 ? static_cast<ui::shell::RulerKind>(ruler.kind) : ui::shell::RulerKind::none;
  in.ruler_on_layer = ruler.kind != 0;
  in.ruler_visible = ruler.shown;
  in.ruler_tool_active = tool >= kFirstRulerTool && tool <= kLastRulerTool;

  in.grid_visible = view.grid_on;
  in.grid_spacing = view.grid_spacing;
  in.canvas_width = m.canvas_width;
  in.canvas_height = m.canvas_height;
  in.screen_pixels_per_canvas_pixel = m.scale();
  return in;
}

ui::shell::CanvasEditOverlays canvas_edit_overlays(const ui::CanvasOverlayInputs& overlays) {
  using ui::shell::OverlayPoint;
  const auto point = [](const ui::ScreenPoint& p) { return OverlayPoint{p[0], p[1]}; };
  ui::shell::CanvasEditOverlays edit;
  if (const auto& shape = overlays.pending_shape) {
    ui::shell::TransformBoxOverlay box;
    for (const ui::ScreenPoint& h : shape->handles) box.handles.push_back(point(h));
    for (std::size_t i = 0; i < 4; ++i) box.corners[i] = point(shape->frame[i]);
    box.knob = point(shape->knob);
    edit.transform_box = std::move(box);
  }
  if (const auto& mesh = overlays.mesh_grid) {
    ui::shell::MeshGrid grid{{}, mesh->columns, mesh->rows};
    for (const ui::ScreenPoint& p : mesh->points) grid.points.push_back(point(p));
    edit.mesh_grid = std::move(grid);
  }
  return edit;
}

std::array<ui::shell::OverlayPoint, 4> visible_canvas_quad(const CanvasToScreen& m, const ui::Rect& canvas_area,
                                                           float ppp) {
  const float s = ui::shell::overlay_safe_ppp(ppp);
  std::array<ui::shell::OverlayPoint, 4> quad;
  const ui::Pos2 corners[4] = {canvas_area.left_top(), canvas_area.right_top(), canvas_area.right_bottom(),
                               canvas_area.left_bottom()};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto p = m.unmap(corners[i].x * s, corners[i].y * s);
    quad[i] = {p[0], p[1]};
  }
  return quad;
}

}  // namespace tamsel::app
