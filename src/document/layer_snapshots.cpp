#include "document/layer_snapshots.h"

#include "document/edit_history.h"

namespace tamsel::document {

Result<LayerStructureSnapshot> capture_layer_structure(const Document& doc, TileDevice& tiles, bool no_read_back) {
  if (!(no_read_back && tiles.read_back_not_needed())) {
    if (Status h = tiles.health(); !h) return h.error();
  }
  LayerStructureSnapshot snap;
  snap.layer_folders.reserve(doc.layers.size());
  for (const Layer& l : doc.layers) snap.layer_folders.emplace_back(l.id, l.folder);
  snap.folders = doc.folders;
  snap.active_layer = doc.active_layer;
  snap.selected_layers = doc.selected_layers;
  snap.next_folder_id = doc.next_folder_id;
  for (const auto& [id, mask] : doc.folder_masks) {
    // The slots are kept with the packed tiles so that undo can rebuild the mask.
    auto packed = snapshot_all_tiles(tiles, mask.slots);
    if (!packed) return std::move(packed).error();
    snap.folder_masks.emplace(id, FolderMaskSnapshot{std::move(*packed), mask.enabled});
  }
  return snap;
}

LayerAttributeSnapshot capture_layer_attributes(const Layer& l) {
  LayerAttributeSnapshot s;
  s.name = l.name;
  s.text = l.text;
  if (l.effects) s.effects = std::make_unique<LayerEffectState>(*l.effects);
  s.opacity = l.opacity;
  s.visible = l.visible;
  s.clipped = l.clipped;
  if (l.mask) s.mask_enabled = l.mask->enabled;
  s.blend_mode = l.blend_mode;
  return s;
}

bool detach_vector_content_with_undo(Document& doc, EditHistory& history, uint64_t layer_id) {
  Layer* l = find_layer(doc, layer_id);
  if (!l || l->locked || !l->vector_content) return false;
  std::optional<VectorContent> content = std::move(l->vector_content);
  l->vector_content.reset();
  push_history_entry(history, HistoryEntry(entry::LayerObjects{layer_id, std::move(content)}));
  doc.revision += 1;
  return true;
}

bool finish_stroke_edit_history(StrokeEditSession& session, EditHistory& history, uint64_t layer_id) {
  const StrokeEditState was = session.state;
  session.state = StrokeEditState::finished;
  if (was == StrokeEditState::finished) return false;
  session.editing.reset();
  std::optional<std::vector<VectorStrokeRef>> saved = std::move(session.saved);
  session.saved.reset();
  if (was == StrokeEditState::changed && saved) {
    push_history_entry(history, HistoryEntry(entry::StrokeList{layer_id, std::move(*saved)}));
    return true;
  }
  return false;
}

std::optional<std::pair<std::size_t, SelectionChannel>> take_selection_channel_by_id(Document& doc,
                                                                                     uint64_t channel_id) {
  auto& list = doc.selection_channels;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].id != channel_id) continue;
    SelectionChannel c = std::move(list[i]);
    list.erase(list.begin() + std::ptrdiff_t(i));
    return std::make_pair(i, std::move(c));
  }
  return std::nullopt;
}

}  // namespace tamsel::document
