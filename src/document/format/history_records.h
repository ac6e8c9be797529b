#pragma once
// The saved undo history: which entries are saved, their stored `SavedEdit`
// form, and the history rebuilt from a loaded `SavedHistory`.
//
// Three entry kinds have a stored form: a tile edit of a layer's own pixels
// (one that belongs to an animation frame has none: the stored edit names no
// frame), a layer insertion and a layer removal with its layer.
//
// Threading: the document's thread (the tile store is reached through it).

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/result.h"
#include "document/edit_history.h"
#include "document/format/stored_records.h"

namespace tamsel::format {

// Newest entries of a stack that are saved.
inline constexpr size_t kSavedHistoryWindow = 16;

bool history_entry_has_stored_form(const document::HistoryEntry& e);

// The newest run of entries with a stored form (at most 16) of each stack.
struct SavedHistoryWindow {
  std::span<const document::HistoryEntry> undo;
  std::span<const document::HistoryEntry> redo;
};
SavedHistoryWindow saved_history_window(const document::EditHistory& history);

// Layers held by the layer-removed entries of the two windows: undo window
// first, each window oldest first. These are saved with the document.
std::vector<const document::Layer*> removed_layers_of_saved_windows(
    const document::EditHistory& history);

// One entry: its stored form, nothing for a kind without one, or the
// read-back error of its tiles.
Result<std::optional<SavedEdit>> saved_edit_from_history_entry(document::TileDevice& tiles,
                                                               const document::HistoryEntry& e);
Result<std::vector<SavedEdit>> saved_edits_from_history(
    document::TileDevice& tiles, std::span<const document::HistoryEntry> entries);
// Both windows converted.
Result<SavedHistory> encode_saved_history(document::TileDevice& tiles,
                                          const document::EditHistory& history);

inline constexpr const char* kCorruptHistoryTileText = "file has a corrupt history tile";

// The canvas a loaded history must fit.
struct HistoryCanvas {
  uint64_t tile_count = 0;  // slots of the canvas grid
  uint64_t columns = 0;
  bool packed_tiles = true;  // format version 7 and later
};

Result<document::HistoryEntry> history_entry_from_saved_edit(document::TileDevice& tiles,
                                                             SavedEdit&& edit,
                                                             const HistoryCanvas& canvas);
Result<std::vector<document::HistoryEntry>> convert_saved_edits(document::TileDevice& tiles,
                                                                std::vector<SavedEdit>&& edits,
                                                                const HistoryCanvas& canvas);
// A stored history that does not fit the canvas (a tile index at or past the
// tile count, a removed layer with another slot count) gives an empty history
// without an error; a tile that does not decode fails the load.
Result<document::EditHistory> restore_saved_history(document::TileDevice& tiles,
                                                    SavedHistory&& saved,
                                                    const HistoryCanvas& canvas);

// The largest layer id any entry refers to (groups included).
std::optional<uint64_t> max_layer_id_in_history(const document::EditHistory& history);

}  // namespace tamsel::format
