#pragma once
// Layers and folders to and from their stored records: blend code tables,
// the layer id index, tile lists read back from the tile store or decoded
// into it, folder groups, and the repair of repeated layer ids on load.
//
// Threading: the document's thread (the tile store is reached through it).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/result.h"
#include "document/document.h"
#include "document/edit_history.h"
#include "document/format/doc_records.h"
#include "document/format/stored_records.h"

namespace tamsel::format {

// Layer records store 30 blend codes; the model has 31 modes. Pass Through
// (26) has no code of its own and is written as Normal.
uint32_t blend_code_from_mode(document::BlendMode mode);
// Codes 0..25 keep their value, 26..29 become modes 27..30, larger codes Normal.
document::BlendMode layer_blend_mode_from_code(uint32_t code);
// Folder groups store the mode itself: 0..30 kept, anything larger Normal.
document::BlendMode folder_blend_mode_from_stored(uint32_t value);

// How many layers bear each id (saturating at the u64 maximum).
using LayerIdIndex = std::unordered_map<uint64_t, uint64_t>;
void count_layer_id(LayerIdIndex& index, uint64_t id);
// Live layers, then the layers kept by layer-removed entries of undo, then redo.
LayerIdIndex index_layers_by_id(const std::vector<document::Layer>& layers,
                                const document::EditHistory& history);
// The one layer with this id (live first, then undo, then redo), or null when
// the id is unknown or borne by more than one layer.
const document::Layer* find_layer_by_id(const std::vector<document::Layer>& layers,
                                        const document::EditHistory& history,
                                        const LayerIdIndex& index, uint64_t id);
document::Layer* find_layer_by_id(std::vector<document::Layer>& layers,
                                  document::EditHistory& history, const LayerIdIndex& index,
                                  uint64_t id);

// Packed copies of the present slots (read back 64 at a time), one entry per slot.
Result<TileList> read_tile_slots_packed(document::TileDevice& tiles,
                                        const document::TileSlots& slots);
// The stored record of a layer: id, name, blend code, opacity, visible, tiles.
Result<LayerData> layer_record_from_layer(document::TileDevice& tiles,
                                          const document::Layer& layer);

inline constexpr const char* kWrongLayerTileCountText =
    "file has a corrupt layer (wrong tile count)";
inline constexpr const char* kCorruptTileText = "file has a corrupt tile";

// Stored slots to tiles of the store: exactly `expected` entries (else
// `wrong_count`), every present entry a packed tile (else `bad_tile`). The
// bodies are moved into the tiles.
Result<document::TileSlots> decode_tile_list(document::TileDevice& tiles, TileList&& list,
                                             uint64_t expected, const std::string& wrong_count,
                                             const std::string& bad_tile);
// A stored layer as a model layer with its pixels (packed bodies from version
// 7 on, raw 262,144-byte bodies before); flags, mask and folder left empty.
Result<document::Layer> decode_layer_tiles(document::TileDevice& tiles, LayerData&& record,
                                           uint64_t expected, bool packed);

// Rewrites the RGB of every present tile from sRGB to linear (old masks).
Status convert_tiles_srgb_to_linear(document::TileDevice& tiles, document::TileSlots& slots);
// The 256-entry table it uses.
std::vector<uint8_t> srgb_to_linear_table();

// ---- Folders

struct FolderWithMembers {
  document::Folder folder;
  std::vector<uint64_t> members;
};

// Stored groups with their parent and colour-label side lists folded in (the
// first pair of an id wins; labels of 8 and above count as none).
std::vector<FolderWithMembers> folder_records_from_layer_groups(
    std::vector<LayerGroupData> groups, const std::vector<std::pair<uint64_t, uint64_t>>& parents,
    const std::vector<std::pair<uint64_t, uint8_t>>& color_labels);

// One group per folder in folder order; members are the document's layers in
// that folder, then the removed layers whose folder still exists, each only
// when its id is borne exactly once.
std::vector<LayerGroupData> encode_layer_groups(const document::Document& doc,
                                                std::span<const document::Layer* const> removed,
                                                const LayerIdIndex& index);
// (folder id, parent id) for each folder with a parent, in folder order.
std::vector<std::pair<uint64_t, uint64_t>> encode_folder_parents(
    const std::vector<document::Folder>& folders);
// (folder id, label) for each folder with a colour label, in folder order.
std::vector<std::pair<uint64_t, uint8_t>> encode_folder_color_labels(
    const std::vector<document::Folder>& folders);

}  // namespace tamsel::format
