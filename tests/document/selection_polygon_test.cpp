// Row spans of polygon edges while a lasso or polygon selection is filled.

#include "document/selection_polygon.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <optional>
#include <vector>

namespace tamsel::document {
namespace {

using Vertices = std::vector<std::array<float, 2>>;

TEST(PolygonEdgeRowSpan, ClampsToTheRowRangeAndSkipsEdgesOutsideIt) {
  constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
  constexpr float kHuge = 1e30f;
  struct Case {
    const char* name;
    float y0, y1;
    std::int64_t lo, hi;
    std::optional<RowSpan> want;
  };
  const Case cases[] = {
      {"horizontal edge on a row", 3.0f, 3.0f, 0, 9, RowSpan{3, 3}},
      {"wholly above the range", -5.0f, -1.0f, 0, 9, std::nullopt},
      {"runs past the last row", 8.2f, 20.0f, 0, 9, RowSpan{8, 9}},
      {"reversed direction", 7.5f, 2.5f, 0, 9, RowSpan{2, 8}},
      {"starts exactly at hi + 1", 10.0f, 12.0f, 0, 9, std::nullopt},
      {"ends exactly at lo", -3.0f, 0.0f, 0, 9, RowSpan{0, 0}},
      {"just below hi + 1", 9.5f, 30.0f, 0, 9, RowSpan{9, 9}},
      {"NaN end gives way to the other", kNan, 4.2f, 0, 9, RowSpan{4, 5}},
      {"both NaN saturate to 0", kNan, kNan, -3, 9, RowSpan{0, 0}},
      {"beyond 64 bits saturates", -kHuge, kHuge, -2, 5, RowSpan{-2, 5}},
      {"negative range", -7.5f, -6.2f, -10, -1, RowSpan{-8, -6}},
  };
  for (const Case& c : cases) {
    const Vertices v = {{0.0f, c.y0}, {1.0f, c.y1}};
    EXPECT_EQ(polygon_edge_row_span(v, c.lo, c.hi, 0), c.want) << c.name;
  }
}

TEST(PolygonEdgeRowSpan, TheLastEdgeClosesThePolygon) {
  const Vertices triangle = {{0.0f, 1.0f}, {5.0f, 2.0f}, {3.0f, 6.5f}};
  EXPECT_EQ(polygon_edge_row_span(triangle, 0, 9, 2), (RowSpan{1, 7}));  // from vertex 2 back to vertex 0
  EXPECT_EQ(polygon_edge_row_span(triangle, 0, std::numeric_limits<std::int64_t>::max(), 1), (RowSpan{2, 7}));
  EXPECT_DEATH((void)polygon_edge_row_span(triangle, 0, 9, 3), "edge index");
}

}  // namespace
}  // namespace tamsel::document
