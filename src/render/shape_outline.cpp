#include "render/shape_outline.h"

#include <algorithm>
#include <cmath>

namespace tamsel::render {

namespace {

constexpr float kShapeTurn = 6.2831855f;  // 2 pi in f32

// A NaN in `second` keeps `first`, so a damaged corner cannot spread.
float shape_axis_min(float first, float second) { return second < first ? second : first; }
float shape_axis_max(float first, float second) { return second > first ? second : first; }

float ellipse_turn_fraction(std::uint32_t k) {
  return static_cast<float>(k) / static_cast<float>(kShapeEllipseSamples) * kShapeTurn;
}

// The 96 samples of an ellipse of radii (rx, ry) about `centre`, turned by
// (cos, sin) = (c, s); (1, 0) leaves it axis-aligned.
std::vector<ShapePoint> sampled_shape_ellipse(ShapePoint centre, float rx, float ry, float c, float s) {
  std::vector<ShapePoint> points;
  points.reserve(kShapeEllipseSamples);
  for (std::uint32_t k = 0; k < kShapeEllipseSamples; ++k) {
    const float phi = ellipse_turn_fraction(k);
    const float u = rx * std::cos(phi), v = ry * std::sin(phi);
    points.push_back({centre[0] + c * u - s * v, centre[1] + s * u + c * v});
  }
  return points;
}

// Whole steps for a length, clamped before the conversion so that a huge or
// non-finite value cannot overflow it.
std::uint32_t shape_segment_count(float wanted, float low, float high) {
  const float n = std::ceil(wanted);
  if (!(n >= low)) return static_cast<std::uint32_t>(low);
  return static_cast<std::uint32_t>(std::min(n, high));
}

ShapeOutline shape_arc_outline(const shape::Arc& arc) {
  const auto [x0, y0] = arc.p0;
  const auto [x1, y1] = arc.p1;
  const auto [x2, y2] = arc.p2;
  const float d = 2.0f * (x0 * (y1 - y2) + x1 * (y2 - y0) + x2 * (y0 - y1));
  if (std::fabs(d) < 0.0001f) return {{arc.p0, arc.p1, arc.p2}, false};
  const float s0 = x0 * x0 + y0 * y0, s1 = x1 * x1 + y1 * y1, s2 = x2 * x2 + y2 * y2;
  const float cx = (s0 * (y1 - y2) + s1 * (y2 - y0) + s2 * (y0 - y1)) / d;
  const float cy = (s0 * (x2 - x1) + s1 * (x0 - x2) + s2 * (x1 - x0)) / d;
  const float r = std::hypot(x0 - cx, y0 - cy);
  const float a0 = std::atan2(y0 - cy, x0 - cx), a1 = std::atan2(y1 - cy, x1 - cx), a2 = std::atan2(y2 - cy, x2 - cx);
  const auto positive_turn = [](float a) {
    const float m = std::fmod(a, kShapeTurn);
    return m < 0.0f ? m + kShapeTurn : m;
  };
  const float d1 = positive_turn(a1 - a0), d2 = positive_turn(a2 - a0);
  // Through p1 with increasing angle when p1 comes first that way, else the other way round.
  const float sweep = d1 <= d2 ? d2 : d2 - kShapeTurn;
  const std::uint32_t n = shape_segment_count(std::fabs(sweep) / kShapeTurn * 96.0f, 8.0f, 96.0f);
  ShapeOutline out;
  out.points.reserve(n + 1);
  for (std::uint32_t k = 0; k <= n; ++k) {
    const float angle = a0 + sweep * (static_cast<float>(k) / static_cast<float>(n));
    out.points.push_back({cx + r * std::cos(angle), cy + r * std::sin(angle)});
  }
  return out;
}

ShapeOutline shape_curve_outline(const shape::Curve& curve) {
  const auto& [p0, q1, q2, p3] = curve;
  // The cubic through q1 at t = 1/3 and q2 at t = 2/3.
  ShapePoint c1{}, c2{};
  for (int i = 0; i < 2; ++i) {
    const float a = 27.0f * q1[i] - 8.0f * p0[i] - p3[i];
    const float b = 27.0f * q2[i] - p0[i] - 8.0f * p3[i];
    c1[i] = (2.0f * a - b) / 18.0f;
    c2[i] = (2.0f * b - a) / 18.0f;
  }
  const auto dist = [](ShapePoint u, ShapePoint v) { return std::hypot(v[0] - u[0], v[1] - u[1]); };
  const float length = dist(p0, c1) + dist(c1, c2) + dist(c2, p3);
  if (!std::isfinite(length)) return {{p0, p3}, false};
  const std::uint32_t n = shape_segment_count(length / 3.0f, 16.0f, 192.0f);
  ShapeOutline out;
  out.points.reserve(n + 1);
  for (std::uint32_t k = 0; k <= n; ++k) {
    const float t = static_cast<float>(k) / static_cast<float>(n), m = 1.0f - t;
    const float w0 = m * m * m, w1 = 3.0f * m * m * t, w2 = 3.0f * m * t * t, w3 = t * t * t;
    out.points.push_back(
        {w0 * p0[0] + w1 * c1[0] + w2 * c2[0] + w3 * p3[0], w0 * p0[1] + w1 * c1[1] + w2 * c2[1] + w3 * p3[1]});
  }
  return out;
}

std::vector<ShapePoint> shape_box_corners(ShapePoint a, ShapePoint b) { return {a, {b[0], a[1]}, b, {a[0], b[1]}}; }

}  // namespace

std::vector<ShapePoint> shape_control_points(const RecognisedShape& s) {
  struct Visitor {
    std::vector<ShapePoint> operator()(const shape::Line& l) const { return {l.start, l.end}; }
    std::vector<ShapePoint> operator()(const shape::Ellipse& e) const { return shape_box_corners(e.a, e.b); }
    std::vector<ShapePoint> operator()(const shape::Rectangle& r) const { return shape_box_corners(r.a, r.b); }
    std::vector<ShapePoint> operator()(const shape::Polygon& p) const { return p.points; }
    std::vector<ShapePoint> operator()(const shape::RotatedEllipse& e) const {
      const float c = std::cos(e.angle), sn = std::sin(e.angle);
      const auto corner = [&](float u, float v) {
        return ShapePoint{e.centre[0] + u * c - v * sn, e.centre[1] + u * sn + v * c};
      };
      return {corner(-e.rx, -e.ry), corner(e.rx, -e.ry), corner(e.rx, e.ry), corner(-e.rx, e.ry)};
    }
    std::vector<ShapePoint> operator()(const shape::Arc& a) const { return {a.p0, a.p1, a.p2}; }
    std::vector<ShapePoint> operator()(const shape::Curve& c) const { return {c.p0, c.q1, c.q2, c.p3}; }
  };
  return std::visit(Visitor{}, s);
}

ShapeOutline shape_outline_points(const RecognisedShape& s) {
  struct Visitor {
    ShapeOutline operator()(const shape::Line& l) const { return {{l.start, l.end}, false}; }
    ShapeOutline operator()(const shape::Ellipse& e) const {
      const ShapePoint centre{(e.a[0] + e.b[0]) / 2.0f, (e.a[1] + e.b[1]) / 2.0f};
      const float rx = std::fabs(e.b[0] - e.a[0]) / 2.0f, ry = std::fabs(e.b[1] - e.a[1]) / 2.0f;
      return {sampled_shape_ellipse(centre, rx, ry, 1.0f, 0.0f), true};
    }
    ShapeOutline operator()(const shape::Rectangle& r) const {
      const float x0 = shape_axis_min(r.a[0], r.b[0]), x1 = shape_axis_max(r.a[0], r.b[0]);
      const float y0 = shape_axis_min(r.a[1], r.b[1]), y1 = shape_axis_max(r.a[1], r.b[1]);
      return {shape_box_corners({x0, y0}, {x1, y1}), true};
    }
    ShapeOutline operator()(const shape::Polygon& p) const { return {p.points, true}; }
    ShapeOutline operator()(const shape::RotatedEllipse& e) const {
      return {sampled_shape_ellipse(e.centre, e.rx, e.ry, std::cos(e.angle), std::sin(e.angle)), true};
    }
    ShapeOutline operator()(const shape::Arc& a) const { return shape_arc_outline(a); }
    ShapeOutline operator()(const shape::Curve& c) const { return shape_curve_outline(c); }
  };
  return std::visit(Visitor{}, s);
}

}  // namespace tamsel::render
