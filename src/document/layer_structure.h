#pragma once
// Changes of the layer stack's structure: moving layers and folders, grouping,
// removing folder records, duplicating, replacing the list and putting back a
// saved structure. These never record history and never show anything; they
// report whether they applied and leave the document untouched when they refuse.
// UI thread only.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "common/result.h"
#include "document/document.h"
#include "document/layer_snapshots.h"

namespace tamsel::document {

// active := index, selected := [index], revision and change stamp, prune.
void finish_structure_change(Document& doc, std::size_t index);

// Number of ancestors of a folder (at most 8; a missing parent counts and stops).
uint64_t folder_ancestor_count(const Document& doc, uint64_t folder_id);
// Ids of every folder below `folder_id` (not itself).
std::vector<uint64_t> descendant_folder_ids(const Document& doc, uint64_t folder_id);
// Just above the highest layer of the folder's tree; for an empty folder that of
// the nearest ancestor with layers; else the list length.
std::size_t folder_insertion_index(const Document& doc, uint64_t folder_id);
// True when moving would give the folder or a descendant more than 7 ancestors.
bool folder_depth_after_move(const Document& doc, uint64_t folder_id, std::optional<uint64_t> target);
// True when the layers of every folder (its own and its sub-folders') are one
// unbroken run of the stack, as the loader requires (it dissolves any other).
bool folder_runs_unbroken(const Document& doc);

void move_layer_to_folder(Document& doc, std::size_t index, std::optional<uint64_t> target);
bool move_layers_to_folder(Document& doc, std::span<const uint64_t> layer_ids, uint64_t active_id,
                           std::optional<uint64_t> target);
bool move_layer_beside(Document& doc, std::size_t index, std::size_t target, bool above);
bool move_layers_beside_anchor(Document& doc, std::span<const uint64_t> layer_ids, uint64_t active_id,
                               uint64_t anchor_id, bool above);
void move_folder(Document& doc, uint64_t folder_id, std::optional<uint64_t> target_parent,
                 std::optional<uint64_t> anchor_layer_id, bool above);
std::pair<bool, uint64_t> group_selected_layers(Document& doc);
void remove_folder_records(Document& doc, uint64_t folder_id);
Result<std::size_t> duplicate_layer(Document& doc, TileDevice& tiles, std::size_t index, std::size_t insert_at);
// Returns the old list and the old active index.
std::pair<std::vector<Layer>, std::size_t> replace_layer_list(Document& doc, std::vector<Layer> layers,
                                                              uint32_t width, uint32_t height,
                                                              std::size_t active);
void restore_layer_structure(Document& doc, TileDevice& tiles, LayerStructureSnapshot snapshot);

}  // namespace tamsel::document
