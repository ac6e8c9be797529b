#pragma once
// The brush a stroke paints with: a private copy of the tool's brush taken
// when the stroke begins, so preset edits made meanwhile never reach it. A
// brush whose size is kept on screen gets its size in canvas pixels here,
// at the view of the moment the stroke starts, and loses the flag.
//
// UI thread only.

#include "commands/tool_state.h"
#include "paint/brush_data.h"

namespace tamsel::app {

struct AppState;

// Window pixels per canvas pixel along the canvas's x axis, at least 0.001;
// the view's rotation and mirroring do not change it.
float stroke_brush_view_scale(const AppState& app);

// The Eraser's brush for the Eraser, else the brush being edited, else the
// active preset (`active_brush_preset`), its screen size converted to canvas
// pixels (1 to 2000) when "Size on screen" is set.
paint::BrushData build_stroke_brush_settings(const AppState& app, commands::ToolId tool);

// `brush` as a stroke at `scale` window pixels per canvas pixel paints it.
paint::BrushData stroke_brush_at_scale(paint::BrushData brush, float scale);

}  // namespace tamsel::app
