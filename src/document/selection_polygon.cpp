#include "document/selection_polygon.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/panic.h"
#include "common/saturating_cast.h"

namespace tamsel::document {

std::optional<RowSpan> polygon_edge_row_span(std::span<const std::array<float, 2>> vertices, std::int64_t lo,
                                             std::int64_t hi, std::size_t i) {
  if (i >= vertices.size() || lo > hi) panic("polygon_edge_row_span: edge index or row range out of range");
  const float a = vertices[i][1];
  const float b = vertices[(i + 1) % vertices.size()][1];
  const float ymax = std::fmax(a, b);
  const float ymin = std::fmin(a, b);
  const std::int64_t past_hi = hi < std::numeric_limits<std::int64_t>::max() ? hi + 1 : hi;
  if (ymax < static_cast<float>(lo) || static_cast<float>(past_hi) <= ymin) return std::nullopt;
  return RowSpan{std::clamp(saturating_cast<std::int64_t>(std::floor(ymin)), lo, hi),
                 std::clamp(saturating_cast<std::int64_t>(std::ceil(ymax)), lo, hi)};
}

}  // namespace tamsel::document
