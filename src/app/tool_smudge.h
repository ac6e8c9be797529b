#pragma once
// The Smudge tool (and the brush tools whose brush smudges): pointer samples
// become smoothed dabs queued in batches on the UI thread; the per-frame step
// captures the layer's pixels under them as they were before the stroke,
// mixes the carried colours and deposits the dabs into the stroke buffers;
// the release commits the stroke as one history entry (tool_cpu_stroke).
//
// Threads: UI thread only.

#include "commands/tool_state.h"
#include "platform/pointer_sample.h"

namespace tamsel::app {

struct AppState;

// One sample of the Smudge tool, or of brush tool `tool` (0 to 3) painting with a smudge brush.
void smudge_tool_event(AppState& app, commands::ToolId tool, const platform::CanvasPointerSample& sample);

// Captures what the queued dabs reach and applies them. False when the
// layer's pixels could not be read: the caller abandons the stroke.
bool process_smudge_gpu_step(AppState& app);

// With "Sample all layers" on: the composite of the visible layers that the
// stroke samples, made once at its first step so that later changes to the
// layers do not reach it. Does nothing for other strokes, for one that has
// it already, or while the tile device is unhealthy (the stroke then sees
// transparency where it has not painted).
void refresh_smudge_canvas_copy(AppState& app);

}  // namespace tamsel::app
