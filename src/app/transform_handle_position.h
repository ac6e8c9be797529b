#pragma once
// Where the Transform tool's outside handle sits: 60 canvas pixels beyond
// the middle of one edge of the box, the top edge when that stays on the
// canvas, else the bottom, right or left one, so the handle can always be
// reached however the box is placed or turned.
//
// Pure functions.

#include <array>
#include <cstdint>
#include <span>

#include "paint/dab_geometry.h"

namespace tamsel::app {

inline constexpr float kOutsideHandleReach = 60.0f;      // canvas pixels beyond the edge
inline constexpr float kOutsideHandleHitRadius = 14.0f;  // screen pixels

// The first candidate inside the canvas shrunk by `margin` on every side;
// when none is, the last one clamped into that area (the canvas centre when
// the margin leaves no area).
paint::Vec2 pick_position_inside_canvas_margin(std::span<const paint::Vec2> candidates, float width, float height,
                                               float margin);

// `corners`: top-left, top-right, bottom-right, bottom-left in canvas pixels;
// `zoom`: screen pixels per canvas pixel.
paint::Vec2 transform_outside_handle_position(const std::array<paint::Vec2, 4>& corners, std::uint32_t canvas_width,
                                              std::uint32_t canvas_height, float zoom);

}  // namespace tamsel::app
