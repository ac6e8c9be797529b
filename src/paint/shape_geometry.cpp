#include "paint/shape_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tamsel::paint {

namespace {

constexpr float kGeomTau = 2.0f * std::numbers::pi_v<float>;
constexpr float kGeom15Degrees = std::numbers::pi_v<float> / 12.0f;

Vec2 rotate_about(Vec2 p, Vec2 pivot, float c, float s) {
  const float dx = p.x - pivot.x, dy = p.y - pivot.y;
  return {pivot.x + dx * c - dy * s, pivot.y + dx * s + dy * c};
}

std::array<Vec2, 4> box_corners(Vec2 a, Vec2 b) { return {{{a.x, a.y}, {b.x, a.y}, {b.x, b.y}, {a.x, b.y}}}; }

std::array<Vec2, 4> rotated_box_corners(const GeomRotatedEllipse& e) {
  const float c = std::cos(e.rotation), s = std::sin(e.rotation);
  std::array<Vec2, 4> out;
  const float sx[4] = {-1, 1, 1, -1}, sy[4] = {-1, -1, 1, 1};
  for (int i = 0; i < 4; ++i) {
    const float lx = sx[i] * e.rx, ly = sy[i] * e.ry;
    out[i] = {e.cx + lx * c - ly * s, e.cy + lx * s + ly * c};
  }
  return out;
}

std::vector<Vec2> ellipse_points(float cx, float cy, float rx, float ry, float rotation) {
  const float c = std::cos(rotation), s = std::sin(rotation);
  std::vector<Vec2> out(kEllipseOutlinePoints);
  for (std::size_t i = 0; i < kEllipseOutlinePoints; ++i) {
    const float t = kGeomTau * static_cast<float>(i) / static_cast<float>(kEllipseOutlinePoints);
    const float lx = rx * std::cos(t), ly = ry * std::sin(t);
    out[i] = {cx + lx * c - ly * s, cy + lx * s + ly * c};
  }
  return out;
}

// Segments for a path of this length: one per 4 canvas pixels within the limits.
std::size_t geom_segments_for(float length, std::size_t lo, std::size_t hi) {
  if (!std::isfinite(length) || length <= 0) return lo;
  return std::clamp(static_cast<std::size_t>(std::ceil(length / 4.0f)), lo, hi);
}

std::vector<Vec2> arc_points(const GeomArc& a) {
  const Vec2 p0 = a.start, p1 = a.through, p2 = a.end;
  const float d = 2 * (p0.x * (p1.y - p2.y) + p1.x * (p2.y - p0.y) + p2.x * (p0.y - p1.y));
  const float chord = std::hypot(p1.x - p0.x, p1.y - p0.y) + std::hypot(p2.x - p1.x, p2.y - p1.y);
  if (!(std::fabs(d) > 1e-6f * std::max(chord * chord, 1.0f))) return {p0, p1, p2};  // collinear: the polyline
  const float s0 = p0.x * p0.x + p0.y * p0.y, s1 = p1.x * p1.x + p1.y * p1.y, s2 = p2.x * p2.x + p2.y * p2.y;
  const Vec2 c{(s0 * (p1.y - p2.y) + s1 * (p2.y - p0.y) + s2 * (p0.y - p1.y)) / d,
               (s0 * (p2.x - p1.x) + s1 * (p0.x - p2.x) + s2 * (p1.x - p0.x)) / d};
  const float r = std::hypot(p0.x - c.x, p0.y - c.y);
  const float a0 = std::atan2(p0.y - c.y, p0.x - c.x);
  const auto ccw_from_start = [&](Vec2 p) {
    float v = std::atan2(p.y - c.y, p.x - c.x) - a0;
    while (v < 0) v += kGeomTau;
    while (v >= kGeomTau) v -= kGeomTau;
    return v;
  };
  const float to_through = ccw_from_start(p1), to_end = ccw_from_start(p2);
  const float sweep = to_through <= to_end ? to_end : to_end - kGeomTau;
  const std::size_t n =
      std::clamp(static_cast<std::size_t>(std::ceil(std::fabs(sweep) / kGeomTau * 96.0f)), std::size_t{8}, std::size_t{96});
  std::vector<Vec2> out(n + 1);
  for (std::size_t i = 0; i <= n; ++i) {
    const float t = a0 + sweep * static_cast<float>(i) / static_cast<float>(n);
    out[i] = {c.x + r * std::cos(t), c.y + r * std::sin(t)};
  }
  out.front() = p0;
  out.back() = p2;
  return out;
}

std::vector<Vec2> curve_points(const GeomCurve& cv) {
  const auto& p = cv.points;
  float length = 0;
  for (int i = 0; i < 3; ++i) length += std::hypot(p[i + 1].x - p[i].x, p[i + 1].y - p[i].y);
  const std::size_t n = geom_segments_for(length, 16, 192);
  std::vector<Vec2> out(n + 1);
  for (std::size_t i = 0; i <= n; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(n);
    // Lagrange weights over the nodes 0, 1/3, 2/3, 1.
    const float a = t, b = t - 1.0f / 3, c = t - 2.0f / 3, d = t - 1;
    const float w[4] = {-4.5f * b * c * d, 13.5f * a * c * d, -13.5f * a * b * d, 4.5f * a * b * c};
    Vec2 q{0, 0};
    for (int k = 0; k < 4; ++k) q = {q.x + w[k] * p[k].x, q.y + w[k] * p[k].y};
    out[i] = q;
  }
  return out;
}

}  // namespace

ShapeOutline shape_outline_points(const ShapeGeometry& shape) {
  return std::visit(
      [](const auto& g) -> ShapeOutline {
        using T = std::decay_t<decltype(g)>;
        if constexpr (std::is_same_v<T, GeomLine>) {
          return {{g.p0, g.p1}, false};
        } else if constexpr (std::is_same_v<T, GeomEllipse>) {
          return {ellipse_points((g.a.x + g.b.x) / 2, (g.a.y + g.b.y) / 2, std::fabs(g.b.x - g.a.x) / 2,
                                 std::fabs(g.b.y - g.a.y) / 2, 0),
                  true};
        } else if constexpr (std::is_same_v<T, GeomRectangle>) {
          const auto c = box_corners(g.a, g.b);
          return {{c.begin(), c.end()}, true};
        } else if constexpr (std::is_same_v<T, GeomPolygon>) {
          return {g.vertices, true};
        } else if constexpr (std::is_same_v<T, GeomRotatedEllipse>) {
          return {ellipse_points(g.cx, g.cy, g.rx, g.ry, g.rotation), true};
        } else if constexpr (std::is_same_v<T, GeomArc>) {
          return {arc_points(g), false};
        } else {
          return {curve_points(g), false};
        }
      },
      shape);
}

std::vector<StrokeSample> shape_stroke_samples(const ShapeOutline& outline) {
  constexpr float kShapeSampleStep = 2.0f;
  std::vector<Vec2> pts = outline.points;
  if (outline.closed && pts.size() > 1) pts.push_back(pts.front());
  std::vector<StrokeSample> out;
  const auto add = [&out](Vec2 p) {
    StrokeSample s;
    s.x = p.x;
    s.y = p.y;
    s.pressure = 1.0f;
    s.time = 0.001 * static_cast<double>(out.size());
    out.push_back(s);
  };
  for (std::size_t i = 0; i < pts.size(); ++i) {
    if (i > 0) {
      const Vec2 a = pts[i - 1], b = pts[i];
      const float len = std::hypot(b.x - a.x, b.y - a.y);
      const int steps = std::isfinite(len) ? std::min(static_cast<int>(len / kShapeSampleStep), 1 << 16) : 0;
      for (int k = 1; k < steps; ++k) {
        const float t = static_cast<float>(k) / static_cast<float>(steps);
        add({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
      }
    }
    add(pts[i]);
  }
  return out;
}

std::vector<Vec2> shape_control_points(const ShapeGeometry& shape) {
  return std::visit(
      [](const auto& g) -> std::vector<Vec2> {
        using T = std::decay_t<decltype(g)>;
        if constexpr (std::is_same_v<T, GeomLine>) {
          return {g.p0, g.p1};
        } else if constexpr (std::is_same_v<T, GeomEllipse> || std::is_same_v<T, GeomRectangle>) {
          const auto c = box_corners(g.a, g.b);
          return {c.begin(), c.end()};
        } else if constexpr (std::is_same_v<T, GeomPolygon>) {
          return g.vertices;
        } else if constexpr (std::is_same_v<T, GeomRotatedEllipse>) {
          const auto c = rotated_box_corners(g);
          return {c.begin(), c.end()};
        } else if constexpr (std::is_same_v<T, GeomArc>) {
          return {g.start, g.through, g.end};
        } else {
          return {g.points.begin(), g.points.end()};
        }
      },
      shape);
}

ShapeGeometry rotate_shape_geometry(const ShapeGeometry& shape, Vec2 pivot, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  const auto turn = [&](Vec2 p) { return rotate_about(p, pivot, c, s); };
  return std::visit(
      [&](const auto& g) -> ShapeGeometry {
        using T = std::decay_t<decltype(g)>;
        if constexpr (std::is_same_v<T, GeomLine>) {
          return GeomLine{turn(g.p0), turn(g.p1)};
        } else if constexpr (std::is_same_v<T, GeomEllipse>) {
          const Vec2 centre = turn({(g.a.x + g.b.x) / 2, (g.a.y + g.b.y) / 2});
          return GeomRotatedEllipse{centre.x, centre.y, std::fabs(g.b.x - g.a.x) / 2, std::fabs(g.b.y - g.a.y) / 2,
                                    angle};
        } else if constexpr (std::is_same_v<T, GeomRectangle>) {
          GeomPolygon p;
          for (const Vec2& corner : box_corners(g.a, g.b)) p.vertices.push_back(turn(corner));
          return p;
        } else if constexpr (std::is_same_v<T, GeomPolygon>) {
          GeomPolygon p;
          for (const Vec2& v : g.vertices) p.vertices.push_back(turn(v));
          return p;
        } else if constexpr (std::is_same_v<T, GeomRotatedEllipse>) {
          const Vec2 centre = turn({g.cx, g.cy});
          return GeomRotatedEllipse{centre.x, centre.y, g.rx, g.ry, g.rotation + angle};
        } else if constexpr (std::is_same_v<T, GeomArc>) {
          return GeomArc{turn(g.start), turn(g.through), turn(g.end)};
        } else {
          GeomCurve out;
          for (int i = 0; i < 4; ++i) out.points[i] = turn(g.points[i]);
          return out;
        }
      },
      shape);
}

float snap_angle_to_15_degrees(float angle) { return std::round(angle / kGeom15Degrees) * kGeom15Degrees; }

void regularize_recognized_shape(StrokeShape& shape) {
  if (auto* l = std::get_if<ShapeLine>(&shape)) {
    const float length = std::hypot(l->x1 - l->x0, l->y1 - l->y0);
    if (!(length >= 0.001f)) return;
    const float angle = snap_angle_to_15_degrees(std::atan2(l->y1 - l->y0, l->x1 - l->x0));
    l->x1 = l->x0 + length * std::cos(angle);
    l->y1 = l->y0 + length * std::sin(angle);
  } else if (auto* e = std::get_if<ShapeEllipse>(&shape)) {
    e->rx = e->ry = (e->rx + e->ry) / 2;
  } else if (auto* re = std::get_if<ShapeRotatedEllipse>(&shape)) {
    re->radius_along = re->radius_across = (re->radius_along + re->radius_across) / 2;
  } else if (auto* r = std::get_if<ShapeRectangle>(&shape)) {
    const float w = r->max_x - r->min_x, h = r->max_y - r->min_y;
    const float side = std::isnan(w) ? h : std::isnan(h) ? w : std::min(w, h);
    r->max_x = r->min_x + side;
    r->max_y = r->min_y + side;
  }
}

ShapeGeometry geometry_of_recognized_shape(const StrokeShape& shape) {
  return std::visit(
      [](const auto& s) -> ShapeGeometry {
        using T = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<T, ShapeLine>) {
          return GeomLine{{s.x0, s.y0}, {s.x1, s.y1}};
        } else if constexpr (std::is_same_v<T, ShapeEllipse>) {
          return GeomEllipse{{s.cx - s.rx, s.cy - s.ry}, {s.cx + s.rx, s.cy + s.ry}};
        } else if constexpr (std::is_same_v<T, ShapeRectangle>) {
          return GeomRectangle{{s.min_x, s.min_y}, {s.max_x, s.max_y}};
        } else if constexpr (std::is_same_v<T, ShapePolygon>) {
          return GeomPolygon{s.vertices};
        } else if constexpr (std::is_same_v<T, ShapeRotatedEllipse>) {
          return GeomRotatedEllipse{s.cx, s.cy, s.radius_along, s.radius_across, s.angle};
        } else {
          return GeomArc{s.first, s.middle, s.last};
        }
      },
      shape);
}

}  // namespace tamsel::paint
