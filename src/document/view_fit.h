#pragma once
// Canvas placement when the main window is resized, composition of 2-D affine
// transforms, and the 64-byte canvas quad the renderer draws. Pure functions;
// the caller stores the results in the application state and writes the quad
// through the GPU queue.

#include <array>
#include <cstdint>
#include <optional>

#include "document/layer_payloads.h"

namespace tamsel::document {

// Window area left for the canvas, in physical pixels.
struct CanvasArea {
  float left = 0, top = 0, width = 1, height = 1;
  friend bool operator==(const CanvasArea&, const CanvasArea&) = default;
};

// Quad centre and half-extents in normalised device coordinates.
struct CanvasPlacement {
  float cx = 0, cy = 0, sx = 1, sy = 1;
  friend bool operator==(const CanvasPlacement&, const CanvasPlacement&) = default;
};

// Four vertices (lower left, lower right, upper right, upper left), each x, y
// in device coordinates then u, v: 16 floats, 64 bytes.
using CanvasQuad = std::array<float, 16>;

struct CanvasFit {
  CanvasArea area;
  CanvasPlacement placement;
  CanvasQuad quad{};
};

// Margins of the window around the canvas, in logical pixels.
inline constexpr float kCanvasMarginLeft = 52, kCanvasMarginTop = 64, kCanvasMarginRight = 304,
                       kCanvasMarginBottom = 28;

// Nothing for a window of width or height 0. `scale` is physical pixels per
// logical pixel (1 when not a positive finite number).
std::optional<CanvasFit> fit_canvas_to_window(std::uint32_t window_width, std::uint32_t window_height,
                                              float scale, std::uint32_t canvas_width,
                                              std::uint32_t canvas_height);

CanvasQuad canvas_quad(const CanvasPlacement& placement);

// The transform that applies `first` and then `second` (the product second x first).
Affine2D concat_affine2d(const Affine2D& first, const Affine2D& second);

}  // namespace tamsel::document
