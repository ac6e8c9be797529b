#pragma once
// What every layer command does before it changes the document, and the
// new-raster-layer commands built on it.
//
// The guard refuses (silently) while something else owns the document: no
// ready document, a filter dialog, a modal pop-up, a filter preview or its
// result, the layer-effects editor, a pending canvas edit, a shape drag or a
// selection gesture. The prologue then leaves vector-mask editing, asks for
// a repaint and commits every pending edit, each with its own undo entries,
// so the command starts from a settled document.
//
// UI thread only.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "document/layer_snapshots.h"

namespace tamsel::document {
class TileDevice;
}

namespace tamsel::app {

struct AppState;

// True when a layer command may run now.
bool layer_command_guard_passes(AppState& app);
// Leave vector-mask editing, request a repaint, commit pending edits.
void run_layer_command_prologue(AppState& app);
// The guard, then the prologue; true when the command goes on (a document
// is still open afterwards).
bool begin_layer_command(AppState& app);

// The tile store of the open document; none when it is missing or reports a
// device failure.
document::TileDevice* usable_layer_tiles(AppState& app);

// The undo step of a layer inserted at `index` and the canvas marks every
// insert shares; with `before` (the structure taken before the insert) undo
// also brings back the active layer and the selection.
void record_inserted_layer(AppState& app, std::size_t index, std::optional<document::LayerStructureSnapshot> before);

// Command 69 (and the new-layer shortcut): an empty raster layer above the
// active one, in its folder, active and selected alone, as one undo step.
void add_raster_layer_with_history(AppState& app);

// Painting starts while the bottom Paper layer is active: a new raster layer
// directly above it takes the paint and the Paper's ruler, as one undo step.
// Nothing when another layer is active.
void new_layer_when_painting_on_paper(AppState& app);

}  // namespace tamsel::app
