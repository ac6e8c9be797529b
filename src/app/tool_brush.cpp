#include "app/tool_brush.h"

#include <memory>

#include "app/app_state.h"
#include "app/hold_to_shape.h"
#include "app/hub_steps.h"
#include "app/layer_commands.h"
#include "app/ruler_tools.h"
#include "app/stroke_brush_settings.h"
#include "app/stroke_lifecycle.h"
#include "app/tool_press.h"
#include "document/history_recorders.h"
#include "render/canvas_invalidation.h"
#include "render/stroke_commit.h"

namespace tamsel::app {

namespace {

void remember_brush_sample(PaintStrokeState& ps, const paint::StrokeSample& s) {
  ps.last_sample = {s.x, s.y, s.pressure, s.tilt_x, s.tilt_y, s.time};
}

paint::StrokeSample brush_sample_at(const AppState& app, paint::Vec2 p, const platform::CanvasPointerSample& in) {
  paint::StrokeSample s;
  s.tilt_x = in.tilt_x;
  s.tilt_y = in.tilt_y;
  s.time = app.pointer_tools.last_sample_time;
  s.x = p.x;
  s.y = p.y;
  s.pressure = in.pressure;
  return s;
}

bool active_layer_locked(const AppState& app) {
  const auto& doc = app.documents.document;
  return doc && doc->active_layer < doc->layers.size() && doc->layers[doc->active_layer].locked;
}

void brush_press(AppState& app, commands::ToolId tool, paint::Vec2 point, const platform::CanvasPointerSample& in) {
  finish_pending_stroke(app);
  PaintStrokeState& ps = app.paint_stroke;
  auto& doc = app.documents.document;
  if (!doc || doc->active_layer >= doc->layers.size()) return;
  if (active_layer_locked(app)) return;
  if (is_paper_base_layer(app, doc->active_layer)) new_layer_when_painting_on_paper(app);
  const document::Layer& layer = doc->layers[doc->active_layer];

  const bool erasing = tool == kToolEraser || ps.brush_erase_mode;
  const paint::MainColor color = ps.quick_mask ? paint::MainColor{kQuickMaskRed, kQuickMaskGreen, kQuickMaskBlue}
                                               : app.brush.main_color;
  if (!erasing && !ps.quick_mask) {
    render::push_recent_color(ps.recent_colors, (std::uint32_t{color.r} << 16) | (std::uint32_t{color.g} << 8) | color.b);
  }
  if (app.hub.stroke_overlay && app.gpu) clear_stroke_preview_targets(app.gpu->device, *app.hub.stroke_overlay);
  paint::BrushData brush = build_stroke_brush_settings(app, tool);
  const float hardness = brush.hardness;
  const float opacity = brush.opacity;
  const bool vector_strokes = layer.vector_strokes.has_value();
  const std::uint8_t blend_mode = erasing || vector_strokes ? 0 : brush.blend_mode;
  ps.view_zoom = view_zoom_of(app, ps.view_zoom);

  paint::BeginStroke begin;
  begin.first = brush_sample_at(app, point, in);
  begin.brush = std::make_unique<paint::BrushData>(std::move(brush));
  begin.view_scale = ps.view_zoom;
  begin.symmetry = painting_symmetry(app);
  begin.initial_direction = app.pointer_tools.approach;
  begin.r = color.r;
  begin.g = color.g;
  begin.b = color.b;
  // A stroke layer keeps the stroke's samples to make an editable stroke of them.
  const bool to_enabled_mask = app.tools.vector_mask.mask_editing && layer.mask && layer.mask->enabled;
  begin.record_samples = tool <= 3 && vector_strokes && !erasing && !ps.quick_mask && !to_enabled_mask;
  app.stroke_layers.pen_stroke.reset();
  if (begin.record_samples) {
    app.stroke_layers.pen_stroke =
        PenStrokeRecord{std::make_shared<const paint::BrushData>(*begin.brush), {color.r, color.g, color.b},
                        begin.view_scale, begin.symmetry};
  }
  const paint::StrokeSample first = begin.first;
  if (!app.brush.worker.send(std::move(begin))) return restart_brush_worker_after_stop(app, true);

  app.hub.live_stroke.stroke_in_progress = true;
  ps.gesture_held = true;
  ps.tool = tool;
  ps.layer_id = layer.id;
  ps.erasing = erasing;
  ps.blend_mode = blend_mode;
  ps.preview_opacity = opacity;
  remember_brush_sample(ps, first);
  ps.cursor_hardness = hardness;
  ps.mask_stroke = false;  // painting into masks comes with mask editing
  ps.tool_result_pending = true;
  ps.adds_paint = !(erasing && ps.quick_mask);
  app.frame.dirty_rect.reset();
  start_hold_to_shape(app, tool, erasing, point);
}

}  // namespace

paint::SymmetrySettings painting_symmetry(const AppState& app) {
  const SymmetryGuide& guide = app.pointer_tools.symmetry;
  paint::SymmetrySettings s;
  const paint::Vec2 centre = guide.centre.value_or(paint::Vec2{static_cast<float>(app.documents.canvas_width) / 2,
                                                               static_cast<float>(app.documents.canvas_height) / 2});
  s.center_x = centre.x;
  s.center_y = centre.y;
  s.axis_angle = guide.axis_angle;
  s.sectors = guide.sectors;
  const bool known_mode = guide.mode <= static_cast<std::uint8_t>(paint::SymmetryMode::radial);
  s.mode = guide.enabled && known_mode ? static_cast<paint::SymmetryMode>(guide.mode) : paint::SymmetryMode::off;
  s.kaleidoscope = guide.kaleidoscope ? 1 : 0;
  s.mirror_tips = 1;
  const auto& doc = app.documents.document;
  if (doc && doc->active_layer < doc->layers.size()) {
    const document::Layer& layer = doc->layers[doc->active_layer];
    // On a layer of vector brush strokes mirrored copies keep their tips as
    // drawn, unless the stroke paints the layer's mask.
    if (layer.vector_strokes) {
      const bool to_mask = app.tools.vector_mask.mask_editing && layer.mask && layer.mask->enabled;
      s.mirror_tips = to_mask ? 1 : 0;
    }
  }
  return s;
}

bool is_paper_base_layer(const AppState& app, std::size_t layer_index) {
  // The Paper is the bottom layer as documents are made; a bottom layer that
  // holds anything but plain pixels is not one.
  const auto& doc = app.documents.document;
  return doc && layer_index == 0 && !doc->layers.empty() && document::is_plain_pixel_layer(doc->layers[0]);
}

void brush_tool_event(AppState& app, commands::ToolId tool, const platform::CanvasPointerSample& in) {
  paint::Vec2 point = canvas_point_of(app, in.x, in.y);
  if (const auto snapped = snap_to_active_ruler(app, in.phase, point)) point = *snapped;
  point = constrain_to_perspective_guides(app, in.phase, point);
  render::LiveStrokeState& live = app.hub.live_stroke;
  PaintStrokeState& ps = app.paint_stroke;
  switch (in.phase) {
    case platform::PointerPhase::press:
      brush_press(app, tool, point, in);
      return;
    case platform::PointerPhase::move: {
      if (live.pending_commit || !live.stroke_in_progress) return;
      const paint::StrokeSample s = brush_sample_at(app, point, in);
      if (tool <= 3 && ps.hold_shape.hold_start) {
        track_stroke_for_shape(app, point, in.pressure);
        if (check_hold_to_shape(app, point, in.pressure, in.tilt_x, in.tilt_y)) return;
        if (!live.stroke_in_progress) return;
      }
      if (!app.brush.worker.send(paint::SampleMsg{s})) return restart_brush_worker_after_stop(app, true);
      remember_brush_sample(ps, s);
      return;
    }
    case platform::PointerPhase::release: {
      if (live.pending_commit) return;
      if (!live.stroke_in_progress) {
        ps.hold_shape.hold_start.reset();
        return;
      }
      const paint::StrokeSample s = brush_sample_at(app, point, in);
      if (!app.brush.worker.send(paint::EndStroke{s})) return restart_brush_worker_after_stop(app, true);
      remember_brush_sample(ps, s);
      if (release_stroke_as_shape(app, tool, point, in.pressure)) return;
      prepare_stroke_start(app);
      return;
    }
  }
}

}  // namespace tamsel::app
