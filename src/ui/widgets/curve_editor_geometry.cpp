#include "ui/widgets/curve_editor_geometry.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tamsel::ui {

using paint::CurvePoint;
using paint::PressureCurve;

namespace {

constexpr float kCurvePlotInset = 3.0f;
constexpr float kCurveNeighbourGap = 0.01f;

// Within the two bounds in whichever order they come (a broken curve may
// give them crossed); not-a-number gives the lower one.
float clamp_curve_between(float v, float a, float b) {
  const float lo = std::min(a, b);
  const float hi = std::max(a, b);
  if (std::isnan(v)) return lo;
  return std::clamp(v, lo, hi);
}

float clamp_curve_unit(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

}  // namespace

CurveEditorSize curve_editor_size(float available_width, bool large) {
  const float max_width = large ? 280.0f : 200.0f;
  const float width = std::isnan(available_width) ? 120.0f : std::clamp(available_width, 120.0f, max_width);
  return {width, large ? 140.0f : 96.0f};
}

CurvePlot CurvePlot::inside(float rect_left, float rect_top, float rect_right, float rect_bottom) {
  return {rect_left + kCurvePlotInset, rect_top + kCurvePlotInset, rect_right - kCurvePlotInset,
          rect_bottom - kCurvePlotInset};
}

CurveScreenPos CurvePlot::to_screen(CurvePoint p) const {
  return {left + p.x * (right - left), bottom - p.y * (bottom - top)};
}

CurvePoint CurvePlot::from_screen(CurveScreenPos pointer) const {
  return {clamp_curve_unit((pointer.x - left) / (right - left)), clamp_curve_unit((bottom - pointer.y) / (bottom - top))};
}

std::optional<std::size_t> pick_curve_point(std::span<const CurvePoint> points, const CurvePlot& plot,
                                            CurveScreenPos pointer, bool large, bool interior_only) {
  const bool all = large && !interior_only;
  const std::size_t first = all ? 0 : 1;
  const std::size_t end = all ? points.size() : (points.size() > 0 ? points.size() - 1 : 0);
  std::optional<std::size_t> best;
  float best_distance = kCurvePickRadius;
  for (std::size_t i = first; i < end; ++i) {
    const CurveScreenPos at = plot.to_screen(points[i]);
    const float distance = std::hypot(at.x - pointer.x, at.y - pointer.y);
    // Strictly nearer replaces, so the earlier point wins a tie.
    if (distance <= best_distance && (!best || distance < best_distance)) {
      best = i;
      best_distance = distance;
    }
  }
  return best;
}

std::optional<std::size_t> begin_curve_drag(PressureCurve& curve, const CurvePlot& plot, CurveScreenPos pointer,
                                            bool large) {
  std::vector<CurvePoint> points = paint::pressure_curve_points(curve);
  if (const auto picked = pick_curve_point(points, plot, pointer, large)) {
    curve = PressureCurve::make_points(std::move(points));
    return picked;
  }
  if (points.size() >= kCurveMaxPoints) return std::nullopt;
  CurvePoint at = plot.from_screen(pointer);
  const auto after = std::find_if(points.begin(), points.end(), [&](const CurvePoint& p) { return p.x > at.x; });
  if (after == points.begin() || after == points.end()) return std::nullopt;
  const std::size_t index = static_cast<std::size_t>(after - points.begin());
  if (large) at.y = clamp_curve_between(at.y, points[index - 1].y, points[index].y);
  points.insert(after, at);
  curve = PressureCurve::make_points(std::move(points));
  return index;
}

bool drag_curve_point(PressureCurve& curve, std::size_t index, CurvePoint target, bool large) {
  if (curve.kind != PressureCurve::Kind::points) return false;
  std::vector<CurvePoint>& points = curve.points;
  const std::size_t n = points.size();
  if (n < 2 || index >= n) return false;
  CurvePoint moved;
  if (index == 0) {
    if (!large) return false;
    const float x1 = points[1].x;
    moved = {clamp_curve_between(target.x, 0.0f, x1 - std::min(0.25f * x1, kCurveNeighbourGap)), 0.0f};
  } else if (index == n - 1) {
    if (!large) return false;
    const float xp = points[n - 2].x;
    moved = {clamp_curve_between(target.x, xp + std::min(0.25f * (1.0f - xp), kCurveNeighbourGap), 1.0f), 1.0f};
  } else {
    const CurvePoint before = points[index - 1];
    const CurvePoint after = points[index + 1];
    const float gap = large ? std::min(0.25f * (after.x - before.x), kCurveNeighbourGap) : kCurveNeighbourGap;
    moved.x = clamp_curve_between(target.x, before.x + gap, after.x - gap);
    moved.y = large ? clamp_curve_between(target.y, before.y, after.y) : clamp_curve_unit(target.y);
  }
  if (moved == points[index]) return false;
  points[index] = moved;
  return true;
}

bool remove_curve_point(PressureCurve& curve, const CurvePlot& plot, CurveScreenPos pointer, bool large) {
  if (curve.kind != PressureCurve::Kind::points || curve.points.size() < 3) return false;
  const auto picked = pick_curve_point(curve.points, plot, pointer, large, /*interior_only=*/true);
  if (!picked) return false;
  curve.points.erase(curve.points.begin() + static_cast<std::ptrdiff_t>(*picked));
  if (!large && curve.points.size() == 2) curve = PressureCurve::make_gamma(1.0f);
  return true;
}

}  // namespace tamsel::ui
