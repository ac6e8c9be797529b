#pragma once
// New folders, a new layer below the active one, and renaming layers and
// folders: each one undo step (renaming to the same name records nothing).
//
// UI thread only.

#include <cstdint>
#include <string>

namespace tamsel::app {

struct AppState;

inline constexpr const char* kLayerStructureFailedTitle = "Layer structure could not be changed";

// A new empty top-level folder ("Group N"); runs even while an edit is pending.
void new_folder(AppState& app);
void rename_layer(AppState& app, std::uint64_t layer_id, std::string name);
void rename_folder(AppState& app, std::uint64_t folder_id, std::string name);

}  // namespace tamsel::app
