#include "paint/dab_geometry.h"

#include <algorithm>
#include <cmath>

namespace tamsel::paint {

namespace {
constexpr float kTiny = 0.000001f;

Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
float length(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }
bool finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

float auto_coefficient(const BrushData& b) {
  float g = b.auto_spacing_coefficient;
  if (!std::isfinite(g)) return 1.0f;
  return std::clamp(g, 0.25f, 2.0f);
}

struct Ellipse {
  float major = 0, minor = 0;  // spacing axes
  float a = 0, b = 0;          // unscaled dab axes A', B'
};

Ellipse spacing_ellipse(const BrushData& br, float diameter, float roundness) {
  Ellipse e;
  e.a = std::isfinite(diameter) ? std::max(diameter, 0.0f) : 0.0f;
  float r = roundness;
  r = std::isnan(r) ? 0.05f : std::clamp(r, 0.05f, 1.0f);
  float bb = e.a * r;
  e.b = std::isfinite(bb) ? std::max(bb, 0.0f) : 0.0f;
  if (br.auto_spacing) {
    const float g = auto_coefficient(br);
    e.major = g * (e.a < 1 ? e.a : std::sqrt(e.a));
    e.minor = g * (e.b < 1 ? e.b : std::sqrt(e.b));
  } else {
    e.major = e.a * br.spacing;
    e.minor = e.b * br.spacing;
  }
  e.major = std::max(e.major, 0.5f);
  e.minor = std::max(e.minor, 0.5f);
  return e;
}

Vec2 lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }
Vec2 mid(Vec2 a, Vec2 b) { return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f}; }
}  // namespace

float dynamics_factor(const BrushDynamics& d, float p) {
  if (!d.by_pressure) return 1.0f;
  const float m = std::clamp(d.minimum, 0.0f, 1.0f);
  return m + (1 - m) * eval_pressure_curve(d.curve, p);
}

bool uses_elliptical_spacing(const BrushData& b) {
  if (b.ribbon && b.has_tip_image()) return false;
  return b.auto_spacing || b.roundness < 1;
}

float dab_size_for_pressure(const BrushData& b, float pressure) {
  const float d = std::max(b.size, 0.0f) * dynamics_factor(b.size_dynamics, pressure);
  if (b.ribbon && b.has_tip_image()) {
    const float s = d * b.spacing;
    return std::isnan(s) ? 1.0f : std::max(s, 1.0f);
  }
  const float dd = (std::isfinite(d) && d > 0) ? d : 0.0f;
  float step = b.auto_spacing ? auto_coefficient(b) * (dd < 1 ? dd : std::sqrt(dd)) : dd * b.spacing;
  if (!(step >= 0.5f)) step = 0.5f;
  return step;
}

SpacingStep dab_step_along_segment(const BrushData& b, float diameter, float roundness, Vec2 v, float theta) {
  const Ellipse e = spacing_ellipse(b, diameter, roundness);
  const float L = length(v);
  if (!std::isfinite(theta) || !(L > kTiny) || !std::isfinite(L)) {
    return {e.major, e.major / std::max(e.a, kTiny)};
  }
  const Vec2 u = v * (1.0f / L);
  const float c = std::cos(theta), s = std::sin(theta);
  const float p = c * u.x + s * u.y;
  const float q = c * u.y - s * u.x;
  const float k1 = p * p / (e.major * e.major) + q * q / (e.minor * e.minor);
  const float d1 = (std::isfinite(k1) && k1 > 0) ? 1.0f / std::sqrt(k1) : e.major;
  const float a2 = std::max(e.a, kTiny), b2 = std::max(e.b, kTiny);
  const float k2 = p * p / (a2 * a2) + q * q / (b2 * b2);
  float d2 = 1.0f / std::sqrt(k2);
  if (!(std::isfinite(k2) && k2 > 0 && std::isfinite(d2) && d2 > 0)) d2 = a2;
  float ratio = d1 / std::max(d2, kTiny);
  if (!std::isfinite(ratio)) ratio = 1.0f;
  return {d1, ratio};
}

std::optional<float> ellipse_exit_fraction(const BrushData& b, float diameter, float roundness, float theta,
                                           Vec2 o, Vec2 d) {
  if (!finite(o) || !finite(d) || !std::isfinite(theta)) return std::nullopt;
  const Ellipse e = spacing_ellipse(b, diameter, roundness);
  const float c = std::cos(theta), s = std::sin(theta);
  const float du = c * d.x + s * d.y, dv = c * d.y - s * d.x;
  const float ou = c * o.x + s * o.y, ov = c * o.y - s * o.x;
  const float M2 = e.major * e.major, m2 = e.minor * e.minor;
  const float a = du * du / M2 + dv * dv / m2;
  if (!std::isfinite(a) || a <= 1e-12f) return std::nullopt;
  const float cc = ou * ou / M2 + ov * ov / m2 - 1.0f;
  if (cc >= 0) return 0.0f;
  const float bq = 2.0f * (ou * du / M2 + ov * dv / m2);
  const float disc = bq * bq - 4 * a * cc;
  if (!std::isfinite(disc) || disc < 0) return std::nullopt;
  const float lambda = (std::sqrt(disc) - bq) / (2 * a);
  if (!std::isfinite(lambda) || lambda < 0 || lambda > 1) return std::nullopt;
  return lambda;
}

Vec2 catmull_rom_point_at(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, float t1, float t2, float t3, float t) {
  const float t0 = 0.0f;
  auto blend = [](Vec2 a, Vec2 b, float ta, float tb, float tt) {
    const float w = tb - ta;
    return a * ((tb - tt) / w) + b * ((tt - ta) / w);
  };
  const Vec2 a1 = blend(p0, p1, t0, t1, t);
  const Vec2 a2 = blend(p1, p2, t1, t2, t);
  const Vec2 a3 = blend(p2, p3, t2, t3, t);
  const Vec2 b1 = blend(a1, a2, t0, t2, t);
  const Vec2 b2 = blend(a2, a3, t1, t3, t);
  return blend(b1, b2, t1, t2, t);
}

BezierPiece catmull_rom_segment_bezier(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, float t1, float t2, float t3,
                                       Vec2 start) {
  const Vec2 q1 = catmull_rom_point_at(p0, p1, p2, p3, t1, t2, t3, t1 + (t2 - t1) / 3.0f);
  const Vec2 q2 = catmull_rom_point_at(p0, p1, p2, p3, t1, t2, t3, t1 + 2.0f * (t2 - t1) / 3.0f);
  const Vec2 e = catmull_rom_point_at(p0, p1, p2, p3, t1, t2, t3, t2);
  const Vec2 x = (q1 * 27.0f - start * 8.0f - e) * (1.0f / 6.0f);
  const Vec2 y = (q2 * 27.0f - start - e * 8.0f) * (1.0f / 6.0f);
  BezierPiece piece;
  piece.start = start;
  piece.c1 = (x * 2.0f - y) * (1.0f / 3.0f);
  piece.c2 = (y * 2.0f - x) * (1.0f / 3.0f);
  piece.end = e;
  return piece;
}

std::optional<BezierPiece> catmull_rom_segment_point(std::span<const Vec2> points, std::size_t n, bool closed,
                                                     std::size_t i) {
  n = std::min(n, points.size());
  if (n < 2) return std::nullopt;
  const bool is_closed = closed && n != 2;
  if (i >= (is_closed ? n : n - 1)) return std::nullopt;
  auto at = [&](std::size_t k) -> Vec2 {
    if (k >= n) k = is_closed ? 0 : n - 1;
    return points[k];
  };
  const Vec2 p0 = points[i == 0 ? 0 : i - 1];
  const Vec2 p1 = points[i];
  const Vec2 p2 = at(i + 1);
  const Vec2 p3 = at(i + 2);
  const float t1 = std::max(std::sqrt(length(p1 - p0)), 0.0001f);
  const float t2 = t1 + std::max(std::sqrt(length(p2 - p1)), 0.0001f);
  const float t3 = t2 + std::max(std::sqrt(length(p3 - p2)), 0.0001f);
  const Vec2 start = catmull_rom_point_at(p0, p1, p2, p3, t1, t2, t3, t1);
  return catmull_rom_segment_bezier(p0, p1, p2, p3, t1, t2, t3, start);
}

std::pair<BezierPiece, BezierPiece> split_bezier_at(const BezierPiece& p, float u) {
  u = std::isnan(u) ? 0.0f : std::clamp(u, 0.0f, 1.0f);
  Vec2 ab, bc, cd, abc, bcd, m;
  if (u == 0.5f) {
    ab = mid(p.start, p.c1);
    bc = mid(p.c1, p.c2);
    cd = mid(p.c2, p.end);
    abc = mid(ab, bc);
    bcd = mid(bc, cd);
    m = mid(abc, bcd);
  } else {
    ab = lerp(p.start, p.c1, u);
    bc = lerp(p.c1, p.c2, u);
    cd = lerp(p.c2, p.end, u);
    abc = lerp(ab, bc, u);
    bcd = lerp(bc, cd, u);
    m = lerp(abc, bcd, u);
  }
  const float tm = p.t0 + (p.t1 - p.t0) * u;
  const auto depth = static_cast<uint8_t>(p.depth < 255 ? p.depth + 1 : 255);
  BezierPiece first{p.start, ab, abc, m, p.t0, tm, depth};
  BezierPiece second{m, bcd, cd, p.end, tm, p.t1, depth};
  return {first, second};
}

std::optional<FlatPoint> next_flattened_point(CurveFlattener& f) {
  while (true) {
    if (f.len == 0) return std::nullopt;
    const BezierPiece piece = f.stack[--f.len];
    bool split = false;
    if (piece.depth < 10) {
      const bool all_finite = finite(piece.start) && finite(piece.c1) && finite(piece.c2) && finite(piece.end);
      if (all_finite) {
        const Vec2 chord = piece.end - piece.start;
        const float L = length(chord);
        if (L <= kTiny) {
          split = length(piece.c1 - piece.start) > 0.25f || length(piece.c2 - piece.start) > 0.25f;
        } else {
          const Vec2 u = chord * (1.0f / L);
          const Vec2 a = piece.c1 - piece.start, b = piece.c2 - piece.start;
          const float cross_a = a.x * u.y - a.y * u.x, cross_b = b.x * u.y - b.y * u.x;
          const float proj_a = a.x * u.x + a.y * u.y, proj_b = b.x * u.x + b.y * u.y;
          const bool flat = std::fabs(cross_a) <= 0.25f && std::fabs(cross_b) <= 0.25f && proj_a >= -0.25f &&
                            proj_b <= L + 0.25f && proj_a - proj_b <= 0.25f;
          split = !flat;
          if (!split && f.dynamics_vary && std::isfinite(L)) {
            split = std::fabs(proj_a / L - 1.0f / 3.0f) > 1.0f / 32.0f ||
                    std::fabs(proj_b / L - 2.0f / 3.0f) > 1.0f / 32.0f;
          }
        }
      }
      if (!split && f.shape_varies) split = piece.t1 - piece.t0 > 1.0f / 32.0f;
    }
    if (!split) return FlatPoint{piece.t1, piece.end};
    auto [first, second] = split_bezier_at(piece, 0.5f);
    // Depth-first with depth < 10 never needs more than 11 entries.
    f.stack[f.len++] = second;
    f.stack[f.len++] = first;
  }
}

DynamicsChange dab_dynamics_changed(const BrushData& b, const DabAttributes& a, const DabAttributes& c) {
  auto both_finite_diff = [](float x, float y) { return std::isfinite(x) && std::isfinite(y) && x != y; };
  const bool pressure = both_finite_diff(a.pressure, c.pressure);
  const bool tilt = std::isfinite(a.tilt_x) && std::isfinite(a.tilt_y) && std::isfinite(c.tilt_x) &&
                    std::isfinite(c.tilt_y) && (a.tilt_x != c.tilt_x || a.tilt_y != c.tilt_y);
  const bool mult = both_finite_diff(a.size_mul, c.size_mul) || both_finite_diff(a.flow_mul, c.flow_mul);
  const bool any_pressure =
      b.size_dynamics.by_pressure || b.flow_dynamics.by_pressure || b.roundness_dynamics.by_pressure;
  const bool any_tilt =
      b.size_dynamics.tilt > 0 || b.flow_dynamics.tilt > 0 || b.roundness_dynamics.tilt > 0;
  DynamicsChange r;
  r.dynamics_vary = (pressure && any_pressure) || (tilt && (b.tip_orientation == 1 || any_tilt)) || mult;
  if (b.ribbon && b.has_tip_image()) {
    r.shape_varies = false;
  } else {
    r.shape_varies = (b.roundness < 1 || b.auto_spacing) &&
                     ((pressure && (b.size_dynamics.by_pressure || b.roundness_dynamics.by_pressure)) ||
                      (tilt && (b.tip_orientation == 1 || b.roundness_dynamics.tilt > 0)));
  }
  return r;
}

}  // namespace tamsel::paint
