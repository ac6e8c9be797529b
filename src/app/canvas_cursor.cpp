#include "app/canvas_cursor.h"

#include <cmath>
#include <numbers>

namespace tamsel::app {

namespace {

CanvasCursor cursor_shape(CursorShape s) {
  CanvasCursor c;
  c.kind = CanvasCursor::Kind::shape;
  c.shape = s;
  return c;
}

CanvasCursor cursor_transform_handle(const CanvasCursorProbe& probe) {
  const auto hit = probe.transform_handle();
  if (!hit || !hit->found) return cursor_shape(CursorShape::move);
  if (!hit->scale) return cursor_shape(CursorShape::open_hand);
  if (!hit->screen_direction) return cursor_shape(CursorShape::move);
  return cursor_shape(resize_shape_for_direction(*hit->screen_direction));
}

CursorShape cursor_corner_shape(std::uint8_t index) {
  return index == 0 || index == 2 ? CursorShape::resize_diagonal_falling : CursorShape::resize_diagonal_rising;
}

}  // namespace

CursorShape resize_shape_for_direction(std::array<float, 2> direction) {
  float degrees = std::fmod(std::atan2(direction[1], direction[0]) * 180.0f / std::numbers::pi_v<float>, 180.0f);
  if (degrees < 0.0f) degrees += 180.0f;
  if (degrees < 22.5f) return CursorShape::resize_horizontal;
  if (degrees < 67.5f) return CursorShape::resize_diagonal_falling;
  if (degrees < 112.5f) return CursorShape::resize_vertical;
  if (degrees < 157.5f) return CursorShape::resize_diagonal_rising;
  return CursorShape::resize_horizontal;
}

CanvasCursor choose_canvas_cursor(const CanvasCursorQuery& q, const CanvasCursorProbe& probe) {
  if (!q.document_open) return {};
  if (q.navigation[2]) return cursor_shape(CursorShape::zoom_in);
  if (q.navigation[1]) return cursor_shape(CursorShape::closed_hand);
  if (q.navigation[0]) return cursor_shape(CursorShape::open_hand);
  const commands::ToolId t = q.tool;
  if (t <= 8 || t == 26) {
    if (q.crosshair) return cursor_shape(CursorShape::crosshair);
    const auto outline = probe.brush_outline();
    if (!outline) return {};
    CanvasCursor c;
    c.kind = CanvasCursor::Kind::brush_outline;
    c.outline_flag = q.outline_flag;
    c.position = {(*outline)[0], (*outline)[1]};
    c.size = (*outline)[2];
    return c;
  }
  switch (t) {
    case 13:
    case 24: return cursor_transform_handle(probe);
    case 25: {
      const auto over = probe.over_mesh_point();
      return cursor_shape(over && *over ? CursorShape::open_hand : CursorShape::move);
    }
    case 27:
    case 39: return cursor_shape(CursorShape::text_beam);
    case 28: {
      const auto hit = probe.operate_object();
      if (hit && hit->kind == HandleHit::corner) return cursor_shape(cursor_corner_shape(hit->index));
      if (hit && hit->kind == HandleHit::inside) return cursor_shape(CursorShape::open_hand);
      return cursor_shape(CursorShape::move);
    }
    case 29:
    case 37: return {};
    case 38:
    case 55: {
      const auto hit = probe.selection_handle();
      if (!hit) return {};
      switch (hit->kind) {
        case HandleHit::corner: return cursor_shape(cursor_corner_shape(hit->index));
        case HandleHit::edge:
          return cursor_shape(hit->index == 1 || hit->index == 3 ? CursorShape::resize_horizontal
                                                                 : CursorShape::resize_vertical);
        case HandleHit::inside: return cursor_shape(CursorShape::open_hand);
        default: return cursor_shape(CursorShape::move);
      }
    }
    case 64: return cursor_shape(q.pan_dragging ? CursorShape::closed_hand : CursorShape::open_hand);
    case 65: return cursor_shape(q.alt_held ? CursorShape::zoom_out : CursorShape::zoom_in);
    default: return cursor_shape(CursorShape::crosshair);
  }
}

}  // namespace tamsel::app
