#pragma once
// The display attributes of one layer or folder: opacity, blend mode,
// visibility and the clip-to-layer-below flag. Each change records one undo
// step holding the attributes from before it (nothing when nothing changed);
// a run of opacity edits of the same layer or folder (a slider drag) stays
// one step. A generated effect layer that is edited leaves its owner's live
// binding inside the same step. Values that are not numbers, blend modes
// outside 0..30 and pass-through (26) on a layer are refused.
//
// Layers are named by id, never by a position an undo could shift.
//
// UI thread only.

#include <cstdint>

#include "document/layer_snapshots.h"

namespace tamsel::app {

struct AppState;

inline constexpr std::uint8_t kPassThroughBlend = 26;

// The value after `mode` in the layer blend cycle 0..25, 27..30 (26 is left
// out): 30 wraps to 0 and 26 moves to 1.
std::uint8_t next_layer_blend_mode(std::uint8_t mode);

// All eight attributes equal; a NaN opacity never compares equal.
bool layer_attributes_equal(const document::LayerAttributeSnapshot& a, const document::LayerAttributeSnapshot& b);

void toggle_layer_visibility(AppState& app, std::uint64_t layer_id);
void toggle_layer_clipping(AppState& app, std::uint64_t layer_id);
void set_active_layer_blend_mode(AppState& app, std::uint8_t mode);
// Clamped to 0..1; consecutive edits of the same layer coalesce.
void set_active_layer_opacity(AppState& app, float opacity);
void toggle_folder_visibility(AppState& app, std::uint64_t folder_id);
void set_folder_blend_mode(AppState& app, std::uint64_t folder_id, std::uint8_t mode);
// Clamped to 0..1; consecutive edits of the same folder coalesce.
void set_folder_opacity(AppState& app, std::uint64_t folder_id, float opacity);
void cycle_active_layer_blend_mode(AppState& app);
// The active layer's opacity with `delta` added, clamped; never coalesces.
void step_active_layer_opacity(AppState& app, float delta);
void toggle_active_layer_visibility(AppState& app);

}  // namespace tamsel::app
