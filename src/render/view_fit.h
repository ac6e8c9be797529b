#pragma once
// The canvas view as the application keeps it (`document::CanvasView`),
// measured against the canvas viewport rectangle (the area the panels leave):
// the pan is in the viewport's own normalised units (-1..1 across it, y up)
// and `scale_x`, `scale_y` are half the canvas's unrotated width and height
// in those units. Pointer input, the overlays and the window's draw all map
// through this one placement, so the canvas is drawn where input lands.
//
// Here: the size at which the canvas fits (zoom 1), the zoom relative to it,
// keeping zoom and pan when the viewport or the canvas changes, zooming about
// a window point within the zoom limits, and the quad the window draws.
//
// Threads: pure functions; the application calls them on the UI thread.

#include <array>
#include <cstdint>

#include "document/geometry_ops.h"
#include "render/pipelines.h"

namespace tamsel::render {

// A viewport rectangle's side as the mappings divide by it: whole pixels,
// at least 1 (a NaN counts as 1).
std::uint32_t view_viewport_side(float side);

// Half the canvas's width and height, in viewport units, at which the canvas
// is the largest rectangle of its aspect ratio inside 96 % of the viewport (a
// zero canvas side counted as 1).
std::array<float, 2> fitted_view_scale(std::uint32_t canvas_width, std::uint32_t canvas_height,
                                       const std::array<float, 4>& viewport);

// The canvas fitted and centred: zoom 1, no pan, rotation or mirror.
document::CanvasView fitted_canvas_view(std::uint32_t canvas_width, std::uint32_t canvas_height,
                                        const std::array<float, 4>& viewport);

// The view's magnification relative to the fitted size (1 = fitted); 1 when
// the view or the sizes are degenerate.
float view_zoom(const document::CanvasView& view, std::uint32_t canvas_width, std::uint32_t canvas_height,
                const std::array<float, 4>& viewport);

// The viewport moved or was resized: the view keeps its zoom relative to the
// fitted size, its pan (relative to the viewport), rotation and mirrors, so the
// canvas keeps its aspect ratio on screen.
void refit_canvas_view(document::CanvasView& view, std::uint32_t canvas_width, std::uint32_t canvas_height,
                       const std::array<float, 4>& old_viewport, const std::array<float, 4>& new_viewport);

// The zoom limits relative to the fitted size: where one canvas pixel covers
// 0.02 and 64 window pixels, widened so that fitting (1) stays reachable;
// 0.1 to 16 when the view is degenerate.
struct ViewZoomLimits {
  float lo = 0.1f;
  float hi = 16.0f;
};
ViewZoomLimits view_zoom_limits(const document::CanvasView& view, std::uint32_t canvas_width,
                                std::uint32_t canvas_height, const std::array<float, 4>& viewport);

// Zooms by `factor` about a window point (x, y in window pixels): the new zoom
// is clamped to the limits and the pan moves so that the canvas point under
// (x, y) stays under it, whatever the rotation and mirrors. Answers whether
// the view changed (a factor that is not a positive finite number, or one that
// the limits reduce to no change, changes nothing).
bool zoom_canvas_view_at_point(document::CanvasView& view, std::uint32_t canvas_width, std::uint32_t canvas_height,
                               const std::array<float, 4>& viewport, float factor, double x, double y);

// The canvas quad the window draws: the canvas's corners placed by the view in
// the window's normalised device coordinates (surface_width x surface_height
// pixels), in the order lower left, lower right, upper right, upper left of the
// canvas image, each with its texture coordinate (v down from the top row).
std::array<QuadVertex, 4> view_display_quad(const document::CanvasView& view, const std::array<float, 4>& viewport,
                                            float surface_width, float surface_height);

}  // namespace tamsel::render
