#include "document/format/model_decoder.h"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "document/format/adjustment_records.h"
#include "document/format/fill_records.h"
#include "document/format/effect_records.h"
#include "document/format/retained_transform_records.h"
#include "document/format/colorize_records.h"
#include "document/format/format_checks.h"
#include "document/format/history_records.h"
#include "document/format/reader_checks.h"
#include "document/selection_channels.h"

namespace tamsel::format {

namespace dm = tamsel::document;

namespace {

constexpr uint64_t kLastObjectId = std::numeric_limits<uint64_t>::max();

Error load_error(std::string text) { return make_error(ErrorCode::invalid, std::move(text)); }

uint64_t one_past(uint64_t id) { return id == kLastObjectId ? kLastObjectId : id + 1; }

}  // namespace

Result<std::vector<dm::SelectionChannel>> decode_selection_channels(std::vector<NamedBlobData>&& saved,
                                                                    std::vector<std::string>& notices) {
  std::vector<NamedBlobData> stored = std::move(saved);
  std::unordered_set<uint64_t> ids;
  for (const auto& c : stored) {
    if (!ids.insert(c.id).second) return load_error("Selection channels contain a duplicate ID.");
  }
  std::vector<dm::SelectionChannel> out;
  std::vector<std::string> left_out;
  uint64_t total = 0;
  for (auto& c : stored) {
    const uint64_t pixels = uint64_t{c.number_1} * c.number_2;
    // The packed data is proven to yield exactly one plane before any plane
    // memory is asked for, so damage leaves the channel out and only a
    // failed allocation is left to fail the load.
    const bool fits = pixels != 0 && pixels <= dm::kMaxSelectionChannelPixels &&
                      total + pixels <= dm::kMaxSelectionChannelTotalBytes &&
                      out.size() < dm::kMaxSelectionChannels && dm::rle_decodes_to(c.bytes, pixels);
    if (!fits) {
      left_out.push_back(c.name.empty() ? "channel " + std::to_string(c.id) : c.name);
      Bytes().swap(c.bytes);
      continue;
    }
    auto mask = dm::unpack_bytes_rle(c.bytes, pixels);
    if (!mask) return load_error("Not enough memory to decode selection channels.");
    Bytes().swap(c.bytes);
    total += pixels;
    out.push_back(dm::SelectionChannel{std::move(c.name), std::move(*mask), c.id, c.number_1, c.number_2});
  }
  if (!left_out.empty()) {
    std::string names;
    for (size_t i = 0; i < left_out.size(); ++i) names += (i ? ", " : "") + left_out[i];
    notices.push_back(std::to_string(left_out.size()) +
                      " saved selection channel(s) could not be restored and were left out: " + names +
                      ". The artwork is intact and the file is unchanged until you save.");
  }
  return out;
}

dm::Document document_from_layers(std::vector<dm::Layer> layers, size_t active_layer,
                                  uint64_t slot_count, uint64_t columns) {
  dm::Document doc;
  uint64_t max_id = 0;
  for (auto& l : layers) {
    l.pixels.occupancy = dm::summarize_tile_occupancy(l.pixels.slots, columns);
    max_id = std::max(max_id, l.id);
  }
  doc.next_layer_id = layers.empty() ? 0 : one_past(max_id);
  doc.active_layer = layers.empty() ? 0 : std::min(active_layer, layers.size() - 1);
  doc.selected_layers = {doc.active_layer};
  doc.layers = std::move(layers);
  doc.grid_tile_count = slot_count;
  doc.grid_columns = columns;
  doc.change_stamp = dm::next_change_stamp();
  return doc;
}

dm::Document document_from_loaded_layers(std::vector<dm::Layer> layers, size_t active_layer,
                                         uint32_t width, uint32_t height) {
  const dm::GridSize grid = dm::canvas_grid_size(width, height);
  return document_from_layers(std::move(layers), active_layer, grid.tile_count, grid.columns);
}

void install_loaded_folders(dm::Document& doc, std::vector<FolderWithMembers> folders) {
  std::unordered_map<uint64_t, size_t> layer_at;
  for (size_t i = 0; i < doc.layers.size(); ++i) layer_at.try_emplace(doc.layers[i].id, i);
  std::optional<uint64_t> max_folder_id;
  for (const auto& f : folders) {
    for (uint64_t member : f.members) {
      if (auto it = layer_at.find(member); it != layer_at.end()) {
        doc.layers[it->second].folder = f.folder.id;
      }
    }
    max_folder_id = std::max(max_folder_id.value_or(0), f.folder.id);
  }
  if (max_folder_id) doc.next_folder_id = std::max(doc.next_folder_id, one_past(*max_folder_id));
  doc.folders.clear();
  doc.folders.reserve(folders.size());
  for (auto& f : folders) doc.folders.push_back(std::move(f.folder));

  // Lookups go through one map (the first folder of an id, as everywhere in
  // the model), so a file with many folders costs linear time.
  std::unordered_map<uint64_t, size_t> folder_at;
  for (size_t i = 0; i < doc.folders.size(); ++i) folder_at.try_emplace(doc.folders[i].id, i);
  auto parent_of = [&](uint64_t id) -> std::optional<uint64_t> {
    auto it = folder_at.find(id);
    if (it == folder_at.end()) return std::nullopt;
    return doc.folders[it->second].parent;
  };

  // Cycles: every chain is taken from the stored parents before any is cut,
  // so both folders of a two-folder loop become top-level.
  std::vector<size_t> cut;
  for (size_t i = 0; i < doc.folders.size(); ++i) {
    std::vector<uint64_t> chain;
    std::optional<uint64_t> cur = doc.folders[i].parent;
    while (cur && chain.size() < dm::kMaxFolderDepth &&
           std::find(chain.begin(), chain.end(), *cur) == chain.end()) {
      chain.push_back(*cur);
      if (!folder_at.contains(*cur)) break;
      cur = parent_of(*cur);
    }
    if (std::find(chain.begin(), chain.end(), doc.folders[i].id) != chain.end()) cut.push_back(i);
  }
  for (size_t i : cut) doc.folders[i].parent.reset();

  // Runs: a folder whose layers (its own and those of its sub-folders, eight
  // levels down) are not one unbroken run of the stack is dissolved.
  struct Span {
    uint64_t count = 0;
    size_t lo = 0, hi = 0;
  };
  std::unordered_map<uint64_t, Span> spans;
  for (size_t i = 0; i < doc.layers.size(); ++i) {
    const auto& start = doc.layers[i].folder;
    if (!start) continue;
    std::vector<uint64_t> within{*start};
    std::optional<uint64_t> cur = parent_of(*start);
    while (cur && within.size() <= dm::kMaxFolderDepth &&
           std::find(within.begin(), within.end(), *cur) == within.end()) {
      within.push_back(*cur);
      if (!folder_at.contains(*cur)) break;
      cur = parent_of(*cur);
    }
    for (uint64_t id : within) {
      Span& sp = spans[id];
      if (sp.count++ == 0) sp.lo = i;
      sp.hi = i;
    }
  }
  std::unordered_set<uint64_t> dissolved;
  for (const auto& f : doc.folders) {
    auto it = spans.find(f.id);
    if (it != spans.end() && it->second.count != it->second.hi - it->second.lo + 1) {
      dissolved.insert(f.id);
    }
  }
  if (!dissolved.empty()) {
    for (auto& l : doc.layers) {
      if (l.folder && dissolved.contains(*l.folder)) l.folder.reset();
    }
    std::erase_if(doc.folders, [&](const dm::Folder& f) { return dissolved.contains(f.id); });
  }
  dm::prune_dangling_folder_refs(doc);
  doc.revision += 1;
  doc.change_stamp = dm::next_change_stamp();
}

std::vector<dm::SharedGradient> adopt_loaded_shared_gradients(
    dm::Document& doc, std::vector<dm::SharedGradient> list) {
  uint64_t next = 1;
  for (const auto& g : list) next = std::max(next, one_past(g.id));
  doc.next_shared_gradient_id = std::max(doc.next_shared_gradient_id, next);
  std::swap(doc.shared_gradients, list);
  return list;
}

std::vector<dm::SymbolDefinition> adopt_loaded_symbol_definitions(
    dm::Document& doc, std::vector<dm::SymbolDefinition> list) {
  uint64_t next = 1;
  for (const auto& s : list) next = std::max(next, one_past(s.id));
  doc.next_symbol_id = std::max(doc.next_symbol_id, next);
  std::swap(doc.symbol_definitions, list);
  return list;
}

void prune_layer_references(DocFile& d, const LayerIdIndex& index, const std::unordered_set<uint64_t>& adjusted) {
  auto addressable = [&](uint64_t id) {
    const auto it = index.find(id);
    return it != index.end() && it->second == 1;
  };
  std::erase_if(d.exposures,
                [&](const ExposureData& e) { return !addressable(e.layer_id) || adjusted.contains(e.layer_id); });
  std::unordered_set<uint64_t> named_cels;
  for (const ExposureData& e : d.exposures) named_cels.insert(e.cel_id);
  std::erase_if(d.cels, [&](const CelData& c) { return !named_cels.contains(c.id); });
  std::erase_if(d.layer_key_tracks, [&](const LayerKeyTrackData& t) { return !addressable(t.layer_id); });
  std::erase_if(d.rulers, [&](const RulerData& r) { return !addressable(r.layer_id); });
}

Result<LoadedDocumentModel> decode_document_model(dm::TileDevice& tiles, DocFileV70&& rec,
                                                  uint32_t stored_version) {
  DocFile& d = rec.doc;
  // The canvas bounds every slot list made below.
  auto canvas = check_canvas_header(d.tile_size, d.width, d.height, d.dpi);
  if (!canvas) return canvas.error();
  const uint32_t version = stored_version;
  const bool packed = version >= 7;

  // Timeline values, repeated layer ids (repaired, their side records
  // dropped), adjustment kinds against the version, at least one layer.
  if (auto s = check_stored_document(rec, version); !s) return s.error();

  const dm::GridSize grid = dm::canvas_grid_size(d.width, d.height);
  const uint64_t tile_count = grid.tile_count;
  LoadedDocumentModel out;
  out.canvas = *canvas;
  out.extra_records = std::move(d.numbered_blobs);
  out.doc_state = d.doc_state;
  std::vector<dm::Layer> layers;
  layers.reserve(d.layers.size());
  for (auto& rec_layer : d.layers) {
    if (tile_count != 0 && rec_layer.tiles.empty()) {
      if (d.timeline) {
        const uint64_t frame = uint64_t{d.timeline->current_frame} + 1;
        out.notices.push_back("layer \"" + rec_layer.name + "\": its drawing on frame " +
                              std::to_string(std::min<uint64_t>(frame, 4'294'967'295u)) +
                              " was missing and opened blank");
      } else {
        out.notices.push_back("layer \"" + rec_layer.name +
                              "\": its pixels were missing and it opened blank");
      }
      rec_layer.tiles.assign(tile_count, std::nullopt);
    }
    auto layer = decode_layer_tiles(tiles, std::move(rec_layer), tile_count, packed);
    if (!layer) return layer.error();
    layers.push_back(std::move(*layer));
  }
  d.layers.clear();
  const size_t active = static_cast<size_t>(std::min<uint64_t>(d.active_layer, layers.size()));
  out.document = document_from_loaded_layers(std::move(layers), active, d.width, d.height);
  dm::Document& doc = out.document;

  auto history = restore_saved_history(tiles, std::move(d.history),
                                       HistoryCanvas{tile_count, grid.columns, packed});
  if (!history) return history.error();
  out.history = std::move(*history);
  dm::EditHistory& hist = out.history;

  const LayerIdIndex index = index_layers_by_id(doc.layers, hist);
  // The lookup of find_layer_by_id through one map: ids borne more than once
  // find nothing, the others their one layer, live or kept by the history.
  std::unordered_map<uint64_t, dm::Layer*> layer_of;
  for (auto& l : doc.layers) layer_of.try_emplace(l.id, &l);
  for (auto* stack : {&hist.undo, &hist.redo}) {
    for (auto& e : *stack) {
      if (auto* r = e.as<dm::entry::LayerRemoved>()) layer_of.try_emplace(r->layer.id, &r->layer);
    }
  }
  auto layer_by_id = [&](uint64_t id) -> dm::Layer* {
    auto it = index.find(id);
    if (it == index.end() || it->second != 1) return nullptr;
    return layer_of.at(id);
  };
  for (uint64_t id : d.locked_layers)
    if (auto* l = layer_by_id(id)) l->locked = true;
  for (uint64_t id : d.alpha_locked_layers)
    if (auto* l = layer_by_id(id)) l->alpha_locked = true;
  for (uint64_t id : d.clipped_layers)
    if (auto* l = layer_by_id(id)) l->clipped = true;
  for (uint64_t id : d.reference_layers)
    if (auto* l = layer_by_id(id)) l->reference = true;
  for (const auto& [id, label] : d.layer_color_labels) {
    if (label >= 8) continue;
    if (auto* l = layer_by_id(id)) l->color_label = label;
  }

  if (!d.groups.empty()) {
    std::unordered_map<uint64_t, uint64_t> listed;
    for (const auto& g : d.groups)
      for (uint64_t m : g.member_layer_ids) ++listed[m];
    std::unordered_set<uint64_t> live_ids;
    for (const auto& l : doc.layers) live_ids.insert(l.id);
    std::vector<std::pair<uint64_t, uint64_t>> kept_members;  // (layer id, group id)
    for (auto& g : d.groups) {
      std::erase_if(g.member_layer_ids, [&](uint64_t m) {
        auto it = index.find(m);
        return listed[m] != 1 || it == index.end() || it->second != 1;
      });
      for (uint64_t m : g.member_layer_ids) {
        if (!live_ids.contains(m)) kept_members.emplace_back(m, g.id);
      }
    }
    install_loaded_folders(doc, folder_records_from_layer_groups(
                                    std::move(d.groups), d.group_parents, d.group_color_labels));
    std::unordered_set<uint64_t> folder_ids;
    for (const auto& f : doc.folders) folder_ids.insert(f.id);
    for (const auto& [layer_id, group_id] : kept_members) {
      if (!folder_ids.contains(group_id)) continue;
      if (auto* l = layer_by_id(layer_id)) l->folder = group_id;
    }
  }

  // A later mask of a folder replaces an earlier one, so the last one that
  // decodes wins; walking from the end decodes each folder's mask once.
  {
    std::unordered_set<uint64_t> folder_ids, done;
    for (const auto& f : doc.folders) folder_ids.insert(f.id);
    for (auto it = rec.folder_masks.rbegin(); it != rec.folder_masks.rend(); ++it) {
      if (!folder_ids.contains(it->id) || done.contains(it->id)) continue;
      auto slots = decode_tile_list(tiles, std::move(it->tiles), tile_count,
                                    "wrong folder-mask tile count", "bad folder-mask tile");
      if (!slots) continue;
      done.insert(it->id);
      doc.folder_masks.insert_or_assign(it->id, dm::FolderMask{std::move(*slots), it->enabled});
    }
  }

  for (auto& m : d.masks) {
    if (auto it = index.find(m.id); it == index.end() || it->second != 1) continue;
    auto slots =
        decode_tile_list(tiles, std::move(m.tiles), tile_count, "wrong tile count", "bad tile");
    if (!slots) continue;
    if (version < 30) {
      if (auto s = convert_tiles_srgb_to_linear(tiles, *slots); !s) return s.error();
    }
    if (auto* l = layer_by_id(m.id)) l->mask = dm::LayerMask{std::move(*slots), m.enabled};
  }

  // Cel keys, cels, key tracks and rulers that name a layer which cannot be
  // addressed go before anything reads them; cel keys of adjustment layers
  // too, even when the adjustment itself is dropped.
  {
    std::unordered_set<uint64_t> adjusted;
    for (const AdjustmentLayerEntry& a : d.adjustments) adjusted.insert(a.layer_id);
    prune_layer_references(d, index, adjusted);
  }

  // Adjustments before clone links: an adjustment layer is neither a clone
  // nor a source.
  if (auto s = restore_adjustment_layers(doc.layers, hist, index, std::move(d.adjustments)); !s) {
    return s.error();
  }
  restore_fill_layers(doc.layers, hist, index, std::move(d.fill_layers));
  // Effects before clone links: the clone checks must know every layer's
  // generated layers.
  validate_layer_effects_after_load(doc.layers, hist, index, std::move(rec.layer_effects),
                                    std::move(rec.layer_effects_extra), d.width, d.height);
  validate_clone_links(doc.layers, hist, index, std::move(rec.clone_layer_links));
  restore_retained_transforms(doc.layers, hist, index, d.width, d.height, std::move(rec.retained_transforms));
  validate_colorize_layers(doc.layers, hist, index, std::move(rec.colorize_layers), d.width, d.height,
                           out.notices);

  // Masks and adjustments attached to layers kept by the history change the
  // entries' sizes, so the stack totals are taken again.
  dm::restore_history_totals(hist);

  // Clone links can turn generated layers into layers that are no longer
  // plain, so the owners' outputs are checked again.
  {
    const LayerIdIndex fresh = index_layers_by_id(doc.layers, hist);
    const std::vector<uint64_t> unusable = collect_unusable_effect_layers(doc.layers, hist, fresh);
    for (uint64_t id : unusable) {
      if (dm::Layer* l = find_layer_by_id(doc.layers, hist, fresh, id)) l->effects.reset();
    }
    if (!unusable.empty()) dm::restore_history_totals(hist);
  }

  auto channels = decode_selection_channels(std::move(d.named_blobs), out.notices);
  if (!channels) return channels.error();
  if (auto s = dm::adopt_loaded_selection_channels(
          doc.selection_channels, doc.next_selection_channel_id, std::move(*channels));
      !s) {
    return s.error();
  }

  if (rec.optional_color) {
    doc.paper_color = dm::PaperColor{(*rec.optional_color)[0], (*rec.optional_color)[1],
                                     (*rec.optional_color)[2]};
  }

  if (auto max_id = max_layer_id_in_history(hist)) {
    if (*max_id == kLastObjectId) {
      return load_error("file has no monotonic layer id available after saved history");
    }
    doc.next_layer_id = std::max(doc.next_layer_id, *max_id + 1);
  }
  // The key tracks that survived may animate layers the history no longer
  // holds; new layers must not take their ids.
  if (!d.layer_key_tracks.empty()) {
    uint64_t max_id = 0;
    for (const LayerKeyTrackData& t : d.layer_key_tracks) max_id = std::max(max_id, t.layer_id);
    if (max_id == kLastObjectId) return load_error("file has no monotonic layer id available after saved keyframes");
    doc.next_layer_id = std::max(doc.next_layer_id, max_id + 1);
  }
  // Rulers naming a layer that did not survive were pruned above.
  out.rulers = std::move(d.rulers);
  out.guides = std::move(d.guides);
  return out;
}

}  // namespace tamsel::format
