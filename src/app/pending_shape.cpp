#include "app/pending_shape.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

#include "app/app_state.h"
#include "app/canvas_overlays.h"
#include "app/hub_steps.h"
#include "app/stroke_layer_edit.h"
#include "app/stroke_lifecycle.h"
#include "app/tool_brush.h"
#include "app/tool_press.h"
#include "paint/dab_generation.h"
#include "paint/stroke_tiles.h"
#include "render/canvas_invalidation.h"

namespace tamsel::app {

namespace {

bool shape_on_stroke_layer(const AppState& app) {
  const auto& doc = app.documents.document;
  return app.documents.document_open && doc && doc->active_layer < doc->layers.size() &&
         doc->layers[doc->active_layer].vector_strokes.has_value();
}

// The brush the shape is painted with: the active raster brush tool's, or the
// Brush tool's for the shape tools.
paint::BrushData shape_brush(const AppState& app) {
  const commands::ToolId tool = app.tools.active_tool <= 3 ? app.tools.active_tool : commands::kToolBrush;
  return active_brush_preset(app, tool);
}

// Writes the rectangle of the session's buffers into the live overlay and
// has the frame compose those tiles again.
void upload_shape_rect(AppState& app, const paint::DirtyRect& rect) {
  PendingShapeSession& session = app.pending_shape;
  render::grow_dirty_rects(app.hub.live_stroke, rect);
  auto& overlay = app.hub.stroke_overlay;
  if (!overlay || overlay->width != session.buffers.width || overlay->height != session.buffers.height) return;
  const std::optional<paint::Region> region = paint::copy_stroke_region(nullptr, session.buffers, rect);
  if (!region || region->width == 0 || region->height == 0) return;
  overlay->queue.write_texture({overlay->texture, 0, {region->x, region->y, 0}}, region->pixels,
                               {0, region->width * 4, region->height}, {region->width, region->height, 1});
  render::take_overlay_damage(app.hub.live_stroke, app.canvas.invalidation.damage_bounds);
}

CanvasToScreen shape_screen_mapping(const AppState& app) {
  return {app.canvas.view, std::max<std::uint32_t>(app.documents.canvas_width, 1),
          std::max<std::uint32_t>(app.documents.canvas_height, 1), app.canvas.canvas_view_rect};
}

std::array<float, 2> shape_to_screen(const CanvasToScreen& m, paint::Vec2 p) {
  const auto s = m.map(p.x, p.y);
  return {s[0], s[1]};
}

float shape_hit_radius(const AppState& app) {
  const double scale = app.window_scale;
  return std::isfinite(scale) && scale > 0 ? kShapeHandleRadius * static_cast<float>(scale) : kShapeHandleRadius;
}

paint::Vec2 snap_point_to_15_degrees(paint::Vec2 anchor, paint::Vec2 p) {
  const float dx = p.x - anchor.x, dy = p.y - anchor.y;
  const float length = std::hypot(dx, dy);
  if (!(length >= 0.001f)) return p;
  const float angle = paint::snap_angle_to_15_degrees(std::atan2(dy, dx));
  return {anchor.x + length * std::cos(angle), anchor.y + length * std::sin(angle)};
}

// A press on the knob starts a rotation; on a handle, the drag its kind has.
bool grab_shape_handle(AppState& app, PendingShape& ps, double x, double y) {
  const float radius = shape_hit_radius(app);
  const paint::Vec2 pointer = canvas_point_of(app, x, y);
  if (const auto knob = pending_shape_rotation_handle(app)) {
    if (std::hypot(static_cast<float>(x) - (*knob)[0], static_cast<float>(y) - (*knob)[1]) <= radius) {
      const auto frame = *pending_shape_frame(app);
      ps.pivot = {(frame[0].x + frame[1].x + frame[2].x + frame[3].x) / 4,
                  (frame[0].y + frame[1].y + frame[2].y + frame[3].y) / 4};
      ps.start_angle = std::atan2(pointer.y - ps.pivot.y, pointer.x - ps.pivot.x);
      ps.start_rotation = ps.rotation;
      ps.shape_at_drag_start = ps.shape;
      ps.state = ShapeDrag::rotate;
      return true;
    }
  }
  const CanvasToScreen m = shape_screen_mapping(app);
  const std::vector<paint::Vec2> handles = paint::shape_control_points(ps.shape);
  std::optional<std::size_t> hit;
  float best = radius;
  for (std::size_t i = 0; i < handles.size(); ++i) {
    const auto s = shape_to_screen(m, handles[i]);
    const float d = std::hypot(static_cast<float>(x) - s[0], static_cast<float>(y) - s[1]);
    if (d <= best && (!hit || d < best)) {
      hit = i;
      best = d;
    }
  }
  if (!hit) return false;
  const std::size_t i = *hit;
  std::visit(
      [&](const auto& g) {
        using T = std::decay_t<decltype(g)>;
        if constexpr (std::is_same_v<T, paint::GeomLine>) {
          ps.state = ShapeDrag::line_end;
          ps.drag_index = i;
        } else if constexpr (std::is_same_v<T, paint::GeomEllipse> || std::is_same_v<T, paint::GeomRectangle>) {
          ps.state = ShapeDrag::box_corner;
          ps.fixed_corner = handles[i ^ 2];
        } else if constexpr (std::is_same_v<T, paint::GeomRotatedEllipse>) {
          ps.state = ShapeDrag::rotated_corner;
          ps.fixed_corner = handles[i ^ 2];
          ps.drag_rotation = g.rotation;
        } else {
          ps.state = ShapeDrag::control_point;
          ps.drag_index = i;
        }
      },
      ps.shape);
  return true;
}

void drag_shape_to(AppState& app, PendingShape& ps, paint::Vec2 p) {
  const bool shift = app.input.shift_held;
  switch (ps.state) {
    case ShapeDrag::line_end:
      if (auto* l = std::get_if<paint::GeomLine>(&ps.shape)) {
        paint::Vec2& end = ps.drag_index == 0 ? l->p0 : l->p1;
        const paint::Vec2 other = ps.drag_index == 0 ? l->p1 : l->p0;
        end = shift ? snap_point_to_15_degrees(other, p) : p;
      }
      break;
    case ShapeDrag::box_corner: {
      const paint::Vec2 f = ps.fixed_corner;
      if (shift) {
        const float dx = p.x - f.x, dy = p.y - f.y, side = std::max(std::fabs(dx), std::fabs(dy));
        p = {f.x + std::copysign(side, dx), f.y + std::copysign(side, dy)};
      }
      if (auto* e = std::get_if<paint::GeomEllipse>(&ps.shape)) *e = {f, p};
      if (auto* r = std::get_if<paint::GeomRectangle>(&ps.shape)) *r = {f, p};
      break;
    }
    case ShapeDrag::rotated_corner:
      if (auto* e = std::get_if<paint::GeomRotatedEllipse>(&ps.shape)) {
        const float r = ps.drag_rotation, c = std::cos(r), s = std::sin(r);
        const float wx = p.x - ps.fixed_corner.x, wy = p.y - ps.fixed_corner.y;
        float dx = wx * c + wy * s, dy = wy * c - wx * s;
        if (shift) {
          const float side = std::max(std::fabs(dx), std::fabs(dy));
          dx = std::copysign(side, dx);
          dy = std::copysign(side, dy);
        }
        e->cx = ps.fixed_corner.x + (dx / 2) * c - (dy / 2) * s;
        e->cy = ps.fixed_corner.y + (dx / 2) * s + (dy / 2) * c;
        e->rx = std::max(std::fabs(dx) / 2, 1.0f);
        e->ry = std::max(std::fabs(dy) / 2, 1.0f);
        e->rotation = r;
      }
      break;
    case ShapeDrag::control_point:
      if (auto* poly = std::get_if<paint::GeomPolygon>(&ps.shape)) {
        if (ps.drag_index < poly->vertices.size()) poly->vertices[ps.drag_index] = p;
      } else if (auto* arc = std::get_if<paint::GeomArc>(&ps.shape)) {
        paint::Vec2* pts[3] = {&arc->start, &arc->through, &arc->end};
        if (ps.drag_index < 3) *pts[ps.drag_index] = p;
      } else if (auto* curve = std::get_if<paint::GeomCurve>(&ps.shape)) {
        if (ps.drag_index < 4) curve->points[ps.drag_index] = p;
      }
      break;
    case ShapeDrag::rotate: {
      if (!ps.shape_at_drag_start) break;
      float angle = std::atan2(p.y - ps.pivot.y, p.x - ps.pivot.x) - ps.start_angle;
      if (shift) angle = paint::snap_angle_to_15_degrees(angle);
      ps.shape = paint::rotate_shape_geometry(*ps.shape_at_drag_start, ps.pivot, angle);
      ps.rotation = ps.start_rotation + angle;
      break;
    }
    case ShapeDrag::idle:
      return;
  }
  app.pending_shape.preview_changed = true;
  app.frame.redraw_requested = true;
}

// The shape's settings on the live stroke's display: the brush's opacity and
// blend mode, and the mask when it paints into one.
void show_shape_like_a_stroke(AppState& app, const paint::BrushData& brush, ShapeTarget target) {
  PaintStrokeState& ps = app.paint_stroke;
  ps.erasing = false;
  ps.preview_opacity = brush.opacity;
  ps.blend_mode = target == ShapeTarget::pixels && !shape_on_stroke_layer(app) ? brush.blend_mode : 0;
  ps.mask_stroke = target == ShapeTarget::mask;
}

void drop_pending_shape(AppState& app) {
  PendingShapeSession& session = app.pending_shape;
  session.shape.reset();
  render::apply_pending_dirty_rect(app.canvas.invalidation, app.hub.live_stroke.pending_dirty_rect);
  session.preview_visible = false;
  session.preview_changed = false;
  session.preview_rect.reset();
  // The canvas-sized buffers go with the shape.
  session.buffers = {};
  app.frame.redraw_requested = true;
}

}  // namespace

paint::BrushData pending_shape_brush(const AppState& app, float width) {
  paint::BrushData brush = shape_brush(app);
  // The shape is stroked at its own width, with the brush's smoothing off so
  // that corners stay where the handles put them.
  brush.size = width;
  brush.size_dynamics.by_pressure = false;
  brush.stabilizer = 0;
  brush.post_correct = 0;
  return brush;
}

void place_pending_shape(AppState& app, paint::ShapeGeometry shape, float width, ShapeTarget target) {
  PendingShapeSession& session = app.pending_shape;
  const std::uint32_t w = app.documents.canvas_width, h = app.documents.canvas_height;
  if (Status st = paint::ensure_stroke_buffers(session.buffers, w, h); !st) {
    drop_pending_shape(app);
    set_notice(app, "Shape not placed", "There is not enough memory for the shape's preview: " + st.error().message);
    return;
  }
  PendingShape ps;
  ps.shape = std::move(shape);
  ps.width = width >= 1.0f ? width : 1.0f;  // NaN too
  ps.target = target;
  session.shape = std::move(ps);
  // Whatever the overlay showed (a hand-drawn stroke, an older shape) goes.
  render::apply_pending_dirty_rect(app.canvas.invalidation, app.hub.live_stroke.pending_dirty_rect);
  if (app.hub.stroke_overlay && app.gpu) clear_stroke_preview_targets(app.gpu->device, *app.hub.stroke_overlay);
  show_shape_like_a_stroke(app, shape_brush(app), target);
  redraw_pending_shape_preview(app);
}

void redraw_pending_shape_preview(AppState& app) {
  PendingShapeSession& session = app.pending_shape;
  if (!session.shape) return;
  const PendingShape& ps = *session.shape;
  const std::optional<paint::DirtyRect> old = std::exchange(session.preview_rect, std::nullopt);
  paint::clear_stroke_buffers_in_rect(nullptr, session.buffers, old);
  const paint::BrushData brush = pending_shape_brush(app, ps.width);
  const paint::MainColor color = app.paint_stroke.quick_mask
                                     ? paint::MainColor{kQuickMaskRed, kQuickMaskGreen, kQuickMaskBlue}
                                     : app.brush.main_color;
  const std::vector<paint::StrokeSample> samples = paint::shape_stroke_samples(paint::shape_outline_points(ps.shape));
  session.preview_rect = paint::stamp_stroke_samples(brush, color.r, color.g, color.b, samples,
                                                     view_zoom_of(app, 1.0f), session.buffers);
  if (const auto changed = paint::merge_rects(old, session.preview_rect)) upload_shape_rect(app, *changed);
  session.preview_visible = true;
}

void pending_shape_frame_step(AppState& app) {
  PendingShapeSession& session = app.pending_shape;
  if (!session.shape || !session.preview_changed) return;
  session.preview_changed = false;
  redraw_pending_shape_preview(app);
}

void pending_shape_pointer_event(AppState& app, int phase, double x, double y) {
  PendingShapeSession& session = app.pending_shape;
  if (!session.shape) return;
  PendingShape& ps = *session.shape;
  if (phase == 0) {
    if (grab_shape_handle(app, ps, x, y)) return;
    app.pointer_tools.swallow_drag = true;
    commit_pending_shape(app);
    return;
  }
  if (phase == 1) {
    if (ps.state != ShapeDrag::idle) drag_shape_to(app, ps, canvas_point_of(app, x, y));
    return;
  }
  if (session.preview_changed) {
    session.preview_changed = false;
    redraw_pending_shape_preview(app);
  }
  if (session.shape) {
    session.shape->state = ShapeDrag::idle;
    session.shape->shape_at_drag_start.reset();
  }
}

std::optional<std::array<paint::Vec2, 4>> pending_shape_frame(const AppState& app) {
  if (!app.pending_shape.shape) return std::nullopt;
  const PendingShape& ps = *app.pending_shape.shape;
  const paint::ShapeOutline outline = paint::shape_outline_points(ps.shape);
  if (outline.points.empty()) return std::nullopt;
  const float c = std::cos(ps.rotation), s = std::sin(ps.rotation);
  float u0 = std::numeric_limits<float>::max(), v0 = u0, u1 = std::numeric_limits<float>::lowest(), v1 = u1;
  for (const paint::Vec2& p : outline.points) {
    const float u = p.y * c - p.x * s, v = p.x * c + p.y * s;
    u0 = std::min(u0, u), u1 = std::max(u1, u);
    v0 = std::min(v0, v), v1 = std::max(v1, v);
  }
  const float pad = ps.width / 2;
  u0 -= pad, v0 -= pad, u1 += pad, v1 += pad;
  const auto back = [c, s](float u, float v) { return paint::Vec2{v * c - u * s, v * s + u * c}; };
  return std::array<paint::Vec2, 4>{back(u0, v0), back(u0, v1), back(u1, v1), back(u1, v0)};
}

std::optional<std::array<float, 2>> pending_shape_rotation_handle(const AppState& app) {
  const auto frame = pending_shape_frame(app);
  if (!frame) return std::nullopt;
  const CanvasToScreen m = shape_screen_mapping(app);
  std::array<std::array<float, 2>, 4> s;
  for (int i = 0; i < 4; ++i) s[i] = shape_to_screen(m, (*frame)[i]);
  const float mx = (s[0][0] + s[1][0]) / 2, my = (s[0][1] + s[1][1]) / 2;
  const float ex = s[1][0] - s[0][0], ey = s[1][1] - s[0][1];
  const float len = std::max(std::hypot(ex, ey), 0.001f);
  float nx = -ey / len, ny = ex / len;
  const float cx = (s[0][0] + s[1][0] + s[2][0] + s[3][0]) / 4, cy = (s[0][1] + s[1][1] + s[2][1] + s[3][1]) / 4;
  if (nx * (mx - cx) + ny * (my - cy) < 0) nx = -nx, ny = -ny;
  return std::array<float, 2>{mx + kShapeRotationKnobOffset * nx, my + kShapeRotationKnobOffset * ny};
}

std::optional<PendingShapeOverlay> pending_shape_overlay(const AppState& app) {
  const auto knob = pending_shape_rotation_handle(app);
  const auto frame = pending_shape_frame(app);
  if (!knob || !frame) return std::nullopt;
  const CanvasToScreen m = shape_screen_mapping(app);
  PendingShapeOverlay out;
  for (const paint::Vec2& p : paint::shape_control_points(app.pending_shape.shape->shape)) {
    out.control_points.push_back(shape_to_screen(m, p));
  }
  for (int i = 0; i < 4; ++i) out.frame[i] = shape_to_screen(m, (*frame)[i]);
  out.knob = *knob;
  return out;
}

void commit_pending_shape(AppState& app) {
  PendingShapeSession& session = app.pending_shape;
  if (!session.shape) return;
  const ShapeTarget target = session.shape->target;
  if (target == ShapeTarget::pixels && shape_on_stroke_layer(app)) {
    // On a stroke layer the outline becomes an editable stroke, painted from the strokes.
    const PendingShape& ps = *session.shape;
    const paint::ShapeOutline outline = paint::shape_outline_points(ps.shape);
    add_shape_stroke_to_stroke_layer(app, outline.points, outline.closed, ps.width);
    drop_pending_shape(app);
    drop_stroke_preview(app);
    return;
  }
  // The scratch then holds exactly the shape as it stands.
  redraw_pending_shape_preview(app);
  const paint::BrushData brush = shape_brush(app);
  render::PendingStrokeCommit pending;
  pending.stroke.opacity = brush.opacity;
  pending.stroke.mask_target = target == ShapeTarget::mask;
  pending.stroke.kind = target == ShapeTarget::selection ? 1 : 0;
  pending.stroke.vector_layer = target == ShapeTarget::pixels && shape_on_stroke_layer(app);
  paint::StrokeEnd end;
  end.rect = session.preview_rect;
  if (end.rect) end.tiles = paint::pack_stroke_tiles(nullptr, session.buffers, *end.rect);
  show_shape_like_a_stroke(app, brush, target);
  commit_finished_stroke(app, pending, std::move(end));
  drop_pending_shape(app);
}

void cancel_pending_shape(AppState& app) {
  if (!app.pending_shape.shape) return;
  drop_pending_shape(app);
  drop_stroke_preview(app);
}

void refresh_brush_cursor_preview(AppState& app) {
  PendingShapeSession& session = app.pending_shape;
  app.frame.redraw_requested = true;
  if (!session.shape) return;
  const commands::ToolId tool = app.tools.active_tool;
  float width = session.shape->width;
  // The Line and Curve tools' own width comes with those tools.
  if (tool <= 3) width = active_brush_preset(app, tool).size;
  session.shape->width = width >= 1.0f ? width : 1.0f;
  show_shape_like_a_stroke(app, shape_brush(app), session.shape->target);
  session.preview_changed = true;
}

}  // namespace tamsel::app
