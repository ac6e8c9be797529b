#include "app/hold_to_shape.h"

#include <algorithm>

#include "app/app_state.h"
#include "app/hub_steps.h"
#include "app/pending_shape.h"
#include "app/stroke_lifecycle.h"
#include "app/tool_press.h"
#include "paint/hold_to_shape.h"
#include "paint/shape_geometry.h"
#include "render/canvas_invalidation.h"

namespace tamsel::app {

namespace {

// Screen pixels per canvas pixel for the rest circle and the size test.
float hold_view_scale(const AppState& app) { return view_zoom_of(app, 1.0f); }

// The loop wakes when the rest could have lasted long enough.
void sync_hold_timers(AppState& app) {
  const auto& start = app.paint_stroke.hold_shape.hold_start;
  app.timers.shape_hold_armed = start.has_value();
  app.timers.shape_hold_rest = start;
}

void restart_hold_rest(AppState& app) {
  app.paint_stroke.hold_shape.hold_start = app.clock->now();
  sync_hold_timers(app);
}


ShapeTarget hold_shape_target(const AppState& app) {
  if (app.paint_stroke.quick_mask) return ShapeTarget::selection;
  const auto& doc = app.documents.document;
  if (app.tools.vector_mask.mask_editing && app.documents.document_open && doc &&
      doc->active_layer < doc->layers.size()) {
    const document::Layer& layer = doc->layers[doc->active_layer];
    if (layer.mask && !layer.vector_strokes) return ShapeTarget::mask;
  }
  return ShapeTarget::pixels;
}

}  // namespace

void stop_hold_tracking(AppState& app) {
  app.paint_stroke.hold_shape.hold_start.reset();
  sync_hold_timers(app);
}

void start_hold_to_shape(AppState& app, commands::ToolId tool, bool erasing, paint::Vec2 press) {
  if (tool <= 3 && !erasing && app.shell.view.smart_shape) {
    paint::start_hold_tracking(app.paint_stroke.hold_shape, press, app.clock->now());
  } else {
    app.paint_stroke.hold_shape.hold_start.reset();
  }
  sync_hold_timers(app);
}

void track_stroke_for_shape(AppState& app, paint::Vec2 point, float pressure) {
  paint::HoldToShapeTracker& t = app.paint_stroke.hold_shape;
  if (!t.hold_start) return;
  paint::track_hold_point(t, point, pressure, hold_view_scale(app), app.clock->now());
  sync_hold_timers(app);
}

bool stroke_extent_allows_shape(const AppState& app) {
  return paint::stroke_extent_allows_shape(app.paint_stroke.hold_shape.points, hold_view_scale(app));
}

bool check_hold_to_shape(AppState& app, paint::Vec2 point, float pressure, float tilt_x, float tilt_y) {
  PaintStrokeState& ps = app.paint_stroke;
  const paint::HoldToShapeTracker& t = ps.hold_shape;
  if (app.tools.active_tool > 3 || !app.hub.live_stroke.stroke_in_progress || app.pending_shape.shape ||
      !t.hold_start) {
    return false;
  }
  if (!paint::hold_rest_elapsed(t, app.clock->now())) return false;
  if (t.points.empty() || !stroke_extent_allows_shape(app)) {
    restart_hold_rest(app);
    return false;
  }
  std::optional<paint::StrokeShape> shape = paint::recognize_stroke_shape(t.points);
  if (!shape) {
    restart_hold_rest(app);
    return false;
  }
  paint::StrokeSample end;
  end.x = point.x;
  end.y = point.y;
  end.pressure = pressure;
  end.tilt_x = tilt_x;
  end.tilt_y = tilt_y;
  end.time = app.pointer_tools.last_sample_time;
  if (!app.brush.worker.send(paint::EndStroke{end})) {
    restart_brush_worker_after_stop(app, true);
    stop_hold_tracking(app);
    return false;
  }
  app.hub.live_stroke.stroke_in_progress = false;
  ps.mask_stroke = false;
  redraw_stroke_as_shape(app, std::move(*shape));
  return true;
}

void redraw_stroke_as_shape(AppState& app, paint::StrokeShape shape) {
  // The worker's end of the hand-drawn stroke is waited for and dropped: its
  // pixels never reach the layer. The wait is real time, whatever clock the
  // state reads.
  const Instant deadline = MonotonicClock::now() + render::kStrokeFinishTimeout;
  for (;;) {
    auto reply = app.brush.worker.recv_until(deadline);
    if (!reply.has_value()) {
      restart_brush_worker_after_stop(app, true);
      stop_hold_tracking(app);
      return;
    }
    if (std::holds_alternative<paint::StrokeEnd>(*reply.value)) break;
  }
  PaintStrokeState& ps = app.paint_stroke;
  app.hub.live_stroke.last_dab_position.reset();
  if (app.input.shift_held) paint::regularize_recognized_shape(shape);
  const float width = paint::hold_shape_stroke_width(active_brush_preset(app, ps.tool), ps.hold_shape);
  const ShapeTarget target = hold_shape_target(app);
  // The stroke is over as any stroke's end leaves it; the shape takes its place.
  drop_stroke_preview(app);
  app.timers.stroke_commit_deadline.reset();
  stop_hold_tracking(app);
  place_pending_shape(app, paint::geometry_of_recognized_shape(shape), width, target);
}

bool release_stroke_as_shape(AppState& app, commands::ToolId tool, paint::Vec2 point, float pressure) {
  PaintStrokeState& ps = app.paint_stroke;
  if (tool > 3 || !ps.hold_shape.hold_start) {
    stop_hold_tracking(app);
    return false;
  }
  track_stroke_for_shape(app, point, pressure);
  if (paint::hold_rest_elapsed(ps.hold_shape, app.clock->now()) && stroke_extent_allows_shape(app)) {
    if (auto shape = paint::recognize_stroke_shape(ps.hold_shape.points)) {
      app.hub.live_stroke.stroke_in_progress = false;
      ps.mask_stroke = false;
      redraw_stroke_as_shape(app, std::move(*shape));
      return true;
    }
  }
  stop_hold_tracking(app);
  return false;
}

void hold_to_shape_frame_step(AppState& app) {
  const render::LiveStrokeState& live = app.hub.live_stroke;
  if (!live.stroke_in_progress || live.pending_commit) return;
  const LastStrokeSample& s = app.paint_stroke.last_sample;
  check_hold_to_shape(app, {s.x, s.y}, s.pressure, s.tilt_x, s.tilt_y);
}

}  // namespace tamsel::app
