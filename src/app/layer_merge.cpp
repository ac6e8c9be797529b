#include "app/layer_merge.h"

#include <algorithm>
#include <string>

#include "app/app_state.h"
#include "app/clone_layers.h"
#include "app/cmd_services.h"
#include "app/colorize_work.h"
#include "app/effect_bundles.h"
#include "app/layer_commands.h"
#include "app/layer_pixel_replacement.h"
#include "app/notice.h"
#include "app/retained_transform_ops.h"
#include "app/tool_pixel_changes.h"
#include "document/composite_order.h"
#include "document/edit_history.h"
#include "document/history_recorders.h"
#include "document/layer_snapshots.h"
#include "i18n/language.h"
#include "render/canvas_invalidation.h"
#include "render/layer_readback.h"

namespace tamsel::app {

namespace {

constexpr const char* kMergeTargetRefusedTitle = "Cannot merge into this layer";
constexpr const char* kMergeTargetRefusedBody =
    "Remove its mask, clipping, live effects, or editable text/vector content first.";

void show_merge_timed_notice(AppState& app, std::string_view key) {
  show_timed_notice(app, i18n::translate(key), std::nullopt, true);
}

bool in_live_effect_bundle(const document::Document& doc, const document::Layer& layer) {
  return is_in_live_effect_bundle(doc.layers, layer.id);
}

bool same_folder(const document::Layer& a, const document::Layer& b) { return a.folder == b.folder; }

// The guard and prologue every merge runs: refusals while an edit is pending
// or the animation has several frames, then the pending edits are committed.
bool merge_may_start(AppState& app, const char* command_name) {
  if (!app.documents.document_open || !app.documents.document) return false;
  if (!layer_command_guard_passes(app)) {
    set_notice(app, "Finish the current edit first",
               "Apply or cancel the current transform or filter preview, then try again.");
    return false;
  }
  if (app.documents.timeline.frame_count >= 2) {
    set_notice(app, "Unavailable with a multi-frame animation",
               std::string(command_name) + " cannot preserve the document's other animation frames.");
    return false;
  }
  run_layer_command_prologue(app);
  return app.documents.document.has_value();
}

// Whether every pixel of the layer is opaque; none when its read fails.
std::optional<bool> layer_is_opaque(AppState& app, std::size_t index) {
  render::StoreTileReader reader(app.canvas.tile_store);
  auto pixels = render::read_layer_rgba(reader, app.documents.document->layers,
                                        {app.documents.canvas_width, app.documents.canvas_height}, index);
  if (!pixels) return std::nullopt;
  for (std::size_t i = 3; i < pixels->size(); i += 4)
    if ((*pixels)[i] != 255) return false;
  return true;
}

// The layer directly above `index` is clipped onto it (same folder).
bool clipped_layer_above(const document::Document& doc, std::size_t index) {
  if (index + 1 >= doc.layers.size()) return false;
  const document::Layer& above = doc.layers[index + 1];
  return above.clipped && same_folder(above, doc.layers[index]);
}

// Takes out of the target what the merged pixels replace, each with its entry.
void strip_merge_target(AppState& app, document::Layer& target) {
  document::EditHistory& history = app.documents.history;
  const std::uint64_t id = target.id;
  if (target.vector_strokes) {
    document::push_history_entry(
        history, document::HistoryEntry(document::entry::LayerStrokes{id, std::exchange(target.vector_strokes, {})}));
  }
  if (target.fill || target.adjustment) {
    document::push_history_entry(history, document::HistoryEntry(document::entry::FillAndAdjustment{
                                              id, std::move(target.fill), std::move(target.adjustment)}));
  }
  if (target.clone_link) {
    document::record_clone_link_change(history, id, std::exchange(target.clone_link, std::nullopt));
    app.clone_layers.pending.erase(id);
  }
  if (target.colorize) {
    document::push_history_entry(
        history, document::HistoryEntry(document::entry::ColorizeHints{id, std::move(target.colorize)}));
    app.colorize.pending.erase(id);
  }
}

// The merge both commands share: `indices` ascending, the target among them,
// the merged-away layers by id.
void perform_layer_merge(AppState& app, const std::vector<std::size_t>& indices, std::size_t target_index,
                         const std::vector<std::uint64_t>& merged_away) {
  document::Document& doc = *app.documents.document;
  const std::uint64_t target_id = doc.layers[target_index].id;
  const auto image = render_layers_for_merge(app, indices, target_index);
  if (!image) return;
  const std::vector<std::uint64_t> all = all_canvas_tile_indices(app);
  auto fresh = render_to_new_tile_grid(app, *image, all);
  if (!fresh) return;
  const document::Layer* target = document::find_layer(doc, target_id);
  if (!target) return;
  auto before = document::snapshot_tiles_at_indices(*app.canvas.tile_store.device, target->pixels.slots, all);
  if (!before) return;
  std::optional<document::LayerStructureSnapshot> structure;
  const bool folder_involved = std::any_of(merged_away.begin(), merged_away.end(), [&](std::uint64_t id) {
    const document::Layer* l = document::find_layer(doc, id);
    return l && l->folder;
  });
  if (folder_involved) {
    structure = capture_layer_structure_or_notify(app);
    if (!structure) return;
  }

  document::EditHistory& history = app.documents.history;
  document::begin_history_group(history);
  if (structure) document::push_history_entry(history, document::HistoryEntry(document::entry::LayerStack{std::move(*structure)}));
  strip_merge_target(app, *document::find_layer(doc, target_id));
  reset_merged_layer_blend(app, target_id);
  drop_retained_transform(app, target_id);
  document::push_history_entry(
      history, document::HistoryEntry(document::entry::LayerTiles{target_id, history.edit_frame, std::move(*before)}));
  replace_layer_tiles(app, target_id, std::move(*fresh), all);
  notify_layer_pixels_changed(app, default_layer_change_services(), target_id, all, false, kToolPixelChange, 0);
  for (const std::uint64_t id : merged_away) {
    const auto it = std::find_if(doc.layers.begin(), doc.layers.end(),
                                 [&](const document::Layer& l) { return l.id == id; });
    if (it != doc.layers.end()) repair_clone_and_colorize_links(app, static_cast<std::size_t>(it - doc.layers.begin()));
  }
  document::end_history_group(history);

  for (std::size_t i = 0; i < doc.layers.size(); ++i) {
    if (doc.layers[i].id != target_id) continue;
    document::select_single_layer(doc, i);
    break;
  }
  render::invalidate_canvas_after_edit(app.canvas.invalidation);
  render::mark_active_layer_changed(app.canvas.invalidation, doc, app.clock->now());
  app.documents.modified = true;
  app.frame.redraw_requested = true;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> render_isolated_layers(AppState& app, const render::IsolationRequest& request) {
  command_services(app).run_queued_fills(app);
  if (!app.gpu || !app.canvas.resources || !app.canvas.tile_store.device || !app.documents.document) return std::nullopt;
  render::CanvasRenderInputs inputs;
  inputs.device = app.gpu->device;
  inputs.queue = app.gpu->queue;
  inputs.tiles = app.canvas.tile_store.device.get();
  inputs.resources = &*app.canvas.resources;
  inputs.document = &*app.documents.document;
  inputs.width = app.documents.canvas_width;
  inputs.height = app.documents.canvas_height;
  auto image = render::render_isolated_layers(inputs, request);
  // The render drew into the canvas image: the next frame draws the document again.
  app.canvas.render_needed = true;
  render::invalidate_canvas_after_edit(app.canvas.invalidation);
  if (!image) return std::nullopt;
  return std::move(*image);
}

std::optional<std::vector<std::uint8_t>> render_layers_for_merge(AppState& app, std::span<const std::size_t> indices,
                                                                 std::size_t target) {
  render::IsolationRequest request;
  request.shown.assign(indices.begin(), indices.end());
  request.neutral_folders_of = target;
  return render_isolated_layers(app, request);
}

void reset_merged_layer_blend(AppState& app, std::uint64_t layer_id) {
  document::Layer* layer = app.documents.document ? document::find_layer(*app.documents.document, layer_id) : nullptr;
  if (!layer) return;
  document::push_history_entry(app.documents.history,
                               document::HistoryEntry(document::entry::LayerAttributes{
                                   layer_id, document::capture_layer_attributes(*layer)}));
  layer->blend_mode = document::BlendMode::normal;
  layer->opacity = 1.0f;
}

bool refuses_merge_target(const document::Layer& layer) {
  return (layer.mask && layer.mask->enabled) || layer.clipped || layer.text || layer.vector_content ||
         layer.effects != nullptr;
}

void merge_down(AppState& app) {
  if (!merge_may_start(app, "Merge Down")) return;
  document::Document& doc = *app.documents.document;
  const std::size_t upper = doc.active_layer;
  if (upper == 0 || upper >= doc.layers.size()) {
    return show_merge_timed_notice(app, "layers.the_bottom_layer_has_nothing_below_2ba2");
  }
  const std::size_t lower = upper - 1;
  const document::Layer& up = doc.layers[upper];
  const document::Layer& low = doc.layers[lower];
  if (up.locked || low.locked) return show_merge_timed_notice(app, "cmd.reason.merge_locked");
  if (in_live_effect_bundle(doc, up) || in_live_effect_bundle(doc, low)) {
    return set_notice(app, "Cannot merge live effect layers",
                      "Rasterize or remove the live effects first so Merge Down cannot orphan or retarget their "
                      "generated layers.");
  }
  if (up.adjustment || low.adjustment) {
    return set_notice(app, "Cannot merge an adjustment layer down",
                      "Rasterize the adjustment layer first so its complete layer scope is preserved.");
  }
  if (refuses_merge_target(low)) return set_notice(app, kMergeTargetRefusedTitle, kMergeTargetRefusedBody);
  if (!same_folder(up, low)) {
    return set_notice(app, "Cannot merge across a folder boundary",
                      "Put both layers in the same folder, or take them out of folders, before merging down.");
  }
  bool lower_opaque = false;
  if (up.blend_mode != document::BlendMode::normal && low.opacity == 1.0f) {
    const std::optional<bool> opaque = layer_is_opaque(app, lower);
    if (!opaque) return;
    lower_opaque = *opaque;
  }
  const bool preserved = up.visible && low.visible &&
                         (up.blend_mode == document::BlendMode::normal || lower_opaque) &&
                         low.blend_mode == document::BlendMode::normal &&
                         document::is_layer_effectively_visible(doc, upper) &&
                         document::is_layer_effectively_visible(doc, lower) && !clipped_layer_above(doc, upper);
  if (!preserved) {
    return set_notice(app, "Cannot preserve this merge",
                      "Show both layers and use Normal blending on the lower layer. Other upper blend modes need an "
                      "opaque lower layer. Release clipping on the layer above, or use Merge Visible.");
  }
  perform_layer_merge(app, {lower, upper}, lower, {up.id});
}

void merge_visible(AppState& app) {
  if (!merge_may_start(app, "Merge Visible")) return;
  document::Document& doc = *app.documents.document;
  std::vector<std::size_t> listed;
  for (std::size_t i = 0; i < doc.layers.size(); ++i)
    if (document::is_layer_effectively_visible(doc, i)) listed.push_back(i);
  if (listed.size() < 2) return;
  if (std::any_of(listed.begin(), listed.end(), [&](std::size_t i) { return in_live_effect_bundle(doc, doc.layers[i]); })) {
    return set_notice(app, "Cannot merge live effect layers",
                      "Rasterize or remove the live effects first so Merge Visible cannot orphan their generated "
                      "layers.");
  }
  if (std::any_of(listed.begin(), listed.end(), [&](std::size_t i) { return doc.layers[i].locked; })) return;
  const document::Layer& lowest = doc.layers[listed.front()];
  if (std::any_of(listed.begin(), listed.end(), [&](std::size_t i) { return !same_folder(doc.layers[i], lowest); })) {
    return set_notice(app, "Cannot flatten across a folder boundary",
                      "The visible layers are in different folders. Flatten within one folder, or ungroup them first.");
  }
  if (refuses_merge_target(lowest)) return set_notice(app, kMergeTargetRefusedTitle, kMergeTargetRefusedBody);
  std::vector<std::uint64_t> merged_away;
  for (std::size_t k = 1; k < listed.size(); ++k) merged_away.push_back(doc.layers[listed[k]].id);
  perform_layer_merge(app, listed, listed.front(), merged_away);
}

bool strip_generated_layer_content(AppState& app, std::uint64_t layer_id) {
  document::Layer* layer = app.documents.document ? document::find_layer(*app.documents.document, layer_id) : nullptr;
  if (!layer) return false;
  document::EditHistory& history = app.documents.history;
  if (layer->adjustment && layer->blend_mode != document::BlendMode::normal) {
    document::push_history_entry(history, document::HistoryEntry(document::entry::LayerAttributes{
                                              layer_id, document::capture_layer_attributes(*layer)}));
    layer->blend_mode = document::BlendMode::normal;
  }
  if (layer->fill || layer->adjustment) {
    document::push_history_entry(history, document::HistoryEntry(document::entry::FillAndAdjustment{
                                              layer_id, std::move(layer->fill), std::move(layer->adjustment)}));
  }
  if (!layer->colorize) return false;
  document::push_history_entry(history,
                               document::HistoryEntry(document::entry::ColorizeHints{layer_id, std::move(layer->colorize)}));
  return true;
}

void rasterize_layer(AppState& app) {
  if (!app.documents.document_open || !app.documents.document) return;
  document::Document& doc = *app.documents.document;
  if (doc.active_layer >= doc.layers.size()) return;
  const document::Layer& active = doc.layers[doc.active_layer];
  const std::uint64_t id = active.id;
  if (active.vector_content) return;  // the vector layers' own rasterize command handles these
  if (active.clone_link) return break_clone_link(app, id);
  const bool generated = active.fill || active.adjustment || active.colorize;
  if (generated && app.shell.workspace_mode == ui::WorkspaceMode::animation) {
    return set_notice(app, "Unavailable in Animation mode",
                      "Generated layers cannot be rasterized in Animation because only the active frame would be "
                      "baked.");
  }
  command_services(app).commit_pending_edits(app);
  solve_pending_colorize_layers(app);
  const document::Layer* layer = app.documents.document ? document::find_layer(*app.documents.document, id) : nullptr;
  if (!layer || layer->locked || !(layer->fill || layer->adjustment || layer->colorize)) return;
  // Baking what an adjustment shows is not done here yet: such a layer stays live.
  if (layer->adjustment) return;
  if (app.canvas.tile_store.device) {
    if (Status h = app.canvas.tile_store.device->health(); !h) return;
  }
  document::begin_history_group(app.documents.history);
  if (strip_generated_layer_content(app, id)) app.colorize.pending.erase(id);
  document::end_history_group(app.documents.history);
  app.documents.document->revision += 1;
  render::invalidate_canvas_after_edit(app.canvas.invalidation);
  app.documents.modified = true;
  app.frame.redraw_requested = true;
}

}  // namespace tamsel::app
