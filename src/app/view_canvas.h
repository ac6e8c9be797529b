#pragma once
// The open document's canvas as the window shows it: the canvas image that
// follows the document's size (within what the graphics device can hold),
// the view reset to fit a new canvas, kept across viewport changes, and the
// zoom about a window point that the wheel, the zoom drag and the touch pinch
// use.
//
// UI thread only.

#include <array>
#include <cstdint>

#include "common/result.h"

namespace tamsel::app {

struct AppState;

// Refuses, before anything changes, a canvas larger than the graphics
// device's largest image (nothing is refused without a device).
Status check_canvas_fits_device(const AppState& app, std::uint32_t width, std::uint32_t height);

// After another document became the open one: re-creates the canvas image and
// what is sized with it when its size differs, drops the renders' caches and
// what invalidation keeps (the flattened image among them), marks every tile,
// then fits the view to the canvas (zoom 1, no pan, rotation or mirror).
void rebuild_canvas_for_document(AppState& app);

// The UI pass laid the canvas viewport out anew: the view keeps its zoom and
// pan relative to it.
void move_canvas_viewport(AppState& app, const std::array<float, 4>& viewport);

// Zooms the canvas view by `factor` about a window point (physical pixels),
// within the zoom limits; asks for a redraw when the view changed.
void zoom_app_view_at_point(AppState& app, double factor, double x, double y);

}  // namespace tamsel::app
