#pragma once
// Saved selections (codes 82 to 85): the selection saved under a name as a
// selection channel of the document, combined back into the selection,
// renamed and deleted. Saving and deleting are one undo step each; loading is
// one undo step of the selection when it changed it; renaming marks the
// document changed without an undo step.
//
// All four do nothing (silently) while a filter dialog, a live preview or a
// modal window is open, a canvas edit is pending or a selection gesture or
// shape drag is in progress; an unknown channel id is ignored. Only a refused
// save shows a notice ("Cannot save selection channel").
//
// UI thread only.

#include <cstdint>
#include <string>

#include "document/selection_mask.h"

namespace tamsel::app {

struct AppState;

void save_selection_channel(AppState& app);
void load_selection_channel(AppState& app, std::uint64_t id, document::SelectionMode mode);
void rename_selection_channel(AppState& app, std::uint64_t id, const std::string& name);
void delete_selection_channel(AppState& app, std::uint64_t id);

}  // namespace tamsel::app
