#pragma once
// The shapes of the marquee, Lasso and Polygon Select tools written into the
// selection's coverage plane with anti-aliased edges (a pixel's byte is its
// covered fraction times 255, rounded), then composed with the selection.
// Pixel (x, y) covers the square from (x, y) to (x + 1, y + 1). Points off
// the canvas are clipped; shapes with a point that is not a finite number
// write nothing.
//
// UI thread (the selection is the UI thread's).

#include <array>
#include <cstdint>
#include <span>

#include "document/selection_mask.h"

namespace tamsel::document {

// The ellipse inscribed in the box between corners a and b: a one-pixel ramp
// across its edge. Writes nothing when either radius is below half a pixel.
void set_coverage_ellipse(SelectionMask& sel, float ax, float ay, float bx, float by, SelectionMode mode,
                          std::span<const std::uint8_t> base);

// The closed polygon through `points` (in drawing order) by the even-odd rule,
// four sub-rows per pixel row with exact horizontal coverage. Fewer than three
// points write nothing.
void set_coverage_polygon(SelectionMask& sel, std::span<const std::array<float, 2>> points, SelectionMode mode,
                          std::span<const std::uint8_t> base);

inline constexpr std::uint8_t kRectSelectTool = 9;
inline constexpr std::uint8_t kEllipseSelectTool = 10;

// A marquee drag from `start` to `end`: a rectangle for Rect Select, an ellipse
// for Ellipse Select; any other tool does nothing.
void render_marquee_coverage(SelectionMask& sel, std::uint8_t tool, std::array<float, 2> start,
                             std::array<float, 2> end, SelectionMode mode, std::span<const std::uint8_t> base);

}  // namespace tamsel::document
