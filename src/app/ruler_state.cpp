#include "app/ruler_state.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "app/app_state.h"
#include "document/edit_history.h"
#include "document/history_entry.h"
#include "paint/plane_transforms.h"

namespace tamsel::app {

namespace {

using rulers::Guide;
using rulers::RulerEntry;

// ---- the stored form of a snapshot

// A layer ruler record: the two points, the kind and the three flags.
document::LayerRulerRecord ruler_record_of(std::uint64_t layer_id, const RulerEntry& e) {
  document::LayerRulerRecord r;
  r.layer_id = layer_id;
  std::memcpy(r.data.data(), e.geometry.data(), sizeof(e.geometry));
  r.data[16] = e.kind;
  r.data[17] = e.present ? 1 : 0;
  r.data[18] = e.visible ? 1 : 0;
  r.data[19] = e.all_layers ? 1 : 0;
  return r;
}

RulerEntry ruler_entry_of(const document::LayerRulerRecord& r) {
  RulerEntry e;
  std::memcpy(e.geometry.data(), r.data.data(), sizeof(e.geometry));
  e.kind = r.data[16];
  e.present = r.data[17] != 0;
  e.visible = r.data[18] != 0;
  e.all_layers = r.data[19] != 0;
  return e;
}

// An entry that holds no ruler: kept out of the map (its geometry does not matter).
bool ruler_entry_is_empty(const RulerEntry& e) {
  return e.kind == rulers::kRulerNone && !e.present && e.visible && !e.all_layers;
}

std::uint64_t guide_word(const Guide& g) {
  return std::uint64_t{std::bit_cast<std::uint32_t>(g.position)} | (std::uint64_t{g.orientation} << 32) |
         (std::uint64_t{g.visible} << 40);
}

Guide guide_of_word(std::uint64_t w) {
  return Guide{std::bit_cast<float>(static_cast<std::uint32_t>(w & 0xffffffffu)),
               static_cast<std::uint8_t>((w >> 32) & 0xffu), static_cast<std::uint8_t>((w >> 40) & 0xffu)};
}

void ruler_put_bytes(std::vector<std::uint8_t>& out, const void* p, std::size_t n) {
  const auto* b = static_cast<const std::uint8_t*>(p);
  out.insert(out.end(), b, b + n);
}

// Reads `n` bytes at `at`, advancing it; false past the end.
bool ruler_get_bytes(const std::vector<std::uint8_t>& in, std::size_t& at, void* p, std::size_t n) {
  if (in.size() < at + n) return false;
  std::memcpy(p, in.data() + at, n);
  at += n;
  return true;
}

// The symmetry, the vanishing points and the eye level, in a fixed layout.
std::vector<std::uint8_t> aid_values_of(const AppState& app) {
  const PointerToolState& pt = app.pointer_tools;
  const SymmetryGuide& s = pt.symmetry;
  std::vector<std::uint8_t> out;
  out.push_back(s.mode);
  out.push_back(s.kaleidoscope ? 1 : 0);
  ruler_put_bytes(out, &s.sectors, 4);
  out.push_back(s.centre ? 1 : 0);
  const paint::Vec2 c = s.centre.value_or(paint::Vec2{});
  ruler_put_bytes(out, &c.x, 4);
  ruler_put_bytes(out, &c.y, 4);
  ruler_put_bytes(out, &s.axis_angle, 4);
  for (const VanishingPointSlot& v : pt.vanishing_points) {
    out.push_back(v.set ? 1 : 0);
    ruler_put_bytes(out, &v.x, 4);
    ruler_put_bytes(out, &v.y, 4);
  }
  ruler_put_bytes(out, &app.rulers.eye_level_y, 4);
  return out;
}

void apply_aid_values(AppState& app, const std::vector<std::uint8_t>& in) {
  PointerToolState& pt = app.pointer_tools;
  SymmetryGuide s = pt.symmetry;
  std::array<VanishingPointSlot, 3> vps{};
  float eye = 0.0f;
  std::size_t at = 0;
  std::uint8_t mode = 0, kaleidoscope = 0, has_centre = 0;
  paint::Vec2 c;
  bool ok = ruler_get_bytes(in, at, &mode, 1) && ruler_get_bytes(in, at, &kaleidoscope, 1) &&
            ruler_get_bytes(in, at, &s.sectors, 4) && ruler_get_bytes(in, at, &has_centre, 1) &&
            ruler_get_bytes(in, at, &c.x, 4) && ruler_get_bytes(in, at, &c.y, 4) &&
            ruler_get_bytes(in, at, &s.axis_angle, 4);
  for (VanishingPointSlot& v : vps) {
    std::uint8_t set = 0;
    ok = ok && ruler_get_bytes(in, at, &set, 1) && ruler_get_bytes(in, at, &v.x, 4) &&
         ruler_get_bytes(in, at, &v.y, 4);
    v.set = set != 0;
  }
  ok = ok && ruler_get_bytes(in, at, &eye, 4);
  if (!ok) return;  // not a layout this program wrote: the state stays
  s.mode = mode;
  s.kaleidoscope = kaleidoscope != 0;
  s.centre = has_centre ? std::optional<paint::Vec2>(c) : std::nullopt;
  pt.symmetry = s;
  pt.vanishing_points = vps;
  app.rulers.eye_level_y = eye;
}

std::optional<std::uint64_t> active_layer_id_of(const AppState& app) {
  const auto& doc = app.documents.document;
  if (!doc || doc->active_layer >= doc->layers.size()) return std::nullopt;
  return doc->layers[doc->active_layer].id;
}

// The non-empty records, for comparing two states.
std::vector<document::LayerRulerRecord> placed_records(const std::vector<document::LayerRulerRecord>& all) {
  std::vector<document::LayerRulerRecord> out;
  for (const auto& r : all) {
    if (!ruler_entry_is_empty(ruler_entry_of(r))) out.push_back(r);
  }
  return out;
}

void clear_ruler_drags(rulers::RulerState& r) {
  r.drag = rulers::RulerDragTarget::none;
  r.symmetry_drag = rulers::SymmetryDrag::none;
  r.perspective_drag = rulers::PerspectiveDrag::none;
  r.stroke_active = false;
  r.rail.reset();
}

void push_ruler_entry(AppState& app, document::RulerParts parts) {
  document::push_history_entry(app.documents.history,
                               document::HistoryEntry(document::entry::RulerState{std::move(parts)}));
}

}  // namespace

document::RulerParts snapshot_ruler_state(const AppState& app) {
  const rulers::RulerState& r = app.rulers;
  document::RulerParts parts;
  for (const auto& [id, entry] : r.layer_rulers) parts.guides.push_back(ruler_record_of(id, entry));
  // The owner's record is always there, so the list names a layer even
  // when no layer has a ruler yet.
  if (const auto owner = r.owner ? r.owner : active_layer_id_of(app)) {
    parts.guides.push_back(ruler_record_of(*owner, r.loaded));
  }
  std::sort(parts.guides.begin(), parts.guides.end(),
            [](const auto& a, const auto& b) { return a.layer_id < b.layer_id; });
  std::vector<std::uint64_t> words;
  for (const Guide& g : r.guides) words.push_back(guide_word(g));
  parts.values = std::move(words);
  parts.other = aid_values_of(app);
  return parts;
}

std::optional<document::RulerParts> ruler_state_delta(const document::RulerParts& before,
                                                      const document::RulerParts& after) {
  document::RulerParts delta;
  bool any = false;
  if (placed_records(before.guides) != placed_records(after.guides)) {
    delta.guides = before.guides;
    any = true;
  }
  if (before.values != after.values) {
    delta.values = before.values.value_or(std::vector<std::uint64_t>{});
    any = true;
  }
  if (before.other != after.other && before.other) {
    delta.other = before.other;
    any = true;
  }
  if (!any) return std::nullopt;
  return delta;
}

void record_ruler_edit_history(AppState& app, document::RulerParts before) {
  if (!app.documents.document) return;
  if (auto delta = ruler_state_delta(before, snapshot_ruler_state(app))) push_ruler_entry(app, std::move(*delta));
}

void commit_ruler_edit(AppState& app) {
  rulers::RulerState& r = app.rulers;
  if (!r.pending_edit) return;
  document::RulerParts before = std::move(*r.pending_edit);
  r.pending_edit.reset();
  record_ruler_edit_history(app, std::move(before));
  clear_ruler_drags(r);
  app.frame.redraw_requested = true;
}

void sync_ruler_to_active_layer(AppState& app) {
  rulers::RulerState& r = app.rulers;
  const std::optional<std::uint64_t> active = active_layer_id_of(app);
  if (active && r.owner != active) {
    if (!r.owner) {
      r.owner = active;
    } else {
      commit_ruler_edit(app);
      if (r.loaded.present && r.loaded.kind != rulers::kRulerNone) {
        RulerEntry parked = r.loaded;
        parked.present = true;
        r.layer_rulers[*r.owner] = parked;
      } else {
        r.layer_rulers.erase(*r.owner);
      }
      r.owner = active;
      if (const auto it = r.layer_rulers.find(*active); it != r.layer_rulers.end()) {
        r.loaded = it->second;
        r.layer_rulers.erase(it);
      } else {
        r.loaded = RulerEntry{r.loaded.geometry, rulers::kRulerNone, false, true, false};
      }
      r.drag = rulers::RulerDragTarget::none;
      r.stroke_active = false;
      r.rail.reset();
      r.pending_edit.reset();
    }
  }
  prune_ruler_map(app);
}

std::optional<RulerEntry> layer_ruler_entry(const AppState& app, std::uint64_t layer_id) {
  if (active_layer_id_of(app) == layer_id) return app.rulers.loaded;
  if (const auto it = app.rulers.layer_rulers.find(layer_id); it != app.rulers.layer_rulers.end()) return it->second;
  return std::nullopt;
}

void record_layer_ruler_change(AppState& app, std::uint64_t layer_id, const std::optional<RulerEntry>& before) {
  const std::optional<RulerEntry> now = layer_ruler_entry(app, layer_id);
  if (!now || !before || !before->present) return;
  const bool kind_to_or_from_none = (now->kind == rulers::kRulerNone) != (before->kind == rulers::kRulerNone);
  const bool changed = kind_to_or_from_none || now->kind != before->kind || now->visible != before->visible ||
                       now->all_layers != before->all_layers;
  if (!changed) return;
  // The state before: today's, with the layer's ruler as it was.
  document::RulerParts earlier = snapshot_ruler_state(app);
  const document::LayerRulerRecord old = ruler_record_of(layer_id, *before);
  auto it = std::find_if(earlier.guides.begin(), earlier.guides.end(),
                         [&](const auto& rec) { return rec.layer_id == layer_id; });
  if (it != earlier.guides.end()) {
    *it = old;
  } else {
    earlier.guides.push_back(old);
  }
  record_ruler_edit_history(app, std::move(earlier));
}

void delete_layer_ruler_with_history(AppState& app, std::uint64_t layer_id) {
  if (!app.rulers.layer_rulers.contains(layer_id)) return;
  document::RulerParts before = snapshot_ruler_state(app);
  app.rulers.layer_rulers.erase(layer_id);
  record_ruler_edit_history(app, std::move(before));
}

void hand_ruler_to_layer(AppState& app, std::uint64_t layer_id) {
  rulers::RulerState& r = app.rulers;
  r.layer_rulers.erase(layer_id);
  r.owner = layer_id;
}

void forget_layer_ruler(AppState& app, std::uint64_t layer_id) {
  rulers::RulerState& r = app.rulers;
  r.layer_rulers.erase(layer_id);
  if (r.owner == layer_id) {
    r.owner.reset();
    r.loaded = RulerEntry{r.loaded.geometry, rulers::kRulerNone, false, true, false};
    clear_ruler_drags(r);
    r.pending_edit.reset();
  }
}

bool add_guide(AppState& app, std::uint8_t orientation, float position) {
  auto& guides = app.rulers.guides;
  if (guides.size() >= rulers::kMaxGuides) return false;
  guides.push_back(Guide{position, orientation, 1});
  return true;
}

void prune_ruler_map(AppState& app) {
  auto& map = app.rulers.layer_rulers;
  const auto& doc = app.documents.document;
  if (!doc || doc->layers.empty()) {
    map.clear();
    return;
  }
  std::erase_if(map, [&](const auto& kv) { return !document::find_layer(*doc, kv.first); });
}

std::vector<std::pair<std::uint64_t, RulerEntry>> collect_layer_rulers(const AppState& app) {
  std::vector<std::pair<std::uint64_t, RulerEntry>> out(app.rulers.layer_rulers.begin(),
                                                        app.rulers.layer_rulers.end());
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  const RulerEntry& loaded = app.rulers.loaded;
  if (const auto active = active_layer_id_of(app); active && loaded.present && loaded.kind != rulers::kRulerNone) {
    out.emplace_back(*active, loaded);
  }
  return out;
}

void reset_rulers_for_document(AppState& app, const std::vector<std::pair<std::uint64_t, RulerEntry>>& saved,
                               std::vector<Guide> guides) {
  rulers::RulerState& r = app.rulers;
  r.layer_rulers.clear();
  r.guides = std::move(guides);
  r.loaded = RulerEntry{};
  const std::optional<std::uint64_t> active = active_layer_id_of(app);
  for (const auto& [id, entry] : saved) {
    if (id == active) {
      r.loaded = entry;
    } else {
      r.layer_rulers[id] = entry;
    }
  }
  r.owner = active;
  clear_ruler_drags(r);
  r.pending_edit.reset();
}

document::RulerParts clone_layer_ruler_map(const AppState& app) { return snapshot_ruler_state(app); }

void restore_layer_ruler_map(AppState& app, const document::RulerParts& copy) {
  rulers::RulerState& r = app.rulers;
  const std::optional<std::uint64_t> active = active_layer_id_of(app);
  r.layer_rulers.clear();
  r.loaded = RulerEntry{r.loaded.geometry, rulers::kRulerNone, false, true, false};
  for (const auto& rec : copy.guides) {
    const RulerEntry e = ruler_entry_of(rec);
    if (rec.layer_id == active) {
      r.loaded = e;
    } else if (e.present && e.kind != rulers::kRulerNone) {
      r.layer_rulers[rec.layer_id] = e;
    }
  }
  r.owner = active;
  prune_ruler_map(app);
  if (copy.values) {
    r.guides.clear();
    for (const std::uint64_t w : *copy.values) r.guides.push_back(guide_of_word(w));
  }
  if (copy.other) apply_aid_values(app, *copy.other);
  clear_ruler_drags(r);
  r.pending_edit.reset();
}

void prepare_ruler_handover(AppState& app) {
  document::RulerSnapshot snap;
  snap.parts = snapshot_ruler_state(app);
  app.documents.history.ruler_handover = std::move(snap);
}

void take_ruler_handover(AppState& app) {
  auto& handover = app.documents.history.ruler_handover;
  if (handover) restore_layer_ruler_map(app, handover->parts);
  handover.reset();
}

void apply_ruler_tool_choice(AppState& app, std::uint8_t tool) {
  if (tool < 30 || tool > 33) return;
  sync_ruler_to_active_layer(app);
  const std::optional<std::uint64_t> active = active_layer_id_of(app);
  if (!active) return;
  rulers::RulerState& r = app.rulers;
  const RulerEntry before = r.loaded;
  r.loaded.kind = static_cast<std::uint8_t>(tool - 29);
  r.drag = rulers::RulerDragTarget::none;
  if (!r.loaded.present) {
    r.loaded.geometry = recentred_ruler_geometry(r.loaded.kind, app.documents.canvas_width, app.documents.canvas_height);
    r.loaded.present = true;
  }
  record_layer_ruler_change(app, *active, before);
}

std::array<float, 4> recentred_ruler_geometry(std::uint8_t kind, std::uint32_t width, std::uint32_t height) {
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  const float ax = kind < rulers::kRulerRadial ? w * 0.25f : w * 0.5f;
  return {ax, h / 2, w * 0.75f, h / 2};
}

void transform_ruler_geometry(AppState& app, const paint::CanvasTransform& t) {
  const auto point = [&t](float& x, float& y) {
    const std::array<double, 2> p = paint::transform_point(t, x, y);
    x = static_cast<float>(p[0]);
    y = static_cast<float>(p[1]);
  };
  const auto entry = [&point](rulers::RulerEntry& e) {
    point(e.geometry[0], e.geometry[1]);
    point(e.geometry[2], e.geometry[3]);
  };
  rulers::RulerState& r = app.rulers;
  entry(r.loaded);
  for (auto& [id, e] : r.layer_rulers) entry(e);
  // A guide keeps to its line: a quarter turn makes a horizontal guide
  // vertical, and its position then follows the axis it now lies across.
  for (rulers::Guide& g : r.guides) {
    if (t.swap_axes) g.orientation = g.orientation == rulers::kGuideAlongX ? rulers::kGuideAlongY : rulers::kGuideAlongX;
    g.position = g.orientation == rulers::kGuideAlongX ? g.position * t.scale_y + t.offset_y
                                                       : g.position * t.scale_x + t.offset_x;
  }
  PointerToolState& pt = app.pointer_tools;
  if (pt.symmetry.centre) {
    float x = pt.symmetry.centre->x, y = pt.symmetry.centre->y;
    point(x, y);
    pt.symmetry.centre = paint::Vec2{x, y};
  }
  double sum_y = 0;
  int set = 0;
  for (VanishingPointSlot& v : pt.vanishing_points) {
    if (!v.set) continue;
    point(v.x, v.y);
    sum_y += v.y;
    ++set;
  }
  // Turned a quarter, the old horizon has no height of its own: the eye
  // level goes through the vanishing points that lie on it.
  if (!t.swap_axes) {
    r.eye_level_y = r.eye_level_y * t.scale_y + t.offset_y;
  } else if (set > 0) {
    r.eye_level_y = static_cast<float>(sum_y / set);
  }
  app.frame.redraw_requested = true;
}

}  // namespace tamsel::app
