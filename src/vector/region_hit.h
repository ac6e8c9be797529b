#pragma once
// Which cut region lies under a point (the Shape Builder's hit test): a
// region holds closed contours and the stacking numbers of the objects it
// came from; the even-odd rule decides whether it contains the point.
//
// Pure; any thread.

#include <cstdint>
#include <optional>
#include <vector>

namespace tamsel::vector {

struct RegionPoint {
  double x = 0;
  double y = 0;
};

struct CutRegion {
  std::vector<std::vector<RegionPoint>> contours;  // each closed; fewer than 3 points contain nothing
  std::vector<std::uint64_t> values;               // the stacking numbers; empty: the region is ignored
};

// The greatest stacking number over the regions that contain (x, y), or none.
std::optional<std::uint64_t> topmost_region_at_point(const std::vector<CutRegion>& regions, double x, double y);

}  // namespace tamsel::vector
