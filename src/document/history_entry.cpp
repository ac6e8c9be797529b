#include "document/history_entry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <unordered_set>

namespace tamsel::document {

namespace {

constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
constexpr uint64_t kUnpackedTile = uint64_t(kTileBytes);
constexpr uint64_t kAdjustmentStateBytes = 536;
constexpr int kMaxNodeDepth = 256;

uint64_t add(uint64_t a, uint64_t b) { return a > kMax - b ? kMax : a + b; }
uint64_t mul(uint64_t a, uint64_t b) { return (a != 0 && b > kMax / a) ? kMax : a * b; }

uint64_t slots_unpacked_bytes(const TileSlots& slots) { return mul(present_tile_count(slots), kUnpackedTile); }

uint64_t node_size(const VectorNode& n, int depth) {
  uint64_t s = add(64, n.payload_bytes);
  if (depth >= kMaxNodeDepth) return s;
  for (const auto& c : n.children)
    if (c) s = add(s, node_size(*c, depth + 1));
  return s;
}

uint64_t nodes_size(const std::vector<VectorNodeRef>& nodes) {
  uint64_t s = 0;
  for (const auto& n : nodes)
    if (n) s = add(s, node_size(*n, 0));
  return s;
}

uint64_t stroke_size(const VectorStroke& s) { return add(128, mul(32, s.points.size())); }

uint64_t distinct_strokes_size(const std::vector<VectorStrokeRef>& strokes) {
  std::unordered_set<const VectorStroke*> seen;
  uint64_t s = 0;
  for (const auto& st : strokes)
    if (st && seen.insert(st.get()).second) s = add(s, stroke_size(*st));
  return s;
}

uint64_t effects_size(const LayerEffectState* e) {
  if (!e) return 0;
  const LayerEffects& fx = e->effects;
  uint64_t owned = 0;
  for (const auto& g : fx.gradient_overlays) owned = add(owned, mul(sizeof(OverlayGradientStop), g.stops.size()));
  for (const auto& p : fx.pattern_overlays) {
    owned = add(owned, add(p.pixels.size(), add(p.name.size(), add(p.id.size(), p.source.size()))));
  }
  for (const auto& u : fx.unsupported) owned = add(owned, u.size());
  return add(mul(16, effect_slot_count(fx)), add(owned, mul(8, e->outputs.size())));
}

uint64_t text_size(const std::optional<TextSettings>& t) {
  if (!t) return 0;
  return add(128, mul(56, t->runs.size()));
}

uint64_t ruler_size(const RulerParts& p) {
  uint64_t s = add(112, mul(32, p.guides.size()));
  if (p.values) s = add(s, mul(8, p.values->size()));
  return s;
}

uint64_t painted_size(const std::optional<PaintedMaskSnapshot>& p) { return p ? tile_snapshot_bytes(p->tiles) : 0; }

uint64_t view_size(const ViewContext& v) {
  return add(240, add(mul(36, v.panels.size()), v.extra.size()));
}

}  // namespace

uint64_t vector_mask_size_bytes(const std::optional<VectorMaskData>& m) {
  if (!m) return 0;
  return add(add(96, mul(32, m->points.size())), add(mul(64, m->further_items), 16));
}

uint64_t adjustment_params_owned_bytes(const AdjustmentParams& params) {
  if (const auto* lut = std::get_if<ColorLookupParams>(&params.payload)) {
    uint64_t s = add(add(lut->name.size(), lut->file_name.size()), lut->cube.size());
    if (lut->profile) s = add(s, lut->profile->size());
    return s;
  }
  return 0;
}

uint64_t layer_size_bytes(const Layer& l) {
  uint64_t s = slots_unpacked_bytes(l.pixels.slots);
  if (l.mask) s = add(s, slots_unpacked_bytes(l.mask->slots));
  if (l.painted_mask) s = add(s, slots_unpacked_bytes(l.painted_mask->slots));
  s = add(s, vector_mask_size_bytes(l.vector_mask));
  s = add(s, text_size(l.text));
  if (l.vector_strokes)
    for (const auto& st : l.vector_strokes->strokes)
      if (st) s = add(s, stroke_size(*st));
  if (l.vector_content) s = add(s, nodes_size(l.vector_content->roots));
  if (l.adjustment) s = add(s, add(kAdjustmentStateBytes, adjustment_params_owned_bytes(l.adjustment->params)));
  s = add(s, effects_size(l.effects.get()));
  return s;
}

uint64_t history_entry_size_bytes(const HistoryEntry& e) {
  using namespace entry;
  return std::visit(
      [](const auto& p) -> uint64_t {
        using T = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<T, RulerState>) {
          return ruler_size(p.parts);
        } else if constexpr (std::is_same_v<T, LayerTiles> || std::is_same_v<T, FolderMaskTiles>) {
          return tile_snapshot_bytes(p.tiles);
        } else if constexpr (std::is_same_v<T, EmbeddedContents>) {
          uint64_t s = add(128, tile_snapshot_bytes(p.tiles));
          if (p.file) s = add(s, add(p.file->file_name.size(), p.file->bytes.size()));
          return s;
        } else if constexpr (std::is_same_v<T, LayerRemoved>) {
          return layer_size_bytes(p.layer);
        } else if constexpr (std::is_same_v<T, MaskTiles> || std::is_same_v<T, MaskRemoved>) {
          return add(add(vector_mask_size_bytes(p.vector_mask), 16),
                     add(tile_snapshot_bytes(p.mask_tiles), painted_size(p.painted)));
        } else if constexpr (std::is_same_v<T, Artboards>) {
          uint64_t s = 80;
          for (const auto& a : p.deliverables.artboards) s = add(s, add(48, a.name.size()));
          for (const auto& x : p.deliverables.export_sets) s = add(s, add(48, x.name.size()));
          return s;
        } else if constexpr (std::is_same_v<T, SharedGradients>) {
          return add(64, mul(256, p.gradients.size()));
        } else if constexpr (std::is_same_v<T, Symbols>) {
          uint64_t s = 64;
          for (const auto& sym : p.symbols) s = add(s, add(64, nodes_size(sym.nodes)));
          return s;
        } else if constexpr (std::is_same_v<T, Selection>) {
          const uint64_t n = std::visit(
              [](const auto& f) -> uint64_t {
                if constexpr (std::is_same_v<std::decay_t<decltype(f)>, SelectionPatch>)
                  return f.bytes.size();
                else
                  return f.packed.size();
              },
              p.form);
          return add(n, 32);
        } else if constexpr (std::is_same_v<T, LayerAttributes>) {
          return add(64, effects_size(p.snapshot.effects.get()));
        } else if constexpr (std::is_same_v<T, AdjustmentSettings>) {
          return add(kAdjustmentStateBytes, adjustment_params_owned_bytes(p.params));
        } else if constexpr (std::is_same_v<T, Group>) {
          uint64_t s = 0;
          for (const auto& m : p.members) s = add(s, history_entry_size_bytes(m));
          return s;
        } else if constexpr (std::is_same_v<T, CanvasSnapshot>) {
          uint64_t s = 0;
          for (const auto& l : p.layers) s = add(s, layer_size_bytes(l));
          for (const auto& [id, m] : p.folder_masks) s = add(s, slots_unpacked_bytes(m.slots));
          for (const auto& c : p.channels) s = add(s, add(c.mask.size(), 64));
          s = add(s, view_size(p.view));
          if (p.timeline) s = add(s, mul(kUnpackedTile, p.timeline->cel_tile_count));
          return s;
        } else if constexpr (std::is_same_v<T, LayerStack>) {
          const auto& snap = p.snapshot;
          uint64_t s = add(mul(24, snap.layer_folders.size()), mul(8, snap.selected_layers.size()));
          for (const auto& f : snap.folders) s = add(s, add(48, f.name.size()));
          for (const auto& [id, m] : snap.folder_masks)
            s = add(s, add(add(40, mul(8, m.tiles.size())), tile_snapshot_bytes(m.tiles)));
          return s;
        } else if constexpr (std::is_same_v<T, FolderAttributes>) {
          return add(p.name.size(), 32);
        } else if constexpr (std::is_same_v<T, StrokeList>) {
          return add(add(64, mul(8, p.strokes.size())), distinct_strokes_size(p.strokes));
        } else if constexpr (std::is_same_v<T, LayerStrokes>) {
          if (!p.strokes) return 64;
          uint64_t s = 32;
          for (const auto& st : p.strokes->strokes)
            if (st) s = add(s, stroke_size(*st));
          s = add(s, mul(8, p.strokes->ids.size()));
          return add(s, distinct_strokes_size(p.strokes->strokes));
        } else if constexpr (std::is_same_v<T, LayerObjects>) {
          if (!p.content || p.content->roots.empty()) return 64;
          return nodes_size(p.content->roots);
        } else if constexpr (std::is_same_v<T, VectorObjects>) {
          if (p.roots.empty()) return 64;
          return nodes_size(p.roots);
        } else if constexpr (std::is_same_v<T, FillAndAdjustment>) {
          return add(p.fill ? 576 : 64,
                     p.adjustment ? add(kAdjustmentStateBytes, adjustment_params_owned_bytes(p.adjustment->params)) : 0);
        } else if constexpr (std::is_same_v<T, entry::RetainedTransform>) {
          return p.value ? add(64, p.value->source_pixels.size()) : 64;
        } else if constexpr (std::is_same_v<T, ColorizeHints>) {
          if (!p.settings) return 64;
          if (p.settings->hints.empty()) return 112;
          uint64_t s = 48;
          for (const auto& h : p.settings->hints) s = add(s, mul(8, h.points.size()));
          return add(s, 64);
        } else if constexpr (std::is_same_v<T, VectorMask>) {
          return add(add(vector_mask_size_bytes(p.vector_mask), 16), add(tile_snapshot_bytes(p.tiles), 64));
        } else if constexpr (std::is_same_v<T, Panels>) {
          return add(mul(36, p.panels.size()), 64);
        } else if constexpr (std::is_same_v<T, Timeline>) {
          return add(p.timeline ? mul(kUnpackedTile, p.timeline->cel_tile_count) : 0, 64);
        } else if constexpr (std::is_same_v<T, SelectionChannels>) {
          if (!p.stored) return 64;
          return add(add(p.stored->name.size(), p.stored->packed_mask.size()), 64);
        } else {
          return 64;
        }
      },
      e.payload);
}

bool entry_counts_as_change(const HistoryEntry& e) {
  if (const auto* r = e.as<entry::RulerState>()) return !r->parts.guides.empty() || r->parts.values.has_value();
  if (const auto* g = e.as<entry::Group>()) {
    for (const auto& m : g->members)
      if (entry_counts_as_change(m)) return true;
    return false;
  }
  return true;
}

bool entry_clears_redo_in_group(const HistoryEntry& e) {
  if (const auto* g = e.as<entry::Group>()) {
    for (const auto& m : g->members)
      if (entry_clears_redo_in_group(m)) return true;
    return false;
  }
  switch (e.kind()) {
    case HistoryKind::LayerTiles:
    case HistoryKind::MaskTiles:
    case HistoryKind::Selection:
    case HistoryKind::AdjustmentSettings:
    case HistoryKind::CanvasSnapshot:
    case HistoryKind::CanvasDpi:
    case HistoryKind::StrokeList:
      return false;
    default:
      return uint8_t(e.kind()) <= uint8_t(HistoryKind::VectorObjects);
  }
}

bool entry_is_ruler_only(const HistoryEntry& e) {
  if (e.kind() == HistoryKind::RulerState) return true;
  if (const auto* g = e.as<entry::Group>()) {
    if (g->members.empty()) return false;
    for (const auto& m : g->members)
      if (!entry_is_ruler_only(m)) return false;
    return true;
  }
  return false;
}

bool entry_has_ruler(const HistoryEntry& e) {
  if (e.kind() == HistoryKind::RulerState) return true;
  if (const auto* g = e.as<entry::Group>()) {
    for (const auto& m : g->members)
      if (entry_has_ruler(m)) return true;
  }
  return false;
}

bool entry_touches_selection_channels(const HistoryEntry& e) {
  if (e.kind() == HistoryKind::SelectionChannels || e.kind() == HistoryKind::CanvasSnapshot) return true;
  if (const auto* g = e.as<entry::Group>()) {
    for (const auto& m : g->members)
      if (entry_touches_selection_channels(m)) return true;
  }
  return false;
}

bool history_entry_touches_id(const HistoryEntry& e, uint64_t id) {
  using namespace entry;
  if (const auto* g = e.as<Group>()) {
    for (const auto& m : g->members)
      if (history_entry_touches_id(m, id)) return true;
    return false;
  }
  if (const auto* p = e.as<LayerTiles>()) return p->layer_id == id;
  if (const auto* p = e.as<EmbeddedContents>()) return p->layer_id == id;
  if (const auto* p = e.as<StrokeList>()) return p->layer_id == id;
  if (const auto* p = e.as<LayerStrokes>()) return p->layer_id == id;
  if (const auto* p = e.as<LayerObjects>()) return p->layer_id == id;
  if (const auto* p = e.as<FillAndAdjustment>()) return p->layer_id == id;
  if (const auto* p = e.as<VectorObjects>()) return p->layer_id == id;
  return false;
}

std::optional<uint32_t> history_entry_frame_index(const HistoryEntry& e) {
  if (const auto* p = e.as<entry::LayerTiles>()) return p->frame;
  if (const auto* p = e.as<entry::EmbeddedContents>()) return p->frame;
  if (const auto* p = e.as<entry::CelFrame>()) return p->frame;
  if (const auto* g = e.as<entry::Group>()) {
    for (const auto& m : g->members)
      if (auto f = history_entry_frame_index(m)) return f;
  }
  return std::nullopt;
}

std::vector<HistoryEntry> split_out_ruler_entries(std::vector<HistoryEntry> entries, std::vector<HistoryEntry>& kept) {
  std::vector<HistoryEntry> rest;
  rest.reserve(entries.size());
  for (auto& e : entries) {
    if (e.kind() == HistoryKind::RulerState) {
      kept.push_back(std::move(e));
    } else if (auto* g = e.as<entry::Group>()) {
      auto members = split_out_ruler_entries(std::move(g->members), kept);
      if (!members.empty()) rest.push_back(HistoryEntry(entry::Group{std::move(members)}));
    } else {
      rest.push_back(std::move(e));
    }
  }
  return rest;
}

CameraTransform sanitize_camera_transform(CameraTransform t) {
  const float pi = std::numbers::pi_v<float>;
  if (!std::isfinite(t.x)) t.x = 0;
  if (!std::isfinite(t.y)) t.y = 0;
  if (!std::isfinite(t.rotation)) t.rotation = 0;
  if (!std::isfinite(t.scale)) t.scale = 1;
  t.x = std::clamp(t.x, -16384.0f, 16384.0f);
  t.y = std::clamp(t.y, -16384.0f, 16384.0f);
  t.rotation = std::clamp(t.rotation, -pi, pi);
  t.scale = std::clamp(t.scale, 0.1f, 10.0f);
  return t;
}

}  // namespace tamsel::document
