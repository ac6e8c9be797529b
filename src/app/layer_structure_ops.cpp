#include "app/layer_structure_ops.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "app/clone_layers.h"
#include "app/cmd_payloads.h"
#include "app/cmd_services.h"
#include "app/colorize_work.h"
#include "app/effect_bundles.h"
#include "app/layer_commands.h"
#include "app/notice.h"
#include "app/operation_handlers.h"
#include "document/edit_history.h"
#include "document/layer_structure.h"
#include "render/canvas_invalidation.h"

namespace tamsel::app {

namespace {

namespace dm = tamsel::document;

constexpr const char* kPreviewTitle = "Finish the live preview first";
constexpr const char* kNotDeletedTitle = "Layer could not be deleted";
constexpr const char* kFolderNotDeletedTitle = "Folder could not be deleted";
constexpr const char* kNotMovedTitle = "Layer could not be moved";
constexpr const char* kFolderNotMovedTitle = "Folder could not be moved";
constexpr const char* kNotDissolvedTitle = "Folder could not be dissolved";
constexpr const char* kNotGroupedTitle = "Cannot group these layers";
constexpr const char* kNotDuplicatedTitle = "Layer could not be duplicated";
constexpr const char* kUnlockToDelete = "Unlock every layer that would be deleted, then try again.";

dm::Document* structure_doc(AppState& app) {
  return app.documents.document_open && app.documents.document ? &*app.documents.document : nullptr;
}

// Leave vector-mask editing, repaint, commit pending edits, finish Colorize
// solves: the structure snapshot then holds settled pixels.
void structure_prologue(AppState& app) {
  run_layer_command_prologue(app);
  solve_pending_colorize_layers(app);
}

void structure_finish(AppState& app) {
  render::invalidate_canvas_after_edit(app.canvas.invalidation);
  app.canvas.render_needed = true;
  app.documents.modified = true;
  app.cmd.layers_panel_refresh = true;
  app.frame.redraw_requested = true;
}

void structure_rasterized_notice(AppState& app, const char* body) {
  show_timed_notice(app, kLiveEffectsRasterizedTitle, std::string(body), true);
}

// The owner whose list names the layer; `ambiguous` when a second one does too.
struct OwnerOfLayer {
  std::optional<std::uint64_t> owner;
  bool ambiguous = false;
};
OwnerOfLayer structure_owner_of(const dm::Document& doc, std::uint64_t id) {
  OwnerOfLayer out;
  for (const dm::Layer& l : doc.layers) {
    if (!l.effects || std::find(l.effects->outputs.begin(), l.effects->outputs.end(), id) == l.effects->outputs.end())
      continue;
    if (out.owner) {
      out.ambiguous = true;
      return out;
    }
    out.owner = l.id;
  }
  return out;
}

// The ids of the layers in the folder's tree, bottom first.
std::vector<std::uint64_t> structure_folder_members(const dm::Document& doc, std::uint64_t folder_id) {
  std::vector<std::uint64_t> ids;
  for (const dm::Layer& l : doc.layers)
    if (dm::layer_in_folder_tree(doc, l, folder_id)) ids.push_back(l.id);
  return ids;
}

bool structure_any_locked(const dm::Document& doc, const std::vector<std::uint64_t>& ids) {
  return std::any_of(ids.begin(), ids.end(), [&](std::uint64_t id) {
    const dm::Layer* l = dm::find_layer(doc, id);
    return !l || l->locked;
  });
}

// Every layer's id with its folder and every folder's id with its parent.
using StructureSignature =
    std::pair<std::vector<std::pair<std::uint64_t, std::optional<std::uint64_t>>>,
              std::vector<std::pair<std::uint64_t, std::optional<std::uint64_t>>>>;
StructureSignature capture_structure_signature(const dm::Document& doc) {
  StructureSignature s;
  for (const dm::Layer& l : doc.layers) s.first.emplace_back(l.id, l.folder);
  for (const dm::Folder& f : doc.folders) s.second.emplace_back(f.id, f.parent);
  return s;
}

// A change the model made that leaves some folder in two runs is taken back
// (the loader would dissolve that folder); true when the change may stand.
bool structure_keep_runs_or_restore(AppState& app, dm::LayerStructureSnapshot& before) {
  dm::Document& doc = *app.documents.document;
  if (dm::folder_runs_unbroken(doc)) return true;
  if (dm::TileDevice* tiles = app.canvas.tile_store.device.get())
    dm::restore_layer_structure(doc, *tiles, std::move(before));
  return false;
}

// One undo step: the structure before, then the owners whose binding ends.
void structure_record(AppState& app, dm::LayerStructureSnapshot before, const std::vector<std::uint64_t>& released) {
  dm::EditHistory& h = app.documents.history;
  dm::begin_history_group(h);
  dm::push_history_entry(h, dm::HistoryEntry(dm::entry::LayerStack{std::move(before)}));
  for (const std::uint64_t owner : released) release_live_binding(app, owner);
  dm::end_history_group(h);
}

// The step, the notice of the owners released (when any) and the canvas marks.
void structure_commit(AppState& app, dm::LayerStructureSnapshot before, const std::vector<std::uint64_t>& released,
                      const char* released_body) {
  structure_record(app, std::move(before), released);
  if (!released.empty()) structure_rasterized_notice(app, released_body);
  structure_finish(app);
}

// ---- delete

void structure_remove_ids_with_history(AppState& app, std::vector<std::uint64_t> ids) {
  dm::Document& doc = *app.documents.document;
  // Highest first, so that undo puts each layer back at its own index.
  std::sort(ids.begin(), ids.end(), [&](std::uint64_t a, std::uint64_t b) {
    return dm::layer_index_of(doc, a).value_or(0) > dm::layer_index_of(doc, b).value_or(0);
  });
  for (const std::uint64_t id : ids) {
    if (const auto index = dm::layer_index_of(doc, id)) repair_clone_and_colorize_links(app, *index);
  }
}

}  // namespace

void delete_active_layer(AppState& app) {
  dm::Document* doc = structure_doc(app);
  if (!doc) return;
  if (layer_command_preview_open(app)) {
    set_notice(app, kPreviewTitle, "Apply or cancel the open filter or layer effects editor before deleting a layer.");
    return;
  }
  structure_prologue(app);
  doc = structure_doc(app);
  if (!doc || doc->active_layer >= doc->layers.size()) return;
  const dm::Layer& active = doc->layers[doc->active_layer];
  const std::uint64_t active_id = active.id;
  const bool owner = active.effects != nullptr;
  const OwnerOfLayer owned_by = structure_owner_of(*doc, active_id);
  if (owned_by.ambiguous) return set_notice(app, kNotDeletedTitle, kAmbiguousOwnersBody);
  std::vector<std::uint64_t> ids{active_id};
  if (owner) {
    LiveEffectBundle bundle = collect_live_effect_bundle(doc->layers, doc->active_layer);
    if (bundle.refusal) return set_notice(app, kNotDeletedTitle, *bundle.refusal);
    ids.clear();
    for (const BundleMember& m : bundle.members) ids.push_back(m.id);
  }
  const bool paper_protected = !doc->layers.front().vector_content;
  const bool takes_paper = std::find(ids.begin(), ids.end(), doc->layers.front().id) != ids.end();
  if ((paper_protected && takes_paper) || ids.size() >= doc->layers.size())
    return set_notice(app, kNotDeletedTitle, "The base paper and the last remaining layer cannot be deleted.");
  if (structure_any_locked(*doc, ids)) return set_notice(app, kNotDeletedTitle, kUnlockToDelete);
  const bool in_folder = std::any_of(ids.begin(), ids.end(), [&](std::uint64_t id) {
    const dm::Layer* l = dm::find_layer(*doc, id);
    return l && l->folder;
  });
  std::optional<dm::LayerStructureSnapshot> before;
  if (in_folder) {
    before = capture_layer_structure_or_notify(app);
    if (!before) return;
  }
  const bool release = !owner && owned_by.owner.has_value();
  dm::EditHistory& h = app.documents.history;
  dm::begin_history_group(h);
  if (before) dm::push_history_entry(h, dm::HistoryEntry(dm::entry::LayerStack{std::move(*before)}));
  if (release) release_live_binding(app, *owned_by.owner);
  structure_remove_ids_with_history(app, ids);
  dm::end_history_group(h);
  if (owner) app.layer_effects.refresh_queue.erase(active_id);
  if (release)
    structure_rasterized_notice(app,
                                "Deleting one generated effect layer kept the remaining siblings as ordinary raster "
                                "layers and removed their live owner binding. Undo restores both.");
  structure_finish(app);
}

void delete_folder(AppState& app, std::uint64_t folder_id) {
  dm::Document* doc = structure_doc(app);
  if (!doc || !dm::find_folder(*doc, folder_id)) return;
  if (layer_command_preview_open(app)) {
    set_notice(app, kPreviewTitle, "Apply or cancel the open filter or layer effects editor before deleting a folder.");
    return;
  }
  structure_prologue(app);
  doc = structure_doc(app);
  if (!doc || !dm::find_folder(*doc, folder_id)) return;
  // Exactly the folder's layers: a damaged stack may hold others between them.
  std::vector<std::uint64_t> ids = structure_folder_members(*doc, folder_id);
  const std::size_t members = ids.size();
  for (std::size_t k = 0; k < members; ++k) {
    const std::uint64_t id = ids[k];
    const auto copies = std::count_if(doc->layers.begin(), doc->layers.end(),
                                      [&](const dm::Layer& l) { return l.id == id; });
    if (copies != 1)
      return set_notice(app, kFolderNotDeletedTitle,
                        "A layer id inside this folder is ambiguous, so no layers were removed.");
    const std::size_t index = *dm::layer_index_of(*doc, id);
    if (!doc->layers[index].effects) continue;
    LiveEffectBundle bundle = collect_live_effect_bundle(doc->layers, index);
    if (bundle.refusal) return set_notice(app, kFolderNotDeletedTitle, *bundle.refusal);
    for (const BundleMember& m : bundle.members)
      if (std::find(ids.begin(), ids.end(), m.id) == ids.end()) ids.push_back(m.id);
  }
  const bool takes_paper = std::find(ids.begin(), ids.end(), doc->layers.front().id) != ids.end();
  if (takes_paper || ids.size() >= doc->layers.size())
    return set_notice(app, kFolderNotDeletedTitle,
                      "Deleting this folder would remove the base paper or the last remaining layer.");
  if (structure_any_locked(*doc, ids)) return set_notice(app, kFolderNotDeletedTitle, kUnlockToDelete);
  const std::unordered_set<std::uint64_t> gone(ids.begin(), ids.end());
  std::vector<std::uint64_t> outside_owners;
  for (const dm::Layer& l : doc->layers) {
    if (!l.effects || gone.contains(l.id)) continue;
    if (std::any_of(l.effects->outputs.begin(), l.effects->outputs.end(),
                    [&](std::uint64_t out) { return gone.contains(out); }))
      outside_owners.push_back(l.id);
  }
  auto before = capture_layer_structure_or_notify(app);
  if (!before) return;
  dm::EditHistory& h = app.documents.history;
  dm::begin_history_group(h);
  dm::push_history_entry(h, dm::HistoryEntry(dm::entry::LayerStack{std::move(*before)}));
  for (const std::uint64_t o : outside_owners) release_live_binding(app, o);
  structure_remove_ids_with_history(app, ids);
  for (const std::uint64_t id : ids) app.layer_effects.refresh_queue.erase(id);
  dm::remove_folder_records(*app.documents.document, folder_id);
  // The structure after the change closes the step, so that redo also puts
  // back the active layer and the selection the removals left.
  if (dm::TileDevice* tiles = app.canvas.tile_store.device.get()) {
    if (auto after = dm::capture_layer_structure(*app.documents.document, *tiles, false))
      dm::push_history_entry(h, dm::HistoryEntry(dm::entry::LayerStack{std::move(after).value()}));
  }
  dm::end_history_group(h);
  if (!outside_owners.empty())
    structure_rasterized_notice(app,
                                "Deleting a folder that contained generated effect layers kept any outside owner and "
                                "removed its live binding. Undo restores both.");
  structure_finish(app);
}

// ---- move, reorder, dissolve

void move_layer_to_folder(AppState& app, std::uint64_t layer_id, std::optional<std::uint64_t> folder) {
  dm::Document* doc = structure_doc(app);
  if (!doc) return;
  const dm::Layer* layer = dm::find_layer(*doc, layer_id);
  if (!layer || layer->folder == folder || (folder && !dm::find_folder(*doc, *folder))) return;
  if (layer->locked || layer_command_preview_open(app)) return;
  structure_prologue(app);
  doc = structure_doc(app);
  if (!doc || !dm::find_layer(*doc, layer_id)) return;
  auto before = capture_layer_structure_or_notify(app);
  if (!before) return;
  const OwnerOfLayer owned_by = structure_owner_of(*doc, layer_id);
  if (owned_by.ambiguous) return set_notice(app, kNotMovedTitle, kAmbiguousOwnersBody);
  const std::size_t index = *dm::layer_index_of(*doc, layer_id);
  bool moved = false;
  if (doc->layers[index].effects) {
    LiveEffectBundle bundle = collect_live_effect_bundle(doc->layers, index);
    if (bundle.refusal) return set_notice(app, kNotMovedTitle, *bundle.refusal);
    std::vector<std::uint64_t> ids;
    for (const BundleMember& m : bundle.members) ids.push_back(m.id);
    if (structure_any_locked(*doc, ids)) return;
    moved = dm::move_layers_to_folder(*doc, ids, doc->layers[doc->active_layer].id, folder);
  } else {
    dm::move_layer_to_folder(*doc, index, folder);
    moved = dm::find_layer(*doc, layer_id)->folder == folder;
  }
  if (!moved || !structure_keep_runs_or_restore(app, *before)) return;
  const bool release = owned_by.owner.has_value();
  structure_commit(app, std::move(*before), release ? std::vector{*owned_by.owner} : std::vector<std::uint64_t>{},
                   "Moving one generated effect layer kept the raster layers and removed their live owner "
                   "binding. Undo restores both.");
}

void reorder_layer(AppState& app, std::uint64_t moving_id, std::uint64_t target_id, bool above) {
  dm::Document* doc = structure_doc(app);
  if (!doc || doc->layers.empty() || moving_id == target_id) return;
  const dm::Layer* moving = dm::find_layer(*doc, moving_id);
  if (!moving || !dm::find_layer(*doc, target_id)) return;
  if (moving->locked || layer_command_preview_open(app)) return;
  structure_prologue(app);
  doc = structure_doc(app);
  if (!doc || !dm::find_layer(*doc, moving_id) || !dm::find_layer(*doc, target_id)) return;
  auto before = capture_layer_structure_or_notify(app);
  if (!before) return;
  const OwnerOfLayer owned_by = structure_owner_of(*doc, moving_id);
  if (owned_by.ambiguous) return set_notice(app, kNotMovedTitle, kAmbiguousOwnersBody);
  const std::size_t index = *dm::layer_index_of(*doc, moving_id);
  const std::size_t target = *dm::layer_index_of(*doc, target_id);
  bool changed = false;
  if (doc->layers[index].effects) {
    LiveEffectBundle bundle = collect_live_effect_bundle(doc->layers, index);
    if (bundle.refusal) return set_notice(app, kNotMovedTitle, *bundle.refusal);
    std::vector<std::uint64_t> ids;
    for (const BundleMember& m : bundle.members) ids.push_back(m.id);
    if (std::find(ids.begin(), ids.end(), target_id) != ids.end()) return;
    if (is_in_live_effect_bundle(doc->layers, target_id))
      return set_notice(app, kNotMovedTitle,
                        "Drop the styled layer beside another ordinary layer, not inside another live-effect bundle.");
    if (structure_any_locked(*doc, ids)) return;
    changed = dm::move_layers_beside_anchor(*doc, ids, doc->layers[doc->active_layer].id, target_id, above);
  } else {
    if (is_in_live_effect_bundle(doc->layers, target_id))
      return set_notice(app, kNotMovedTitle, "Drop this layer beside an ordinary layer, not inside a live-effect bundle.");
    changed = dm::move_layer_beside(*doc, index, target, above);
  }
  if (!changed || !structure_keep_runs_or_restore(app, *before)) return;
  const bool release = owned_by.owner.has_value();
  structure_commit(app, std::move(*before), release ? std::vector{*owned_by.owner} : std::vector<std::uint64_t>{},
                   "Reordering one generated effect layer kept the raster layers and removed their live "
                   "owner binding. Undo restores both.");
}

void move_folder(AppState& app, std::uint64_t folder_id, std::optional<std::uint64_t> parent,
                 std::optional<std::uint64_t> target, bool above) {
  dm::Document* doc = structure_doc(app);
  if (!doc || !dm::find_folder(*doc, folder_id)) return;
  if (layer_command_preview_open(app)) {
    set_notice(app, kPreviewTitle, "Apply or cancel the open filter or layer effects editor before moving a folder.");
    return;
  }
  structure_prologue(app);
  doc = structure_doc(app);
  if (!doc || !dm::find_folder(*doc, folder_id)) return;
  const std::vector<std::uint64_t> ids = structure_folder_members(*doc, folder_id);
  const std::unordered_set<std::uint64_t> members(ids.begin(), ids.end());
  if (target) {
    if (members.contains(*target)) return;
    if (is_in_live_effect_bundle(doc->layers, *target))
      return set_notice(app, kFolderNotMovedTitle, "Drop this folder beside an ordinary layer, not inside a live-effect bundle.");
  }
  SplitBundleOwners split = find_split_bundle_owners(doc->layers, members);
  if (split.refusal) return set_notice(app, kFolderNotMovedTitle, *split.refusal);
  if (structure_any_locked(*doc, ids))
    return set_notice(app, kFolderNotMovedTitle, "Unlock every layer in the folder before moving it.");
  const StructureSignature signature = capture_structure_signature(*doc);
  auto before = capture_layer_structure_or_notify(app);
  if (!before) return;
  dm::move_folder(*doc, folder_id, parent, target, above);
  if (capture_structure_signature(*doc) == signature || !structure_keep_runs_or_restore(app, *before)) return;
  structure_commit(app, std::move(*before), split.owners,
                   "Moving a folder that contained only part of a generated effect bundle kept every "
                   "raster layer and removed the live binding. Undo restores both.");
}

void dissolve_active_folder(AppState& app) {
  dm::Document* doc = structure_doc(app);
  if (!doc || doc->active_layer >= doc->layers.size() || !doc->layers[doc->active_layer].folder) return;
  if (layer_command_preview_open(app)) {
    set_notice(app, kPreviewTitle, "Apply or cancel the open filter or layer effects editor before dissolving a folder.");
    return;
  }
  structure_prologue(app);
  doc = structure_doc(app);
  if (!doc || doc->active_layer >= doc->layers.size() || !doc->layers[doc->active_layer].folder) return;
  const std::uint64_t folder_id = *doc->layers[doc->active_layer].folder;
  const dm::Folder* folder = dm::find_folder(*doc, folder_id);
  if (!folder) return;
  const std::vector<std::uint64_t> ids = structure_folder_members(*doc, folder_id);
  if (structure_any_locked(*doc, ids))
    return set_notice(app, kNotDissolvedTitle, "Unlock every layer in the folder before dissolving it.");
  SplitBundleOwners split = find_split_bundle_owners(doc->layers, {ids.begin(), ids.end()});
  if (split.refusal) return set_notice(app, kNotDissolvedTitle, *split.refusal);
  auto before = capture_layer_structure_or_notify(app);
  if (!before) return;
  const std::optional<std::uint64_t> up = folder->parent;
  for (dm::Layer& l : doc->layers)
    if (l.folder == folder_id) l.folder = up;
  for (dm::Folder& f : doc->folders)
    if (f.parent == folder_id) f.parent = up;
  std::erase_if(doc->folders, [&](const dm::Folder& f) { return f.id == folder_id; });
  if (doc->selected_folder && doc->selected_folder->folder_id == folder_id) doc->selected_folder.reset();
  doc->revision += 1;
  doc->change_stamp = dm::next_change_stamp();
  dm::prune_dangling_folder_refs(*doc);
  structure_commit(app, std::move(*before), split.owners,
                   "Dissolving a folder that contained only part of a generated effect bundle kept every "
                   "raster layer and removed the live binding. Undo restores both.");
}

// ---- group and duplicate

void group_selected_layers(AppState& app) {
  dm::Document* doc = structure_doc(app);
  if (!doc || layer_command_preview_open(app)) return;
  structure_prologue(app);
  doc = structure_doc(app);
  if (!doc) return;
  auto before = capture_layer_structure_or_notify(app);
  if (!before) return;
  std::vector<std::uint64_t> selected, group, unbind;
  for (const std::size_t i : doc->selected_layers)
    if (i < doc->layers.size()) selected.push_back(doc->layers[i].id);
  const auto add_once = [](std::vector<std::uint64_t>& list, std::uint64_t id) {
    if (std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
  };
  for (const std::uint64_t id : selected) {
    const dm::Layer* l = dm::find_layer(*doc, id);
    if (!l) continue;
    add_once(group, id);
    if (l->effects) {
      for (const std::uint64_t out : l->effects->outputs) add_once(group, out);
      continue;
    }
    const OwnerOfLayer owned_by = structure_owner_of(*doc, id);
    if (owned_by.ambiguous) return set_notice(app, kNotGroupedTitle, kAmbiguousOwnersBody);
    if (owned_by.owner && std::find(selected.begin(), selected.end(), *owned_by.owner) == selected.end())
      add_once(unbind, *owned_by.owner);
  }
  if (group.empty() || structure_any_locked(*doc, group))
    return set_notice(app, kNotGroupedTitle, "Unlock every selected layer before grouping.");
  std::vector<std::size_t> indices;
  for (const std::uint64_t id : group) indices.push_back(*dm::layer_index_of(*doc, id));
  std::sort(indices.begin(), indices.end());
  doc->selected_layers = indices;
  doc->active_layer = indices.back();
  const bool grouped = dm::group_selected_layers(*doc).first;
  if (!grouped || !dm::folder_runs_unbroken(*doc)) {
    if (dm::TileDevice* tiles = app.canvas.tile_store.device.get())
      dm::restore_layer_structure(*doc, *tiles, std::move(*before));
    return set_notice(app, kNotGroupedTitle,
                      "Select layers from the same folder, or select only top-level layers, then try again.");
  }
  app.documents.history.merge_attributes = false;
  app.documents.history.merge_layer_settings = false;
  structure_commit(app, std::move(*before), unbind,
                   "Grouping generated effect layers without their owner kept the raster layers and "
                   "removed the live binding. Undo restores both.");
}

void duplicate_layer_command(AppState& app) {
  dm::Document* doc = structure_doc(app);
  if (!doc) return;
  structure_prologue(app);
  doc = structure_doc(app);
  if (!doc) return;
  LiveEffectBundle plan = duplicate_bundle_plan(doc->layers, doc->active_layer);
  if (plan.refusal) return set_notice(app, kNotDuplicatedTitle, *plan.refusal);
  dm::TileDevice* tiles = app.canvas.tile_store.device.get();
  if (!tiles) return set_notice(app, kNotDuplicatedTitle, "The graphics device is not available.");
  if (Status flushed = tiles->read_back_gpu_newer_tiles(); !flushed.ok())
    return set_notice(app, kNotDuplicatedTitle, flushed.error().message);
  auto before = capture_layer_structure_or_notify(app);
  if (!before) return;
  const std::uint64_t active_id = doc->layers[doc->active_layer].id;
  std::optional<dm::LayerEffectState> binding;
  if (doc->layers[doc->active_layer].effects) binding = *doc->layers[doc->active_layer].effects;
  const std::size_t insert_at = plan.members.back().index + 1;
  std::unordered_map<std::uint64_t, std::uint64_t> copies;
  for (auto it = plan.members.rbegin(); it != plan.members.rend(); ++it) {
    const auto index = dm::layer_index_of(*doc, it->id);
    auto made = index ? dm::duplicate_layer(*doc, *tiles, *index, insert_at)
                      : Result<std::size_t>(make_error(ErrorCode::invalid, "The source layer no longer exists."));
    if (!made) {
      // The copies made so far go again, by id, and the structure comes back whole.
      for (const auto& [source, copy] : copies) {
        if (const auto at = dm::layer_index_of(*doc, copy)) (void)dm::remove_layer_at(*doc, *at);
      }
      dm::restore_layer_structure(*doc, *tiles, std::move(*before));
      return set_notice(app, kNotDuplicatedTitle, made.error().message);
    }
    copies[it->id] = doc->layers[*made].id;
  }
  std::vector<std::size_t> added;
  for (std::size_t k = 0; k < plan.members.size(); ++k) added.push_back(insert_at + k);
  const std::uint64_t active_copy = copies.at(active_id);
  dm::Layer& copy = *dm::find_layer(*doc, active_copy);
  if (binding) {
    for (std::uint64_t& out : binding->outputs) out = copies.at(out);
    copy.effects = std::make_unique<dm::LayerEffectState>(std::move(*binding));
  }
  dm::select_single_layer(*doc, *dm::layer_index_of(*doc, active_copy));
  app.documents.history.merge_attributes = false;
  app.documents.history.merge_layer_settings = false;
  record_inserted_layers(app, added, std::move(before));
  app.shape_tool.drag_start.reset();
  app.layer_effects.refresh_queue.erase(active_copy);
  structure_finish(app);
}

namespace {

// A whole number that fits a layer or folder id; none for anything else.
std::optional<std::uint64_t> structure_payload_id(double v) {
  if (!std::isfinite(v) || v < 0 || v > 9007199254740992.0 || std::floor(v) != v) return std::nullopt;
  return static_cast<std::uint64_t>(v);
}

void structure_op_new_layer(AppState& app, const commands::AppCommand&) { add_raster_layer_with_history(app); }
void structure_op_duplicate(AppState& app, const commands::AppCommand&) { duplicate_layer_command(app); }
void structure_op_delete(AppState& app, const commands::AppCommand&) { delete_active_layer(app); }
void structure_op_group(AppState& app, const commands::AppCommand&) { group_selected_layers(app); }
void structure_op_dissolve(AppState& app, const commands::AppCommand&) { dissolve_active_folder(app); }

void structure_op_delete_folder(AppState& app, const commands::AppCommand& command) {
  if (const auto id = payload_id(command)) delete_folder(app, *id);
}

void structure_op_move_layer(AppState& app, const commands::AppCommand& command) {
  const auto v = payload_values(command, 3);
  if (!v) return;
  const auto layer = structure_payload_id((*v)[0]), folder = structure_payload_id((*v)[2]);
  if (!layer || !folder) return;
  move_layer_to_folder(app, *layer, (*v)[1] != 0 ? std::optional(*folder) : std::nullopt);
}

void structure_op_reorder(AppState& app, const commands::AppCommand& command) {
  const auto v = payload_values(command, 3);
  if (!v) return;
  const auto moving = structure_payload_id((*v)[0]), target = structure_payload_id((*v)[1]);
  if (moving && target) reorder_layer(app, *moving, *target, (*v)[2] != 0);
}

void structure_op_move_folder(AppState& app, const commands::AppCommand& command) {
  const auto v = payload_values(command, 6);
  if (!v) return;
  const auto folder = structure_payload_id((*v)[0]), parent = structure_payload_id((*v)[2]),
             target = structure_payload_id((*v)[4]);
  if (!folder || !parent || !target) return;
  move_folder(app, *folder, (*v)[1] != 0 ? std::optional(*parent) : std::nullopt,
              (*v)[3] != 0 ? std::optional(*target) : std::nullopt, (*v)[5] != 0);
}

constexpr OperationHandler kStructureOperations[] = {
    {CommandOperation::add_raster_layer_with_history, &structure_op_new_layer},
    {CommandOperation::duplicate_active_layer, &structure_op_duplicate},
    {CommandOperation::delete_active_layer, &structure_op_delete},
    {CommandOperation::delete_folder_with_contents, &structure_op_delete_folder},
    {CommandOperation::group_layers_into_folder, &structure_op_group},
    {CommandOperation::dissolve_folder, &structure_op_dissolve},
    {CommandOperation::move_layer_in_stack, &structure_op_move_layer},
    {CommandOperation::move_layer_beside_effects, &structure_op_reorder},
    {CommandOperation::move_folder_in_stack, &structure_op_move_folder},
};

}  // namespace

std::span<const OperationHandler> layer_structure_operations() { return kStructureOperations; }

}  // namespace tamsel::app
