// The Shape Builder's region hit test.
#include "vector/region_hit.h"

#include <gtest/gtest.h>

namespace tamsel::vector {
namespace {

CutRegion square_region(double x0, double y0, double side, std::vector<std::uint64_t> values) {
  return CutRegion{{{{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}}}, std::move(values)};
}

TEST(RegionHit, TheGreatestStackingNumberOfTheContainingRegionsWins) {
  const std::vector<CutRegion> regions = {square_region(0, 0, 10, {3}), square_region(5, 5, 10, {7, 5}),
                                          square_region(20, 0, 5, {})};
  const struct {
    double x, y;
    std::optional<std::uint64_t> want;
  } cases[] = {
      {2, 2, 3},              // only the first
      {7, 7, 7},              // both overlap: 7 beats 3
      {12, 12, 7},            // only the second
      {22, 2, std::nullopt},  // a region without values is ignored
      {30, 30, std::nullopt},
      {2, 0, 3},              // on the bottom edge's height: that edge toggles nothing
  };
  for (const auto& c : cases) EXPECT_EQ(topmost_region_at_point(regions, c.x, c.y), c.want) << c.x << "," << c.y;
}

TEST(RegionHit, ContoursOfFewerThanThreePointsAndHolesContainNothing) {
  CutRegion line{{{{0, 0}, {10, 10}}}, {1}};
  EXPECT_EQ(topmost_region_at_point({line}, 5, 4), std::nullopt);
  // A square with a square hole: even-odd over both contours.
  CutRegion ring = square_region(0, 0, 10, {4});
  ring.contours.push_back({{3, 3}, {7, 3}, {7, 7}, {3, 7}});
  EXPECT_EQ(topmost_region_at_point({ring}, 1, 1), 4u);
  EXPECT_EQ(topmost_region_at_point({ring}, 5, 5), std::nullopt);
}

}  // namespace
}  // namespace tamsel::vector
