#include "document/format/history_records.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "document/format/layer_records.h"

namespace tamsel::format {

namespace dm = tamsel::document;

bool history_entry_has_stored_form(const dm::HistoryEntry& e) {
  if (const auto* t = e.as<dm::entry::LayerTiles>()) return !t->frame.has_value();
  return e.as<dm::entry::LayerInserted>() != nullptr || e.as<dm::entry::LayerRemoved>() != nullptr;
}

namespace {

std::span<const dm::HistoryEntry> window_of(const std::vector<dm::HistoryEntry>& stack) {
  size_t start = stack.size();
  while (start > 0 && history_entry_has_stored_form(stack[start - 1]) &&
         stack.size() - start < kSavedHistoryWindow) {
    --start;
  }
  return std::span<const dm::HistoryEntry>(stack).subspan(start);
}

}  // namespace

SavedHistoryWindow saved_history_window(const dm::EditHistory& history) {
  return {window_of(history.undo), window_of(history.redo)};
}

std::vector<const dm::Layer*> removed_layers_of_saved_windows(const dm::EditHistory& history) {
  const auto w = saved_history_window(history);
  std::vector<const dm::Layer*> out;
  for (auto window : {w.undo, w.redo}) {
    for (const auto& e : window) {
      if (const auto* r = e.as<dm::entry::LayerRemoved>()) out.push_back(&r->layer);
    }
  }
  return out;
}

Result<std::optional<SavedEdit>> saved_edit_from_history_entry(dm::TileDevice& tiles,
                                                               const dm::HistoryEntry& e) {
  if (!history_entry_has_stored_form(e)) return std::optional<SavedEdit>{};
  if (const auto* t = e.as<dm::entry::LayerTiles>()) {
    TilesChanged out;
    out.layer_id = t->layer_id;
    out.tiles.reserve(t->tiles.size());
    for (const auto& item : t->tiles) {
      std::optional<Bytes> bytes;
      if (item.bytes) bytes.emplace(item.bytes->begin(), item.bytes->end());
      out.tiles.emplace_back(item.slot, std::move(bytes));
    }
    return std::optional<SavedEdit>{std::move(out)};
  }
  if (const auto* a = e.as<dm::entry::LayerInserted>()) {
    return std::optional<SavedEdit>{LayerAdded{a->index}};
  }
  const auto& r = *e.as<dm::entry::LayerRemoved>();
  auto layer = layer_record_from_layer(tiles, r.layer);
  if (!layer) return layer.error();
  return std::optional<SavedEdit>{LayerRemoved{r.index, std::move(*layer)}};
}

Result<std::vector<SavedEdit>> saved_edits_from_history(dm::TileDevice& tiles,
                                                        std::span<const dm::HistoryEntry> entries) {
  std::vector<SavedEdit> out;
  out.reserve(entries.size());
  for (const auto& e : entries) {
    auto saved = saved_edit_from_history_entry(tiles, e);
    if (!saved) return saved.error();
    if (*saved) out.push_back(std::move(**saved));
  }
  return out;
}

Result<SavedHistory> encode_saved_history(dm::TileDevice& tiles, const dm::EditHistory& history) {
  const auto w = saved_history_window(history);
  auto undo = saved_edits_from_history(tiles, w.undo);
  if (!undo) return undo.error();
  auto redo = saved_edits_from_history(tiles, w.redo);
  if (!redo) return redo.error();
  SavedHistory out;
  out.undo_edits = std::move(*undo);
  out.redo_edits = std::move(*redo);
  return out;
}

namespace {

Result<dm::PackedBytes> history_tile(Bytes&& body, bool packed) {
  if (packed) {
    if (!dm::unpack_tile_strict(body)) {
      return make_error(ErrorCode::invalid, kCorruptHistoryTileText);
    }
    return std::make_shared<const dm::PackedTile>(std::move(body));
  }
  if (body.size() != dm::kTileBytes) return make_error(ErrorCode::invalid, kCorruptHistoryTileText);
  return std::make_shared<const dm::PackedTile>(dm::pack_tile_rle(body));
}

bool edit_fits_canvas(const SavedEdit& e, uint64_t tile_count) {
  if (const auto* t = std::get_if<TilesChanged>(&e)) {
    return std::all_of(t->tiles.begin(), t->tiles.end(),
                       [&](const auto& p) { return p.first < tile_count; });
  }
  if (const auto* r = std::get_if<LayerRemoved>(&e)) return r->layer.tiles.size() == tile_count;
  return true;
}

}  // namespace

Result<dm::HistoryEntry> history_entry_from_saved_edit(dm::TileDevice& tiles, SavedEdit&& edit,
                                                       const HistoryCanvas& canvas) {
  if (auto* t = std::get_if<TilesChanged>(&edit)) {
    dm::entry::LayerTiles out;
    out.layer_id = t->layer_id;
    out.tiles.reserve(t->tiles.size());
    for (auto& [slot, body] : t->tiles) {
      dm::TileSnapshotItem item;
      item.slot = slot;
      if (body) {
        auto packed = history_tile(std::move(*body), canvas.packed_tiles);
        if (!packed) return packed.error();
        item.bytes = std::move(*packed);
      }
      out.tiles.push_back(std::move(item));
    }
    return dm::HistoryEntry(std::move(out));
  }
  if (auto* a = std::get_if<LayerAdded>(&edit)) {
    return dm::HistoryEntry(dm::entry::LayerInserted{a->layer_index});
  }
  auto& r = std::get<LayerRemoved>(edit);
  auto layer =
      decode_layer_tiles(tiles, std::move(r.layer), canvas.tile_count, canvas.packed_tiles);
  if (!layer) return layer.error();
  layer->pixels.occupancy = dm::summarize_tile_occupancy(layer->pixels.slots, canvas.columns);
  dm::entry::LayerRemoved out;
  out.layer = std::move(*layer);
  out.index = r.layer_index;
  return dm::HistoryEntry(std::move(out));
}

Result<std::vector<dm::HistoryEntry>> convert_saved_edits(dm::TileDevice& tiles,
                                                          std::vector<SavedEdit>&& edits,
                                                          const HistoryCanvas& canvas) {
  std::vector<dm::HistoryEntry> out;
  out.reserve(std::max<size_t>(4, edits.size()));
  for (auto& e : edits) {
    auto entry = history_entry_from_saved_edit(tiles, std::move(e), canvas);
    if (!entry) return entry.error();
    out.push_back(std::move(*entry));
  }
  edits.clear();
  return out;
}

Result<dm::EditHistory> restore_saved_history(dm::TileDevice& tiles, SavedHistory&& saved,
                                              const HistoryCanvas& canvas) {
  for (const auto* list : {&saved.undo_edits, &saved.redo_edits}) {
    for (const auto& e : *list) {
      if (!edit_fits_canvas(e, canvas.tile_count)) return dm::history_from_saved_lists({}, {});
    }
  }
  auto undo = convert_saved_edits(tiles, std::move(saved.undo_edits), canvas);
  if (!undo) return undo.error();
  auto redo = convert_saved_edits(tiles, std::move(saved.redo_edits), canvas);
  if (!redo) return redo.error();
  return dm::history_from_saved_lists(std::move(*undo), std::move(*redo));
}

namespace {

struct MaxId {
  std::optional<uint64_t> value;
  void add(uint64_t id) { value = value ? std::max(*value, id) : id; }
};

}  // namespace

std::optional<uint64_t> max_layer_id_in_history(const dm::EditHistory& history) {
  MaxId max;
  // Groups are walked with an explicit stack: their nesting is not bounded here.
  std::vector<const dm::HistoryEntry*> pending;
  for (const auto* stack : {&history.undo, &history.redo}) {
    for (const auto& e : *stack) pending.push_back(&e);
  }
  while (!pending.empty()) {
    const dm::HistoryEntry* e = pending.back();
    pending.pop_back();
    std::visit(
        [&](const auto& p) {
          using P = std::decay_t<decltype(p)>;
          if constexpr (std::is_same_v<P, dm::entry::Group>) {
            for (const auto& m : p.members) pending.push_back(&m);
          } else if constexpr (std::is_same_v<P, dm::entry::LayerRemoved>) {
            max.add(p.layer.id);
          } else if constexpr (std::is_same_v<P, dm::entry::CanvasSnapshot>) {
            for (const auto& l : p.layers) max.add(l.id);
          } else if constexpr (requires { p.layer_id; }) {
            max.add(p.layer_id);
          }
        },
        e->payload);
  }
  return max.value;
}

}  // namespace tamsel::format
