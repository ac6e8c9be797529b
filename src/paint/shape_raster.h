#pragma once
// The raster shape and gradient tools' pixels on the CPU: rectangles and
// ellipses written opaque into a straight RGBA8 canvas buffer (no
// anti-aliasing, each pixel tested at its centre), the gradient tool's
// 256-entry ramp, the point lists a drag turns into (a straight cubic for the
// Curve, a closed outline for a vector-stroke layer) and the polyline stroker
// that lays the selected brush's dabs along a line or curve preview.
//
// Threads: pure functions over the caller's buffers; the stroker's stamping
// may use the data-parallel pool.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "paint/brush_data.h"
#include "paint/dab_geometry.h"
#include "paint/fill_match.h"
#include "paint/pixel_gradient.h"
#include "paint/stamp_kernels.h"
#include "settings/settings.h"

namespace tamsel::paint {

// The box of a and b grown by `grow` on every side, clipped to the canvas;
// none when it misses the canvas or is not finite.
std::optional<PixelRect> grown_canvas_rect(Vec2 a, Vec2 b, float grow, std::uint64_t width, std::uint64_t height);

// The rectangle a Rectangle or Ellipse preview may write: the two points' box
// grown by max(line width, 8) + 8, clipped to the canvas; none when it misses
// the canvas.
std::optional<PixelRect> shape_preview_region(Vec2 a, Vec2 b, float line_width, std::uint64_t width,
                                              std::uint64_t height);

// Writes the rectangle with corners a and b (any order) into `rgba` (width x
// height x 4), inside `clip` only: rows within w = max(line width, 1) of the
// top or bottom edge whole, other rows whole when `filled`, else the pixels
// within w of the left or right edge.
void raster_rectangle(std::span<std::uint8_t> rgba, std::uint64_t width, PixelRect clip, Vec2 a, Vec2 b,
                      float line_width, bool filled, settings::RgbColor color);

// Writes the ellipse inscribed in the box of a and b: nothing when a radius is
// below 0.5; a ring of width w = max(line width, 1) unless `filled` or the
// inner ellipse vanishes.
void raster_ellipse(std::span<std::uint8_t> rgba, std::uint64_t width, PixelRect clip, Vec2 a, Vec2 b,
                    float line_width, bool filled, settings::RgbColor color);

// The Curve tool's straight cubic: start, 1/3, 2/3, end.
std::array<Vec2, 4> straight_cubic_points(Vec2 start, Vec2 end);

// A Rectangle or Ellipse on a vector-stroke layer as the closed stroke's
// points: none when neither side of the box is at least 2 pixels. The
// ellipse has clamp(ceil(max(rx, ry, 1) x 2 pi / 6), 16, 256) points.
std::vector<Vec2> closed_shape_points(bool ellipse, Vec2 a, Vec2 b);

// The gradient tool's ramp: entry i is the stops' colour at i / 255 (1 - i /
// 255 when reversed), stops flagged `use_main` taking `main`.
GradientRamp gradient_tool_ramp(const settings::ToolGradient& gradient, settings::RgbColor main);

// The jitter seed of a polyline preview, the same for the same points.
std::uint32_t polyline_jitter_seed(std::span<const Vec2> points);

// Where the stroker writes: the canvas-space rectangle `region` of a straight
// RGBA8 colour buffer and of a coverage plane (one float per pixel), both
// region-sized rows.
struct PolylineTarget {
  std::span<std::uint8_t> color;
  std::span<float> coverage;
  PixelRect region;
};

// Lays dabs of `brush` (size = line width, its own colour jitter from the
// seed) along the polyline (closed: back to the first point too) at the
// brush's spacing, each turned to its segment's direction; an open polyline
// gets a last dab on its end. Segments shorter than 0.001 are skipped. Answers
// the canvas rectangle written.
std::optional<DirtyRect> stroke_polyline(const PolylineTarget& target, std::span<const Vec2> points, bool closed,
                                         float line_width, const BrushData& brush, settings::RgbColor color);

}  // namespace tamsel::paint
