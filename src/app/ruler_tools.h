#pragma once
// The aid tools on the canvas and the snapping of strokes to the aids.
//
// `ruler_tool_press` handles the pointer for RulerLinear, RulerParallel,
// RulerRadial, RulerConcentric (tools 30 to 33), Symmetry (34) and
// Perspective (35): a press on any aid's handle switches to the tool that
// owns it, and a drag moves ruler handles, guides, the symmetry centre and
// axis, vanishing points or the eye-level line; each drag is one undo step.
//
// `snap_to_active_ruler` holds a stroke to one rail chosen at its start: the
// active layer's ruler, a ruler shown in all layers, the nearest guide or a
// line of the view grid.
//
// UI thread only.

#include <optional>

#include "app/canvas_overlays.h"
#include "app/ruler_state.h"
#include "commands/tool_state.h"
#include "platform/pointer_sample.h"

namespace tamsel::app {

inline constexpr commands::ToolId kToolSymmetry = 34;
inline constexpr commands::ToolId kToolPerspective = 35;

// Canvas pixels within which a press takes a handle: 12 screen pixels.
float ruler_pick_radius(const AppState& app);

void ruler_tool_press(AppState& app, platform::PointerPhase phase, double x, double y);

// The rail a stroke starting at `start` follows; kind none when no aid gives one.
rulers::RulerRail choose_ruler_rail(const AppState& app, paint::Vec2 start);

// The point a stroke uses instead of `point` (canvas pixels); none when no
// aid applies and the caller keeps its own.
std::optional<paint::Vec2> snap_to_active_ruler(AppState& app, platform::PointerPhase phase, paint::Vec2 point);

// What the aids lend the canvas overlays for one frame, the rulers first
// brought in line with the active layer.
CanvasAidSources canvas_aid_sources(AppState& app);

}  // namespace tamsel::app
