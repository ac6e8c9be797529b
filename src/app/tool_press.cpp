#include "app/tool_press.h"

#include <algorithm>
#include <cmath>

#include "app/app_state.h"
#include "app/pending_edits.h"
#include "app/tool_blur.h"
#include "app/tool_brush.h"
#include "app/tool_clone.h"
#include "app/ruler_tools.h"
#include "app/tool_colorize.h"
#include "app/tool_shape.h"
#include "app/tool_smudge.h"
#include "paint/brush_stroke_input.h"

namespace tamsel::app {

namespace {

// The painting press guards' messages.
constexpr const char* kKeyTransformTitle = "Transform keyframes";
constexpr const char* kKeyTransformBody =
    "This frame shows the layer through a transform keyframe, so painting here would land away from the pen. Paint "
    "on a frame where the transform is identity, or remove the layer's keys from the timeline.";
constexpr const char* kColorizeLayerTitle = "Painting is not available on a Colorize color layer";
constexpr const char* kColorizeLayerBody =
    "Its colors are solved from the Colorize hints over its line layer. Draw hints with the Colorize tool, or use "
    "Layer > Rasterize > Rasterize Layer to paint on it.";
constexpr const char* kCloneLayerTitle = "Painting is not available on a clone layer";
constexpr const char* kCloneLayerBody =
    "A clone layer shows the pixels of its source layer. Paint on the source layer, or edit the clone's mask.";

// The longest gap between canvas samples that counts as drawing time.
constexpr std::uint64_t kDrawingGapLimitMs = 3000;

paint::StrokeViewMapping tool_view_mapping(const AppState& app) {
  paint::StrokeViewMapping m;
  m.view = app.canvas.view;
  const std::array<float, 4>& r = app.canvas.canvas_view_rect;
  m.viewport_x = r[0];
  m.viewport_y = r[1];
  m.viewport_width = r[2];
  m.viewport_height = r[3];
  m.canvas_width = app.documents.canvas_width;
  m.canvas_height = app.documents.canvas_height;
  return m;
}

void note_drawing_time(PointerToolState& pt, Instant now) {
  if (pt.previous_canvas_sample && now >= *pt.previous_canvas_sample) {
    const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(now - *pt.previous_canvas_sample);
    if (static_cast<std::uint64_t>(gap.count()) <= kDrawingGapLimitMs) {
      pt.drawing_time_ms += static_cast<std::uint32_t>(gap.count());
    }
  }
  pt.previous_canvas_sample = now;
}

// The approach vector of a press: the last hover step of the same device, in canvas space.
void note_approach(AppState& app, PointerDevice device) {
  CanvasHover& hover = app.input.canvas_hover;
  const auto previous = hover.previous, current = hover.current;
  const auto hover_device = hover.source;
  hover.previous.reset();
  hover.current.reset();
  hover.source = CanvasHover::Source::none;
  app.pointer_tools.approach.reset();
  const auto wanted = device == PointerDevice::pen ? CanvasHover::Source::pen : CanvasHover::Source::mouse;
  if (!previous || !current || hover_device != wanted) return;
  const paint::StrokeViewMapping m = tool_view_mapping(app);
  const auto to_canvas = [&m](const std::array<double, 2>& p) {
    return document::view_point_to_canvas(m.view, static_cast<std::uint32_t>(std::max(m.viewport_width, 1.0f)),
                                          static_cast<std::uint32_t>(std::max(m.viewport_height, 1.0f)),
                                          m.canvas_width, m.canvas_height, p[0] - m.viewport_x, p[1] - m.viewport_y);
  };
  const auto a = to_canvas(*previous), b = to_canvas(*current);
  const float dx = static_cast<float>(b[0] - a[0]), dy = static_cast<float>(b[1] - a[1]);
  if (std::isfinite(dx) && std::isfinite(dy) && dx * dx + dy * dy > 1e-6f) app.pointer_tools.approach = paint::Vec2{dx, dy};
}

void pan_view_by_drag(AppState& app, double dx, double dy) {
  const std::array<float, 4>& r = app.canvas.canvas_view_rect;
  if (!(r[2] > 0) || !(r[3] > 0)) return;
  app.canvas.view.pan_x += static_cast<float>(2.0 * dx / r[2]);
  app.canvas.view.pan_y -= static_cast<float>(2.0 * dy / r[3]);
}

// Moves the point to the centre of the canvas viewport.
void centre_view_on(AppState& app, double x, double y) {
  const std::array<float, 4>& r = app.canvas.canvas_view_rect;
  pan_view_by_drag(app, r[0] + r[2] / 2.0 - x, r[1] + r[3] / 2.0 - y);
}

void zoom_tool_event(AppState& app, ToolPressServices& services, const platform::CanvasPointerSample& s) {
  PointerToolState& pt = app.pointer_tools;
  switch (s.phase) {
    case platform::PointerPhase::press:
      pt.zoom_drag = true;
      pt.zoom_start = pt.zoom_current = {s.x, s.y};
      break;
    case platform::PointerPhase::move:
      if (pt.zoom_drag) pt.zoom_current = {s.x, s.y};
      break;
    case platform::PointerPhase::release: {
      pt.zoom_drag = false;
      const double dx = std::abs(s.x - pt.zoom_start[0]), dy = std::abs(s.y - pt.zoom_start[1]);
      if (dx > 6.0 && dy > 6.0) {
        zoom_view_to_rect(app, services, std::min(s.x, pt.zoom_start[0]), std::min(s.y, pt.zoom_start[1]), dx, dy);
      } else {
        services.zoom_view_at_point(app, app.input.alt_held ? 0.6666667 : 1.5, s.x, s.y);
        centre_view_on(app, s.x, s.y);
      }
      break;
    }
  }
  services.request_redraw(app);
}

void pan_tool_event(AppState& app, ToolPressServices& services, const platform::CanvasPointerSample& s) {
  PointerToolState& pt = app.pointer_tools;
  switch (s.phase) {
    case platform::PointerPhase::press:
      pt.pan_drag = std::array<double, 2>{s.x, s.y};
      break;
    case platform::PointerPhase::move:
      if (pt.pan_drag) {
        pan_view_by_drag(app, s.x - (*pt.pan_drag)[0], s.y - (*pt.pan_drag)[1]);
        pt.pan_drag = std::array<double, 2>{s.x, s.y};
        services.request_redraw(app);
      }
      break;
    case platform::PointerPhase::release:
      pt.pan_drag.reset();
      break;
  }
}

// Step 8: the guards every press of a non-view tool passes. False stops the press.
bool pass_press_guards(AppState& app, ToolPressServices& services, commands::ToolId tool) {
  if (services.camera_view_active(app) && !services.animation_playing(app)) {
    services.leave_camera_view(app);
    services.request_redraw(app);
    return false;
  }
  if (tool != commands::kToolLiquefy && services.active_layer_key_transformed(app)) {
    set_notice(app, kKeyTransformTitle, kKeyTransformBody);
    return false;
  }
  const document::Document& doc = *app.documents.document;
  if (app.tools.vector_mask.mask_editing || services.vector_mask_edit_targets_active_layer(app)) return true;
  return services.accept_effect_owner(app, doc.layers[doc.active_layer].id);
}


// Step 14: the painting tools' guards on the layer kind.
bool pass_painting_layer_guards(AppState& app, commands::ToolId tool) {
  const document::Document& doc = *app.documents.document;
  const document::Layer& layer = doc.layers[doc.active_layer];
  const bool mask_edit = app.tools.vector_mask.mask_editing;
  if (layer.text) {
    // Asking whether to rasterize the text layer comes with the text tools.
    return false;
  }
  if (layer.clone_link && !mask_edit) {
    show_layer_canvas_notice(app, kCloneLayerTitle, kCloneLayerBody, true);
    return false;
  }
  if ((layer.fill || layer.adjustment || layer.colorize) && !mask_edit) {
    if (layer.colorize) show_layer_canvas_notice(app, kColorizeLayerTitle, kColorizeLayerBody, true);
    return false;
  }
  // Vector objects redraw the layer's pixels; editable vector brush strokes
  // do not, and the brush and shape tools add to them, so only objects refuse.
  const bool vector_guarded = tool <= 8 || tool == kToolFill || (tool >= 19 && tool <= 23);
  if (vector_guarded && doc.active_layer != 0 && !quick_mask_brush_active(app) && !mask_edit &&
      layer.vector_content) {
    show_vector_layer_refusal(app, "Painting", "Paint on a raster layer, or edit the objects in the Vector workspace.");
    return false;
  }
  return true;
}

// Step 13: the modes that borrow a press from any tool. True when the sample was taken.
bool temporary_mode_takes(AppState& app, ToolPressServices& services, commands::ToolId tool,
                          const platform::CanvasPointerSample& s) {
  PointerToolState& pt = app.pointer_tools;
  const bool release = s.phase == platform::PointerPhase::release;
  if (s.phase != platform::PointerPhase::press) {
    if (pt.swallow_drag || pt.layer_pick_drag) {
      if (release) pt.swallow_drag = pt.layer_pick_drag = false;
      return true;
    }
    if (pt.clone_aim) {
      if (release) {
        pt.clone_aim = false;
      } else {
        pt.clone_source = canvas_point_of(app, s.x, s.y);
        pt.clone_offset_pending = true;
      }
      return true;
    }
    if (pt.eyedropper_drag) {
      if (release) {
        pt.eyedropper_drag = false;
        services.end_eyedropper_drag(app);
      } else {
        services.sample_canvas_color(app, s.x, s.y);
      }
      return true;
    }
    return false;
  }
  pt.swallow_drag = false;
  if (services.alt_layer_pick_armed(app)) {
    pt.layer_pick_drag = true;
    services.pick_layer_under_pointer(app, s.x, s.y);
    return true;
  }
  if ((tool == kToolCloneTool || tool == kToolHeal) && app.input.alt_held) pt.clone_aim = true;
  if (pt.clone_aim) {
    pt.clone_source = canvas_point_of(app, s.x, s.y);
    pt.clone_offset_pending = true;
    return true;
  }
  if (services.alt_eyedropper_armed(app)) {
    pt.eyedropper_drag = true;
    services.sample_canvas_color(app, s.x, s.y);
    return true;
  }
  return false;
}

// Step 10: every sample places the vanishing point being placed.
void place_vanishing_point(AppState& app, ToolPressServices& services, const platform::CanvasPointerSample& s) {
  PointerToolState& pt = app.pointer_tools;
  const std::uint8_t slot = *pt.placing_vanishing_point;
  if (slot >= pt.vanishing_points.size()) {
    pt.placing_vanishing_point.reset();  // not a slot: placing ends
    return;
  }
  const paint::Vec2 p = canvas_point_of(app, s.x, s.y);
  pt.vanishing_points[slot] = {true, p.x, p.y};
  if (s.phase == platform::PointerPhase::release) {
    pt.placing_vanishing_point.reset();
    for (std::uint8_t i = 0; i < std::min<std::uint8_t>(pt.vanishing_point_count, 3); ++i) {
      if (!pt.vanishing_points[i].set) {
        pt.placing_vanishing_point = i;
        break;
      }
    }
  }
  services.request_redraw(app);
}

void route_to_tool(AppState& app, ToolPressServices& services, commands::ToolId tool,
                   const platform::CanvasPointerSample& s) {
  if (tool <= 3) {
    const paint::BrushData brush = active_brush_preset(app, tool);
    // Mixing brushes belong to the Smudge and Blur tools.
    if (!app.paint_stroke.brush_erase_mode && (brush.smudge || brush.blur)) {
      return brush.smudge ? smudge_tool_event(app, tool, s) : blur_tool_event(app, tool, s);
    }
    return brush_tool_event(app, tool, s);
  }
  if (tool == kToolEraser) {
    const auto& doc = *app.documents.document;
    if (doc.layers[doc.active_layer].vector_strokes && !app.tools.vector_mask.mask_editing) {
      return services.tool_event(app, tool, s);  // the vector eraser
    }
    return brush_tool_event(app, tool, s);
  }
  if (tool == kToolFill) {
    if (s.phase == platform::PointerPhase::press) {
      const paint::Vec2 p = canvas_point_of(app, s.x, s.y);
      const std::uint64_t w = app.documents.canvas_width, h = app.documents.canvas_height;
      if (w > 0 && h > 0) {
        app.pointer_tools.fill_queue.push_back({std::min<std::uint64_t>(static_cast<std::uint64_t>(p.x), w - 1),
                                                std::min<std::uint64_t>(static_cast<std::uint64_t>(p.y), h - 1)});
      }
    }
    return;
  }
  if (tool >= kToolRectangle && tool <= kToolGradient) {
    ShapeToolServices* shapes = app.shape_tool.services.get();
    return shape_tool_event(app, shapes ? *shapes : default_shape_tool_services(), s);
  }
  if (tool == kToolSmudge) return smudge_tool_event(app, tool, s);
  if (tool == kToolBlur) return blur_tool_event(app, tool, s);
  if (tool == kToolCloneTool || tool == kToolHeal) return clone_tool_event(app, s);
  if (tool == 24) return;  // LayerMove moves nothing with the pointer
  if (tool == kToolCrop) return crop_tool_press(app, static_cast<int>(s.phase), s.x, s.y);
  if (tool == commands::kToolColorize) return colorize_tool_event(app, static_cast<int>(s.phase), s.x, s.y);
  if (tool >= kToolFirstRuler && tool <= kToolLastRuler) return ruler_tool_press(app, s.phase, s.x, s.y);
  services.tool_event(app, tool, s);
}

bool brush_or_cpu_stroke_running(const AppState& app) {
  return app.hub.live_stroke.stroke_in_progress || app.paint_stroke.cpu_tool_session;
}

}  // namespace

void show_layer_canvas_notice(AppState& app, std::string title, std::string body, bool important) {
  ui::CanvasNotice n;
  n.title = std::move(title);
  n.body = std::move(body);
  n.weight = important ? 1 : 0;
  app.shell.canvas_notice = std::move(n);
}

void ToolPressServices::request_redraw(AppState& app) { app.frame.redraw_requested = true; }
void ToolPressServices::commit_pending_gestures(AppState& app) { app::commit_pending_gestures(app); }
bool ToolPressServices::selection_gesture_active(const AppState& app) const { return selection_gesture_pending(app); }
void ToolPressServices::selection_gesture_pointer(AppState& app, const platform::CanvasPointerSample& sample) {
  selection_tool_pointer(app, app.tools.active_tool, sample);
}

ToolPressServices& default_tool_press_services() {
  static ToolPressServices services;
  return services;
}

bool is_painting_tool(commands::ToolId tool) {
  return tool <= 8 || tool == kToolFill || (tool >= 19 && tool <= 23) || tool == commands::kToolLiquefy;
}

paint::Vec2 canvas_point_of(const AppState& app, double x, double y) {
  const auto p = paint::map_pointer_to_canvas(tool_view_mapping(app), x, y);
  return {p[0], p[1]};
}

float view_zoom_of(const AppState& app, float fallback) {
  return paint::stroke_view_zoom(tool_view_mapping(app), fallback);
}

void show_vector_layer_refusal(AppState& app, std::string_view name, std::string_view advice) {
  show_layer_canvas_notice(app, std::string(name) + " is not available on a vector layer",
                           "This layer draws its pixels from its vector objects, so the next redraw would wipe the "
                           "change. " + std::string(advice),
                           true);
}

bool quick_mask_brush_active(const AppState& app) {
  const PaintStrokeState& ps = app.paint_stroke;
  if (!ps.quick_mask) return false;
  const commands::ToolId tool = app.tools.active_tool;
  if (tool == kToolEraser) return true;
  if (tool > 3) return false;
  if (ps.brush_erase_mode) return true;
  const paint::BrushData brush = active_brush_preset(app, tool);
  return !brush.smudge && !brush.blur;
}

paint::Vec2 constrain_to_perspective_guides(AppState& app, platform::PointerPhase phase, paint::Vec2 point) {
  PointerToolState& pt = app.pointer_tools;
  PerspectiveConstraint& c = pt.perspective;
  std::vector<paint::Vec2> points;
  for (std::size_t i = 0; i < std::min<std::size_t>(pt.vanishing_point_count, 3); ++i) {
    if (pt.vanishing_points[i].set) points.push_back({pt.vanishing_points[i].x, pt.vanishing_points[i].y});
  }
  if (points.empty() || !pt.snap_to_perspective || !pt.perspective_guides_shown) {
    c.phase = PerspectiveConstraint::Phase::idle;
    return point;
  }
  if (phase == platform::PointerPhase::press) {
    c.start = point;
    c.phase = PerspectiveConstraint::Phase::started;
    return point;
  }
  paint::Vec2 out = point;
  const auto project = [&](paint::Vec2 dir) {
    const float t = (point.x - c.start.x) * dir.x + (point.y - c.start.y) * dir.y;
    return paint::Vec2{c.start.x + dir.x * t, c.start.y + dir.y * t};
  };
  if (c.phase == PerspectiveConstraint::Phase::locked) {
    out = project(c.direction);
  } else if (c.phase == PerspectiveConstraint::Phase::started) {
    const float dx = point.x - c.start.x, dy = point.y - c.start.y;
    const float len = std::hypot(dx, dy);
    const float threshold = 6.0f / std::max(view_zoom_of(app, app.paint_stroke.view_zoom), 0.05f);
    out = c.start;
    if (len >= threshold && len >= 1e-6f) {
      const paint::Vec2 u{dx / len, dy / len};
      std::optional<paint::Vec2> best;
      float best_score = -1.0f;
      for (const paint::Vec2& v : points) {
        const float vx = v.x - c.start.x, vy = v.y - c.start.y, vl = std::hypot(vx, vy);
        if (!(vl > 0.001f)) continue;
        const paint::Vec2 w{vx / vl, vy / vl};
        const float score = std::abs(u.x * w.x + u.y * w.y);
        if (score > best_score) {
          best_score = score;
          best = w;
        }
      }
      if (best) {
        c.phase = PerspectiveConstraint::Phase::locked;
        c.direction = *best;
        out = project(*best);
      }
    }
  }
  if (phase == platform::PointerPhase::release) c.phase = PerspectiveConstraint::Phase::idle;
  return out;
}

void zoom_view_to_rect(AppState& app, ToolPressServices& services, double x, double y, double width, double height) {
  const std::array<float, 4>& r = app.canvas.canvas_view_rect;
  if (!(width > 0) || !(height > 0) || !(r[2] > 0) || !(r[3] > 0)) return;
  double factor = std::min(r[2] / width, r[3] / height);
  if (std::isnan(factor)) factor = r[2] / width;
  const double cx = x + width / 2.0, cy = y + height / 2.0;
  services.zoom_view_at_point(app, factor * 0.92, cx, cy);
  centre_view_on(app, cx, cy);
}

void dispatch_tool_press(AppState& app, ToolPressServices& services, PointerDevice device,
                         const platform::CanvasPointerSample& s) {
  PointerToolState& pt = app.pointer_tools;
  const bool press = s.phase == platform::PointerPhase::press;
  // Preamble.
  pt.last_sample_time = s.time;
  if (press) note_approach(app, device);
  pt.last_pointer = std::array<double, 2>{s.x, s.y};
  const auto& doc = app.documents.document;
  if (services.book_export_running(app) || !app.documents.document_open || !doc) return;
  if (doc->layers.empty() || doc->active_layer >= doc->layers.size()) return;  // no layer to act on
  const commands::ToolId tool = app.tools.active_tool;
  // A press that goes on with a selection gesture (a polygon's next corner) does not finish it.
  if (press && !services.selection_gesture_active(app)) services.commit_pending_gestures(app);
  if (app.shell.open_filter_dialog != ui::kNoFilterDialog || app.shell.layer_effects_editor_open ||
      app.input.pen.calibration) {
    return;
  }
  // View tools.
  if (tool == kToolZoom) return zoom_tool_event(app, services, s);
  if (tool == kToolPan) return pan_tool_event(app, services, s);
  if (services.animation_playing(app)) return;
  if (press && !pass_press_guards(app, services, tool)) return;
  note_drawing_time(pt, app.clock->now());
  if (pt.placing_vanishing_point) return place_vanishing_point(app, services, s);
  if (tool >= kToolFirstRuler && tool <= kToolLastRuler) return services.tool_event(app, tool, s);
  if (app.pending_shape.shape) return pending_shape_pointer_event(app, static_cast<int>(s.phase), s.x, s.y);
  if (services.selection_gesture_active(app)) return services.selection_gesture_pointer(app, s);
  if (temporary_mode_takes(app, services, tool, s)) return;
  if (press && is_painting_tool(tool) && !pass_painting_layer_guards(app, tool)) return;
  pt.stroke_start_frame.reset();  // animation frames come with the timeline
  if (is_painting_tool(tool) && !services.begin_drawing_on_frame(app)) {
    app.paint_stroke.tool_result_pending = false;
    return;
  }
  route_to_tool(app, services, tool, s);
  if (s.phase != platform::PointerPhase::release && brush_or_cpu_stroke_running(app)) {
    pt.last_stroke_pressure = s.pressure;
  }
}

}  // namespace tamsel::app
