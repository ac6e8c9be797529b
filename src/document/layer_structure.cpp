#include "document/layer_structure.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace tamsel::document {

namespace {

using IdFolderList = std::vector<std::pair<uint64_t, std::optional<uint64_t>>>;

IdFolderList id_folder_list(const Document& doc) {
  IdFolderList out;
  out.reserve(doc.layers.size());
  for (const Layer& l : doc.layers) out.emplace_back(l.id, l.folder);
  return out;
}

uint64_t root_of_folder(const Document& doc, uint64_t folder_id) {
  const auto chain = folder_ancestors(doc, folder_id);
  return chain.empty() ? folder_id : chain.back();
}

std::optional<std::size_t> highest_in_tree(const Document& doc, uint64_t folder_id) {
  std::optional<std::size_t> hi;
  for (std::size_t i = 0; i < doc.layers.size(); ++i)
    if (layer_in_folder_tree(doc, doc.layers[i], folder_id)) hi = i;
  return hi;
}

// Checks a list of layer ids: non-empty, no repeats, each held by exactly one
// layer, none of them the bottom layer. Gives their indices.
std::optional<std::vector<std::size_t>> resolve_ids(const Document& doc, std::span<const uint64_t> ids) {
  if (ids.empty()) return std::nullopt;
  std::unordered_set<uint64_t> seen;
  std::vector<std::size_t> idx;
  for (uint64_t id : ids) {
    if (!seen.insert(id).second) return std::nullopt;
    std::size_t count = 0, at = 0;
    for (std::size_t i = 0; i < doc.layers.size(); ++i)
      if (doc.layers[i].id == id) {
        ++count;
        at = i;
      }
    if (count != 1 || at == 0) return std::nullopt;
    idx.push_back(at);
  }
  return idx;
}

// Removes the layers with these ids, keeping their relative stack order.
std::vector<Layer> take_layers(Document& doc, const std::unordered_set<uint64_t>& ids) {
  std::vector<Layer> block, rest;
  for (Layer& l : doc.layers) (ids.contains(l.id) ? block : rest).push_back(std::move(l));
  doc.layers = std::move(rest);
  return block;
}

void bump(Document& doc) {
  doc.revision += 1;
  doc.change_stamp = next_change_stamp();
}

}  // namespace

void finish_structure_change(Document& doc, std::size_t index) {
  doc.active_layer = std::min(index, doc.layers.empty() ? 0 : doc.layers.size() - 1);
  doc.selected_layers = {doc.active_layer};
  bump(doc);
  prune_dangling_folder_refs(doc);
}

uint64_t folder_ancestor_count(const Document& doc, uint64_t folder_id) {
  if (!find_folder(doc, folder_id)) return 0;
  return folder_ancestors(doc, folder_id).size();
}

std::vector<uint64_t> descendant_folder_ids(const Document& doc, uint64_t folder_id) {
  std::vector<uint64_t> out;
  for (const Folder& f : doc.folders) {
    if (f.id == folder_id) continue;
    const auto chain = folder_ancestors(doc, f.id);
    if (std::find(chain.begin(), chain.end(), folder_id) != chain.end()) out.push_back(f.id);
  }
  return out;
}

std::size_t folder_insertion_index(const Document& doc, uint64_t folder_id) {
  if (auto hi = highest_in_tree(doc, folder_id)) return *hi + 1;
  for (uint64_t a : folder_ancestors(doc, folder_id))
    if (auto hi = highest_in_tree(doc, a)) return *hi + 1;
  return doc.layers.size();
}

bool folder_depth_after_move(const Document& doc, uint64_t folder_id, std::optional<uint64_t> target) {
  const uint64_t base = target ? folder_ancestor_count(doc, *target) + 1 : 0;
  if (base > kMaxFolderDepth - 1) return true;
  const uint64_t own = folder_ancestor_count(doc, folder_id);
  for (uint64_t d : descendant_folder_ids(doc, folder_id)) {
    // Damaged parents can make a descendant count fewer ancestors than the folder.
    const uint64_t depth = folder_ancestor_count(doc, d);
    const uint64_t dist = depth > own ? depth - own : 0;
    if (base + dist > kMaxFolderDepth - 1) return true;
  }
  return false;
}

bool folder_runs_unbroken(const Document& doc) {
  for (const Folder& f : doc.folders) {
    std::optional<std::size_t> lo;
    std::size_t hi = 0, count = 0;
    for (std::size_t i = 0; i < doc.layers.size(); ++i)
      if (layer_in_folder_tree(doc, doc.layers[i], f.id)) {
        if (!lo) lo = i;
        hi = i;
        ++count;
      }
    if (lo && count != hi - *lo + 1) return false;
  }
  return true;
}

void move_layer_to_folder(Document& doc, std::size_t index, std::optional<uint64_t> target) {
  if (index == 0 || index >= doc.layers.size()) return;
  const std::optional<uint64_t> old_folder = doc.layers[index].folder;
  if (!target && !old_folder) return;
  if (target && old_folder == target) return;
  // The root of the former chain, looked up before the layer leaves it.
  const std::optional<uint64_t> old_root = old_folder ? std::optional(root_of_folder(doc, *old_folder)) : std::nullopt;
  Layer layer = std::move(doc.layers[index]);
  doc.layers.erase(doc.layers.begin() + std::ptrdiff_t(index));
  layer.folder = target;
  std::size_t at = index;
  if (target) {
    at = folder_insertion_index(doc, *target);
  } else if (old_root) {
    if (auto hi = highest_in_tree(doc, *old_root)) at = *hi + 1;
  }
  at = std::max<std::size_t>(1, std::min(at, doc.layers.size()));
  doc.layers.insert(doc.layers.begin() + std::ptrdiff_t(at), std::move(layer));
  finish_structure_change(doc, at);
}

bool move_layers_to_folder(Document& doc, std::span<const uint64_t> ids, uint64_t active_id,
                           std::optional<uint64_t> target) {
  const auto idx = resolve_ids(doc, ids);
  if (!idx || !layer_index_of(doc, active_id)) return false;
  bool any_change = false;
  for (std::size_t i : *idx) {
    if (target ? doc.layers[i].folder != target : doc.layers[i].folder.has_value()) any_change = true;
  }
  if (!any_change) return false;
  const std::unordered_set<uint64_t> idset(ids.begin(), ids.end());
  // For the top level the block goes directly below the layer above the run of
  // the active layer's outermost folder, found before anything changes.
  std::optional<uint64_t> below_id;
  if (!target) {
    const Layer& active = doc.layers[*layer_index_of(doc, active_id)];
    if (active.folder) {
      const uint64_t root = root_of_folder(doc, *active.folder);
      if (auto hi = highest_in_tree(doc, root)) {
        for (std::size_t k = *hi + 1; k < doc.layers.size(); ++k)
          if (!idset.contains(doc.layers[k].id)) {
            below_id = doc.layers[k].id;
            break;
          }
      }
    }
  }
  std::vector<Layer> block = take_layers(doc, idset);
  for (Layer& l : block) l.folder = target;
  std::size_t at = doc.layers.size();
  if (target) {
    at = std::min(doc.layers.size(), folder_insertion_index(doc, *target));
  } else if (below_id) {
    at = layer_index_of(doc, *below_id).value_or(doc.layers.size());
  }
  at = std::max<std::size_t>(1, at);
  doc.layers.insert(doc.layers.begin() + std::ptrdiff_t(at), std::make_move_iterator(block.begin()),
                    std::make_move_iterator(block.end()));
  finish_structure_change(doc, *layer_index_of(doc, active_id));
  return true;
}

bool move_layer_beside(Document& doc, std::size_t index, std::size_t target, bool above) {
  if (index == 0 || index >= doc.layers.size() || target >= doc.layers.size() || index == target) return false;
  const IdFolderList before = id_folder_list(doc);
  Layer layer = std::move(doc.layers[index]);
  layer.folder = doc.layers[target].folder;
  doc.layers.erase(doc.layers.begin() + std::ptrdiff_t(index));
  const std::size_t below = index < target ? 1 : 0;
  std::ptrdiff_t at = std::ptrdiff_t(target) - std::ptrdiff_t(below) + (above ? 1 : 0);
  at = std::clamp<std::ptrdiff_t>(at, 1, std::ptrdiff_t(doc.layers.size()));
  doc.layers.insert(doc.layers.begin() + at, std::move(layer));
  finish_structure_change(doc, std::size_t(at));
  return id_folder_list(doc) != before;
}

bool move_layers_beside_anchor(Document& doc, std::span<const uint64_t> ids, uint64_t active_id, uint64_t anchor_id,
                               bool above) {
  if (std::find(ids.begin(), ids.end(), anchor_id) != ids.end()) return false;
  const auto idx = resolve_ids(doc, ids);
  const auto anchor = layer_index_of(doc, anchor_id);
  if (!idx || !anchor || !layer_index_of(doc, active_id)) return false;
  const std::optional<uint64_t> folder = doc.layers[*anchor].folder;
  const IdFolderList before = id_folder_list(doc);
  const std::unordered_set<uint64_t> idset(ids.begin(), ids.end());
  std::vector<Layer> block = take_layers(doc, idset);
  for (Layer& l : block) l.folder = folder;
  // The anchor is not among the moved layers, so it is still in the list.
  const std::size_t a = layer_index_of(doc, anchor_id).value_or(doc.layers.size() - 1);
  const std::size_t at = std::clamp<std::size_t>(a + (above ? 1 : 0), 1, doc.layers.size());
  doc.layers.insert(doc.layers.begin() + std::ptrdiff_t(at), std::make_move_iterator(block.begin()),
                    std::make_move_iterator(block.end()));
  finish_structure_change(doc, layer_index_of(doc, active_id).value_or(at));
  return id_folder_list(doc) != before;
}

void move_folder(Document& doc, uint64_t folder_id, std::optional<uint64_t> target_parent,
                 std::optional<uint64_t> anchor_layer_id, bool above) {
  Folder* folder = find_folder(doc, folder_id);
  if (!folder) return;
  if (target_parent) {
    if (*target_parent == folder_id) return;
    const auto chain = folder_ancestors(doc, *target_parent);
    if (std::find(chain.begin(), chain.end(), folder_id) != chain.end()) return;
  }
  if (folder_depth_after_move(doc, folder_id, target_parent)) return;
  std::optional<std::size_t> lo, hi;
  for (std::size_t i = 0; i < doc.layers.size(); ++i)
    if (layer_in_folder_tree(doc, doc.layers[i], folder_id)) {
      if (!lo) lo = i;
      hi = i;
    }
  if (!lo) {
    if (folder->parent == target_parent) return;
    folder->parent = target_parent;
    bump(doc);
    prune_dangling_folder_refs(doc);
    return;
  }
  const std::size_t run = *hi - *lo + 1;
  std::size_t place;
  if (anchor_layer_id) {
    const auto a = layer_index_of(doc, *anchor_layer_id);
    if (!a || (*a >= *lo && *a <= *hi)) return;
    place = *a - (*a > *hi ? run : 0) + (above ? 1 : 0);
  } else {
    place = target_parent ? folder_insertion_index(doc, *target_parent) : doc.layers.size();
    if (place > *hi) place -= run;
  }
  if (*lo == 0) return;  // the bottom layer never moves
  std::vector<Layer> block(std::make_move_iterator(doc.layers.begin() + std::ptrdiff_t(*lo)),
                           std::make_move_iterator(doc.layers.begin() + std::ptrdiff_t(*hi + 1)));
  doc.layers.erase(doc.layers.begin() + std::ptrdiff_t(*lo), doc.layers.begin() + std::ptrdiff_t(*hi + 1));
  const std::size_t at = std::clamp<std::size_t>(place, 1, doc.layers.size());
  doc.layers.insert(doc.layers.begin() + std::ptrdiff_t(at), std::make_move_iterator(block.begin()),
                    std::make_move_iterator(block.end()));
  folder = find_folder(doc, folder_id);
  const bool parent_changed = folder->parent != target_parent;
  folder->parent = target_parent;
  if (at == *lo && !parent_changed) return;
  finish_structure_change(doc, at + run - 1);
}

std::pair<bool, uint64_t> group_selected_layers(Document& doc) {
  std::vector<std::size_t> sel = doc.selected_layers;
  std::sort(sel.begin(), sel.end());
  sel.erase(std::unique(sel.begin(), sel.end()), sel.end());
  std::erase_if(sel, [&](std::size_t i) { return i == 0 || i >= doc.layers.size(); });
  if (sel.empty()) return {false, 0};
  const std::optional<uint64_t> common = doc.layers[sel.front()].folder;
  for (std::size_t i : sel)
    if (doc.layers[i].folder != common) return {false, 0};
  if (common && folder_ancestor_count(doc, *common) > kMaxFolderDepth - 2) return {false, 0};
  if (doc.next_folder_id == UINT64_MAX) return {false, 0};
  const uint64_t id = doc.next_folder_id++;
  const std::size_t g = sel.size(), t = sel.back();
  std::unordered_set<std::size_t> chosen(sel.begin(), sel.end());
  std::vector<Layer> grouped, others;
  for (std::size_t i = 0; i < doc.layers.size(); ++i) (chosen.contains(i) ? grouped : others).push_back(std::move(doc.layers[i]));
  for (Layer& l : grouped) l.folder = id;
  // The block's top sits where the highest selected layer was.
  const std::size_t start = t + 1 - g;
  std::vector<Layer> rebuilt;
  rebuilt.reserve(grouped.size() + others.size());
  for (std::size_t i = 0; i < start; ++i) rebuilt.push_back(std::move(others[i]));
  for (Layer& l : grouped) rebuilt.push_back(std::move(l));
  for (std::size_t i = start; i < others.size(); ++i) rebuilt.push_back(std::move(others[i]));
  doc.layers = std::move(rebuilt);
  Folder f;
  f.id = id;
  f.parent = common;
  f.name = "Group " + std::to_string(uint64_t(doc.folders.size()) + 1);
  doc.folders.push_back(std::move(f));
  doc.active_layer = t;
  doc.selected_layers.clear();
  for (std::size_t i = start; i <= t; ++i) doc.selected_layers.push_back(i);
  bump(doc);
  prune_dangling_folder_refs(doc);
  return {true, id};
}

void remove_folder_records(Document& doc, uint64_t folder_id) {
  std::unordered_set<uint64_t> gone;
  gone.insert(folder_id);
  for (uint64_t d : descendant_folder_ids(doc, folder_id)) gone.insert(d);
  for (Layer& l : doc.layers)
    if (l.folder && gone.contains(*l.folder)) l.folder.reset();
  std::erase_if(doc.folders, [&](const Folder& f) { return gone.contains(f.id); });
  doc.selected_folder.reset();
  bump(doc);
  prune_dangling_folder_refs(doc);
}

Result<std::size_t> duplicate_layer(Document& doc, TileDevice& tiles, std::size_t index, std::size_t insert_at) {
  if (Status h = tiles.health(); !h) return h.error();
  if (index >= doc.layers.size()) return make_error(ErrorCode::invalid, "Layer index out of range.");
  const Layer& src = doc.layers[index];
  // New tiles: the copy's pixels never share the source's tiles.
  auto pixels = snapshot_all_tiles(tiles, src.pixels.slots);
  if (!pixels) return std::move(pixels).error();
  std::optional<TileSnapshotList> mask, painted;
  if (src.mask) {
    auto m = snapshot_all_tiles(tiles, src.mask->slots);
    if (!m) return std::move(m).error();
    mask = std::move(*m);
  }
  if (src.painted_mask) {
    auto m = snapshot_all_tiles(tiles, src.painted_mask->slots);
    if (!m) return std::move(m).error();
    painted = std::move(*m);
  }
  Layer copy = src.clone();
  copy.id = doc.next_layer_id++;
  copy.name = src.name + " copy";
  copy.pixels.slots = rebuild_slots(tiles, src.pixels.slots.size(), *pixels);
  copy.pixels.occupancy = summarize_tile_occupancy(copy.pixels.slots, src.pixels.occupancy.columns);
  if (mask) copy.mask->slots = rebuild_slots(tiles, src.mask->slots.size(), *mask);
  if (painted) copy.painted_mask->slots = rebuild_slots(tiles, src.painted_mask->slots.size(), *painted);
  // Generated effect layers belong to the source; two owners would overwrite
  // the same outputs, so the copy starts without any and gets its own on refresh.
  if (copy.effects) copy.effects->outputs.clear();
  copy.reference = false;
  const std::size_t at = std::min(insert_at, doc.layers.size());
  doc.layers.insert(doc.layers.begin() + std::ptrdiff_t(at), std::move(copy));
  finish_structure_change(doc, at);
  return at;
}

std::pair<std::vector<Layer>, std::size_t> replace_layer_list(Document& doc, std::vector<Layer> layers,
                                                              uint32_t width, uint32_t height, std::size_t active) {
  bump(doc);
  const GridSize grid = canvas_grid_size(width, height);
  doc.grid_columns = grid.columns;
  doc.grid_tile_count = grid.tile_count;
  for (Layer& l : layers) l.pixels.occupancy = summarize_tile_occupancy(l.pixels.slots, grid.columns);
  std::vector<Layer> old = std::exchange(doc.layers, std::move(layers));
  const std::size_t old_active = doc.active_layer;
  doc.active_layer = doc.layers.empty() ? 0 : std::min(active, doc.layers.size() - 1);
  doc.selected_layers = {doc.active_layer};
  prune_dangling_folder_refs(doc);
  return {std::move(old), old_active};
}

void restore_layer_structure(Document& doc, TileDevice& tiles, LayerStructureSnapshot snap) {
  std::unordered_map<uint64_t, Layer> by_id;
  std::vector<uint64_t> order;  // current stack order, for the layers the snapshot does not name
  for (Layer& l : doc.layers) {
    order.push_back(l.id);
    by_id.emplace(l.id, std::move(l));
  }
  doc.layers.clear();
  for (const auto& [id, folder] : snap.layer_folders) {
    auto it = by_id.find(id);
    if (it == by_id.end()) continue;
    it->second.folder = folder;
    doc.layers.push_back(std::move(it->second));
    by_id.erase(it);
  }
  // Layers made after the snapshot go on top, in their stack order.
  for (uint64_t id : order) {
    auto it = by_id.find(id);
    if (it == by_id.end()) continue;
    doc.layers.push_back(std::move(it->second));
    by_id.erase(it);
  }
  for (Folder& f : snap.folders) {
    if (const Folder* cur = find_folder(doc, f.id)) {
      f.color_label = cur->color_label;
      f.collapsed = cur->collapsed;
    }
  }
  doc.folders = std::move(snap.folders);
  doc.next_folder_id = snap.next_folder_id;
  doc.folder_masks.clear();
  for (auto& [id, m] : snap.folder_masks)
    doc.folder_masks.emplace(id, FolderMask{rebuild_slots(tiles, doc.grid_tile_count, m.tiles), m.enabled});
  doc.active_layer = doc.layers.empty() ? 0 : std::min(snap.active_layer, doc.layers.size() - 1);
  std::vector<std::size_t> sel;
  for (std::size_t i : snap.selected_layers)
    if (i < doc.layers.size()) sel.push_back(i);
  if (std::find(sel.begin(), sel.end(), doc.active_layer) == sel.end()) sel = {doc.active_layer};
  doc.selected_layers = std::move(sel);
  bump(doc);
  // Layers the snapshot does not name (made after it) may still sit in folders
  // that the restored folder list no longer has.
  prune_dangling_folder_refs(doc);
}

}  // namespace tamsel::document
