#include "app/effect_bundles.h"

#include <algorithm>

#include "app/app_state.h"
#include "app/colorize_work.h"
#include "app/notice.h"
#include "common/saturating_cast.h"
#include "document/edit_history.h"
#include "document/layer_effects.h"

namespace tamsel::app {

namespace {

namespace dm = tamsel::document;

LiveEffectBundle bundle_refusal(const char* text) { return LiveEffectBundle{{}, std::string(text)}; }

bool bundle_lists_id(const dm::Layer& owner, std::uint64_t id) {
  if (!owner.effects) return false;
  const auto& outs = owner.effects->outputs;
  return std::find(outs.begin(), outs.end(), id) != outs.end();
}

// The first owner from `from` upwards whose list names `id`.
std::optional<std::size_t> bundle_owner_of(std::span<const dm::Layer> layers, std::uint64_t id, std::size_t from) {
  for (std::size_t i = from; i < layers.size(); ++i)
    if (bundle_lists_id(layers[i], id)) return i;
  return std::nullopt;
}

dm::Document* bundle_document(AppState& app) {
  return app.documents.document_open && app.documents.document ? &*app.documents.document : nullptr;
}

}  // namespace

bool is_raster_only_layer(const dm::Layer& layer) {
  return !layer.text && !layer.vector_strokes && !layer.vector_content && !layer.fill && !layer.adjustment &&
         !layer.clone_link && !layer.colorize;
}

bool is_in_live_effect_bundle(std::span<const dm::Layer> layers, std::uint64_t id) {
  for (const dm::Layer& l : layers) {
    if (l.id != id) continue;
    if (l.effects) return true;
    break;
  }
  return bundle_owner_of(layers, id, 0).has_value();
}

LiveEffectBundle collect_live_effect_bundle(std::span<const dm::Layer> layers, std::size_t index) {
  if (index >= layers.size()) return bundle_refusal("The source layer no longer exists.");
  const dm::Layer& owner = layers[index];
  if (std::count_if(layers.begin(), layers.end(), [&](const dm::Layer& l) { return l.id == owner.id; }) != 1)
    return bundle_refusal("The source layer id is ambiguous, so it was not duplicated.");
  LiveEffectBundle out;
  out.members.push_back({index, owner.id});
  if (!owner.effects) return out;
  const std::vector<std::uint64_t>& outs = owner.effects->outputs;
  if (outs.size() != dm::effect_slot_count(owner.effects->effects) ||
      std::find(outs.begin(), outs.end(), owner.id) != outs.end())
    return bundle_refusal("The layer's live-effect binding is invalid, so it was not duplicated.");
  for (std::size_t k = 0; k < outs.size(); ++k) {
    const std::uint64_t id = outs[k];
    if (std::find(outs.begin(), outs.begin() + std::ptrdiff_t(k), id) != outs.begin() + std::ptrdiff_t(k))
      return bundle_refusal("The layer's live-effect outputs are ambiguous, so it was not duplicated.");
    const auto first = std::find_if(layers.begin(), layers.end(), [&](const dm::Layer& l) { return l.id == id; });
    if (first == layers.end())
      return bundle_refusal("A generated effect layer is missing, so the styled layer was not duplicated.");
    const bool repeated = std::any_of(first + 1, layers.end(), [&](const dm::Layer& l) { return l.id == id; });
    if (repeated || !is_raster_only_layer(*first) || first->effects)
      return bundle_refusal(
          "A generated effect layer is ambiguous or no longer raster-only, so the styled layer was not duplicated.");
    out.members.push_back({std::size_t(first - layers.begin()), id});
  }
  std::sort(out.members.begin(), out.members.end(),
            [](const BundleMember& a, const BundleMember& b) { return a.index < b.index; });
  return out;
}

LiveEffectBundle duplicate_bundle_plan(std::span<const dm::Layer> layers, std::size_t index) {
  LiveEffectBundle bundle = collect_live_effect_bundle(layers, index);
  if (bundle.refusal) return bundle;
  const std::optional<std::uint64_t> folder = layers[index].folder;
  for (std::size_t k = 0; k < bundle.members.size(); ++k) {
    const bool consecutive = k == 0 || bundle.members[k].index == bundle.members[k - 1].index + 1;
    if (!consecutive || layers[bundle.members[k].index].folder != folder)
      return bundle_refusal(
          "The live-effect owner and generated layers no longer form one folder-local block, so they were not "
          "duplicated.");
  }
  return bundle;
}

SplitBundleOwners find_split_bundle_owners(std::span<const dm::Layer> layers,
                                           const std::unordered_set<std::uint64_t>& ids) {
  SplitBundleOwners out;
  for (std::size_t i = 0; i < layers.size(); ++i) {
    if (!layers[i].effects) continue;
    LiveEffectBundle bundle = collect_live_effect_bundle(layers, i);
    if (bundle.refusal) return SplitBundleOwners{{}, std::move(bundle.refusal)};
    const auto inside = std::count_if(bundle.members.begin(), bundle.members.end(),
                                      [&](const BundleMember& m) { return ids.contains(m.id); });
    if (inside != 0 && std::size_t(inside) != bundle.members.size()) out.owners.push_back(layers[i].id);
  }
  return out;
}

std::vector<std::size_t> generated_layer_owners(std::span<const dm::Layer> layers, std::uint64_t id) {
  std::vector<std::size_t> out;
  for (auto owner = bundle_owner_of(layers, id, 0); owner; owner = bundle_owner_of(layers, id, *owner + 1))
    out.push_back(*owner);
  return out;
}

bool refuse_ambiguous_effect_owner(AppState& app, std::uint64_t layer_id) {
  dm::Document* doc = bundle_document(app);
  if (!doc) return true;
  const auto owner = bundle_owner_of(doc->layers, layer_id, 0);
  if (!owner) return true;
  if (bundle_owner_of(doc->layers, layer_id, *owner + 1)) {
    set_notice(app, "Generated layer could not be edited", kAmbiguousOwnersBody);
    return false;
  }
  if (app.layer_effects.refresh_queue.contains(doc->layers[*owner].id)) solve_pending_colorize_layers(app);
  return true;
}

void make_generated_layer_independent(AppState& app, std::uint64_t layer_id) {
  dm::Document* doc = bundle_document(app);
  if (!doc) return;
  const auto owner = bundle_owner_of(doc->layers, layer_id, 0);
  if (!owner) return;
  if (bundle_owner_of(doc->layers, layer_id, *owner + 1)) {
    set_notice(app, "Generated layer could not be made independent", kAmbiguousOwnersBody);
    return;
  }
  detach_edited_generated_layer(app, layer_id, doc->layers[*owner].id, true);
}

namespace {

// Joins `e` to the newest undo entry when that entry touched the layer.
bool fold_into_newest_entry(dm::EditHistory& h, dm::HistoryEntry& e, std::uint64_t generated_id) {
  if (h.undo.empty() || !dm::history_entry_touches_id(h.undo.back(), generated_id)) return false;
  dm::HistoryEntry newest = std::move(h.undo.back());
  h.undo.pop_back();
  h.undo_bytes = saturating_sub(h.undo_bytes, dm::history_entry_size_bytes(newest));
  if (auto* group = newest.as<dm::entry::Group>()) {
    group->members.push_back(std::move(e));
  } else {
    dm::entry::Group joined;
    joined.members.push_back(std::move(newest));
    joined.members.push_back(std::move(e));
    newest = dm::HistoryEntry(std::move(joined));
  }
  h.undo_bytes = saturating_add(h.undo_bytes, dm::history_entry_size_bytes(newest));
  h.undo.push_back(std::move(newest));
  h.revision += 1;
  dm::trim_history_to_budget(h);
  return true;
}

// Joins `e` to the open group when an entry gathered there touched the layer.
bool fold_into_open_group(dm::EditHistory& h, dm::HistoryEntry& e, std::uint64_t generated_id) {
  const auto& members = *h.open_group;
  if (std::none_of(members.begin(), members.end(),
                   [&](const dm::HistoryEntry& m) { return dm::history_entry_touches_id(m, generated_id); }))
    return false;
  dm::clear_redo_stack(h);
  h.revision += 1;
  h.open_group->push_back(std::move(e));
  return true;
}

// Drops the owner's effect state and gives the entry that brings it back.
std::optional<dm::HistoryEntry> end_owner_binding(AppState& app, std::uint64_t owner_id) {
  dm::Document* doc = bundle_document(app);
  dm::Layer* owner = doc ? dm::find_layer(*doc, owner_id) : nullptr;
  if (!owner || !owner->effects) return std::nullopt;
  dm::LayerAttributeSnapshot before = dm::capture_layer_attributes(*owner);
  owner->effects.reset();
  doc->revision += 1;
  app.layer_effects.refresh_queue.erase(owner_id);
  app.documents.modified = true;
  app.cmd.layers_panel_refresh = true;
  return dm::HistoryEntry(dm::entry::LayerAttributes{owner_id, std::move(before)});
}

}  // namespace

void detach_edited_generated_layer(AppState& app, std::uint64_t generated_id, std::uint64_t owner_id, bool fold) {
  std::optional<dm::HistoryEntry> entry = end_owner_binding(app, owner_id);
  if (!entry) return;
  dm::EditHistory& h = app.documents.history;
  bool folded = false;
  if (fold) folded = h.open_group ? fold_into_open_group(h, *entry, generated_id)
                                  : fold_into_newest_entry(h, *entry, generated_id);
  if (!folded) dm::push_history_entry(h, std::move(*entry));
  show_timed_notice(app, kLiveEffectsRasterizedTitle,
                    "Editing a generated effect layer kept its current raster appearance and removed the live owner "
                    "binding. Undo restores both.",
                    true);
}

std::optional<dm::LayerStructureSnapshot> capture_layer_structure_or_notify(AppState& app) {
  dm::Document* doc = bundle_document(app);
  if (!doc) return std::nullopt;
  dm::TileDevice* tiles = app.canvas.tile_store.device.get();
  if (!tiles) {
    set_notice(app, "Layer structure could not be changed", "The graphics device is not available.");
    return std::nullopt;
  }
  auto snapshot = dm::capture_layer_structure(*doc, *tiles, false);
  if (!snapshot) {
    set_notice(app, "Layer structure could not be changed", snapshot.error().message);
    return std::nullopt;
  }
  return std::move(snapshot).value();
}

void release_live_binding(AppState& app, std::uint64_t owner_id) {
  if (std::optional<dm::HistoryEntry> entry = end_owner_binding(app, owner_id))
    dm::push_history_entry(app.documents.history, std::move(*entry));
}

}  // namespace tamsel::app
