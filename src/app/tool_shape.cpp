#include "app/tool_shape.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/app_state.h"
#include "app/hub_steps.h"
#include "app/layer_commands.h"
#include "app/pending_shape.h"
#include "app/stroke_layer_edit.h"
#include "app/stroke_lifecycle.h"
#include "app/tool_brush.h"
#include "app/tool_press.h"
#include "paint/pixel_gradient.h"
#include "paint/shape_raster.h"
#include "render/canvas_invalidation.h"
#include "render/drag_snap.h"
#include "render/stroke_commit.h"

namespace tamsel::app {

namespace {

bool shape_document_ready(const AppState& app) {
  const auto& doc = app.documents.document;
  return app.documents.document_open && doc && doc->active_layer < doc->layers.size();
}

bool shape_layer_has_vector_strokes(const AppState& app) {
  return shape_document_ready(app) &&
         app.documents.document->layers[app.documents.document->active_layer].vector_strokes.has_value();
}

settings::RgbColor shape_main_color(const AppState& app) {
  const paint::MainColor& c = app.brush.main_color;
  return {c.r, c.g, c.b};
}

std::optional<paint::DirtyRect> dirty_of(const std::optional<paint::PixelRect>& r) {
  if (!r) return std::nullopt;
  return paint::DirtyRect{r->x0, r->y0, r->x1, r->y1};
}

std::optional<paint::PixelRect> union_of_rects(const std::optional<paint::PixelRect>& a,
                                               const std::optional<paint::PixelRect>& b) {
  if (!a) return b;
  if (!b) return a;
  return paint::PixelRect{std::min(a->x0, b->x0), std::min(a->y0, b->y0), std::max(a->x1, b->x1),
                          std::max(a->y1, b->y1)};
}

void clear_overlay_pixels(render::StrokeOverlay& overlay, const paint::PixelRect& r) {
  for (std::uint64_t y = r.y0; y <= r.y1 && y < overlay.height; ++y) {
    const std::uint64_t x1 = std::min<std::uint64_t>(r.x1, overlay.width - 1);
    if (r.x0 > x1) continue;
    auto row = overlay.pixels.begin() + static_cast<std::ptrdiff_t>((y * overlay.width + r.x0) * 4);
    std::fill(row, row + static_cast<std::ptrdiff_t>((x1 - r.x0 + 1) * 4), std::uint8_t{0});
  }
}

bool overlay_ready(const AppState& app) {
  const auto& o = app.hub.stroke_overlay;
  return o && o->width == app.documents.canvas_width && o->height == app.documents.canvas_height &&
         o->pixels.size() >= std::uint64_t{o->width} * o->height * 4;
}

// The point of a sample: canvas pixels, and for Line and Curve the
// perspective pull or, failing that, Shift's 15-degree steps.
paint::Vec2 shape_point_of(AppState& app, commands::ToolId tool, const platform::CanvasPointerSample& s) {
  const paint::Vec2 raw = canvas_point_of(app, s.x, s.y);
  if (tool != kToolLine && tool != kToolCurve) return raw;
  // The rulers' snap comes with the rulers.
  const paint::Vec2 pulled = constrain_to_perspective_guides(app, s.phase, raw);
  const auto& start = app.shape_tool.drag_start;
  if (pulled == raw && app.input.shift_held && start) {
    const auto p = render::snap_to_15_degrees({start->x, start->y}, {raw.x, raw.y});
    return {p[0], p[1]};
  }
  return pulled;
}

void flush_shape_dirty_rect(AppState& app) {
  render::apply_pending_dirty_rect(app.canvas.invalidation, app.hub.live_stroke.pending_dirty_rect);
}

void cancel_shape(AppState& app) {
  app.paint_stroke.tool_result_pending = false;
  flush_shape_dirty_rect(app);
}

void shape_press(AppState& app, commands::ToolId tool, paint::Vec2 point) {
  if (!shape_document_ready(app)) return;
  document::Document& doc = *app.documents.document;
  if (tool == kToolGradient && shape_layer_has_vector_strokes(app)) return raise_vector_layer_prompt(app, "Gradient");
  if (doc.layers[doc.active_layer].locked) return;
  if (is_paper_base_layer(app, doc.active_layer)) new_layer_when_painting_on_paper(app);
  PaintStrokeState& ps = app.paint_stroke;
  const bool mask = editing_active_layer_mask(app);
  if (tool != kToolGradient && !mask) {
    const settings::RgbColor c = shape_main_color(app);
    render::push_recent_color(ps.recent_colors, (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b);
  }
  if (app.hub.stroke_overlay && app.gpu) clear_stroke_preview_targets(app.gpu->device, *app.hub.stroke_overlay);
  ps.cursor_hardness = shape_layer_has_vector_strokes(app) ? active_brush_preset(app, commands::kToolBrush).hardness
                                                            : 1.0f;
  ps.mask_stroke = mask;
  if (ps.adds_paint) flush_shape_dirty_rect(app);
  ps.adds_paint = true;
  app.hub.live_stroke.pending_dirty_rect.reset();
  ShapeToolState& st = app.shape_tool;
  st.drag_start = st.drag_current = point;
  st.preview.drag_active = true;
  st.preview.overlay_has_content = true;
}

// The rectangle's or gradient's pixels go into the active layer or its mask.
void commit_shape_pixels(AppState& app, commands::ToolId tool, paint::Vec2 start, paint::Vec2 end) {
  const std::optional<paint::DirtyRect> drawn = render_shape_preview(app, start, end);
  render::StrokeOverlay& overlay = *app.hub.stroke_overlay;
  render::upload_canvas_rect_to_gpu(overlay, drawn.value_or(paint::DirtyRect{0, 0, overlay.width - 1u,
                                                                             overlay.height - 1u}));
  const std::uint64_t width = app.documents.canvas_width, height = app.documents.canvas_height;
  const std::uint64_t tiles_x = (width + 255) / 256, tiles_y = (height + 255) / 256;
  std::vector<std::uint64_t> tiles;
  if (tool == kToolGradient) {
    for (std::uint64_t i = 0; i < tiles_x * tiles_y; ++i) tiles.push_back(i);
  } else {
    const float w = shape_line_width(app);
    const auto saturated = [](float v) { return v > 0.0f ? static_cast<std::uint64_t>(std::min(v, 1.8e19f)) : 0; };
    tiles = render::tile_indices_in_rect_on_grid(
        saturated(std::min(start.x, end.x) - w), saturated(std::min(start.y, end.y) - w),
        saturated(std::max(start.x, end.x) + w), saturated(std::max(start.y, end.y) + w), tiles_x, tiles_y);
  }
  auto ctx = stroke_commit_context(app);
  Status done = ctx ? ok_status() : Status(make_error(ErrorCode::unknown, "The canvas is not ready for the shape."));
  if (ctx) {
    ctx->stroke_blend_mode = 0;
    done = app.paint_stroke.mask_stroke ? render::commit_mask_stroke_tiles(*ctx, tiles, 1.0f, 0)
                                        : render::record_active_layer_tile_edit(*ctx, tiles, 1.0f);
  }
  settle_tool_pixel_commit(app, done, "shape");
  cancel_shape(app);
}

void shape_release(AppState& app, ShapeToolServices& services, commands::ToolId tool, paint::Vec2 end) {
  ShapeToolState& st = app.shape_tool;
  st.preview_segment.reset();
  st.drag_current.reset();
  st.preview.drag_active = false;
  if (!st.drag_start) return;
  const paint::Vec2 start = *std::exchange(st.drag_start, std::nullopt);
  const float dx = end.x - start.x, dy = end.y - start.y;
  if (tool == kToolLine || tool == kToolCurve) {
    if (std::hypot(dx, dy) < 3.0f) return cancel_shape(app);
    std::vector<paint::Vec2> points{start, end};
    if (tool == kToolCurve) {
      const auto cubic = paint::straight_cubic_points(start, end);
      points.assign(cubic.begin(), cubic.end());
    }
    const bool mask_shape = app.paint_stroke.mask_stroke && !shape_layer_has_vector_strokes(app);
    return services.begin_pending_shape(app, tool == kToolLine ? kPendingShapeLine : kPendingShapeCubic,
                                        std::move(points), shape_line_width(app), mask_shape);
  }
  if ((tool == kToolRectangle || tool == kToolEllipse) && shape_layer_has_vector_strokes(app)) {
    cancel_shape(app);
    std::vector<paint::Vec2> points = paint::closed_shape_points(tool == kToolEllipse, start, end);
    if (!points.empty()) services.add_vector_stroke_from_points(app, std::move(points), shape_line_width(app));
    return;
  }
  if (tool == kToolGradient && dx * dx + dy * dy < 1.0f) return cancel_shape(app);
  if (!overlay_ready(app) || !shape_document_ready(app)) return cancel_shape(app);
  commit_shape_pixels(app, tool, start, end);
}

}  // namespace

namespace {

// Lines and curves become the application's pending shape; closed outlines
// on a stroke layer become editable strokes.
class PendingShapeToolServices final : public ShapeToolServices {
 public:
  void begin_pending_shape(AppState& app, std::uint8_t kind, std::vector<paint::Vec2> points, float line_width,
                           bool mask_shape) override {
    paint::ShapeGeometry shape;
    if (kind == kPendingShapeCubic && points.size() == 4) {
      shape = paint::GeomCurve{{points[0], points[1], points[2], points[3]}};
    } else if (kind == kPendingShapeLine && points.size() == 2) {
      shape = paint::GeomLine{points[0], points[1]};
    } else {
      return;
    }
    place_pending_shape(app, std::move(shape), line_width, mask_shape ? ShapeTarget::mask : ShapeTarget::pixels);
  }
  void add_vector_stroke_from_points(AppState& app, std::vector<paint::Vec2> points, float line_width) override {
    add_shape_stroke_to_stroke_layer(app, points, true, line_width);
  }
};

}  // namespace

ShapeToolServices& default_shape_tool_services() {
  static PendingShapeToolServices services;
  return services;
}

float shape_line_width(const AppState& app) { return active_brush_preset(app, commands::kToolBrush).size; }

bool editing_active_layer_mask(const AppState& app) {
  return app.tools.vector_mask.mask_editing && shape_document_ready(app) &&
         app.documents.document->layers[app.documents.document->active_layer].mask.has_value();
}

void raise_vector_layer_prompt(AppState& app, std::string_view name) {
  std::string text = std::string(name) + " is not available on a vector layer. Rasterize the layer to use it.";
  ui::CanvasNotice notice;
  notice.title = text;
  notice.weight = 1;
  app.shell.canvas_notice = std::move(notice);
  app.paint_stroke.vector_layer_prompt = std::move(text);
}

void shape_tool_event(AppState& app, ShapeToolServices& services, const platform::CanvasPointerSample& s) {
  const commands::ToolId tool = app.tools.active_tool;
  if (tool < kToolRectangle || tool > kToolGradient) return;
  const paint::Vec2 point = shape_point_of(app, tool, s);
  ShapeToolState& st = app.shape_tool;
  switch (s.phase) {
    case platform::PointerPhase::press:
      return shape_press(app, tool, point);
    case platform::PointerPhase::move:
      if (!st.drag_start) return;
      st.drag_current = point;
      st.preview_segment = std::array<paint::Vec2, 2>{*st.drag_start, point};
      st.preview.requested = true;
      app.paint_stroke.tool_result_pending = true;
      app.frame.redraw_requested = true;
      return;
    case platform::PointerPhase::release:
      return shape_release(app, services, tool, point);
  }
}

std::optional<paint::DirtyRect> render_shape_preview(AppState& app, paint::Vec2 start, paint::Vec2 end) {
  const commands::ToolId tool = app.tools.active_tool;
  if (!overlay_ready(app)) return paint::DirtyRect{};
  render::StrokeOverlay& overlay = *app.hub.stroke_overlay;
  const std::uint64_t width = overlay.width, height = overlay.height;
  ShapeToolState& st = app.shape_tool;
  const settings::RgbColor color = shape_main_color(app);
  if (tool == kToolGradient) {
    const settings::ToolGradient& g = app.tools.gradient;
    const paint::GradientRamp ramp = paint::gradient_tool_ramp(g, color);
    paint::render_gradient_fill(overlay.pixels, width, height, {start.x, start.y}, {end.x, end.y}, ramp, g.shape,
                                g.dither);
    st.preview_region = paint::PixelRect{0, 0, width - 1, height - 1};
    return std::nullopt;
  }
  const float line_width = shape_line_width(app);
  if (tool == kToolLine || tool == kToolCurve) {
    const std::array<paint::Vec2, 2> points{start, end};
    return stroke_polyline_preview(app, points, false, line_width).value_or(paint::DirtyRect{});
  }
  const std::optional<paint::PixelRect> roi = paint::shape_preview_region(start, end, line_width, width, height);
  const std::optional<paint::PixelRect> touched = union_of_rects(st.preview_region, roi);
  if (st.preview_region) clear_overlay_pixels(overlay, *st.preview_region);
  st.preview_region = roi;
  if (roi) {
    clear_overlay_pixels(overlay, *roi);
    if (tool == kToolRectangle) {
      paint::raster_rectangle(overlay.pixels, width, *roi, start, end, line_width, st.filled, color);
    } else {
      paint::raster_ellipse(overlay.pixels, width, *roi, start, end, line_width, st.filled, color);
    }
  }
  return dirty_of(touched).value_or(paint::DirtyRect{});
}

std::optional<paint::DirtyRect> stroke_polyline_preview(AppState& app, std::span<const paint::Vec2> points,
                                                        bool closed, float line_width) {
  if (points.size() < 2 || !overlay_ready(app)) return std::nullopt;
  render::StrokeOverlay& overlay = *app.hub.stroke_overlay;
  float x0 = points[0].x, y0 = points[0].y, x1 = x0, y1 = y0;
  for (const paint::Vec2& p : points) {
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  }
  const float grow = 2.0f * std::max(line_width, 1.0f) + 32.0f;
  ShapeToolState& st = app.shape_tool;
  const std::optional<paint::PixelRect> box =
      paint::grown_canvas_rect({x0, y0}, {x1, y1}, grow, overlay.width, overlay.height);
  const std::optional<paint::PixelRect> region = union_of_rects(st.polyline_region, box);
  if (!region) return std::nullopt;
  st.polyline_region = region;
  const std::uint64_t rw = region->x1 - region->x0 + 1, rh = region->y1 - region->y0 + 1;
  std::vector<std::uint8_t> color(rw * rh * 4, 0);
  st.polyline_coverage.assign(rw * rh, 0.0f);
  const paint::BrushData brush = active_brush_preset(app, commands::kToolBrush);
  paint::stroke_polyline({color, st.polyline_coverage, *region}, points, closed, line_width, brush,
                         shape_main_color(app));
  // The region's rows, cleared and restroked, go back into the overlay.
  for (std::uint64_t y = 0; y < rh; ++y) {
    std::copy_n(color.begin() + static_cast<std::ptrdiff_t>(y * rw * 4), rw * 4,
                overlay.pixels.begin() + static_cast<std::ptrdiff_t>(((region->y0 + y) * overlay.width + region->x0) * 4));
  }
  return dirty_of(region);
}

void shape_preview_step(AppState& app) {
  ShapeToolState& st = app.shape_tool;
  if (!st.drag_start || !st.drag_current || !overlay_ready(app)) return;
  const paint::Vec2 start = *st.drag_start, end = *st.drag_current;
  render::upload_shape_preview(app.hub.live_stroke, *app.hub.stroke_overlay, st.preview,
                               {app.documents.canvas_width, app.documents.canvas_height},
                               [&app, start, end] { return render_shape_preview(app, start, end); });
}

}  // namespace tamsel::app
