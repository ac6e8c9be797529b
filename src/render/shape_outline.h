#pragma once
// Shapes drawn or recognised by the raster shape tools and the selection
// gestures (a line, an ellipse, a rectangle, a polygon, a rotated ellipse, an
// arc through three points, a curve through four), and the two point lists
// made from them: the defining points that callers show as handles, and the
// outline as a polyline with the curved kinds sampled into straight segments.
// All arithmetic is in f32, trigonometry included, in canvas pixels.
//
// Threads: pure functions; any thread.

#include <array>
#include <cstdint>
#include <variant>
#include <vector>

namespace tamsel::render {

using ShapePoint = std::array<float, 2>;

namespace shape {
struct Line {
  ShapePoint start{}, end{};
};
// Two opposite corners of the axis-aligned box, as drawn (not sorted).
struct Ellipse {
  ShapePoint a{}, b{};
};
struct Rectangle {
  ShapePoint a{}, b{};
};
struct Polygon {
  std::vector<ShapePoint> points;
};
struct RotatedEllipse {
  ShapePoint centre{};
  float rx = 0.0f, ry = 0.0f;
  float angle = 0.0f;  // radians
};
// Three points on the arc, in order.
struct Arc {
  ShapePoint p0{}, p1{}, p2{};
};
// Starts at p0, passes through q1 and q2, ends at p3.
struct Curve {
  ShapePoint p0{}, q1{}, q2{}, p3{};
};
}  // namespace shape

// The variant index is the stored kind: 0 line, 1 ellipse, 2 rectangle,
// 3 polygon, 4 rotated ellipse, 5 arc, 6 curve.
using RecognisedShape = std::variant<shape::Line, shape::Ellipse, shape::Rectangle, shape::Polygon,
                                     shape::RotatedEllipse, shape::Arc, shape::Curve>;

struct ShapeOutline {
  std::vector<ShapePoint> points;
  bool closed = false;  // the last point joins the first
};

// Samples on a closed ellipse and the most an arc uses.
inline constexpr std::uint32_t kShapeEllipseSamples = 96;

// Box corners (a.x, a.y), (b.x, a.y), (b.x, b.y), (a.x, b.y); the rotated
// box's corners; a polygon's points; the points an arc or curve was built through.
std::vector<ShapePoint> shape_control_points(const RecognisedShape& shape);

// The outline. Degenerate arcs (three points almost on a line) and curves
// with a non-finite length fall back to their straight points, open.
ShapeOutline shape_outline_points(const RecognisedShape& shape);

}  // namespace tamsel::render
