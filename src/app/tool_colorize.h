#pragma once
// The Colorize tool: drawing a hint stroke over a line layer (the first
// stroke on a line layer makes its Colorize layer under it), Alt-click to
// delete the hint under the pointer, and the option commands (Lines stop
// color, Drop leaks, Delete last, Clear hints). Every change of a Colorize
// layer's hints or settings is one undo step holding the settings before it,
// and queues the layer for a new solve (app/colorize_work.h).
//
// The target of every operation: the active layer when it is a Colorize
// layer, else the first Colorize layer whose line layer is the active layer.
//
// Threads: UI thread only.

#include <array>
#include <cstdint>
#include <vector>

#include "app/canvas_overlays.h"

namespace tamsel::app {

struct AppState;

// What the overlays and readouts show of the tool: the stroke being drawn,
// its colour and width, and the options a new Colorize layer would get.
ColorizeToolSource colorize_tool_source(const AppState& app);

// `phase`: 0 press, 1 move, 2 release; the position in window pixels.
void colorize_tool_event(AppState& app, int phase, double x, double y);
// Adds the stroke as a hint of the target, or makes the target when there is
// none (the stroke itself is then not added).
void commit_colorize_hint(AppState& app, std::vector<std::array<float, 2>> stroke);
// Commits a hint stroke still being drawn, if any.
void commit_pending_colorize_hint(AppState& app);

void set_colorize_lines_stop_color(AppState& app, bool on);
// `live` while the amount is dragged: one undo entry for the whole drag, and
// the solve waits for the drag to end.
void set_colorize_drop_leaks(AppState& app, bool enabled, float amount, bool live);
void delete_last_colorize_hint(AppState& app);
void clear_colorize_hints(AppState& app);

}  // namespace tamsel::app
