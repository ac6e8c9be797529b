#include "render/view_fit.h"

#include <algorithm>
#include <cmath>

namespace tamsel::render {

namespace {

// Below this the change of a zoom is rounding, not a step.
constexpr float kViewZoomEpsilon = 1.1920929e-7f;

float view_canvas_side(std::uint32_t side) { return side == 0 ? 1.0f : static_cast<float>(side); }

bool view_positive_finite(float v) { return std::isfinite(v) && v > 0.0f; }

}  // namespace

std::uint32_t view_viewport_side(float side) {
  return (std::isfinite(side) && side >= 1.0f) ? static_cast<std::uint32_t>(std::min(side, 1.0e9f)) : 1u;
}

std::array<float, 2> fitted_view_scale(std::uint32_t canvas_width, std::uint32_t canvas_height,
                                       const std::array<float, 4>& viewport) {
  const float cw = view_canvas_side(canvas_width), ch = view_canvas_side(canvas_height);
  const auto vw = static_cast<float>(view_viewport_side(viewport[2]));
  const auto vh = static_cast<float>(view_viewport_side(viewport[3]));
  const float k = std::min(0.96f * vw / cw, 0.96f * vh / ch);
  return {cw * k / vw, ch * k / vh};
}

document::CanvasView fitted_canvas_view(std::uint32_t canvas_width, std::uint32_t canvas_height,
                                        const std::array<float, 4>& viewport) {
  const std::array<float, 2> fit = fitted_view_scale(canvas_width, canvas_height, viewport);
  document::CanvasView view;
  view.scale_x = fit[0];
  view.scale_y = fit[1];
  return view;
}

float view_zoom(const document::CanvasView& view, std::uint32_t canvas_width, std::uint32_t canvas_height,
                const std::array<float, 4>& viewport) {
  const float z = view.scale_x / fitted_view_scale(canvas_width, canvas_height, viewport)[0];
  return view_positive_finite(z) ? z : 1.0f;
}

void refit_canvas_view(document::CanvasView& view, std::uint32_t canvas_width, std::uint32_t canvas_height,
                       const std::array<float, 4>& old_viewport, const std::array<float, 4>& new_viewport) {
  // A viewport that was never laid out says nothing about the zoom.
  const bool old_laid_out = std::isfinite(old_viewport[2]) && std::isfinite(old_viewport[3]) &&
                            old_viewport[2] >= 1.0f && old_viewport[3] >= 1.0f;
  const float z = old_laid_out ? view_zoom(view, canvas_width, canvas_height, old_viewport) : 1.0f;
  const std::array<float, 2> fit = fitted_view_scale(canvas_width, canvas_height, new_viewport);
  view.scale_x = z * fit[0];
  view.scale_y = z * fit[1];
}

ViewZoomLimits view_zoom_limits(const document::CanvasView& view, std::uint32_t canvas_width,
                                std::uint32_t canvas_height, const std::array<float, 4>& viewport) {
  const float z = view_zoom(view, canvas_width, canvas_height, viewport);
  const float s = view.scale_x * static_cast<float>(view_viewport_side(viewport[2])) / view_canvas_side(canvas_width);
  ViewZoomLimits limits;
  if (!view_positive_finite(s)) return limits;
  const float lo = 0.02f * z / s, hi = 64.0f * z / s;
  if (!std::isfinite(lo) || !std::isfinite(hi) || !(hi > lo)) return limits;
  return {std::min(lo, 1.0f), std::max(hi, 1.0f)};
}

bool zoom_canvas_view_at_point(document::CanvasView& view, std::uint32_t canvas_width, std::uint32_t canvas_height,
                               const std::array<float, 4>& viewport, float factor, double x, double y) {
  if (!view_positive_finite(factor) || !std::isfinite(x) || !std::isfinite(y)) return false;
  const float z = view_zoom(view, canvas_width, canvas_height, viewport);
  const ViewZoomLimits limits = view_zoom_limits(view, canvas_width, canvas_height, viewport);
  const float zoom = std::clamp(factor * z, limits.lo, limits.hi);
  const float k = zoom / z;
  if (std::fabs(k - 1.0f) < kViewZoomEpsilon) return false;
  // The point in the viewport's normalised units; the canvas centre sits at
  // the pan, and every offset from it grows by k.
  const double vw = view_viewport_side(viewport[2]), vh = view_viewport_side(viewport[3]);
  const auto nx = static_cast<float>(2.0 * (x - double(viewport[0])) / vw - 1.0);
  const auto ny = static_cast<float>(1.0 - 2.0 * (y - double(viewport[1])) / vh);
  view.pan_x = nx - k * (nx - view.pan_x);
  view.pan_y = ny - k * (ny - view.pan_y);
  const std::array<float, 2> fit = fitted_view_scale(canvas_width, canvas_height, viewport);
  view.scale_x = zoom * fit[0];
  view.scale_y = zoom * fit[1];
  return true;
}

std::array<QuadVertex, 4> view_display_quad(const document::CanvasView& view, const std::array<float, 4>& viewport,
                                            float surface_width, float surface_height) {
  const std::uint32_t vw = view_viewport_side(viewport[2]), vh = view_viewport_side(viewport[3]);
  const double sw = std::max(surface_width, 1.0f), sh = std::max(surface_height, 1.0f);
  constexpr float kCorners[4][2] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};
  std::array<QuadVertex, 4> quad{};
  for (std::size_t i = 0; i < 4; ++i) {
    const float u = kCorners[i][0], v = kCorners[i][1];
    const auto p = document::canvas_unit_to_view(view, vw, vh, u, v);
    const double wx = double(viewport[0]) + p[0], wy = double(viewport[1]) + p[1];
    quad[i] = {{static_cast<float>(wx / sw * 2.0 - 1.0), static_cast<float>(1.0 - wy / sh * 2.0)}, {u, v}};
  }
  return quad;
}

}  // namespace tamsel::render
