#include "paint/shape_recognition.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace tamsel::paint {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTwoPi = 2 * kPi;

float dist(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

float segment_distance(Vec2 p, Vec2 a, Vec2 b, float* t_out = nullptr) {
  const float ex = b.x - a.x, ey = b.y - a.y;
  const float l2 = ex * ex + ey * ey;
  float t = 0;
  if (l2 > 0) t = std::clamp(((p.x - a.x) * ex + (p.y - a.y) * ey) / l2, 0.0f, 1.0f);
  if (t_out) *t_out = t;
  return std::hypot(p.x - (a.x + t * ex), p.y - (a.y + t * ey));
}

float wrap_angle(float d) {
  if (d > kPi) d -= kTwoPi;
  if (d < -kPi) d += kTwoPi;
  return d;
}

float fclamp(float v, float lo, float hi) { return std::min(hi, std::max(lo, v)); }

}  // namespace

std::vector<Vec2> simplify_polyline(std::span<const Vec2> pts, float eps) {
  if (pts.size() < 3) return {pts.begin(), pts.end()};
  std::vector<bool> keep(pts.size(), false);
  keep.front() = keep.back() = true;
  std::vector<std::pair<std::size_t, std::size_t>> work{{0, pts.size() - 1}};
  while (!work.empty()) {
    const auto [i, j] = work.back();
    work.pop_back();
    if (j < i + 2) continue;
    float best = -1;
    std::size_t k = i + 1;
    for (std::size_t m = i + 1; m < j; ++m) {
      const float d = segment_distance(pts[m], pts[i], pts[j]);
      if (d > best) {
        best = d;
        k = m;
      }
    }
    if (best > eps) {
      keep[k] = true;
      work.emplace_back(k, j);
      work.emplace_back(i, k);
    }
  }
  std::vector<Vec2> out;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    if (keep[i]) out.push_back(pts[i]);
  }
  return out;
}

std::optional<ShapeArc> fit_open_arc_shape(std::span<const Vec2> pts, float L) {
  const std::size_t n = pts.size();
  if (n < 3) return std::nullopt;
  double mx = 0, my = 0;
  for (const Vec2& p : pts) {
    mx += p.x;
    my += p.y;
  }
  mx /= static_cast<double>(n);
  my /= static_cast<double>(n);
  double suu = 0, svv = 0, suv = 0, suuu = 0, svvv = 0, suvv = 0, svuu = 0;
  for (const Vec2& p : pts) {
    const double u = p.x - mx, v = p.y - my;
    suu += u * u;
    svv += v * v;
    suv += u * v;
    suuu += u * u * u;
    svvv += v * v * v;
    suvv += u * v * v;
    svuu += v * u * u;
  }
  const double det = suu * svv - suv * suv;
  if (std::fabs(det) < 1e-9) return std::nullopt;
  const double b1 = (suuu + suvv) / 2, b2 = (svvv + svuu) / 2;
  const double uc = (svv * b1 - suv * b2) / det, vc = (suu * b2 - suv * b1) / det;
  const double r64 = std::sqrt(uc * uc + vc * vc + (suu + svv) / static_cast<double>(n));
  const auto cx = static_cast<float>(mx + uc), cy = static_cast<float>(my + vc);
  const auto r = static_cast<float>(r64);
  if (!std::isfinite(r) || r < 5) return std::nullopt;
  float mean = 0;
  for (const Vec2& p : pts) mean += std::fabs(dist(p, {cx, cy}) - r);
  mean /= static_cast<float>(n);
  if (mean > fclamp(0.045f * L, 2.5f, 12)) return std::nullopt;
  float prev = std::atan2(pts[0].y - cy, pts[0].x - cx), total = 0;
  for (std::size_t i = 1; i < n; ++i) {
    const float a = std::atan2(pts[i].y - cy, pts[i].x - cx);
    total += wrap_angle(a - prev);
    prev = a;
  }
  if (std::fabs(total) < 0.43f || std::fabs(total) > 5.76f) return std::nullopt;
  return ShapeArc{pts[0], pts[n / 2], pts[n - 1]};
}

std::optional<ShapeCandidate> fit_rotated_ellipse_shape(std::span<const Vec2> pts, float mx, float my, float th) {
  const float c = std::cos(th), s = std::sin(th);
  float umin = INFINITY, umax = -INFINITY, vmin = INFINITY, vmax = -INFINITY;
  for (const Vec2& p : pts) {
    const float dx = p.x - mx, dy = p.y - my;
    const float u = c * dx + s * dy, v = c * dy - s * dx;
    umin = std::min(umin, u);
    umax = std::max(umax, u);
    vmin = std::min(vmin, v);
    vmax = std::max(vmax, v);
  }
  const float a = (umax - umin) / 2, b = (vmax - vmin) / 2;
  if (!(a >= 4) || !(b >= 4)) return std::nullopt;
  if (std::max(a, b) / std::min(a, b) > 8) return std::nullopt;
  const float uc = (umax + umin) / 2, vc = (vmax + vmin) / 2;
  const float cx = mx + uc * c - vc * s, cy = my + uc * s + vc * c;
  float sum = 0;
  for (const Vec2& p : pts) {
    const float dx = p.x - cx, dy = p.y - cy;
    const float u = c * dx + s * dy, v = c * dy - s * dx;
    sum += std::fabs(std::sqrt((u / a) * (u / a) + (v / b) * (v / b)) - 1);
  }
  const float score = std::min(a, b) * sum / static_cast<float>(pts.size());
  if (score > fclamp(0.035f * (a + b), 2.5f, 18)) return std::nullopt;
  return ShapeCandidate{score, ShapeRotatedEllipse{cx, cy, a, b, th}};
}

std::optional<ShapeCandidate> fit_polygon_shape(std::span<const Vec2> pts, float D) {
  if (D < 24) return std::nullopt;
  const std::size_t n = pts.size();
  if (n < 3) return std::nullopt;
  std::size_t k = 1;
  float far = 0;
  for (std::size_t i = 1; i < n; ++i) {
    const float d = dist(pts[i], pts[0]);
    if (d > far) {
      far = d;
      k = i;
    }
  }
  const float eps = fclamp(0.05f * D, 4, 14);
  std::vector<Vec2> first = simplify_polyline(pts.subspan(0, k + 1), eps);
  std::vector<Vec2> second_in(pts.begin() + static_cast<std::ptrdiff_t>(k), pts.end());
  second_in.push_back(pts[0]);
  std::vector<Vec2> second = simplify_polyline(second_in, eps);
  std::vector<Vec2> outline = first;
  for (std::size_t i = 1; i + 1 < second.size(); ++i) outline.push_back(second[i]);

  const float m = 0.06f * D;
  std::vector<Vec2> v;
  for (const Vec2& p : outline) {
    if (v.empty() || dist(p, v.back()) > m) v.push_back(p);
  }
  if (v.size() >= 4) {
    while (v.size() > 3 && dist(v.back(), v.front()) <= m) v.pop_back();
  }
  if (v.size() >= 4) {
    std::vector<Vec2> kept;
    const std::size_t q = v.size();
    for (std::size_t i = 0; i < q; ++i) {
      const Vec2 prev = v[(i + q - 1) % q], cur = v[i], next = v[(i + 1) % q];
      const float in = std::atan2(cur.y - prev.y, cur.x - prev.x);
      const float out = std::atan2(next.y - cur.y, next.x - cur.x);
      float turn = std::fabs(out - in);
      if (turn > kPi) turn = kTwoPi - turn;
      if (!(turn < 0.5f)) kept.push_back(cur);
    }
    if (kept.size() >= 3) v = std::move(kept);
  }
  if (v.size() < 3 || v.size() > 7) return std::nullopt;
  const std::size_t q = v.size();
  if (q == 4) {
    bool all_axis = true;
    for (std::size_t i = 0; i < 4; ++i) {
      const Vec2 a = v[i], b = v[(i + 1) % 4];
      float ang = std::fmod(std::atan2(b.y - a.y, b.x - a.x), kPi / 2);
      if (ang < 0) ang += kPi / 2;
      if (!(std::min(ang, kPi / 2 - ang) < 0.21f)) all_axis = false;
    }
    if (all_axis) return std::nullopt;
  }
  for (std::size_t i = 0; i < q; ++i) {
    if (dist(v[i], v[(i + 1) % q]) < m) return std::nullopt;
  }
  std::vector<float> sums(q, 0.0f);
  std::vector<int> counts(q, 0);
  float score = 0;
  for (const Vec2& p : pts) {
    std::size_t best_e = 0;
    float best_d = INFINITY, best_t = 0;
    for (std::size_t e = 0; e < q; ++e) {
      float t;
      const float d = segment_distance(p, v[e], v[(e + 1) % q], &t);
      if (d < best_d) {
        best_d = d;
        best_e = e;
        best_t = t;
      }
    }
    score += best_d;
    if (best_t >= 0.15f && best_t <= 0.85f) {
      const Vec2 a = v[best_e], b = v[(best_e + 1) % q];
      const float ex = b.x - a.x, ey = b.y - a.y;
      const float l = std::max(std::hypot(ex, ey), 0.001f);
      sums[best_e] += ((p.x - a.x) * -ey + (p.y - a.y) * ex) / l;
      ++counts[best_e];
    }
  }
  for (std::size_t e = 0; e < q; ++e) {
    if (counts[e] == 0) continue;
    const float l = dist(v[e], v[(e + 1) % q]);
    if (std::fabs(sums[e] / static_cast<float>(counts[e])) / std::max(l, 1.0f) > 0.12f) return std::nullopt;
  }
  float turning = 0;
  for (std::size_t i = 0; i < q; ++i) {
    const Vec2 prev = v[(i + q - 1) % q], cur = v[i], next = v[(i + 1) % q];
    turning += wrap_angle(std::atan2(next.y - cur.y, next.x - cur.x) - std::atan2(cur.y - prev.y, cur.x - prev.x));
  }
  if (std::fabs(std::fabs(turning) - kTwoPi) > 1.8849557f) return std::nullopt;
  return ShapeCandidate{score / static_cast<float>(pts.size()), ShapePolygon{std::move(v)}};
}

std::optional<StrokeShape> recognize_stroke_shape(std::span<const Vec2> pts) {
  const std::size_t n = pts.size();
  if (n < 8) return std::nullopt;
  float L = 0;
  for (std::size_t i = 1; i < n; ++i) L += dist(pts[i], pts[i - 1]);
  if (!(L >= 12)) return std::nullopt;
  float minx = INFINITY, miny = INFINITY, maxx = -INFINITY, maxy = -INFINITY;
  float mx = 0, my = 0;
  for (const Vec2& p : pts) {
    minx = std::min(minx, p.x);
    miny = std::min(miny, p.y);
    maxx = std::max(maxx, p.x);
    maxy = std::max(maxy, p.y);
    mx += p.x;
    my += p.y;
  }
  const float w = maxx - minx, h = maxy - miny;
  const float D = std::sqrt(w * w + h * h);
  if (!(D >= 10)) return std::nullopt;
  mx /= static_cast<float>(n);
  my /= static_cast<float>(n);
  float sxx = 0, syy = 0, sxy = 0;
  for (const Vec2& p : pts) {
    sxx += (p.x - mx) * (p.x - mx);
    syy += (p.y - my) * (p.y - my);
    sxy += (p.x - mx) * (p.y - my);
  }
  const float th = std::atan2(2 * sxy, sxx - syy) / 2;
  const float c = std::cos(th), s = std::sin(th);
  auto axis = [&](Vec2 p) { return (p.x - mx) * c + (p.y - my) * s; };
  float umin = INFINITY, umax = -INFINITY;
  for (const Vec2& p : pts) {
    umin = std::min(umin, axis(p));
    umax = std::max(umax, axis(p));
  }
  const float T = std::max(0.08f * (umax - umin), 5.0f);
  enum class Dir { undecided, rising, falling } dir = Dir::undecided;
  float e = axis(pts[0]);
  int reversals = 0;
  for (std::size_t i = 1; i < n; ++i) {
    const float u = axis(pts[i]);
    switch (dir) {
      case Dir::undecided:
        if (std::fabs(u - e) > T) {
          dir = u <= e ? Dir::falling : Dir::rising;
          e = u;
        }
        break;
      case Dir::rising:
        if (u > e) {
          e = u;
        } else if (e - u > T) {
          ++reversals;
          dir = Dir::falling;
          e = u;
        }
        break;
      case Dir::falling:
        if (u < e) {
          e = u;
        } else if (u - e > T) {
          ++reversals;
          dir = Dir::rising;
          e = u;
        }
        break;
    }
  }
  if (reversals > 3) return std::nullopt;
  float mean_dev = 0, max_dev = 0;
  for (const Vec2& p : pts) {
    const float d = std::fabs((p.y - my) * c - (p.x - mx) * s);
    mean_dev += d;
    max_dev = std::max(max_dev, d);
  }
  mean_dev /= static_cast<float>(n);
  if (reversals <= 1 && mean_dev <= fclamp(0.03f * L, 2.5f, 12) && max_dev <= std::max(0.06f * L, 8.0f)) {
    return ShapeLine{mx + umin * c, my + umin * s, mx + umax * c, my + umax * s};
  }
  if (dist(pts[0], pts[n - 1]) > 0.3f * L) {
    if (auto arc = fit_open_arc_shape(pts, L)) return *arc;
    return std::nullopt;
  }
  if (w < 6 || h < 6) return std::nullopt;
  std::vector<ShapeCandidate> cands;
  {
    const float cx = (minx + maxx) / 2, cy = (miny + maxy) / 2, rx = w / 2, ry = h / 2;
    float sum = 0;
    for (const Vec2& p : pts) {
      const float a = (p.x - cx) / rx, b = (p.y - cy) / ry;
      sum += std::fabs(std::sqrt(a * a + b * b) - 1);
    }
    const float score = std::min(rx, ry) * sum / static_cast<float>(n);
    if (score <= fclamp(0.06f * (rx + ry), 3, 22)) cands.push_back({score, ShapeEllipse{cx, cy, rx, ry}});
  }
  {
    const Vec2 c0{minx, miny}, c1{maxx, miny}, c2{maxx, maxy}, c3{minx, maxy};
    float sum = 0;
    for (const Vec2& p : pts) {
      sum += std::min({segment_distance(p, c0, c1), segment_distance(p, c1, c2), segment_distance(p, c2, c3),
                       segment_distance(p, c3, c0)});
    }
    const float score = sum / static_cast<float>(n);
    if (score <= fclamp(0.06f * (w + h), 3, 22)) cands.push_back({score, ShapeRectangle{minx, miny, maxx, maxy}});
  }
  if (auto poly = fit_polygon_shape(pts, D)) cands.push_back(std::move(*poly));
  if (auto rot = fit_rotated_ellipse_shape(pts, mx, my, th)) cands.push_back(std::move(*rot));
  if (cands.empty()) return std::nullopt;
  std::size_t best = 0;
  for (std::size_t i = 1; i < cands.size(); ++i) {
    if (cands[i].score < cands[best].score) best = i;
  }
  return std::move(cands[best].shape);
}

}  // namespace tamsel::paint
