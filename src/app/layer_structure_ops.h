#pragma once
// The layer structure commands: delete a layer or a folder, move a layer
// into a folder, reorder a layer, move a folder, dissolve the active layer's
// folder, group the selected layers and duplicate the active layer.
//
// Each checks everything before it changes anything and records one undo
// step that holds the layer structure taken before the change (so undo puts
// back the order, the folders, the active layer and the selection) with the
// removals, inserts and ended live-effect bindings. Live-effect bundles move,
// go and are copied whole; a command that takes part of a bundle away ends
// the owner's binding with undo and says so in a timed notice. A change that
// would leave a folder's layers in more than one run of the stack is not
// made. Refusals the user can act on are notices; the rest are silent.
//
// Command payloads: 117 the folder id; 126 values (layer id, into-folder
// flag, folder id); 127 values (moving layer id, target layer id, above
// flag); 128 values (folder id, parent flag, parent folder id, target flag,
// target layer id, above flag).
//
// UI thread only.

#include <cstdint>
#include <optional>

namespace tamsel::app {

struct AppState;

// 73: the active layer, with its generated effect layers when it owns any.
void delete_active_layer(AppState& app);
// 117: the folder with every layer and folder inside it (exactly those
// layers, with the generated layers of owners among them).
void delete_folder(AppState& app, std::uint64_t folder_id);
// 126: into the folder (`folder` set) or to the top level; an owner takes its bundle along.
void move_layer_to_folder(AppState& app, std::uint64_t layer_id, std::optional<std::uint64_t> folder);
// 127: directly above or below the target, in the target's folder.
void reorder_layer(AppState& app, std::uint64_t moving_id, std::uint64_t target_id, bool above);
// 128: into `parent` (none: the top level), beside `target` when one is given.
void move_folder(AppState& app, std::uint64_t folder_id, std::optional<std::uint64_t> parent,
                 std::optional<std::uint64_t> target, bool above);
// 118: the active layer's folder goes; its layers and folders move up one level.
void dissolve_active_folder(AppState& app);
// 114: the selected layers (with the generated layers of selected owners) into a new folder.
void group_selected_layers(AppState& app);
// 71: copies directly above the active layer (or its bundle), the copy active.
void duplicate_layer_command(AppState& app);

}  // namespace tamsel::app
