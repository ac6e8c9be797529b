#pragma once
// What the fill-layer commands make of a fill layer's settings: the gradient
// a new gradient fill starts with, the three direction presets, and the
// checked pattern placement. The settings types are in layer_payloads.h.
//
// Pure functions; any thread.

#include <cstdint>

#include "document/layer_payloads.h"

namespace tamsel::document {

inline constexpr double kFillPatternMinScale = 1, kFillPatternMaxScale = 1000;
inline constexpr double kFillPatternMaxOffset = 1'000'000;

// The main colour at full alpha fading to the main colour at alpha 0, across
// the middle of the canvas from left to right, dithered, linear.
GradientFillSettings new_gradient_fill_settings(Rgb8 main, uint32_t width, uint32_t height);

// New start and end points: 0 horizontal through the middle, 1 vertical
// through the middle, any other value the diagonal from the top left corner.
void set_gradient_fill_direction(GradientFillSettings& gradient, uint8_t direction, uint32_t width,
                                 uint32_t height);

// Scale clamped to 1..1000 (100 when not finite), offsets to +-1,000,000 (0
// when not finite).
void set_pattern_fill_placement(PatternFillSettings& pattern, double scale, double offset_x, double offset_y);

}  // namespace tamsel::document
