#pragma once
// What the application state keeps for Delete and Cut, the live effects
// preview of the pixel sessions, and the adjustment lookup textures.

#include "app/live_effects_preview.h"
#include "app/selection_delete.h"
#include "render/adjustment_lookup_textures.h"

namespace tamsel::app {

struct AppState;

struct PixelEditState {
  SelectionDeleteState selection_delete;
  LiveEffectsPreviewState live_preview;
  render::AdjustmentLookupCache adjustment_lookups;
};

// The per-frame step: the live effects preview follows the sessions'
// requests, and the adjustment lookup textures follow the document.
void update_pixel_edit_state(AppState& app);

}  // namespace tamsel::app
