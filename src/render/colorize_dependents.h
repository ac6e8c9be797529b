#pragma once
// The Colorize layers that depend on a change: a Colorize layer fills the
// regions of another layer's line art, so when that line art changes its
// result must be solved again. Undo and redo use the entry form to re-solve
// exactly the Colorize layers the step touched.
//
// Threads: UI thread (they read the live document).

#include <cstdint>
#include <span>
#include <vector>

#include "document/history_entry.h"
#include "document/layer.h"

namespace tamsel::render {

// The ids of the layers whose Colorize settings name `source_id` as their
// line art, in layer order.
std::vector<std::uint64_t> colorize_layers_referencing(std::span<const document::Layer> layers,
                                                       std::uint64_t source_id);

// Appends to `ids` (skipping ids already there) the Colorize layers an undo
// entry affects: those reading a layer whose pixels it changes, a restored
// layer record that has Colorize settings, a layer whose hints or settings it
// changes; groups are walked in order.
void colorize_layers_affected_by_entry(const document::HistoryEntry& entry, std::span<const document::Layer> layers,
                                       std::vector<std::uint64_t>& ids);

}  // namespace tamsel::render
