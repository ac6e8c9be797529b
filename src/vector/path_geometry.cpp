#include "vector/path_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "common/number_text.h"

namespace tamsel::vector {

Result<std::string> format_path_point(const PathAffine& m, float x, float y) {
  const float px = m.a * x + m.c * y + m.e;
  const float py = m.b * x + m.d * y + m.f;
  if (!std::isfinite(px) || !std::isfinite(py)) return make_error(ErrorCode::invalid, "Non-finite vector path");
  return format_trimmed_number(px) + " " + format_trimmed_number(py);
}

void append_half_circle_points(std::vector<std::array<float, 2>>& points, double cx, double cy, double ux,
                               double uy, double r) {
  if (!(r > 0.0)) return;
  const double theta = std::acos(1.0 - 0.1 / std::max(r, 0.1));
  const double steps = std::ceil(std::numbers::pi / theta);
  std::uint32_t n = steps >= 512.0 ? 512u : static_cast<std::uint32_t>(steps);
  if (n < 5) n = 4;
  for (std::uint32_t i = 1; i < n; ++i) {
    const double phi = static_cast<double>(i) * std::numbers::pi / static_cast<double>(n);
    const double cos_phi = std::cos(phi);
    const double sin_phi = std::sin(phi);
    points.push_back({static_cast<float>(cx + r * (ux * cos_phi + uy * sin_phi)),
                      static_cast<float>(cy + r * (uy * cos_phi - ux * sin_phi))});
  }
}

void FlattenedPolygonCollector::move_to(double x, double y) {
  if (current.size() >= 3) polygons.push_back(std::move(current));
  current.clear();
  current.push_back({x, y});
}

void FlattenedPolygonCollector::line_to(double x, double y) { current.push_back({x, y}); }

}  // namespace tamsel::vector
