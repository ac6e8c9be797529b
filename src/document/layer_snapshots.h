#pragma once
// Undo payloads of layer structure and layer property changes, and the
// operations that move a layer's vector payload into the history. UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/result.h"
#include "document/document.h"
#include "document/tile_snapshots.h"

namespace tamsel::document {

struct EditHistory;

struct FolderMaskSnapshot {
  TileSnapshotList tiles;  // present tiles with their slots, so the mask can be rebuilt
  bool enabled = true;
};

struct LayerStructureSnapshot {
  std::vector<std::pair<uint64_t, std::optional<uint64_t>>> layer_folders;  // (layer id, folder), stack order
  std::vector<Folder> folders;
  std::size_t active_layer = 0;
  std::vector<std::size_t> selected_layers;
  uint64_t next_folder_id = 0;
  std::unordered_map<uint64_t, FolderMaskSnapshot> folder_masks;
};

struct LayerAttributeSnapshot {
  std::string name;
  std::optional<TextSettings> text;
  std::unique_ptr<LayerEffectState> effects;
  float opacity = 1.0f;
  bool visible = true;
  bool clipped = false;
  std::optional<bool> mask_enabled;  // none when the layer has no mask
  BlendMode blend_mode = BlendMode::normal;
};

// Health is checked unless both the caller and the store say no read-back is needed.
Result<LayerStructureSnapshot> capture_layer_structure(const Document& doc, TileDevice& tiles,
                                                       bool no_read_back);
LayerAttributeSnapshot capture_layer_attributes(const Layer& layer);

// Takes a vector layer's content out into a `LayerObjects` entry. False for a
// missing, locked or non-vector layer.
bool detach_vector_content_with_undo(Document& doc, EditHistory& history, uint64_t layer_id);

enum class StrokeEditState : uint8_t { unchanged, changed, finished };
struct StrokeEditSession {
  std::shared_ptr<const VectorStrokes> editing;  // what the session edits
  std::optional<std::vector<VectorStrokeRef>> saved;  // the stroke list before the edit
  StrokeEditState state = StrokeEditState::unchanged;
};
// Records a `StrokeList` entry when the session changed something; at most once.
bool finish_stroke_edit_history(StrokeEditSession& session, EditHistory& history, uint64_t layer_id);

// Removes the channel with that id; its former index and the channel.
std::optional<std::pair<std::size_t, SelectionChannel>> take_selection_channel_by_id(Document& doc,
                                                                                           uint64_t channel_id);

}  // namespace tamsel::document
