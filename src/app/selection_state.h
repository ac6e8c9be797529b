#pragma once
// What the application keeps beside the pixel selection (`documents.selection`):
// where the floating selection toolbar stands, the Feather tool option and the
// mask that Reselect brings back.

#include <cstdint>
#include <optional>
#include <vector>

#include "document/selection_mask.h"

namespace tamsel::app {

struct SelectionStoreState {
  // Canvas pixels; absent when nothing is selected.
  std::optional<document::CanvasAnchor> selection_toolbar_anchor;
  // "Soften the next selection's edge by this many pixels" (0..250); the
  // selection's `feather` is taken from it.
  float feather_option = 0;
  // The mask at the last Deselect that had a selection.
  std::optional<std::vector<std::uint8_t>> last_deselected_mask;
};

}  // namespace tamsel::app
