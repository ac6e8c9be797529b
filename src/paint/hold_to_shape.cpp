#include "paint/hold_to_shape.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "paint/pressure_curve.h"

namespace tamsel::paint {

void start_hold_tracking(HoldToShapeTracker& t, Vec2 press, Instant now) {
  t.points.assign(1, press);
  t.pressure_sum = 0;
  t.pressure_count = 0;
  t.rest_anchor = press;
  t.hold_start = now;
}

void track_hold_point(HoldToShapeTracker& t, Vec2 p, float pressure, float view_scale, Instant now) {
  if (!t.hold_start) return;
  const bool far_enough =
      t.points.empty() || !(std::hypot(p.x - t.points.back().x, p.y - t.points.back().y) <= kHoldShapePointSpacing);
  if (far_enough) {
    if (t.points.size() >= kHoldShapeMaxPoints) {
      t.hold_start.reset();
      return;
    }
    t.points.push_back(p);
    t.pressure_sum += pressure;
    t.pressure_count += 1;
  }
  const float radius = kHoldShapeRestScreenRadius / std::max(view_scale, 0.01f);
  if (!(std::hypot(p.x - t.rest_anchor.x, p.y - t.rest_anchor.y) <= radius)) {
    t.rest_anchor = p;
    t.hold_start = now;
  }
}

bool hold_rest_elapsed(const HoldToShapeTracker& t, Instant now) {
  if (!t.hold_start) return false;
  return std::max(Duration::zero(), now - *t.hold_start) >= kHoldShapeRest;
}

bool stroke_extent_allows_shape(std::span<const Vec2> points, float view_scale) {
  if (points.empty()) return false;
  float x0 = std::numeric_limits<float>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  for (const Vec2& p : points) {
    if (!std::isnan(p.x)) x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
    if (!std::isnan(p.y)) y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  }
  const float scale = std::isfinite(view_scale) && view_scale > 0 ? view_scale : 1.0f;
  const float diagonal = std::hypot(x1 - x0, y1 - y0) * scale;
  return std::isfinite(diagonal) && diagonal >= kHoldShapeMinScreenDiagonal;
}

float hold_shape_stroke_width(const BrushData& brush, const HoldToShapeTracker& t) {
  const float size = std::max(brush.size, 0.0f);
  if (t.pressure_count == 0) return brush.size;
  if (!brush.size_dynamics.by_pressure) return size;
  const float mean = t.pressure_sum / static_cast<float>(t.pressure_count);
  const float p = eval_pressure_curve(brush.size_dynamics.curve, mean);
  const float m = std::clamp(brush.size_dynamics.minimum, 0.0f, 1.0f);
  return size * (m + (1 - m) * p);
}

}  // namespace tamsel::paint
