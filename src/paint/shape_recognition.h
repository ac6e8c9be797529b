#pragma once
// Hold-to-shape recognition: the points of a hand-drawn stroke in, one clean
// shape (line, arc, ellipse, rectangle, polygon of 3 to 7 corners, or tilted
// ellipse) out, or none when nothing fits well enough.
// Threads: pure; any thread (the tools call it on the UI thread).

#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "paint/dab_geometry.h"

namespace tamsel::paint {

struct ShapeLine {
  float x0, y0, x1, y1;
};
struct ShapeEllipse {
  float cx, cy, rx, ry;
};
struct ShapeRectangle {
  float min_x, min_y, max_x, max_y;
};
struct ShapePolygon {
  std::vector<Vec2> vertices;  // 3..7, closed, first not repeated
};
struct ShapeRotatedEllipse {
  float cx, cy, radius_along, radius_across, angle;
};
struct ShapeArc {
  Vec2 first, middle, last;
};
using StrokeShape =
    std::variant<ShapeLine, ShapeEllipse, ShapeRectangle, ShapePolygon, ShapeRotatedEllipse, ShapeArc>;

struct ShapeCandidate {
  float score = 0;  // mean distance from the shape, lower is better
  StrokeShape shape;
};

std::optional<StrokeShape> recognize_stroke_shape(std::span<const Vec2> points);

// The fitters, exposed for tests.
std::optional<ShapeArc> fit_open_arc_shape(std::span<const Vec2> points, float path_length);
std::optional<ShapeCandidate> fit_polygon_shape(std::span<const Vec2> points, float diagonal);
std::optional<ShapeCandidate> fit_rotated_ellipse_shape(std::span<const Vec2> points, float mx, float my,
                                                        float axis_angle);
// Ramer-Douglas-Peucker with distances to the chord segment; no recursion.
std::vector<Vec2> simplify_polyline(std::span<const Vec2> points, float epsilon);

}  // namespace tamsel::paint
