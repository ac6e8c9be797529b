#include "document/format/model_encoder.h"

#include <algorithm>
#include <limits>
#include <string>
#include <unordered_set>

#include "document/format/adjustment_records.h"
#include "document/format/fill_records.h"
#include "document/format/effect_records.h"
#include "document/format/colorize_records.h"
#include "document/format/retained_transform_records.h"
#include "document/format/format_checks.h"
#include "document/format/history_records.h"
#include "document/format/layer_records.h"
#include "document/selection_channels.h"

namespace tamsel::format {

namespace dm = tamsel::document;

Status check_object_nesting_depth(std::span<const dm::VectorNodeRef> roots) {
  struct Cursor {
    const dm::VectorNodeRef* next;
    const dm::VectorNodeRef* end;
  };
  std::vector<Cursor> stack;
  stack.push_back({roots.data(), roots.data() + roots.size()});
  while (!stack.empty()) {
    Cursor& top = stack.back();
    if (top.next == top.end) {
      stack.pop_back();
      continue;
    }
    const dm::VectorNodeRef& node = *top.next++;
    if (!node || node->children.empty()) continue;
    if (stack.size() >= static_cast<size_t>(kMaxObjectNesting)) {
      return make_error(ErrorCode::limit,
                        "Vector artwork exceeds the " + std::to_string(kMaxObjectNesting) +
                            "-level nesting limit. Ungroup the deepest groups before saving.");
    }
    stack.push_back({node->children.data(), node->children.data() + node->children.size()});
  }
  return ok_status();
}

namespace {

// Folder masks in folder order (a map has no order of its own, and the same
// document must give the same bytes), then any left over by ascending id.
Result<std::vector<MaskData>> encode_folder_masks(dm::TileDevice& tiles, const dm::Document& doc) {
  std::vector<uint64_t> order;
  std::unordered_set<uint64_t> listed;
  for (const auto& f : doc.folders) {
    if (doc.folder_masks.contains(f.id) && listed.insert(f.id).second) order.push_back(f.id);
  }
  std::vector<uint64_t> rest;
  for (const auto& [id, mask] : doc.folder_masks) {
    if (!listed.contains(id)) rest.push_back(id);
  }
  std::sort(rest.begin(), rest.end());
  order.insert(order.end(), rest.begin(), rest.end());

  std::vector<MaskData> out;
  out.reserve(order.size());
  for (uint64_t id : order) {
    const dm::FolderMask& m = doc.folder_masks.at(id);
    auto list = read_tile_slots_packed(tiles, m.slots);
    if (!list) return list.error();
    out.push_back(MaskData{id, m.enabled, std::move(*list)});
  }
  return out;
}

std::vector<NamedBlobData> encode_selection_channels(
    const std::vector<dm::SelectionChannel>& channels) {
  std::vector<NamedBlobData> out;
  out.reserve(channels.size());
  for (const auto& c : channels) {
    NamedBlobData rec;
    rec.id = c.id;
    rec.name = c.name;
    rec.number_1 = c.width;
    rec.number_2 = c.height;
    rec.bytes = dm::pack_bytes_rle(c.mask);
    out.push_back(std::move(rec));
  }
  return out;
}

// The records of one layer whose id is borne once: its flags, colour label,
// layer mask, clone link, effects, Colorize settings, retained transform, fill
// settings and adjustment.
Status encode_layer_side_records(dm::TileDevice& tiles, const dm::Layer& layer,
                                 EncodedDocument& rec) {
  DocFile& out = rec.doc;
  if (layer.locked) out.locked_layers.push_back(layer.id);
  if (layer.alpha_locked) out.alpha_locked_layers.push_back(layer.id);
  if (layer.clipped) out.clipped_layers.push_back(layer.id);
  if (layer.reference) out.reference_layers.push_back(layer.id);
  if (layer.color_label) out.layer_color_labels.emplace_back(layer.id, *layer.color_label);
  if (layer.mask) {
    auto list = read_tile_slots_packed(tiles, layer.mask->slots);
    if (!list) return list.error();
    out.masks.push_back(MaskData{layer.id, layer.mask->enabled, std::move(*list)});
  }
  if (layer.clone_link) {
    rec.clone_layer_links.push_back(clone_link_record(layer.id, *layer.clone_link));
  }
  encode_layer_effect_records(layer, rec.layer_effects, rec.layer_effects_extra);
  if (layer.colorize) rec.colorize_layers.push_back(colorize_record_from_settings(layer.id, *layer.colorize));
  if (layer.retained_transform) {
    if (auto row = retained_record_from_transform(layer.id, *layer.retained_transform)) {
      rec.retained_transforms.push_back(std::move(*row));
    }
  }
  if (layer.fill) out.fill_layers.push_back(fill_record_from_settings(layer.id, *layer.fill));
  if (layer.adjustment) {
    // A Color Lookup the reader would refuse would make the whole file unreadable.
    if (auto s = check_adjustment_readable(layer.adjustment->params); !s) return s.error();
    out.adjustments.push_back(
        AdjustmentLayerEntry{layer.id, adjustment_record_from_params(layer.adjustment->params)});
  }
  return ok_status();
}

// What the reader would refuse is refused before anything is written, with
// the reader's own text: a canvas outside its bounds, a layer whose slots do
// not cover the canvas, a live layer holding the largest id. (Masks and
// history that do not fit are dropped by the reader, not refused.)
Status check_readable(const dm::Document& doc, const ModelEncodeInput& input) {
  if (auto c = check_canvas_header(kTileSize, input.width, input.height, input.dpi); !c) {
    return c.error();
  }
  const uint64_t slots = dm::canvas_grid_size(input.width, input.height).tile_count;
  for (const auto& l : doc.layers) {
    if (l.id == std::numeric_limits<uint64_t>::max()) {
      return make_error(ErrorCode::invalid,
                        "file has no monotonic layer id available after a live layer");
    }
    if (l.pixels.slots.size() != slots) {
      return make_error(ErrorCode::invalid, kWrongLayerTileCountText);
    }
  }
  return ok_status();
}

}  // namespace

Result<EncodedDocument> encode_document_model(dm::TileDevice& tiles, const dm::Document& doc,
                                              const dm::EditHistory& history,
                                              ModelEncodeInput input) {
  if (!input.skip_device_check) {
    if (auto s = tiles.health(); !s) return s.error();
  }
  if (auto s = dm::validate_selection_channels(doc.selection_channels); !s) return s.error();

  const std::vector<const dm::Layer*> removed = removed_layers_of_saved_windows(history);
  if (auto s = check_readable(doc, input); !s) return s.error();

  for (const auto& l : doc.layers) {
    if (!l.vector_content) continue;
    if (auto s = check_object_nesting_depth(l.vector_content->roots); !s) return s.error();
  }
  for (const dm::Layer* l : removed) {
    if (!l->vector_content) continue;
    if (auto s = check_object_nesting_depth(l->vector_content->roots); !s) return s.error();
  }
  for (const auto& sym : doc.symbol_definitions) {
    if (auto s = check_object_nesting_depth(sym.nodes); !s) return s.error();
  }

  LayerIdIndex ids;
  for (const auto& l : doc.layers) count_layer_id(ids, l.id);
  for (const dm::Layer* l : removed) count_layer_id(ids, l->id);
  auto borne_once = [&](uint64_t id) { return ids.at(id) == 1; };

  EncodedDocument rec;
  DocFile& out = rec.doc;
  out.layers.reserve(doc.layers.size());
  for (const auto& l : doc.layers) {
    auto data = layer_record_from_layer(tiles, l);
    if (!data) return data.error();
    out.layers.push_back(std::move(*data));
  }

  for (const auto& l : doc.layers) {
    if (!borne_once(l.id)) continue;
    if (auto s = encode_layer_side_records(tiles, l, rec); !s) return s.error();
  }
  for (const dm::Layer* l : removed) {
    if (!borne_once(l->id)) continue;
    if (auto s = encode_layer_side_records(tiles, *l, rec); !s) return s.error();
  }

  out.group_color_labels = encode_folder_color_labels(doc.folders);
  auto saved = encode_saved_history(tiles, history);
  if (!saved) return saved.error();
  out.history = std::move(*saved);
  out.groups = encode_layer_groups(doc, removed, ids);
  out.numbered_blobs = std::move(input.extra_records);
  out.rulers = std::move(input.rulers);
  out.guides = std::move(input.guides);
  out.group_parents = encode_folder_parents(doc.folders);
  out.named_blobs = encode_selection_channels(doc.selection_channels);
  auto folder_masks = encode_folder_masks(tiles, doc);
  if (!folder_masks) return folder_masks.error();
  rec.folder_masks = std::move(*folder_masks);

  out.format_version = 30;
  out.width = input.width;
  out.height = input.height;
  out.dpi = input.dpi;
  out.tile_size = 256;
  out.active_layer = doc.active_layer;
  out.doc_state = input.doc_state;
  // The deliverables' flag and counter as the model holds them: the stored
  // record's zero defaults would reopen with outlines hidden and the next
  // artboard id taken by nothing.
  rec.advanced.deliverables.show_outlines = doc.deliverables.outline;
  rec.advanced.deliverables.next_id = doc.deliverables.next_id;
  if (doc.paper_color) {
    rec.optional_color = Rgb8{doc.paper_color->r, doc.paper_color->g, doc.paper_color->b};
  }
  return rec;
}

}  // namespace tamsel::format
