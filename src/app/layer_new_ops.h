#pragma once
// New folders, a new layer below the active one, and renaming layers and
// folders: each one undo step (renaming to the same name records nothing).
//
// UI thread only.

#include <cstdint>
#include <string>

namespace tamsel::app {

struct AppState;

// A new empty top-level folder ("Group N"); runs even while an edit is pending.
void new_folder(AppState& app);
// Command 70: an empty raster layer below the active one (above the bottom
// layer when that is active), in its folder, active and selected alone, as
// one undo step. Refused silently while a layer command may not run.
void add_layer_below(AppState& app);
void rename_layer(AppState& app, std::uint64_t layer_id, std::string name);
void rename_folder(AppState& app, std::uint64_t folder_id, std::string name);

}  // namespace tamsel::app
