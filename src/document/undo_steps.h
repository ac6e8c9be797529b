#pragma once
// One undo or redo step: the last entry of one stack is applied by exchange and
// its reversing entry goes onto the other stack. The steps show nothing; they
// return what must be rendered again, or nothing when no step was made (a
// selection-channel failure leaves its text in `channel_restore_failure`).
// UI thread only.

#include <optional>
#include <vector>

#include "document/apply_history_entry.h"

namespace tamsel::document {

struct StepServices {
  AnimationTimeline& timeline;
  SelectionMask& selection;
  std::vector<ComicPanel>& panels;
  TileDevice& tiles;
  CanvasRecord canvas;
  CelKeyStore* cel_keys = nullptr;
};

std::optional<StepOutcome> undo_step(EditHistory& history, Document& doc, StepServices services, ViewContext view);
std::optional<StepOutcome> redo_step(EditHistory& history, Document& doc, StepServices services, ViewContext view);

// The channel changes of an entry in the order a step applies them (a group's
// members from the last to the first).
std::vector<SelectionChannelChange> collect_selection_channel_changes(const HistoryEntry& e);

}  // namespace tamsel::document
