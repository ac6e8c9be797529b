#pragma once
// Hold-to-shape for the raster brush tools (Brush, ink pen, raster pencil,
// airbrush) with Smart Shape on: a pen resting 0.8 s at the end of a stroke
// that spans at least 48 screen pixels turns the stroke into a clean shape.
// The hand-drawn preview is dropped (the worker's end of the stroke is waited
// for and thrown away) and the shape becomes the pending shape, drawn with the
// stroke's brush at a width from the stroke's mean pressure.
//
// The brush tool calls these around its Begin, Sample and End; the frame
// calls the rest test once per frame, so a pen held perfectly still (no move
// events) still turns the stroke after 0.8 s.
//
// Threads: UI thread only. Waiting for the worker's end is bounded by 3 s.

#include <cstdint>

#include "commands/tool_state.h"
#include "paint/dab_geometry.h"
#include "paint/shape_recognition.h"

namespace tamsel::app {

struct AppState;

// Stops watching the stroke for a rest (a stroke another tool now owns).
void stop_hold_tracking(AppState& app);

// The pen press reached the worker: tracking starts for tools 0 to 3 when the
// stroke does not erase and Smart Shape is on; otherwise it is off.
void start_hold_to_shape(AppState& app, commands::ToolId tool, bool erasing, paint::Vec2 press);

// One pen position of the stroke (before the move goes to the worker).
void track_stroke_for_shape(AppState& app, paint::Vec2 point, float pressure);

// The rest test on a move and once per frame: true when the stroke was
// replaced by a shape (the move is then not sent to the worker).
bool check_hold_to_shape(AppState& app, paint::Vec2 point, float pressure, float tilt_x, float tilt_y);

// The size test alone, on the recorded points.
bool stroke_extent_allows_shape(const AppState& app);

// After the stroke's End went to the worker: waits (3 s at most) for the
// worker's end of the stroke, drops it, and places the shape.
void redraw_stroke_as_shape(AppState& app, paint::StrokeShape shape);

// The pen-up, after End was sent: true when the stroke became a shape; false
// when it is committed as usual (tracking is then off).
bool release_stroke_as_shape(AppState& app, commands::ToolId tool, paint::Vec2 point, float pressure);

// The per-frame rest test with the stroke's last sample.
void hold_to_shape_frame_step(AppState& app);

}  // namespace tamsel::app
