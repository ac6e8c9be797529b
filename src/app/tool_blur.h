#pragma once
// The Blur tool (and the brush tools whose brush blurs): pointer samples
// become smoothed dabs queued on the UI thread; the per-frame step blurs the
// layer (or its mask while the mask is edited) where the dabs come near and
// lays the blurred pixels into the stroke buffers under the dabs; the release
// commits the stroke as one history entry (tool_cpu_stroke).
//
// Threads: UI thread only.

#include "commands/tool_state.h"
#include "platform/pointer_sample.h"

namespace tamsel::app {

struct AppState;

// One sample of the Blur tool, or of brush tool `tool` (0 to 3) painting with a blur brush.
void blur_tool_event(AppState& app, commands::ToolId tool, const platform::CanvasPointerSample& sample);

// Applies and empties the blur dab queue. False when the layer's pixels
// could not be read: the caller abandons the stroke.
bool process_blur_dabs(AppState& app);

}  // namespace tamsel::app
