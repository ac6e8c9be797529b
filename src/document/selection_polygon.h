#pragma once
// Geometry of polygon selections (lasso and polygon outlines) as they are
// rasterised into the selection mask one pixel row at a time.
//
// Pure; any thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace tamsel::document {

// First and last pixel row an edge touches, both inclusive.
struct RowSpan {
  std::int64_t first = 0;
  std::int64_t last = 0;
  friend bool operator==(const RowSpan&, const RowSpan&) = default;
};

// The rows within lo..hi that the edge from vertex i to vertex (i + 1) mod
// n touches (i < n = vertices.size(); lo <= hi): floor of its lower y to
// ceil of its upper y, clamped to lo..hi; none when the edge lies wholly above
// lo or at or below hi + 1. A NaN y gives way to the other; a span that is
// still NaN or beyond 64 bits saturates before the clamp.
std::optional<RowSpan> polygon_edge_row_span(std::span<const std::array<float, 2>> vertices, std::int64_t lo,
                                             std::int64_t hi, std::size_t i);

}  // namespace tamsel::document
