#include "app/stroke_brush_settings.h"

#include <algorithm>
#include <cmath>

#include "app/app_state.h"
#include "document/geometry_ops.h"
#include "render/view_fit.h"

namespace tamsel::app {

float stroke_brush_view_scale(const AppState& app) {
  const auto& r = app.canvas.canvas_view_rect;
  const std::uint32_t vw = render::view_viewport_side(r[2]), vh = render::view_viewport_side(r[3]);
  const std::uint32_t w = app.documents.canvas_width, h = app.documents.canvas_height;
  const auto a = document::canvas_point_to_view(app.canvas.view, vw, vh, w, h, 0.0, 0.0);
  const auto b = document::canvas_point_to_view(app.canvas.view, vw, vh, w, h, 10.0, 0.0);
  const double scale = std::hypot(b[0] - a[0], b[1] - a[1]) / 10.0;
  return std::isfinite(scale) ? std::max(static_cast<float>(scale), 0.001f) : 1.0f;
}

paint::BrushData stroke_brush_at_scale(paint::BrushData brush, float scale) {
  if (!brush.size_on_screen) return brush;
  brush.size = std::min(std::max(brush.size / std::max(scale, 0.001f), 1.0f), 2000.0f);
  brush.size_on_screen = false;
  return brush;
}

paint::BrushData build_stroke_brush_settings(const AppState& app, commands::ToolId tool) {
  return stroke_brush_at_scale(active_brush_preset(app, tool), stroke_brush_view_scale(app));
}

}  // namespace tamsel::app
