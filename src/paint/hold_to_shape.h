#pragma once
// Hold-to-shape's bookkeeping for one raster brush stroke: the points it
// records along the stroke, the pressure it averages, and the rest clock that
// restarts whenever the pen leaves a 6-screen-pixel circle. A pen resting for
// 0.8 s at the end of a stroke whose extent spans at least 48 screen pixels
// may turn the stroke into a clean shape; the shape is drawn with the
// stroke's brush at a width from the mean pressure.
//
// Threads: pure over the tracker; the UI thread owns it. Time comes from the
// caller, so tests use a fake clock.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/clock.h"
#include "paint/brush_data.h"
#include "paint/dab_geometry.h"

namespace tamsel::paint {

inline constexpr std::size_t kHoldShapeMaxPoints = 4096;
inline constexpr Duration kHoldShapeRest = std::chrono::milliseconds(800);
inline constexpr float kHoldShapeMinScreenDiagonal = 48.0f;
inline constexpr float kHoldShapeRestScreenRadius = 6.0f;
inline constexpr float kHoldShapePointSpacing = 2.0f;  // canvas pixels

struct HoldToShapeTracker {
  std::vector<Vec2> points;  // canvas pixels, at most kHoldShapeMaxPoints
  float pressure_sum = 0;
  std::uint32_t pressure_count = 0;  // one per recorded point after the first
  Vec2 rest_anchor;
  // When the current rest began; none: hold-to-shape is off for this stroke.
  std::optional<Instant> hold_start;
};

// A stroke starts: the press point is the first point and the rest begins.
void start_hold_tracking(HoldToShapeTracker& t, Vec2 press, Instant now);

// One pen position of the stroke (`view_scale`: screen pixels per canvas
// pixel). Points closer than 2 canvas pixels to the last are not recorded; a
// 4097th point switches tracking off for the stroke; leaving the rest circle
// restarts the rest.
void track_hold_point(HoldToShapeTracker& t, Vec2 p, float pressure, float view_scale, Instant now);

// The rest has lasted 0.8 s.
bool hold_rest_elapsed(const HoldToShapeTracker& t, Instant now);

// The recorded points' bounding box spans at least 48 screen pixels
// (coordinates that are not numbers are ignored; no points: false).
bool stroke_extent_allows_shape(std::span<const Vec2> points, float view_scale);

// The shape's stroke width: the brush size scaled by its size-by-pressure
// curve at the stroke's mean pressure (the plain size without pressures or
// without the switch).
float hold_shape_stroke_width(const BrushData& brush, const HoldToShapeTracker& t);

}  // namespace tamsel::paint
