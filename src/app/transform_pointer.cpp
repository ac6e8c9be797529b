// The Transform tool's pointer and its on-screen frame: presses pick a
// handle of the box, moves change the open session through the drag maths
// of document/transform_geometry.h, and only the preview-refresh flag asks
// for pixels (the preview is drawn once per frame).

#include <cmath>

#include "app/app_state.h"
#include "app/canvas_overlays.h"
#include "app/transform_handle_position.h"
#include "app/transform_session.h"

namespace tamsel::app {

namespace {

constexpr float kHandleHitRadius = 14.0f;  // window pixels

CanvasToScreen transform_screen(const AppState& app) {
  return {app.canvas.view, std::max<std::uint32_t>(app.documents.canvas_width, 1),
          std::max<std::uint32_t>(app.documents.canvas_height, 1), app.canvas.canvas_view_rect};
}

// The rotation handle in canvas pixels: beyond the middle of an edge of the box.
std::array<float, 2> transform_rotation_handle(const AppState& app, const document::Quad& q, float zoom) {
  std::array<paint::Vec2, 4> corners;
  for (std::size_t i = 0; i < 4; ++i) corners[i] = {q[i][0], q[i][1]};
  const paint::Vec2 p =
      transform_outside_handle_position(corners, app.documents.canvas_width, app.documents.canvas_height, zoom);
  return {p.x, p.y};
}

float window_distance(const ui::ScreenPoint& a, std::array<float, 2> b) {
  return std::hypot(a[0] - b[0], a[1] - b[1]);
}

}  // namespace

std::pair<std::int64_t, std::uint64_t> hit_test_transform_handles(const AppState& app, std::array<float, 2> canvas,
                                                                  std::array<float, 2> window) {
  if (!app.transform.session) return {document::kHandleNone, 0};
  const TransformSession& s = *app.transform.session;
  const CanvasToScreen m = transform_screen(app);
  const document::Quad q = document::transform_session_quad(s);
  for (std::uint64_t i = 0; i < 4; ++i) {
    if (window_distance(m.map(q[i][0], q[i][1]), window) < kHandleHitRadius) return {document::kHandleCorner, i};
  }
  const std::array<float, 2> knob = transform_rotation_handle(app, q, m.scale());
  if (window_distance(m.map(knob[0], knob[1]), window) < kHandleHitRadius) return {document::kHandleRotation, 0};
  if (document::point_in_quad_f32(canvas, q)) return {document::kHandleInside, 0};
  return {document::kHandleNone, 0};
}

void transform_tool_pointer(AppState& app, std::uint8_t phase, double x, double y) {
  TransformToolState& t = app.transform;
  if (!t.session) return;
  TransformSession& s = *t.session;
  const std::array<float, 2> window{static_cast<float>(x), static_cast<float>(y)};
  const std::array<float, 2> canvas = transform_screen(app).unmap(window[0], window[1]);
  if (phase == 0) {
    const auto [kind, index] = hit_test_transform_handles(app, canvas, window);
    s.drag.reset();
    if (kind != document::kHandleNone) s.drag = document::begin_transform_drag(s, kind, index, canvas);
    return;
  }
  if (phase == 2) {
    s.drag.reset();
    return;
  }
  if (s.drag) {
    const document::DragModifiers mods{app.input.shift_held, app.cmd.tool_options.transform_lock_aspect,
                                       app.input.alt_held};
    document::apply_transform_drag(s, *s.drag, canvas, mods);
    t.overlay_redraw = true;
    app.frame.redraw_requested = true;
  }
  t.preview_refresh = true;
}

std::optional<TransformFrame> transform_frame_in_window(const AppState& app) {
  if (!app.transform.session) return std::nullopt;
  const CanvasToScreen m = transform_screen(app);
  const document::Quad q = document::transform_session_quad(*app.transform.session);
  TransformFrame f;
  for (std::size_t i = 0; i < 4; ++i) f.corners[i] = m.map(q[i][0], q[i][1]);
  const std::array<float, 2> knob = transform_rotation_handle(app, q, m.scale());
  f.rotation_handle = m.map(knob[0], knob[1]);
  return f;
}

}  // namespace tamsel::app
