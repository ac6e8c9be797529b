#include "document/format/layer_records.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "document/format/model_encoder_lists.h"

namespace tamsel::format {

namespace dm = tamsel::document;

namespace {

// The tile store reads back at most this many tiles per call.
constexpr size_t kReadBatch = 64;

Error message_error(const std::string& text) { return make_error(ErrorCode::invalid, text); }

}  // namespace

uint32_t blend_code_from_mode(dm::BlendMode mode) {
  const auto m = static_cast<uint32_t>(mode);
  if (m <= 25) return m;
  if (m == 26) return 0;
  if (m <= 30) return m - 1;
  return 0;
}

dm::BlendMode layer_blend_mode_from_code(uint32_t code) {
  if (code <= 25) return static_cast<dm::BlendMode>(code);
  if (code <= 29) return static_cast<dm::BlendMode>(code + 1);
  return dm::BlendMode::normal;
}

dm::BlendMode folder_blend_mode_from_stored(uint32_t value) {
  return value <= 30 ? static_cast<dm::BlendMode>(value) : dm::BlendMode::normal;
}

void count_layer_id(LayerIdIndex& index, uint64_t id) {
  uint64_t& n = index[id];
  if (n != std::numeric_limits<uint64_t>::max()) ++n;
}

namespace {

template <class History, class Fn>
void for_each_kept_layer(History& history, Fn&& fn) {
  for (auto* stack : {&history.undo, &history.redo}) {
    for (auto& e : *stack) {
      if (auto* removed = e.template as<dm::entry::LayerRemoved>()) fn(removed->layer);
    }
  }
}

template <class Layers, class History>
auto* find_layer_impl(Layers& layers, History& history, const LayerIdIndex& index, uint64_t id) {
  using Ptr = decltype(&layers.front());
  auto it = index.find(id);
  if (it == index.end() || it->second != 1) return Ptr{nullptr};
  for (auto& l : layers) {
    if (l.id == id) return &l;
  }
  Ptr found = nullptr;
  for_each_kept_layer(history, [&](auto& l) {
    if (!found && l.id == id) found = &l;
  });
  return found;
}

}  // namespace

LayerIdIndex index_layers_by_id(const std::vector<dm::Layer>& layers,
                                const dm::EditHistory& history) {
  LayerIdIndex index;
  for (const auto& l : layers) count_layer_id(index, l.id);
  for_each_kept_layer(history, [&](const dm::Layer& l) { count_layer_id(index, l.id); });
  return index;
}

const dm::Layer* find_layer_by_id(const std::vector<dm::Layer>& layers,
                                  const dm::EditHistory& history, const LayerIdIndex& index,
                                  uint64_t id) {
  return find_layer_impl(layers, history, index, id);
}

dm::Layer* find_layer_by_id(std::vector<dm::Layer>& layers, dm::EditHistory& history,
                            const LayerIdIndex& index, uint64_t id) {
  return find_layer_impl(layers, history, index, id);
}

Result<TileList> read_tile_slots_packed(dm::TileDevice& tiles, const dm::TileSlots& slots) {
  TileList out(slots.size());
  std::vector<dm::TileRef> batch;
  std::vector<size_t> where;
  batch.reserve(kReadBatch);
  where.reserve(kReadBatch);
  auto flush = [&]() -> Status {
    if (batch.empty()) return ok_status();
    auto packed = tiles.read_tiles_packed(batch);
    if (!packed) return packed.error();
    if (packed->size() != batch.size()) {
      return make_error(ErrorCode::io, "tile read-back returned a wrong number of tiles");
    }
    for (size_t i = 0; i < batch.size(); ++i) {
      const auto& p = (*packed)[i];
      out[where[i]] = p ? Bytes(p->begin(), p->end()) : Bytes{};
    }
    batch.clear();
    where.clear();
    return ok_status();
  };
  for (size_t s = 0; s < slots.size(); ++s) {
    if (!slots[s]) continue;
    batch.push_back(slots[s]);
    where.push_back(s);
    if (batch.size() == kReadBatch) {
      if (auto st = flush(); !st) return st.error();
    }
  }
  if (auto st = flush(); !st) return st.error();
  return out;
}

Result<LayerData> layer_record_from_layer(dm::TileDevice& tiles, const dm::Layer& layer) {
  auto list = read_tile_slots_packed(tiles, layer.pixels.slots);
  if (!list) return list.error();
  LayerData rec;
  rec.id = layer.id;
  rec.name = layer.name;
  rec.blend_mode = blend_code_from_mode(layer.blend_mode);
  rec.opacity = layer.opacity;
  rec.visible = layer.visible;
  rec.tiles = std::move(*list);
  return rec;
}

Result<dm::TileSlots> decode_tile_list(dm::TileDevice& tiles, TileList&& list, uint64_t expected,
                                       const std::string& wrong_count,
                                       const std::string& bad_tile) {
  if (list.size() != expected) return message_error(wrong_count);
  dm::TileSlots slots(list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    if (!list[i]) continue;
    auto tile =
        tiles.tile_from_packed_bytes(std::make_shared<const dm::PackedTile>(std::move(*list[i])));
    if (!tile) return message_error(bad_tile);
    slots[i] = std::move(tile);
  }
  return slots;
}

Result<dm::Layer> decode_layer_tiles(dm::TileDevice& tiles, LayerData&& record, uint64_t expected,
                                     bool packed) {
  const std::string kWrongCount = kWrongLayerTileCountText;
  const std::string kBadTile = kCorruptTileText;
  dm::TileSlots slots;
  if (packed) {
    auto decoded =
        decode_tile_list(tiles, std::move(record.tiles), expected, kWrongCount, kBadTile);
    if (!decoded) return decoded.error();
    slots = std::move(*decoded);
  } else {
    if (record.tiles.size() != expected) return message_error(kWrongCount);
    slots.resize(record.tiles.size());
    for (size_t i = 0; i < record.tiles.size(); ++i) {
      const auto& body = record.tiles[i];
      if (!body) continue;
      if (body->size() != dm::kTileBytes) return message_error(kBadTile);
      slots[i] = tiles.new_tile_from_raw(*body);
    }
  }
  record.tiles.clear();
  dm::Layer layer;
  layer.id = record.id;
  layer.name = std::move(record.name);
  layer.opacity = record.opacity;
  layer.visible = record.visible;
  layer.blend_mode = layer_blend_mode_from_code(record.blend_mode);
  layer.pixels.slots = std::move(slots);
  // The occupancy is rebuilt with the canvas columns once the document is built.
  return layer;
}

std::vector<uint8_t> srgb_to_linear_table() {
  std::vector<uint8_t> table(256);
  for (int v = 0; v < 256; ++v) {
    const float c = static_cast<float>(v) / 255.0f;
    const float l = c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
    const float e = std::clamp(l * 255.0f + 0.5f, 0.0f, 255.0f);
    table[static_cast<size_t>(v)] = static_cast<uint8_t>(e);
  }
  return table;
}

Status convert_tiles_srgb_to_linear(dm::TileDevice& tiles, dm::TileSlots& slots) {
  const auto table = srgb_to_linear_table();
  std::vector<size_t> occupied;
  std::vector<dm::TileRef> refs;
  for (size_t s = 0; s < slots.size(); ++s) {
    if (slots[s]) {
      occupied.push_back(s);
      refs.push_back(slots[s]);
    }
  }
  if (occupied.empty()) return ok_status();
  auto packed = tiles.read_tiles_packed(refs);
  if (!packed) return packed.error();
  const size_t n = std::min(occupied.size(), packed->size());
  for (size_t i = 0; i < n; ++i) {
    const auto& p = (*packed)[i];
    std::vector<uint8_t> rgba =
        p ? dm::unpack_tile_or_zero_fill(*p) : std::vector<uint8_t>(dm::kTileBytes, 0);
    for (size_t k = 0; k + 3 < rgba.size(); k += 4) {
      rgba[k] = table[rgba[k]];
      rgba[k + 1] = table[rgba[k + 1]];
      rgba[k + 2] = table[rgba[k + 2]];
    }
    slots[occupied[i]] = tiles.tile_from_rgba_bytes(rgba);
  }
  return ok_status();
}

std::vector<FolderWithMembers> folder_records_from_layer_groups(
    std::vector<LayerGroupData> groups, const std::vector<std::pair<uint64_t, uint64_t>>& parents,
    const std::vector<std::pair<uint64_t, uint8_t>>& color_labels) {
  // The first pair of each id, found through maps so that long side lists
  // cost linear time.
  std::unordered_map<uint64_t, uint64_t> parent_of;
  for (const auto& [id, parent] : parents) parent_of.try_emplace(id, parent);
  std::unordered_map<uint64_t, uint8_t> label_of;
  for (const auto& [id, label] : color_labels) label_of.try_emplace(id, label);
  std::vector<FolderWithMembers> out;
  out.reserve(groups.size());
  for (auto& g : groups) {
    FolderWithMembers f;
    if (auto it = parent_of.find(g.id); it != parent_of.end()) f.folder.parent = it->second;
    if (auto it = label_of.find(g.id); it != label_of.end() && it->second < 8) {
      f.folder.color_label = it->second;
    }
    f.folder.id = g.id;
    f.folder.name = std::move(g.name);
    f.folder.opacity = g.opacity;
    f.folder.visible = g.visible;
    f.folder.blend_mode = folder_blend_mode_from_stored(g.blend_mode);
    f.folder.collapsed = false;
    f.members = std::move(g.member_layer_ids);
    out.push_back(std::move(f));
  }
  return out;
}

std::vector<LayerGroupData> encode_layer_groups(const dm::Document& doc,
                                                std::span<const dm::Layer* const> removed,
                                                const LayerIdIndex& index) {
  std::unordered_map<uint64_t, std::vector<uint64_t>> collected;
  for (const auto& l : doc.layers) {
    if (l.folder) collected[*l.folder].push_back(l.id);
  }
  auto unique = [&](uint64_t id) {
    auto it = index.find(id);
    return it != index.end() && it->second == 1;
  };
  std::vector<LayerGroupData> out;
  out.reserve(doc.folders.size());
  std::unordered_map<uint64_t, size_t> position;
  for (const auto& f : doc.folders) {
    LayerGroupData g;
    g.id = f.id;
    g.name = f.name;
    g.blend_mode = static_cast<uint32_t>(f.blend_mode);
    g.opacity = f.opacity;
    g.visible = f.visible;
    if (auto it = collected.find(f.id); it != collected.end()) {
      g.member_layer_ids = std::move(it->second);
      collected.erase(it);
    }
    std::erase_if(g.member_layer_ids, [&](uint64_t id) { return !unique(id); });
    position[f.id] = out.size();  // with repeated ids the last position wins
    out.push_back(std::move(g));
  }
  for (const dm::Layer* l : removed) {
    if (!l->folder || !unique(l->id)) continue;
    if (auto it = position.find(*l->folder); it != position.end()) {
      out[it->second].member_layer_ids.push_back(l->id);
    }
  }
  return out;
}

std::vector<std::pair<uint64_t, uint64_t>> encode_folder_parents(
    const std::vector<dm::Folder>& folders) {
  std::vector<std::pair<uint64_t, uint64_t>> out;
  for (const auto& f : folders) {
    if (f.parent) out.emplace_back(f.id, *f.parent);
  }
  return out;
}

std::vector<std::pair<uint64_t, uint8_t>> encode_folder_color_labels(
    const std::vector<dm::Folder>& folders) {
  return build_id_flag_list(
      folders, [](const dm::Folder& f) { return f.id; },
      [](const dm::Folder& f) { return f.color_label; });
}

}  // namespace tamsel::format
