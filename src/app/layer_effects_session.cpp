#include "app/layer_effects_session.h"

#include <algorithm>
#include <unordered_set>

#include "app/app_state.h"
#include "app/cmd_payloads.h"
#include "app/cmd_services.h"
#include "app/notice.h"
#include "app/tool_pixel_changes.h"
#include "document/edit_history.h"
#include "document/effect_outputs.h"
#include "document/format/effect_records.h"
#include "document/format/record_codec.h"
#include "i18n/language.h"
#include "paint/effects_raster.h"
#include "paint/filter_tiles.h"
#include "paint/pixel_premultiply.h"
#include "render/canvas_invalidation.h"
#include "render/layer_readback.h"

namespace tamsel::app {

namespace dm = tamsel::document;

namespace {

constexpr std::size_t kFxTileSide = 256;
constexpr const char* kFxRestoredSuffix = " The previous settings were restored.";

dm::Document* fx_doc(AppState& app) {
  return app.documents.document_open && app.documents.document ? &*app.documents.document : nullptr;
}

dm::TileDevice* fx_tiles(AppState& app) {
  if (app.layer_effects.tile_device) return app.layer_effects.tile_device.get();
  return app.canvas.tile_store.device.get();
}

bool fx_device_usable(AppState& app) {
  dm::TileDevice* tiles = fx_tiles(app);
  return tiles && tiles->health().ok();
}

bool fx_has_frames(const AppState& app) { return app.documents.timeline.frame_count >= 2; }

std::string fx_translated(std::string_view key) { return std::string(i18n::translate(key)); }

void fx_request_redraw(AppState& app) { app.frame.redraw_requested = true; }

std::vector<std::uint64_t> fx_all_tile_indices(const dm::Document& doc) {
  std::vector<std::uint64_t> all(doc.grid_tile_count);
  for (std::uint64_t i = 0; i < all.size(); ++i) all[i] = i;
  return all;
}

// The layer's pixels as one canvas image (premultiplied; the rasteriser reads
// only the alpha). Nothing when a tile cannot be read.
std::optional<std::vector<std::uint8_t>> fx_read_layer_pixels(AppState& app, const dm::Layer& layer) {
  dm::TileDevice* tiles = fx_tiles(app);
  dm::Document* doc = fx_doc(app);
  if (!tiles || !doc || doc->grid_columns == 0) return std::nullopt;
  auto packed = dm::snapshot_all_tiles(*tiles, layer.pixels.slots);
  if (!packed) return std::nullopt;
  const std::size_t w = app.documents.canvas_width, h = app.documents.canvas_height;
  std::vector<std::uint8_t> image(w * h * 4, 0);
  std::vector<std::uint8_t> tile(dm::kTileBytes);
  for (const dm::TileSnapshotItem& item : *packed) {
    if (!item.bytes) continue;
    dm::unpack_tile_or_zero_fill_into(*item.bytes, tile);
    const std::size_t tx = (item.slot % doc->grid_columns) * kFxTileSide;
    const std::size_t ty = (item.slot / doc->grid_columns) * kFxTileSide;
    for (std::size_t y = 0; y < kFxTileSide && ty + y < h; ++y) {
      const std::size_t n = std::min(kFxTileSide, w > tx ? w - tx : 0);
      std::copy_n(tile.data() + y * kFxTileSide * 4, n * 4, image.data() + ((ty + y) * w + tx) * 4);
    }
  }
  return image;
}

// A rendered image (straight colour) as tiles for every slot of the canvas.
std::vector<std::pair<std::uint64_t, dm::TileRef>> fx_image_to_tiles(AppState& app, std::vector<std::uint8_t>& image,
                                                                    std::span<const std::uint64_t> indices) {
  paint::par_premultiply_pixels(image);
  return paint::cut_layer_tiles(*fx_tiles(app), image, app.documents.canvas_width, app.documents.canvas_height,
                                indices);
}

void fx_replace_tiles(AppState& app, dm::Layer& layer, std::span<const std::pair<std::uint64_t, dm::TileRef>> tiles,
                      std::span<const std::uint64_t> all) {
  for (const auto& [index, tile] : tiles) {
    if (index < layer.pixels.slots.size()) (void)dm::put_grid_tile(layer.pixels, index, tile);
  }
  render::mark_layer_tiles_dirty(app.canvas.invalidation.layer_changed_tiles,
                                 render::CanvasSize{app.documents.canvas_width, app.documents.canvas_height}, layer.id,
                                 all);
  render::mark_canvas_tiles_dirty(app.canvas.invalidation, all);
}

void fx_restore_attributes(dm::Layer& layer, const dm::LayerAttributeSnapshot& s) {
  layer.name = s.name;
  layer.blend_mode = s.blend_mode;
  layer.opacity = s.opacity;
  layer.visible = s.visible;
  layer.clipped = s.clipped;
  layer.text = s.text;
  layer.effects = s.effects ? std::make_unique<dm::LayerEffectState>(*s.effects) : nullptr;
  if (s.mask_enabled && layer.mask) layer.mask->enabled = *s.mask_enabled;
}

bool fx_attributes_equal(const dm::LayerAttributeSnapshot& a, const dm::LayerAttributeSnapshot& b) {
  const bool effects_equal = (!a.effects && !b.effects) || (a.effects && b.effects && *a.effects == *b.effects);
  return a.opacity == b.opacity && a.visible == b.visible && a.clipped == b.clipped && a.blend_mode == b.blend_mode &&
         a.name == b.name && a.mask_enabled == b.mask_enabled && a.text == b.text && effects_equal;
}

dm::LayerAttributeSnapshot fx_copy_attributes(const dm::LayerAttributeSnapshot& s) {
  dm::LayerAttributeSnapshot c;
  c.name = s.name;
  c.text = s.text;
  c.effects = s.effects ? std::make_unique<dm::LayerEffectState>(*s.effects) : nullptr;
  c.opacity = s.opacity;
  c.visible = s.visible;
  c.clipped = s.clipped;
  c.mask_enabled = s.mask_enabled;
  c.blend_mode = s.blend_mode;
  return c;
}

// Removes every bound layer, highest index first; true when one was removed.
bool fx_remove_bound_layers(dm::Document& doc, std::span<const OutputBinding> bindings) {
  std::vector<std::size_t> at;
  for (const auto& b : bindings) {
    if (auto i = dm::layer_index_of(doc, b.layer_id)) at.push_back(*i);
  }
  std::sort(at.rbegin(), at.rend());
  at.erase(std::unique(at.begin(), at.end()), at.end());
  for (std::size_t i : at) (void)dm::remove_layer_at(doc, i);
  return !at.empty();
}

void fx_record_inserted_outputs(dm::EditHistory& history, const dm::Document& doc,
                                std::span<const OutputBinding> bindings) {
  std::vector<std::size_t> at;
  for (const auto& b : bindings) {
    if (auto i = dm::layer_index_of(doc, b.layer_id)) at.push_back(*i);
  }
  std::sort(at.begin(), at.end());
  for (std::size_t i : at) dm::push_history_entry(history, dm::HistoryEntry(dm::entry::LayerInserted{i}));
}

void fx_restore_session(AppState& app, EffectsSession session) {
  dm::Document* doc = fx_doc(app);
  if (!doc) return;
  bool visibility_changed = false;
  if (fx_remove_bound_layers(*doc, session.current_bindings)) {
    render::invalidate_canvas_after_edit(app.canvas.invalidation);
  }
  if (dm::Layer* owner = dm::find_layer(*doc, session.owner_id)) fx_restore_attributes(*owner, session.owner_before);
  const std::vector<std::uint64_t> all = fx_all_tile_indices(*doc);
  dm::TileDevice* tiles = fx_tiles(app);
  for (const GeneratedLayerSnapshot& s : session.outputs_before) {
    dm::Layer* l = dm::find_layer(*doc, s.layer_id);
    if (!l) continue;
    visibility_changed |= l->visible != s.attributes.visible;
    fx_restore_attributes(*l, s.attributes);
    if (tiles) {
      l->pixels.slots = dm::rebuild_slots(*tiles, l->pixels.slots.size(), s.tiles);
      l->pixels.occupancy = dm::summarize_tile_occupancy(l->pixels.slots, doc->grid_columns);
    }
    render::mark_layer_tiles_dirty(app.canvas.invalidation.layer_changed_tiles,
                                   render::CanvasSize{app.documents.canvas_width, app.documents.canvas_height}, l->id,
                                   all);
    render::mark_canvas_tiles_dirty(app.canvas.invalidation, all);
  }
  doc->revision += 1;
  if (visibility_changed) render::invalidate_canvas_after_edit(app.canvas.invalidation);
}

void fx_close_dialog(AppState& app) {
  app.layer_effects.dialog.reset();
  app.shell.layer_effects_editor_open = false;
  fx_request_redraw(app);
}

// Takes the session out, restores it and closes the editor; with a notice
// when a title is given.
void fx_fail_and_restore(AppState& app, std::optional<std::string_view> title, const std::string& error) {
  if (auto session = std::exchange(app.layer_effects.session, std::nullopt)) fx_restore_session(app, std::move(*session));
  fx_close_dialog(app);
  if (title) set_notice(app, *title, error + kFxRestoredSuffix);
}

// The origin index of slot (instance, kind) under the entry map.
std::optional<std::uint64_t> fx_origin(const EffectEntryMap& map, const dm::LayerEffects& stack, dm::EffectSlot slot) {
  const std::string_view key = dm::effect_kind_key(slot.kind);
  const std::uint64_t count = dm::layer_effect_enabled_by_key(stack, key);
  for (const EffectEntry& e : map) {
    if (e.key != key) continue;
    if (e.origins.size() != count) return slot.instance;
    return slot.instance < e.origins.size() ? e.origins[slot.instance].existing : std::nullopt;
  }
  return slot.instance;
}

bool fx_layer_reads_as_owner_output(const dm::Document& doc, std::uint64_t id) { return dm::is_effect_output(doc.layers, id); }

}  // namespace

EffectEntryMap initial_effect_entry_map(const dm::LayerEffects& stack) {
  EffectEntryMap map;
  for (std::string_view key : dm::kEffectKeys) {
    EffectEntry e{std::string(key), {}};
    const std::uint64_t n = dm::layer_effect_enabled_by_key(stack, key);
    for (std::uint64_t i = 0; i < n; ++i) e.origins.push_back({i});
    map.push_back(std::move(e));
  }
  return map;
}

void entry_map_push_new(EffectEntryMap& map, std::string_view key) {
  for (EffectEntry& e : map) {
    if (e.key == key) {
      e.origins.push_back({});
      return;
    }
  }
  map.push_back({std::string(key), {EntryOrigin{}}});
}

std::optional<std::string> layer_effects_reason_for_layer(const AppState& app, std::size_t index) {
  const dm::Document* doc = app.documents.document_open && app.documents.document ? &*app.documents.document : nullptr;
  if (!doc) return fx_translated("cmd.reason.no_doc");
  if (app.shell.workspace_mode == ui::WorkspaceMode::animation) {
    return fx_translated("cmd.reason.layer_effects_animation");
  }
  if (index >= doc->layers.size()) return fx_translated("cmd.reason.no_doc");
  const dm::Layer& l = doc->layers[index];
  if (l.locked) return fx_translated("cmd.reason.layer_effects_locked");
  if (l.effects) return std::nullopt;
  if (app.shell.workspace_mode == ui::WorkspaceMode::vector) return fx_translated("cmd.not_available_in_vector_mode");
  if (fx_layer_reads_as_owner_output(*doc, l.id)) return fx_translated("cmd.reason.layer_effects_output");
  if (l.adjustment) return fx_translated("cmd.reason.layer_effects_adjustment");
  if (l.vector_content) return fx_translated("cmd.reason.layer_effects_graphic");
  if (index == 0) return fx_translated("cmd.reason.layer_effects_bottom");
  if (fx_has_frames(app)) return fx_translated("cmd.reason.layer_effects_frames");
  return std::nullopt;
}

void open_layer_effects_editor(AppState& app, std::uint64_t owner_id) {
  dm::Document* doc = fx_doc(app);
  if (!doc || app.layer_effects.session || app.layer_effects.dialog) return;
  if (app.shell.open_filter_dialog != ui::kNoFilterDialog || app.shell.filter_preview_open) return;
  auto index = dm::layer_index_of(*doc, owner_id);
  if (!index) return;
  if (auto reason = layer_effects_reason_for_layer(app, *index)) {
    const char* title = app.shell.workspace_mode == ui::WorkspaceMode::animation ? "Layer effects are unavailable in Animation"
                        : doc->layers[*index].locked                            ? "Layer effects are locked"
                                                                                : "Layer effects are unavailable here";
    set_notice(app, title, *reason);
    return;
  }
  command_services(app).leave_vector_mask_edit(app);
  fx_request_redraw(app);
  command_services(app).commit_pending_edits(app);
  refresh_queued_layer_effects(app);
  index = dm::layer_index_of(*doc, owner_id);
  if (!index) return;
  const dm::Layer& owner = doc->layers[*index];
  const dm::LayerEffects stack = owner.effects ? owner.effects->effects : dm::LayerEffects{};
  const std::vector<std::uint64_t> outputs = owner.effects ? owner.effects->outputs : std::vector<std::uint64_t>{};
  const std::uint32_t w = app.documents.canvas_width, h = app.documents.canvas_height;
  if (owner.effects) {
    if (!dm::effect_outputs_consistent(doc->layers, owner_id, stack, outputs, w, h)) {
      set_notice(app, "Layer effects cannot be edited",
                 "The effect model is too large for safe editing, or one of its generated layers is missing or no "
                 "longer a plain raster layer. Their current pixels have been left unchanged.");
      return;
    }
    if (!dm::effect_outputs_unlocked(doc->layers, owner_id, stack, outputs, w, h)) {
      set_notice(app, "Layer effects are locked",
                 "Unlock the styled layer and all of its generated effect layers before editing the effect settings.");
      return;
    }
  }
  EffectsSession session;
  session.owner_id = owner_id;
  session.owner_before = dm::capture_layer_attributes(owner);
  auto pixels = fx_read_layer_pixels(app, owner);
  if (!pixels) return;
  session.source_pixels = std::make_shared<const std::vector<std::uint8_t>>(std::move(*pixels));
  for (std::uint64_t id : outputs) {
    const dm::Layer* l = dm::find_layer(*doc, id);
    if (!l) return;
    auto tiles = dm::snapshot_all_tiles(*fx_tiles(app), l->pixels.slots);
    if (!tiles) return;
    session.outputs_before.push_back({dm::capture_layer_attributes(*l), std::move(*tiles), id});
  }
  const std::vector<dm::EffectSlot> slots = dm::effect_output_slots(stack);
  for (std::size_t k = 0; k < slots.size() && k < outputs.size(); ++k) {
    session.initial_bindings.push_back({slots[k].instance, slots[k].kind, outputs[k]});
  }
  session.entry_map = initial_effect_entry_map(stack);
  std::optional<std::string> note;
  if (fx_has_frames(app)) {
    note = fx_translated("cmd.reason.layer_effects_frames");
  } else if (app.shell.workspace_mode == ui::WorkspaceMode::vector) {
    note = fx_translated("cmd.not_available_in_vector_mode");
  }
  app.layer_effects.dialog = LayerEffectsDialog{owner_id, owner.name, stack, initial_effect_entry_map(stack), note};
  app.layer_effects.session = std::move(session);
  app.shell.layer_effects_editor_open = true;
  fx_request_redraw(app);
}

void open_layer_effects_editor_for_active_layer(AppState& app) {
  dm::Document* doc = fx_doc(app);
  if (!doc || doc->active_layer >= doc->layers.size()) return;
  open_layer_effects_editor(app, doc->layers[doc->active_layer].id);
}

std::optional<std::string> render_layer_effect_outputs(AppState& app, std::uint64_t owner_id,
                                                       const dm::LayerEffects& stack, const EffectEntryMap& entry_map,
                                                       std::span<const std::uint8_t> source_pixels) {
  dm::Document* doc = fx_doc(app);
  const char* kOwnerGone = "The effect owner no longer exists.";
  if (!doc || !dm::find_layer(*doc, owner_id)) return kOwnerGone;
  if (!app.layer_effects.session) return "The layer effects editor is no longer open.";
  const std::vector<OutputBinding> initial = app.layer_effects.session->initial_bindings;
  std::vector<OutputBinding> current = app.layer_effects.session->current_bindings;
  const std::uint32_t w = app.documents.canvas_width, h = app.documents.canvas_height;

  // Plan: each slot's inherited pre-existing output, if any.
  const std::vector<dm::EffectSlot> slots = dm::effect_output_slots(stack);
  std::vector<std::optional<std::uint64_t>> inherited(slots.size());
  for (std::size_t k = 0; k < slots.size(); ++k) {
    const std::optional<std::uint64_t> origin = fx_origin(entry_map, stack, slots[k]);
    if (!origin) continue;
    for (const OutputBinding& b : initial) {
      if (b.kind == slots[k].kind && b.instance == *origin) inherited[k] = b.layer_id;
    }
  }
  bool unchanged = slots.size() == initial.size();
  for (std::size_t k = 0; unchanged && k < slots.size(); ++k) unchanged = inherited[k] == initial[k].layer_id;

  if (fx_has_frames(app)) return fx_translated("cmd.reason.layer_effects_frames");
  std::vector<std::vector<std::pair<std::uint64_t, dm::TileRef>>> slot_tiles;
  std::vector<paint::GeneratedEffectLayer> rendered;
  const std::vector<std::uint64_t> all = fx_all_tile_indices(*doc);
  if (!slots.empty()) {
    if (!dm::validate_layer_effects(stack) || !dm::check_layer_effects_memory(w, h, stack)) {
      return "The effect model is too large for safe editing on this canvas.";
    }
    auto r = paint::rasterize_layer_effects_to_layers(source_pixels, w, h, stack, true);
    if (!r) return "The effect model cannot be rendered: " + r.error().message;
    if (r->size() != slots.size()) return "The effect model does not match its generated layers.";
    rendered = std::move(*r);
    for (auto& layer : rendered) slot_tiles.push_back(fx_image_to_tiles(app, layer.pixels, all));
  }
  if (!dm::find_layer(*doc, owner_id)) return kOwnerGone;

  // Retire outputs of this session that the plan no longer needs.
  bool structure_changed = false;
  std::vector<OutputBinding> kept;
  for (const OutputBinding& b : current) {
    bool stays = false;
    for (std::size_t k = 0; k < slots.size(); ++k) {
      stays |= slots[k].kind == b.kind && slots[k].instance == b.instance && !inherited[k];
    }
    if (stays) {
      kept.push_back(b);
    } else if (auto i = dm::layer_index_of(*doc, b.layer_id)) {
      (void)dm::remove_layer_at(*doc, *i);
      structure_changed = true;
    }
  }
  current = std::move(kept);

  std::vector<std::optional<std::uint64_t>> assigned = inherited;
  for (std::size_t k = 0; k < slots.size(); ++k) {
    if (assigned[k]) continue;
    for (const OutputBinding& b : current) {
      if (b.kind == slots[k].kind && b.instance == slots[k].instance) assigned[k] = b.layer_id;
    }
  }
  for (std::size_t k = 0; k < slots.size(); ++k) {
    if (assigned[k]) continue;
    auto owner_index = dm::layer_index_of(*doc, owner_id);
    if (!owner_index) return kOwnerGone;
    const std::size_t at = std::min(dm::effect_output_insert_index(doc->layers, *owner_index, slots, assigned, k),
                                    doc->layers.size());
    const dm::Layer& owner = doc->layers[*owner_index];
    dm::Layer layer = dm::new_raster_layer(doc->next_layer_id, dm::effect_output_name(owner.name, slots[k].kind),
                                           doc->grid_tile_count, doc->grid_columns);
    layer.folder = owner.folder;
    doc->next_layer_id += 1;
    const std::uint64_t active_id = doc->active_layer < doc->layers.size() ? doc->layers[doc->active_layer].id : 0;
    const std::uint64_t new_id = layer.id;
    doc->layers.insert(doc->layers.begin() + static_cast<std::ptrdiff_t>(at), std::move(layer));
    doc->revision += 1;
    doc->change_stamp = dm::next_change_stamp();
    const std::size_t active = dm::layer_index_of(*doc, active_id).value_or(doc->layers.size() - 1);
    dm::select_single_layer(*doc, std::min(active, doc->layers.size() - 1));
    dm::prune_dangling_folder_refs(*doc);
    current.push_back({slots[k].instance, slots[k].kind, new_id});
    assigned[k] = new_id;
    structure_changed = true;
  }
  std::vector<std::uint64_t> outputs;
  for (const auto& a : assigned) {
    if (!a) return "An effect slot has no layer.";
    outputs.push_back(*a);
  }
  if (app.layer_effects.session) app.layer_effects.session->current_bindings = current;
  if (!slots.empty() && !dm::effect_outputs_unlocked(doc->layers, owner_id, stack, outputs, w, h)) {
    return "The effect model is too large for safe editing, one or more generated effect layers are missing or "
           "invalid, or the owner or an output layer is locked.";
  }
  dm::Layer* owner = dm::find_layer(*doc, owner_id);
  if (!owner) return kOwnerGone;
  const float owner_opacity = owner->opacity;
  const bool owner_visible = owner->visible, owner_clipped = owner->clipped;
  if (slots.empty()) {
    owner->effects.reset();
  } else {
    owner->effects = std::make_unique<dm::LayerEffectState>(dm::LayerEffectState{stack, outputs});
  }
  for (const OutputBinding& b : initial) {
    if (std::find(outputs.begin(), outputs.end(), b.layer_id) != outputs.end()) continue;
    if (dm::Layer* l = dm::find_layer(*doc, b.layer_id)) l->visible = false;
  }
  for (std::size_t k = 0; k < slots.size(); ++k) {
    dm::Layer* l = dm::find_layer(*doc, outputs[k]);
    if (!l) continue;
    fx_replace_tiles(app, *l, slot_tiles[k], all);
    const dm::EffectSlotAttributes attrs{rendered[k].opacity, rendered[k].blend_mode, rendered[k].clip_to_source};
    (void)dm::apply_effect_output_attributes(*l, attrs, owner_opacity, owner_visible, owner_clipped);
  }
  if (!unchanged || structure_changed) {
    doc->revision += 1;
    render::invalidate_canvas_after_edit(app.canvas.invalidation);
  }
  return std::nullopt;
}

void preview_layer_effects(AppState& app, std::uint64_t owner_id, dm::LayerEffects stack,
                           const EffectEntryMap& entry_map) {
  if (!app.layer_effects.session || app.layer_effects.session->owner_id != owner_id) return;
  const auto source = app.layer_effects.session->source_pixels;
  if (auto error = render_layer_effect_outputs(app, owner_id, stack, entry_map, *source)) {
    fx_fail_and_restore(app, "Layer effects could not be previewed", *error);
    return;
  }
  if (app.layer_effects.session) {
    app.layer_effects.session->rendered = true;
    app.layer_effects.session->entry_map = entry_map;
  }
}

void apply_layer_effects(AppState& app, std::uint64_t owner_id, dm::LayerEffects stack,
                         const EffectEntryMap& entry_map) {
  if (!fx_device_usable(app)) {
    fx_fail_and_restore(app, std::nullopt, {});
    return;
  }
  if (!app.layer_effects.session || app.layer_effects.session->owner_id != owner_id) return;
  dm::Document* doc = fx_doc(app);
  const dm::Layer* owner_now = doc ? dm::find_layer(*doc, owner_id) : nullptr;
  const bool skip = entry_map == app.layer_effects.session->entry_map && owner_now && owner_now->effects &&
                    dm::layer_effect_stacks_equal(owner_now->effects->effects, stack);
  if (!skip) {
    const auto source = app.layer_effects.session->source_pixels;
    if (auto error = render_layer_effect_outputs(app, owner_id, stack, entry_map, *source)) {
      fx_fail_and_restore(app, "Layer effects could not be applied", *error);
      return;
    }
    app.layer_effects.session->rendered = true;
  }
  EffectsSession session = std::move(*app.layer_effects.session);
  app.layer_effects.session.reset();
  dm::Layer* owner = doc ? dm::find_layer(*doc, owner_id) : nullptr;
  if (!owner || fx_attributes_equal(dm::capture_layer_attributes(*owner), session.owner_before)) {
    if (session.rendered) fx_restore_session(app, std::move(session));
    fx_close_dialog(app);
    return;
  }
  dm::EditHistory& history = app.documents.history;
  const std::vector<std::uint64_t> new_outputs = owner->effects ? owner->effects->outputs : std::vector<std::uint64_t>{};
  auto is_kept = [&](std::uint64_t id) { return std::find(new_outputs.begin(), new_outputs.end(), id) != new_outputs.end(); };
  dm::begin_history_group(history);
  fx_record_inserted_outputs(history, *doc, session.current_bindings);
  std::vector<std::pair<std::size_t, const GeneratedLayerSnapshot*>> dropped;
  for (const GeneratedLayerSnapshot& s : session.outputs_before) {
    if (is_kept(s.layer_id)) continue;
    if (auto i = dm::layer_index_of(*doc, s.layer_id)) dropped.emplace_back(*i, &s);
  }
  std::sort(dropped.begin(), dropped.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  dm::TileDevice* tiles = fx_tiles(app);
  for (const auto& [index, snapshot] : dropped) {
    dm::Layer& l = doc->layers[index];
    fx_restore_attributes(l, snapshot->attributes);
    if (tiles) {
      l.pixels.slots = dm::rebuild_slots(*tiles, l.pixels.slots.size(), snapshot->tiles);
      l.pixels.occupancy = dm::summarize_tile_occupancy(l.pixels.slots, doc->grid_columns);
    }
    if (auto removed = dm::remove_layer_at(*doc, index)) {
      dm::push_history_entry(history, dm::HistoryEntry(dm::entry::LayerRemoved{std::move(*removed), index}));
    }
  }
  dm::push_history_entry(history, dm::HistoryEntry(dm::entry::LayerAttributes{owner_id, fx_copy_attributes(session.owner_before)}));
  const std::vector<std::uint64_t> all = fx_all_tile_indices(*doc);
  for (const GeneratedLayerSnapshot& s : session.outputs_before) {
    if (!is_kept(s.layer_id)) continue;
    dm::push_history_entry(history, dm::HistoryEntry(dm::entry::LayerAttributes{s.layer_id, fx_copy_attributes(s.attributes)}));
    dm::push_history_entry(history, dm::HistoryEntry(dm::entry::LayerTiles{s.layer_id, app.documents.timeline.current_frame, s.tiles}));
    default_layer_change_services().update_clones_of_source_layer(app, s.layer_id, all);
  }
  dm::end_history_group(history);
  doc->revision += 1;
  render::invalidate_canvas_after_edit(app.canvas.invalidation);
  app.documents.modified = true;
  app.layer_effects.refresh_queue.erase(owner_id);
  fx_close_dialog(app);
}

void cancel_layer_effects_editor(AppState& app, std::uint64_t owner_id) {
  if (!app.layer_effects.session || app.layer_effects.session->owner_id != owner_id) return;
  fx_fail_and_restore(app, std::nullopt, {});
}

void abort_layer_effects_editor(AppState& app) { fx_fail_and_restore(app, std::nullopt, {}); }

void queue_layer_effects_refresh(AppState& app, std::uint64_t layer_id, bool pixels_changed) {
  dm::Document* doc = fx_doc(app);
  const dm::Layer* l = doc ? dm::find_layer(*doc, layer_id) : nullptr;
  if (!l || !l->effects) return;
  bool& flag = app.layer_effects.refresh_queue[layer_id];
  flag = flag || pixels_changed;
  fx_request_redraw(app);
}

void queue_layer_effects_refreshes(AppState& app, std::span<const std::pair<std::uint64_t, bool>> targets) {
  for (const auto& [id, pixels] : targets) queue_layer_effects_refresh(app, id, pixels);
}

void collect_effect_refresh_targets(const dm::HistoryEntry& entry,
                                    std::vector<std::pair<std::uint64_t, bool>>& targets) {
  auto add = [&](std::uint64_t id, bool pixels) {
    for (auto& [have, flag] : targets) {
      if (have == id) {
        flag = flag || pixels;
        return;
      }
    }
    targets.emplace_back(id, pixels);
  };
  if (const auto* g = entry.as<dm::entry::Group>()) {
    for (const dm::HistoryEntry& e : g->members) collect_effect_refresh_targets(e, targets);
  } else if (const auto* e = entry.as<dm::entry::LayerTiles>()) {
    add(e->layer_id, true);
  } else if (const auto* e = entry.as<dm::entry::EmbeddedContents>()) {
    add(e->layer_id, true);
  } else if (const auto* e = entry.as<dm::entry::AdjustmentSettings>()) {
    add(e->layer_id, true);
  } else if (const auto* e = entry.as<dm::entry::StrokeList>()) {
    add(e->layer_id, true);
  } else if (const auto* e = entry.as<dm::entry::LayerStrokes>()) {
    add(e->layer_id, true);
  } else if (const auto* e = entry.as<dm::entry::LayerObjects>()) {
    add(e->layer_id, true);
  } else if (const auto* e = entry.as<dm::entry::VectorObjects>()) {
    add(e->layer_id, true);
  } else if (const auto* e = entry.as<dm::entry::FillAndAdjustment>()) {
    add(e->layer_id, true);
  } else if (const auto* e = entry.as<dm::entry::LayerAttributes>()) {
    add(e->layer_id, false);
  } else if (const auto* e = entry.as<dm::entry::LayerRemoved>()) {
    if (e->layer.effects) add(e->layer.id, false);
  }
}

void refresh_queued_layer_effects(AppState& app) {
  if (!fx_device_usable(app)) return;
  auto queue = std::exchange(app.layer_effects.refresh_queue, {});
  std::vector<std::pair<std::uint64_t, bool>> set_aside;
  auto requeue = [&](auto it) {
    for (; it != queue.end(); ++it) queue_layer_effects_refresh(app, it->first, it->second);
    for (const auto& [id, flag] : set_aside) queue_layer_effects_refresh(app, id, flag);
  };
  std::vector<std::uint64_t> all;
  for (auto it = queue.begin(); it != queue.end(); ++it) {
    const auto [id, pixels_changed] = *it;
    if (app.layer_effects.session && app.layer_effects.session->owner_id == id) {
      set_aside.emplace_back(id, pixels_changed);
      continue;
    }
    dm::Document* doc = fx_doc(app);
    dm::Layer* owner = doc ? dm::find_layer(*doc, id) : nullptr;
    if (!owner || !owner->effects) continue;
    const dm::LayerEffects stack = owner->effects->effects;
    const std::vector<std::uint64_t> outputs = owner->effects->outputs;
    const float owner_opacity = owner->opacity;
    const bool owner_visible = owner->visible, owner_clipped = owner->clipped;
    if (!dm::effect_outputs_consistent(doc->layers, id, stack, outputs, app.documents.canvas_width,
                                       app.documents.canvas_height)) {
      continue;
    }
    const std::vector<dm::EffectSlot> slots = dm::effect_output_slots(stack);
    if (slots.size() != outputs.size()) continue;
    std::vector<std::vector<std::pair<std::uint64_t, dm::TileRef>>> slot_tiles;
    if (pixels_changed) {
      auto pixels = fx_read_layer_pixels(app, *owner);
      if (!pixels) {
        requeue(it);
        return;
      }
      auto rendered = paint::rasterize_layer_effects_to_layers(*pixels, app.documents.canvas_width,
                                                               app.documents.canvas_height, stack, true);
      if (!rendered) {
        set_notice(app, "Layer effects could not be refreshed", rendered.error().message);
        continue;
      }
      if (rendered->size() != slots.size()) continue;
      if (all.empty()) all = fx_all_tile_indices(*doc);
      for (auto& layer : *rendered) slot_tiles.push_back(fx_image_to_tiles(app, layer.pixels, all));
    }
    bool changed = false;
    for (std::size_t k = 0; k < slots.size(); ++k) {
      dm::Layer* out = dm::find_layer(*doc, outputs[k]);
      const auto attrs = dm::effect_slot_attributes(stack, slots[k]);
      if (!out || !attrs) continue;
      changed |= dm::apply_effect_output_attributes(*out, *attrs, owner_opacity, owner_visible, owner_clipped);
      if (pixels_changed) {
        fx_replace_tiles(app, *out, slot_tiles[k], all);
        default_layer_change_services().update_clones_of_source_layer(app, out->id, all);
      }
    }
    if (changed) {
      doc->revision += 1;
      render::invalidate_canvas_after_edit(app.canvas.invalidation);
    }
  }
  for (const auto& [id, flag] : set_aside) {
    bool& slot = app.layer_effects.refresh_queue[id];
    slot = slot || flag;
  }
}

namespace {

// The stack a preview or apply command carries in its saved form; nothing
// when it does not decode or an entry is out of range.
std::optional<dm::LayerEffects> fx_stack_from_payload(const commands::LayerEffectsValues& v) {
  auto main = format::decode_slice<format::LayerEffectsWire>(v.effects);
  if (!main) return std::nullopt;
  std::optional<format::LayerEffectsExtraWire> extra;
  if (!v.companion.empty()) {
    auto decoded = format::decode_slice<format::LayerEffectsExtraWire>(v.companion);
    if (!decoded) return std::nullopt;
    extra = std::move(*decoded);
  }
  return format::layer_effects_from_records(std::move(*main), extra ? &*extra : nullptr);
}

}  // namespace

bool run_layer_effects_command(AppState& app, const commands::AppCommand& command) {
  switch (command.code) {
    case 97:
      if (auto id = payload_id(command)) open_layer_effects_editor(app, *id);
      return true;
    case 98:
      open_layer_effects_editor_for_active_layer(app);
      return true;
    case 99:
    case 100: {
      const auto* values = std::get_if<commands::LayerEffectsValues>(&command.payload);
      if (!values) return true;
      const EffectEntryMap entries = app.layer_effects.dialog ? app.layer_effects.dialog->entries : EffectEntryMap{};
      std::optional<dm::LayerEffects> stack = fx_stack_from_payload(*values);
      if (!stack) {
        // An unreadable stack is refused like one the renderer refuses.
        if (app.layer_effects.session && app.layer_effects.session->owner_id == values->layer_id) {
          fx_fail_and_restore(app, command.code == 99 ? "Layer effects could not be previewed" : "Layer effects could not be applied",
                              "The effect model is too large for safe editing on this canvas.");
        }
        return true;
      }
      if (command.code == 99) {
        preview_layer_effects(app, values->layer_id, std::move(*stack), entries);
      } else {
        apply_layer_effects(app, values->layer_id, std::move(*stack), entries);
      }
      return true;
    }
    case 101: {
      const std::optional<std::uint64_t> id = payload_id(command);
      if (id) {
        cancel_layer_effects_editor(app, *id);
      } else {
        abort_layer_effects_editor(app);
      }
      return true;
    }
    default:
      return false;
  }
}

}  // namespace tamsel::app
