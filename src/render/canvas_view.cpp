#include "render/canvas_view.h"

#include <algorithm>
#include <cmath>

namespace tamsel::render {

namespace {

float view_side_or_one(std::uint32_t side) { return side == 0 ? 1.0f : static_cast<float>(side); }

}  // namespace

void derive_canvas_view_fields(CanvasViewState& state) {
  CanvasView& v = state.view;
  const float cw = view_side_or_one(state.canvas_size[0]), ch = view_side_or_one(state.canvas_size[1]);
  const float sw = view_side_or_one(state.surface_size[0]), sh = view_side_or_one(state.surface_size[1]);
  const float vw = std::max(v.viewport_rect[2], 1.0f), vh = std::max(v.viewport_rect[3], 1.0f);
  const float k = std::min(0.96f * vw / cw, 0.96f * vh / ch);
  v.half_extent_ndc = {v.zoom * cw * k / sw, v.zoom * ch * k / sh};
  const float mid_x = v.viewport_rect[0] + 0.5f * v.viewport_rect[2];
  const float mid_y = v.viewport_rect[1] + 0.5f * v.viewport_rect[3];
  v.centre_ndc = {mid_x / sw * 2.0f - 1.0f + v.pan_offset[0], 1.0f - mid_y / sh * 2.0f + v.pan_offset[1]};
}

document::CanvasView view_placement(const CanvasView& view) {
  document::CanvasView p;
  p.pan_x = view.centre_ndc[0];
  p.pan_y = view.centre_ndc[1];
  p.scale_x = view.half_extent_ndc[0];
  p.scale_y = view.half_extent_ndc[1];
  p.rotation = view.rotation;
  p.mirror_x = view.mirror_horizontal;
  p.mirror_y = view.mirror_vertical;
  return p;
}

std::array<float, 2> canvas_point_to_screen(const CanvasViewState& state, std::array<float, 2> point) {
  const auto p =
      document::canvas_point_to_view(view_placement(state.view), state.surface_size[0], state.surface_size[1],
                                     state.canvas_size[0], state.canvas_size[1], point[0], point[1]);
  return {static_cast<float>(p[0]), static_cast<float>(p[1])};
}

std::array<float, 2> screen_point_to_canvas_unit(const CanvasViewState& state, double x, double y) {
  // Positions arrive as f64 but are f32 surface pixels by the time they are mapped.
  const auto p =
      document::view_point_to_canvas_unit(view_placement(state.view), state.surface_size[0], state.surface_size[1],
                                          static_cast<float>(x), static_cast<float>(y));
  return {static_cast<float>(p[0]), static_cast<float>(p[1])};
}

ViewQuad map_canvas_quad_to_screen(const ViewQuad& quad, const CanvasViewState& state) {
  ViewQuad out{};
  for (std::size_t i = 0; i < quad.size(); ++i) out[i] = canvas_point_to_screen(state, quad[i]);
  return out;
}

std::array<float, 2> screen_to_canvas_point(const CanvasViewState& state, double x, double y) {
  const auto [u, v] = screen_point_to_canvas_unit(state, x, y);
  return {u * static_cast<float>(state.canvas_size[0]), v * static_cast<float>(state.canvas_size[1])};
}

ViewQuad map_screen_quad_to_canvas(const ViewQuad& quad, const CanvasViewState& state) {
  ViewQuad out{};
  for (std::size_t i = 0; i < quad.size(); ++i) out[i] = screen_to_canvas_point(state, quad[i][0], quad[i][1]);
  return out;
}

float displayed_canvas_scale(const CanvasViewState& state) {
  return static_cast<float>(state.surface_size[0]) * state.view.half_extent_ndc[0] /
         static_cast<float>(state.canvas_size[0]);
}

CanvasFootprint canvas_screen_footprint(const CanvasViewState& state) {
  const document::CanvasView placement = view_placement(state.view);
  const auto screen = [&](double u, double v) {
    return document::canvas_unit_to_view(placement, state.surface_size[0], state.surface_size[1], u, v);
  };
  const auto centre = screen(0.5, 0.5), b = screen(0.0, 0.0), c = screen(1.0, 0.0), a = screen(0.0, 1.0);
  CanvasFootprint f;
  f.centre_x = static_cast<float>(centre[0]);
  f.centre_y = static_cast<float>(centre[1]);
  f.half_width = static_cast<float>(0.5 * std::hypot(c[0] - b[0], c[1] - b[1]));
  f.half_height = static_cast<float>(0.5 * std::hypot(a[0] - b[0], a[1] - b[1]));
  const bool usable = std::isfinite(f.centre_x) && std::isfinite(f.centre_y) && std::isfinite(f.half_width) &&
                      f.half_width > 0.0f && std::isfinite(f.half_height) && f.half_height > 0.0f;
  if (usable) return f;
  const std::array<float, 4>& r = state.view.viewport_rect;
  const float half_diagonal = 0.5f * std::hypot(r[2], r[3]);
  return {r[0] + 0.5f * r[2], r[1] + 0.5f * r[3], half_diagonal, half_diagonal};
}

std::optional<document::CanvasPixel> screen_point_to_canvas_pixel(const CanvasViewState& state, double x, double y) {
  const auto [u, v] = screen_point_to_canvas_unit(state, x, y);
  // Written so that a NaN fails the test.
  if (!(u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f)) return std::nullopt;
  const auto [w, h] = state.canvas_size;
  return document::CanvasPixel{document::canvas_pixel_coordinate(u * static_cast<float>(w), w),
                               document::canvas_pixel_coordinate(v * static_cast<float>(h), h)};
}

bool is_over_selection_toolbar(const std::optional<ToolbarRect>& toolbar_rect, float pixels_per_point, double x,
                               double y) {
  if (!toolbar_rect) return false;
  const float px = static_cast<float>(x) / pixels_per_point, py = static_cast<float>(y) / pixels_per_point;
  const ToolbarRect& r = *toolbar_rect;
  return px >= r[0] && px <= r[2] && py >= r[1] && py <= r[3];
}

}  // namespace tamsel::render
