#include "document/document.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <limits>
#include <unordered_set>

#include "common/panic.h"
#include "document/layer_structure.h"

namespace tamsel::document {

uint64_t next_change_stamp() {
  static std::atomic<uint64_t> counter{1};
  return counter.fetch_add(1, std::memory_order_relaxed);
}

GridSize canvas_grid_size(uint32_t width, uint32_t height) {
  const uint64_t columns = (uint64_t(width) + 255) / 256;
  const uint64_t rows = (uint64_t(height) + 255) / 256;
  const uint64_t product = columns * rows;  // both < 2^25, no 64-bit overflow
  return {columns, product > 0xFFFFFFFFull ? 0xFFFFFFFFull : product};
}

Result<Document> create_document_with_paper(TileDevice& tiles, uint32_t width, uint32_t height,
                                            std::optional<LinearRgba> paper) {
  const GridSize grid = canvas_grid_size(width, height);
  if (grid.tile_count > kMaxGridTileCount)
    return make_error(ErrorCode::limit, "The canvas is too large for Tamsel.");
  Document doc;
  doc.grid_tile_count = grid.tile_count;
  doc.grid_columns = grid.columns;
  doc.layers.push_back(paper ? new_paper_layer(tiles, *paper, 0, "Paper", grid.tile_count, grid.columns)
                             : new_raster_layer(0, "Paper", grid.tile_count, grid.columns));
  doc.active_layer = 0;
  doc.selected_layers = {0};
  doc.next_layer_id = 1;
  doc.change_stamp = next_change_stamp();
  return doc;
}

namespace {

// The number of a default name: prefix, then an optional "+" and at least one
// ASCII digit, fitting 32 bits, and nothing else.
std::optional<uint32_t> default_name_number(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix)) return std::nullopt;
  std::string_view rest = name.substr(prefix.size());
  if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
  if (rest.empty()) return std::nullopt;
  for (char c : rest)
    if (c < '0' || c > '9') return std::nullopt;
  uint32_t value = 0;
  auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  if (ec != std::errc() || ptr != rest.data() + rest.size()) return std::nullopt;
  return value;
}

std::string default_name(const Document& doc, std::string_view prefix) {
  return std::string(prefix) + std::to_string(next_default_layer_number(doc, prefix));
}

void set_single_selection(Document& doc, std::size_t index) {
  doc.active_layer = index;
  doc.selected_layers = {index};
}

// The outermost folder enclosing `folder_id` (itself when it has no parent).
uint64_t outermost_folder(const Document& doc, uint64_t folder_id) {
  const auto chain = folder_ancestors(doc, folder_id);
  return chain.empty() ? folder_id : chain.back();
}

std::size_t insert_layer_common(Document& doc, std::size_t requested, std::string_view prefix,
                                bool vector) {
  doc.revision += 1;
  doc.change_stamp = next_change_stamp();
  const uint64_t id = doc.next_layer_id++;
  std::string name = default_name(doc, prefix);
  std::optional<uint64_t> folder;
  if (doc.insert_at_top_level) {
    doc.insert_at_top_level = false;
  } else if (doc.active_layer < doc.layers.size()) {
    folder = doc.layers[doc.active_layer].folder;
  }
  std::size_t p = insertion_index_for_new_layer(doc, requested, folder);
  p = std::min(p, doc.layers.size());
  Layer layer = new_raster_layer(id, std::move(name), doc.grid_tile_count, doc.grid_columns);
  layer.folder = folder;
  if (vector) layer.vector_content = VectorContent{};
  doc.layers.insert(doc.layers.begin() + std::ptrdiff_t(p), std::move(layer));
  set_single_selection(doc, p);
  prune_dangling_folder_refs(doc);
  return p;
}

}  // namespace

uint32_t next_default_layer_number(const Document& doc, std::string_view prefix) {
  std::optional<uint32_t> best;
  for (const Layer& l : doc.layers)
    if (auto n = default_name_number(l.name, prefix)) best = best ? std::max(*best, *n) : *n;
  return best ? uint32_t(*best + 1u) : 1u;  // wraps in 32 bits
}

std::size_t insert_new_raster_layer(Document& doc, std::size_t position) {
  return insert_layer_common(doc, position, "Layer ", false);
}

std::size_t insert_new_prefixed_layer(Document& doc, std::size_t position, std::string_view prefix) {
  return insert_layer_common(doc, position, prefix, false);
}

std::size_t insert_new_vector_layer(Document& doc) {
  return insert_layer_common(doc, doc.active_layer + 1, "Graphic ", true);
}

std::size_t insert_new_stroke_layer(Document& doc) {
  const std::size_t p = insert_layer_common(doc, doc.active_layer + 1, "Vector ", false);
  doc.layers[p].vector_strokes = VectorStrokes{};
  return p;
}

void insert_paper_layer(Document& doc, TileDevice& tiles, const LinearRgba& paper) {
  doc.revision += 1;
  doc.change_stamp = next_change_stamp();
  const uint64_t id = doc.next_layer_id++;
  doc.layers.insert(doc.layers.begin(),
                    new_paper_layer(tiles, paper, id, "Paper", doc.grid_tile_count, doc.grid_columns));
  doc.active_layer += 1;
  for (auto& i : doc.selected_layers) i += 1;
  prune_dangling_folder_refs(doc);
}

std::vector<uint64_t> folder_ancestors(const Document& doc, uint64_t folder_id) {
  std::vector<uint64_t> chain;
  const Folder* f = find_folder(doc, folder_id);
  while (f && f->parent && chain.size() < kMaxFolderDepth) {
    const uint64_t parent = *f->parent;
    if (parent == folder_id || std::find(chain.begin(), chain.end(), parent) != chain.end()) break;
    chain.push_back(parent);
    f = find_folder(doc, parent);
  }
  return chain;
}

bool layer_in_folder_tree(const Document& doc, const Layer& layer, uint64_t folder_id) {
  if (!layer.folder) return false;
  if (*layer.folder == folder_id) return true;
  const auto chain = folder_ancestors(doc, *layer.folder);
  return std::find(chain.begin(), chain.end(), folder_id) != chain.end();
}

namespace {

// The stack span [lo, hi] of the layers in each folder's tree, for folders with layers.
std::vector<std::pair<std::size_t, std::size_t>> folder_tree_spans(const Document& doc,
                                                                   std::vector<uint64_t>* ids) {
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  for (const Folder& f : doc.folders) {
    std::optional<std::size_t> lo, hi;
    for (std::size_t i = 0; i < doc.layers.size(); ++i)
      if (layer_in_folder_tree(doc, doc.layers[i], f.id)) {
        if (!lo) lo = i;
        hi = i;
      }
    if (!lo) continue;
    spans.emplace_back(*lo, *hi);
    ids->push_back(f.id);
  }
  return spans;
}

// Moves `p` (a position between layers p - 1 and p) where a new layer of
// `folder` keeps every folder's layers one unbroken run: inside the runs of
// the folder and its ancestors, outside every other run. The loader dissolves
// a folder whose run is broken, so an insert must never break one.
std::size_t keep_folder_runs_whole(const Document& doc, std::size_t p, std::optional<uint64_t> folder) {
  std::vector<uint64_t> chain;
  if (folder) {
    chain = folder_ancestors(doc, *folder);
    chain.insert(chain.begin(), *folder);
  }
  std::vector<uint64_t> ids;
  const auto spans = folder_tree_spans(doc, &ids);
  for (std::size_t k = 0; k < spans.size(); ++k) {
    const auto [lo, hi] = spans[k];
    const bool own = std::find(chain.begin(), chain.end(), ids[k]) != chain.end();
    if (own ? (p < lo || p > hi + 1) : (p > lo && p <= hi)) {
      if (folder) return folder_insertion_index(doc, *folder);
      // A top-level layer goes just above the outermost run it would split.
      std::size_t above = p;
      for (const auto& [l, h] : spans)
        if (p > l && p <= h) above = std::max(above, h + 1);
      return above;
    }
  }
  return p;
}

}  // namespace

std::size_t insertion_index_for_new_layer(const Document& doc, std::size_t requested,
                                          std::optional<uint64_t> folder) {
  requested = std::min(requested, doc.layers.size());
  if (folder || doc.active_layer >= doc.layers.size()) return keep_folder_runs_whole(doc, requested, folder);
  const auto& active_folder = doc.layers[doc.active_layer].folder;
  if (!active_folder) return keep_folder_runs_whole(doc, requested, std::nullopt);
  const uint64_t root = outermost_folder(doc, *active_folder);
  std::optional<std::size_t> highest;
  for (std::size_t i = 0; i < doc.layers.size(); ++i)
    if (layer_in_folder_tree(doc, doc.layers[i], root)) highest = i;
  return highest ? *highest + 1 : requested;
}

std::optional<Layer> remove_layer_at(Document& doc, std::size_t index) {
  if (index >= doc.layers.size() || doc.layers.size() <= 1) return std::nullopt;
  doc.revision += 1;
  doc.change_stamp = next_change_stamp();
  Layer removed = std::move(doc.layers[index]);
  doc.layers.erase(doc.layers.begin() + std::ptrdiff_t(index));
  if (index < doc.active_layer) doc.active_layer -= 1;
  doc.active_layer = std::min(doc.active_layer, doc.layers.size() - 1);
  doc.selected_layers = {doc.active_layer};
  prune_dangling_folder_refs(doc);
  return removed;
}

void select_single_layer(Document& doc, std::size_t index) {
  if (index >= doc.layers.size()) return;
  doc.selected_folder.reset();
  set_single_selection(doc, index);
  doc.insert_at_top_level = false;
}

void toggle_layer_selection(Document& doc, std::size_t index) {
  if (index >= doc.layers.size()) return;
  doc.selected_folder.reset();
  auto& sel = doc.selected_layers;
  auto it = std::find(sel.begin(), sel.end(), index);
  if (it != sel.end()) {
    if (sel.size() == 1) return;
    sel.erase(it);
    if (doc.active_layer == index) doc.active_layer = sel.back();
    return;
  }
  sel.push_back(index);
  std::sort(sel.begin(), sel.end());
  doc.active_layer = index;
}

void select_layer_range(Document& doc, std::size_t index) {
  if (index >= doc.layers.size()) return;
  doc.selected_folder.reset();
  auto& sel = doc.selected_layers;
  const std::size_t lo = std::min(doc.active_layer, index), hi = std::max(doc.active_layer, index);
  for (std::size_t i = lo; i <= hi; ++i)
    if (std::find(sel.begin(), sel.end(), i) == sel.end()) sel.push_back(i);
  std::sort(sel.begin(), sel.end());
  doc.active_layer = index;
}

void set_layer_name_at(Document& doc, std::size_t index, std::string name) {
  if (index < doc.layers.size()) doc.layers[index].name = std::move(name);
}

uint64_t create_folder(Document& doc) {
  const uint64_t id = doc.next_folder_id++;
  Folder f;
  f.id = id;
  f.name = "Group " + std::to_string(uint64_t(doc.folders.size()) + 1);
  doc.folders.push_back(std::move(f));
  doc.revision += 1;
  doc.change_stamp = next_change_stamp();
  return id;
}

void set_folder_attributes(Document& doc, uint64_t folder_id, std::string name, float opacity, bool visible,
                           BlendMode blend) {
  Folder* f = find_folder(doc, folder_id);
  if (!f) return;
  f->name = std::move(name);
  f->opacity = opacity;
  f->visible = visible;
  f->blend_mode = blend;
  doc.revision += 1;
}

std::optional<FolderMask> set_folder_mask(Document& doc, uint64_t folder_id, std::optional<FolderMask> mask) {
  if (!find_folder(doc, folder_id)) return std::nullopt;
  doc.revision += 1;
  std::optional<FolderMask> previous;
  if (auto it = doc.folder_masks.find(folder_id); it != doc.folder_masks.end()) {
    previous = std::move(it->second);
    doc.folder_masks.erase(it);
  }
  if (mask) doc.folder_masks.emplace(folder_id, std::move(*mask));
  return previous;
}

bool is_layer_effectively_visible(const Document& doc, std::size_t index) {
  if (index >= doc.layers.size()) return false;
  const Layer& l = doc.layers[index];
  if (!l.visible) return false;
  if (!l.folder) return true;
  const Folder* f = find_folder(doc, *l.folder);
  if (!f) return true;
  if (!f->visible) return false;
  std::vector<uint64_t> seen{f->id};
  while (f->parent && seen.size() <= kMaxFolderDepth) {
    const uint64_t parent = *f->parent;
    if (std::find(seen.begin(), seen.end(), parent) != seen.end()) break;
    seen.push_back(parent);
    f = find_folder(doc, parent);
    if (!f || !f->visible) return false;
  }
  return true;
}

bool set_exclusive_reference_layer(Document& doc, std::size_t index, bool on) {
  const bool target_some = on && index < doc.layers.size();
  bool matches = true;
  for (std::size_t i = 0; i < doc.layers.size(); ++i)
    if (doc.layers[i].reference != (target_some && i == index)) matches = false;
  if (matches) return false;
  for (std::size_t i = 0; i < doc.layers.size(); ++i) doc.layers[i].reference = target_some && i == index;
  return true;
}

bool bottom_layer_is_empty(const Document& doc) {
  if (doc.layers.empty()) return false;
  const auto& slots = doc.layers[0].pixels.slots;
  const std::size_t n = std::min<uint64_t>(doc.grid_tile_count, slots.size());
  for (std::size_t i = 0; i < n; ++i)
    if (slots[i]) return false;
  return true;
}

bool bottom_layer_covers_canvas(const Document& doc) {
  if (doc.layers.empty()) return false;
  const Layer& l = doc.layers[0];
  if (!(l.opacity >= 0.999f) || l.blend_mode != BlendMode::normal || l.clipped || l.folder) return false;
  if (l.pixels.slots.size() < doc.grid_tile_count) return false;
  for (uint64_t i = 0; i < doc.grid_tile_count; ++i)
    if (!l.pixels.slots[i]) return false;
  return true;
}

void prune_dangling_folder_refs(Document& doc) {
  if (doc.folders.empty()) {
    doc.folder_masks.clear();
    for (Layer& l : doc.layers) l.folder.reset();
    return;
  }
  std::unordered_set<uint64_t> ids;
  for (const Folder& f : doc.folders) ids.insert(f.id);
  for (Layer& l : doc.layers)
    if (l.folder && !ids.contains(*l.folder)) l.folder.reset();
  for (Folder& f : doc.folders)
    if (f.parent && !ids.contains(*f.parent)) f.parent.reset();
  std::erase_if(doc.folder_masks, [&](const auto& kv) { return !ids.contains(kv.first); });
}

Layer* find_layer(Document& doc, uint64_t id) {
  for (Layer& l : doc.layers)
    if (l.id == id) return &l;
  return nullptr;
}
const Layer* find_layer(const Document& doc, uint64_t id) { return find_layer(const_cast<Document&>(doc), id); }

std::optional<std::size_t> layer_index_of(const Document& doc, uint64_t id) {
  for (std::size_t i = 0; i < doc.layers.size(); ++i)
    if (doc.layers[i].id == id) return i;
  return std::nullopt;
}

Folder* find_folder(Document& doc, uint64_t id) {
  for (Folder& f : doc.folders)
    if (f.id == id) return &f;
  return nullptr;
}
const Folder* find_folder(const Document& doc, uint64_t id) { return find_folder(const_cast<Document&>(doc), id); }

std::optional<std::size_t> folder_index_of(const Document& doc, uint64_t id) {
  for (std::size_t i = 0; i < doc.folders.size(); ++i)
    if (doc.folders[i].id == id) return i;
  return std::nullopt;
}

Result<WritableTile> layer_tile_for_write(Document& doc, TileDevice& tiles, std::size_t layer_index,
                                          uint64_t slot) {
  if (layer_index >= doc.layers.size() || slot >= doc.layers[layer_index].pixels.slots.size())
    panic("layer_tile_for_write: layer or slot out of range");
  TileGrid& grid = doc.layers[layer_index].pixels;
  TileRef& ref = grid.slots[slot];
  if (!ref) {
    doc.revision += 1;
    WritableTile fresh = tiles.new_blank_tile();
    ref = fresh;
    note_tile_added(grid.occupancy, slot);
    return fresh;
  }
  // Copy on write: another holder (slot, history entry, snapshot) keeps the old pixels.
  if (ref.use_count() > 1) {
    auto copy = tiles.copy_tile(*ref);
    if (!copy) return std::move(copy).error();
    ref = *copy;
    return *copy;
  }
  // Sole holder: writing through the slot's own reference is safe once its CPU
  // copy is current (a tool reads the pixels it edits from there).
  if (ref->gpu_newer()) {
    auto current = tiles.read_tiles_packed(std::span<const TileRef>(&ref, 1));
    if (!current) return std::move(current).error();
  }
  return std::const_pointer_cast<Tile>(ref);
}

TileSlots clear_layer_tiles(Layer& layer) {
  TileSlots old = std::move(layer.pixels.slots);
  layer.pixels.slots.assign(old.size(), nullptr);
  layer.pixels.occupancy = new_tile_occupancy(old.size(), layer.pixels.occupancy.columns);
  return old;
}

}  // namespace tamsel::document
