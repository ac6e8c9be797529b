#pragma once
// The open document: its layer stack, folders, folder masks, layer selection,
// id counters and change counters, and the small operations every command,
// loader and undo step uses to change the layer list.
//
// UI thread only. The one shared state is the process-wide change-stamp counter.
//
// Invariants kept by every operation here: layer ids are unique; `active_layer`
// indexes a layer; `selected_layers` is sorted, unique and holds `active_layer`;
// a created document has at least one layer; every layer's `folder` and every
// folder's `parent` names an existing folder or is empty (restored by
// `prune_dangling_folder_refs`); folder masks exist only for existing folders;
// at most one layer is a reference layer. Walks up a folder chain stop after 8
// levels or at a repeated id, so a damaged chain cannot loop.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/result.h"
#include "document/layer.h"
#include "document/selection_channels.h"

namespace tamsel::document {


inline constexpr uint64_t kMaxFolderDepth = 8;
// Slot lists are allocated per layer, so the canvas grid is capped before any
// list is made (1,048,576 slots is a 262,144-pixel square canvas).
inline constexpr uint64_t kMaxGridTileCount = uint64_t(1) << 20;

struct PaperColor {
  uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const PaperColor&, const PaperColor&) = default;
};

struct SelectedFolder {
  uint64_t folder_id = 0;
  uint64_t stamp = 0;
  friend bool operator==(const SelectedFolder&, const SelectedFolder&) = default;
};

struct Document {
  std::vector<Layer> layers;  // index 0 is the bottom
  std::vector<std::size_t> selected_layers;
  std::size_t active_layer = 0;
  std::optional<SelectedFolder> selected_folder;
  std::vector<Folder> folders;
  std::unordered_map<uint64_t, FolderMask> folder_masks;
  std::vector<SelectionChannel> selection_channels;
  uint64_t next_selection_channel_id = 1;
  std::vector<SharedGradient> shared_gradients;
  uint64_t next_shared_gradient_id = 1;
  std::vector<SymbolDefinition> symbol_definitions;
  uint64_t next_symbol_id = 1;
  Deliverables deliverables;
  uint64_t next_layer_id = 0;
  uint64_t next_folder_id = 0;
  uint64_t grid_tile_count = 0;
  uint64_t grid_columns = 0;
  uint64_t revision = 0;
  uint64_t change_stamp = 0;
  std::optional<PaperColor> paper_color;
  bool insert_at_top_level = false;
};

// Next value of the process-wide change counter (unique across documents).
uint64_t next_change_stamp();

struct GridSize {
  uint64_t columns = 0;
  uint64_t tile_count = 0;  // 32-bit product; 4,294,967,295 when it overflows
};
GridSize canvas_grid_size(uint32_t width, uint32_t height);

// A new document whose only layer is "Paper" (id 0). Refuses a canvas whose
// grid exceeds kMaxGridTileCount.
Result<Document> create_document_with_paper(TileDevice& tiles, uint32_t width, uint32_t height,
                                            std::optional<LinearRgba> paper);

// Default-name numbers: one more than the largest "Layer N" / "Graphic N" (u32, wraps).
uint32_t next_default_layer_number(const Document& doc, std::string_view prefix);

std::size_t insert_new_raster_layer(Document& doc, std::size_t position);
// As `insert_new_raster_layer`, named `prefix` and its next default number.
std::size_t insert_new_prefixed_layer(Document& doc, std::size_t position, std::string_view prefix);
std::size_t insert_new_vector_layer(Document& doc);
// A new stroke layer ("Vector N", an empty stroke list) above the active layer.
std::size_t insert_new_stroke_layer(Document& doc);
void insert_paper_layer(Document& doc, TileDevice& tiles, const LinearRgba& paper);
std::size_t insertion_index_for_new_layer(const Document& doc, std::size_t requested,
                                          std::optional<uint64_t> folder);
std::optional<Layer> remove_layer_at(Document& doc, std::size_t index);

void select_single_layer(Document& doc, std::size_t index);
void toggle_layer_selection(Document& doc, std::size_t index);
void select_layer_range(Document& doc, std::size_t index);
void set_layer_name_at(Document& doc, std::size_t index, std::string name);

uint64_t create_folder(Document& doc);
void set_folder_attributes(Document& doc, uint64_t folder_id, std::string name, float opacity, bool visible,
                           BlendMode blend);
std::optional<FolderMask> set_folder_mask(Document& doc, uint64_t folder_id, std::optional<FolderMask> mask);

bool is_layer_effectively_visible(const Document& doc, std::size_t index);
bool set_exclusive_reference_layer(Document& doc, std::size_t index, bool on);
bool bottom_layer_is_empty(const Document& doc);
bool bottom_layer_covers_canvas(const Document& doc);
void prune_dangling_folder_refs(Document& doc);

// Lookups (first match from the bottom / from the start of the folder list).
Layer* find_layer(Document& doc, uint64_t layer_id);
const Layer* find_layer(const Document& doc, uint64_t layer_id);
std::optional<std::size_t> layer_index_of(const Document& doc, uint64_t layer_id);
Folder* find_folder(Document& doc, uint64_t folder_id);
const Folder* find_folder(const Document& doc, uint64_t folder_id);
std::optional<std::size_t> folder_index_of(const Document& doc, uint64_t folder_id);

// Ancestors of a folder, nearest first (its parent, that folder's parent...),
// at most 8, stopping at a missing parent id (which is included) or a repeat.
std::vector<uint64_t> folder_ancestors(const Document& doc, uint64_t folder_id);
// Whether a layer's folder is `folder_id` or has it among its ancestors.
bool layer_in_folder_tree(const Document& doc, const Layer& layer, uint64_t folder_id);

// Copy-on-write access to a pixel tile: an empty slot gets a new blank tile
// (revision += 1); a tile that anything else also holds (another slot, a
// history entry, a snapshot) is replaced by an unshared copy first. Layer and
// slot must be in range. Fails only when the device cannot copy a GPU-newer tile.
Result<WritableTile> layer_tile_for_write(Document& doc, TileDevice& tiles, std::size_t layer_index,
                                          uint64_t slot);
// The layer gets empty slots; its previous slots are returned.
TileSlots clear_layer_tiles(Layer& layer);

}  // namespace tamsel::document
