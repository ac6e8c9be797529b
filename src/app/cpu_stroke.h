#pragma once
// The stroke buffers of the tools that paint on the CPU (Clone and Heal; the
// Smudge and Blur tools share the same course) and the life of such a stroke
// after its dabs were applied: once per frame the changed rectangle of the
// stroke colour buffer goes to the live overlay texture, which the canvas
// composes over the active layer; at the release the tiles under the
// stroke's rectangle are committed from the overlay into the layer as one
// history entry; an abandoned stroke leaves the layer as it was.
//
// The buffers are tiled and hold only the tiles the stroke touched: a stroke
// colour buffer of straight sRGB colour with a coverage byte, and a float
// coverage plane.
//
// Threads: UI thread only.

#include <optional>

#include "paint/stamp_kernels.h"
#include "paint/tile_scratch.h"

namespace tamsel::app {

struct AppState;

struct CpuStrokeBuffers {
  paint::RgbaTileScratch color;
  paint::PlaneTileScratch coverage;
  // Changed since the last upload, and changed during the stroke (inclusive).
  std::optional<paint::DirtyRect> upload_rect;
  std::optional<paint::DirtyRect> stroke_rect;
};

// Empty buffers of the canvas size for a new stroke, and the overlay cleared.
void begin_cpu_stroke_buffers(AppState& app);

// Makes the stroke buffers' tiles under the rectangle; false when memory ran out.
bool ensure_cpu_stroke_tiles(AppState& app, const paint::DirtyRect& rect);

// A rectangle of the buffers changed: it waits for the upload, grows the
// stroke's rectangle and the canvas region redrawn when the stroke ends.
void note_cpu_stroke_change(AppState& app, const paint::DirtyRect& rect);

// Writes the changed rectangle of the stroke colour buffer into the overlay
// texture and has the frame compose those canvas tiles again.
void upload_pending_tile_region(AppState& app);

// The per-frame step of the CPU-painting tools: their queued dabs, then the upload.
void run_cpu_tool_step(AppState& app);

// The release: the last dabs, the upload, and the tiles under the stroke's
// rectangle committed into the active layer as one history entry.
void commit_cpu_tool_stroke(AppState& app);

// The stroke is dropped without touching the layer.
void abandon_cpu_tool_stroke(AppState& app);

// Refuses the stroke in progress because memory ran out, with a notice.
void refuse_cpu_stroke_for_memory(AppState& app);

}  // namespace tamsel::app
