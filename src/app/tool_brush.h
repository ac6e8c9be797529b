#pragma once
// The brush tools (Brush, ink pen, raster pencil, airbrush, Eraser) on the UI
// thread: each press, move and release is mapped to canvas pixels and sent to
// the brush worker as Begin, Sample and End. The tool touches no pixels; the
// worker stamps them and the stroke's commit writes them into the layer
// (stroke_lifecycle). Around the stroke it keeps the stroke state, moves the
// paint colour to the front of the recent colours and inserts a layer when
// the stroke starts on the Paper layer.
//
// Threads: UI thread only.

#include <cstdint>

#include "commands/tool_state.h"
#include "paint/symmetry.h"
#include "platform/pointer_sample.h"

namespace tamsel::app {

struct AppState;

// The stroke colour while Quick Mask is on.
inline constexpr std::uint8_t kQuickMaskRed = 255, kQuickMaskGreen = 31, kQuickMaskBlue = 31;

// The symmetry a stroke starting now paints with: the guide's centre (the
// canvas centre until placed), axis, sectors and kaleidoscope flag; its mode,
// or Off while the guide is switched off. Mirrored copies flip their tips,
// except on a layer of vector brush strokes unless the stroke goes to the
// layer's enabled mask under mask editing.
paint::SymmetrySettings painting_symmetry(const AppState& app);

// One sample of a brush tool (`tool` 0 to 4), at a window position.
void brush_tool_event(AppState& app, commands::ToolId tool, const platform::CanvasPointerSample& sample);

// The bottom layer is the document's Paper: a stroke never lands on it.
bool is_paper_base_layer(const AppState& app, std::size_t layer_index);

}  // namespace tamsel::app
