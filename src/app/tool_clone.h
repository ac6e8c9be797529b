#pragma once
// The Clone tool (paints pixels copied from another place of the active
// layer) and the Heal tool (the same, with the copied colours shifted to
// match the surroundings of the place painted). Alt-click aims the source
// (the tool press dispatcher keeps it); the first stroke after aiming fixes
// the offset from the stroke's start to the source, and with "Aligned" on
// (the edit commands' tool options) later strokes keep that offset.
//
// The strokes run on the CPU tools' shared course (tool_cpu_stroke.h): the
// pointer handler smooths the samples into dabs and queues them; the
// per-frame step applies the queue to the stroke buffers, reading the source
// from a copy of the active layer that is filled one 256-pixel tile at a time
// as dabs reach it; the release commits the stroke as one history entry.
//
// Threads: UI thread; the dab rows run on the data-parallel pool.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "paint/brush_data.h"
#include "paint/stroke_scratch.h"
#include "platform/pointer_sample.h"
#include "render/layer_readback.h"

namespace tamsel::app {

struct AppState;

// One Clone or Heal stroke.
struct CloneStroke {
  std::int32_t dx = 0, dy = 0;  // source minus destination, pixels
  bool heal = false;
  paint::BrushData brush;
  std::vector<paint::Dab> queue;
};

struct CloneToolState {
  std::optional<CloneStroke> stroke;
  // The active layer's pixels premultiplied in gamma space, loaded per tile
  // during a stroke, and which tiles are loaded.
  paint::TiledImage source;
  std::vector<std::uint8_t> loaded;
};

inline constexpr const char* kAimCloneSourceTitle = "Aim the clone source first";
inline constexpr const char* kCloneMaskTitle = "Cloning works on layer pixels";

// One pointer sample of the Clone or Heal tool (window position).
void clone_tool_event(AppState& app, const platform::CanvasPointerSample& sample);

// Applies and empties the dab queue. The first form reads the layer through
// the application's tile store. False when the layer could not be read (the
// stroke is then to be abandoned).
bool process_clone_dabs(AppState& app);
bool process_clone_dabs(AppState& app, render::TileReader& reader);

// Where the UI draws the clone source marker (window pixels), when it shows one.
std::optional<std::array<float, 2>> clone_source_marker_position(const AppState& app);

// Drops the stroke and its source copy (the remembered offset stays).
void end_clone_stroke(AppState& app);

}  // namespace tamsel::app
