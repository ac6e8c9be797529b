#pragma once
// The clean shapes a pending shape holds before it is painted: their outline
// (the polyline the brush strokes), their control points (the handles a user
// drags), rotation about a point, and the shapes hold-to-shape recognises
// turned into them, with the Shift regularisation (15-degree lines, circles,
// squares).
//
// Threads: pure; any thread.

#include <array>
#include <cstdint>
#include <variant>
#include <vector>

#include "paint/brush_messages.h"
#include "paint/dab_geometry.h"
#include "paint/shape_recognition.h"

namespace tamsel::paint {

struct GeomLine {
  Vec2 p0, p1;
  friend bool operator==(const GeomLine&, const GeomLine&) = default;
};
// Two opposite corners of the axis-aligned box, in either order.
struct GeomEllipse {
  Vec2 a, b;
  friend bool operator==(const GeomEllipse&, const GeomEllipse&) = default;
};
struct GeomRectangle {
  Vec2 a, b;
  friend bool operator==(const GeomRectangle&, const GeomRectangle&) = default;
};
struct GeomPolygon {
  std::vector<Vec2> vertices;
  friend bool operator==(const GeomPolygon&, const GeomPolygon&) = default;
};
struct GeomRotatedEllipse {
  float cx = 0, cy = 0, rx = 0, ry = 0, rotation = 0;  // radians
  friend bool operator==(const GeomRotatedEllipse&, const GeomRotatedEllipse&) = default;
};
// A circular arc from `start` through `through` to `end`.
struct GeomArc {
  Vec2 start, through, end;
  friend bool operator==(const GeomArc&, const GeomArc&) = default;
};
// The cubic that passes through the four points at 0, 1/3, 2/3 and 1.
struct GeomCurve {
  std::array<Vec2, 4> points;
  friend bool operator==(const GeomCurve&, const GeomCurve&) = default;
};
// Tags 0 to 6 in this order.
using ShapeGeometry =
    std::variant<GeomLine, GeomEllipse, GeomRectangle, GeomPolygon, GeomRotatedEllipse, GeomArc, GeomCurve>;

inline constexpr std::size_t kEllipseOutlinePoints = 96;

struct ShapeOutline {
  std::vector<Vec2> points;
  bool closed = false;
};
// The polyline the brush paints: a line's two ends; 96 points on an ellipse;
// the four corners of a rectangle; a polygon's vertices; 8 to 96 segments of
// an arc and 16 to 192 of a curve, by their length.
ShapeOutline shape_outline_points(const ShapeGeometry& shape);

// The outline as pen samples at full pressure, a closed one back to its
// start, with samples every 2 canvas pixels along each edge so that the
// brush's smoothing spline keeps the edges straight.
std::vector<StrokeSample> shape_stroke_samples(const ShapeOutline& outline);

// The handles: a line's ends, the box kinds' four corners in the order
// (x0, y0), (x1, y0), (x1, y1), (x0, y1) (corner i faces corner i ^ 2), a
// polygon's vertices, an arc's three and a curve's four points.
std::vector<Vec2> shape_control_points(const ShapeGeometry& shape);

// The shape turned by `angle` radians about `pivot`: an axis-aligned ellipse
// becomes a rotated ellipse and a rectangle a four-point polygon.
ShapeGeometry rotate_shape_geometry(const ShapeGeometry& shape, Vec2 pivot, float angle);

// `angle` to the nearest multiple of 15 degrees (halves away from zero).
float snap_angle_to_15_degrees(float angle);

// Shift held when a stroke becomes a shape: lines snap to 15 degrees and keep
// their length (shorter than 0.001 px: unchanged), ellipses become circles of
// the mean radius, rectangles squares of the shorter side at the first
// corner; polygons and arcs stay.
void regularize_recognized_shape(StrokeShape& shape);

// A recognised shape as a pending shape's geometry (an axis-aligned ellipse by
// its box).
ShapeGeometry geometry_of_recognized_shape(const StrokeShape& shape);

}  // namespace tamsel::paint
