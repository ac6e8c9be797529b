#pragma once
// Layer and folder masks: add, remove, enable or disable, make one from the
// selection and apply one to the layer's pixels; and the mask read into the
// selection. Each records one undo step and redraws the canvas; a refusal
// without a notice is silent.
//
// UI thread only.

#include <cstdint>

#include "document/history_entry.h"

namespace tamsel::app {

struct AppState;

// What `remove_layer_mask_with_history` records: the mask, its flag, the
// painted mask and the vector mask as they were.
struct LayerMaskSnapshot {
  document::TileSnapshotList tiles;
  bool enabled = true;
  std::optional<document::PaintedMaskSnapshot> painted;
  std::optional<document::VectorMaskData> vector_mask;
};

void add_layer_mask(AppState& app);
void mask_from_selection(AppState& app, bool outside);
void add_folder_mask(AppState& app, std::uint64_t folder_id);
void delete_folder_mask(AppState& app, std::uint64_t folder_id);
void toggle_folder_mask_enabled(AppState& app, std::uint64_t folder_id);
void delete_layer_mask(AppState& app);
void toggle_layer_mask_enabled(AppState& app);
// Command 497: the layer's alpha multiplied by an enabled mask, then the mask
// removed, as one undo step (a disabled mask is only removed).
void apply_layer_mask(AppState& app);
// Command 338: the active layer's mask combined into the selection with the
// selection mode; one undo step when the selection changed.
void mask_to_selection(AppState& app);
void remove_layer_mask_with_history(AppState& app, std::uint64_t layer_id, LayerMaskSnapshot snapshot);

}  // namespace tamsel::app
