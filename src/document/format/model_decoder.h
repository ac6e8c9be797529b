#pragma once
// The load side of the document model: a decoded record lifted to version 70
// rebuilt into the document and its undo history, with the notices the user
// should see. Also the document rebuild from loaded layers
// and folders that every reader and importer uses.
//
// Adjustment layers and clone links are restored onto their layers (live or
// kept by the history). Records whose kinds belong to other subsystems
// (vector objects, text, brushes and strokes, animation, effects, fills,
// Colorize, retained transforms, panels, rulers, the reference board) are
// checked where the layer steps depend on them and otherwise not restored.
//
// Threading: the caller's thread; the tile store is reached through it.

#include <cstdint>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/result.h"
#include "document/document.h"
#include "document/edit_history.h"
#include "document/format/doc_records.h"
#include "document/format/format_checks.h"
#include "document/format/layer_records.h"
#include "document/selection_channels.h"

namespace tamsel::format {

struct LoadedDocumentModel {
  document::Document document;
  document::EditHistory history;
  std::vector<std::string> notices;
  // What the next save needs back as it was stored (see ModelEncodeInput).
  CanvasHeader canvas;
  std::vector<NumberedBlobData> extra_records;
  std::pair<uint64_t, uint64_t> doc_state{};
  // The painting aids, for the application state to install.
  std::vector<RulerData> rulers;
  std::vector<GuideData> guides;
};

// Rebuilds the document; `stored_version` is the version the stream declared
// (tile forms and old mask colours depend on it). Runs the stored-record
// checks first (a record the reader already checked passes them unchanged).
// Failures carry the text the open reports (for example "file has no layers",
// "file has a corrupt tile").
Result<LoadedDocumentModel> decode_document_model(document::TileDevice& tiles, DocFileV70&& record,
                                                  uint32_t stored_version);

// The saved selection channels, checked and unpacked (the list is taken
// over). A repeated channel id fails ("Selection channels contain a duplicate
// ID."), and so does a plane that cannot get its memory ("Not enough memory
// to decode selection channels."); a channel that breaks a size, total or
// count limit, or whose packed data does not yield exactly its plane, is left
// out, and one notice names every channel left out.
Result<std::vector<document::SelectionChannel>> decode_selection_channels(std::vector<NamedBlobData>&& saved,
                                                                          std::vector<std::string>& notices);

// Drops the stored records that name a layer which the layer id index does
// not hold exactly once: cel keys (also those of layers in `adjusted`), the
// cels no remaining cel key names, layer key tracks and per-layer rulers.
void prune_layer_references(DocFile& d, const LayerIdIndex& index, const std::unordered_set<uint64_t>& adjusted);

// A document over loaded layers: occupancy rebuilt for the canvas grid, the
// active index clamped and made the only selection, the next layer id one
// above the largest id (0 for no layers), everything else as in a new document.
document::Document document_from_loaded_layers(std::vector<document::Layer> layers,
                                               size_t active_layer, uint32_t width,
                                               uint32_t height);
document::Document document_from_layers(std::vector<document::Layer> layers, size_t active_layer,
                                        uint64_t slot_count, uint64_t columns);

// Folders with their member lists installed: member layers linked (a later
// folder wins), parent cycles cut, folders whose layers are not one unbroken
// run of the stack dissolved, dangling references pruned.
void install_loaded_folders(document::Document& doc, std::vector<FolderWithMembers> folders);

// The list replaces the document's; the counter moves past its ids. The
// previous list is returned.
std::vector<document::SharedGradient> adopt_loaded_shared_gradients(
    document::Document& doc, std::vector<document::SharedGradient> list);
std::vector<document::SymbolDefinition> adopt_loaded_symbol_definitions(
    document::Document& doc, std::vector<document::SymbolDefinition> list);

}  // namespace tamsel::format
