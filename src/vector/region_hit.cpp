#include "vector/region_hit.h"

#include <algorithm>

namespace tamsel::vector {

namespace {

// Even-odd parity over every contour: an edge counts when exactly one end lies
// below y and it crosses that height to the right of x.
bool region_contains_point(const CutRegion& region, double x, double y) {
  bool inside = false;
  for (const auto& contour : region.contours) {
    if (contour.size() < 3) continue;
    for (std::size_t j = 0; j < contour.size(); ++j) {
      const RegionPoint& a = contour[j == 0 ? contour.size() - 1 : j - 1];
      const RegionPoint& b = contour[j];
      if ((a.y > y) == (b.y > y)) continue;
      const double cross_x = a.x + (y - a.y) / (b.y - a.y) * (b.x - a.x);
      if (cross_x > x) inside = !inside;
    }
  }
  return inside;
}

}  // namespace

std::optional<std::uint64_t> topmost_region_at_point(const std::vector<CutRegion>& regions, double x, double y) {
  std::optional<std::uint64_t> best;
  for (const CutRegion& region : regions) {
    if (region.values.empty() || !region_contains_point(region, x, y)) continue;
    const std::uint64_t top = *std::max_element(region.values.begin(), region.values.end());
    if (!best || top > *best) best = top;
  }
  return best;
}

}  // namespace tamsel::vector
