#include "app/layer_attribute_ops.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "app/app_state.h"
#include "app/effect_bundles.h"
#include "app/layer_effects_session.h"
#include "document/edit_history.h"
#include "document/history_entry.h"
#include "render/canvas_invalidation.h"

namespace tamsel::app {

namespace {

document::Document* attr_document(AppState& app) {
  if (!app.documents.document_open || !app.documents.document) return nullptr;
  return &*app.documents.document;
}

document::Layer* attr_layer_by_id(document::Document& doc, std::uint64_t id) {
  for (document::Layer& l : doc.layers) {
    if (l.id == id) return &l;
  }
  return nullptr;
}

document::Layer* attr_active_layer(AppState& app) {
  document::Document* doc = attr_document(app);
  if (!doc || doc->active_layer >= doc->layers.size()) return nullptr;
  return &doc->layers[doc->active_layer];
}

// The first layer whose live effects list `id` among their generated layers.
std::optional<std::uint64_t> attr_owner_of(const document::Document& doc, std::uint64_t id) {
  for (const document::Layer& l : doc.layers) {
    if (l.effects && std::find(l.effects->outputs.begin(), l.effects->outputs.end(), id) != l.effects->outputs.end()) {
      return l.id;
    }
  }
  return std::nullopt;
}

void attr_invalidate(AppState& app) {
  render::invalidate_canvas_after_edit(app.canvas.invalidation);
  app.frame.redraw_requested = true;
}

bool attr_same_effects(const std::unique_ptr<document::LayerEffectState>& a,
                       const std::unique_ptr<document::LayerEffectState>& b) {
  if (!a || !b) return !a && !b;
  return *a == *b;
}

// Records the layer's attributes from before the change; with `coalesce`, a
// run of edits of the same layer keeps the entry of its first edit.
void attr_record_layer(document::EditHistory& h, std::uint64_t id, document::LayerAttributeSnapshot before,
                       bool coalesce) {
  if (coalesce && !h.open_group && h.merge_attributes && !h.undo.empty()) {
    const auto* last = std::get_if<document::entry::LayerAttributes>(&h.undo.back().payload);
    if (last && last->layer_id == id) {
      h.revision += 1;
      return;
    }
  }
  document::push_history_entry(h, document::entry::LayerAttributes{id, std::move(before)});
  if (coalesce) h.merge_attributes = true;
}

enum class AttrRefresh : std::uint8_t { none, always, unowned };

// The shared shape of the layer members: the owner rules, one entry when
// the attributes changed, the detach of a generated layer, the refresh.
// `change` edits the layer and says whether the document revision advances.
template <class Change>
void attr_change_layer(AppState& app, std::uint64_t id, bool coalesce, AttrRefresh refresh, Change change) {
  document::Document* doc = attr_document(app);
  if (!doc || !attr_layer_by_id(*doc, id)) return;
  if (!refuse_ambiguous_effect_owner(app, id)) {
    // The members naming a layer stop at once; those of the active layer still refresh and redraw.
    if (refresh == AttrRefresh::unowned) return;
    if (refresh == AttrRefresh::always) queue_layer_effects_refresh(app, id, false);
    attr_invalidate(app);
    return;
  }
  document::EditHistory& h = app.documents.history;
  const std::optional<std::uint64_t> owner = attr_owner_of(*doc, id);
  if (owner) document::begin_history_group(h);
  document::Layer& layer = *attr_layer_by_id(*doc, id);
  document::LayerAttributeSnapshot before = document::capture_layer_attributes(layer);
  const bool advance_revision = change(layer);
  const bool changed = !layer_attributes_equal(before, document::capture_layer_attributes(layer));
  if (changed) {
    if (advance_revision) doc->revision += 1;
    attr_record_layer(h, id, std::move(before), coalesce && !owner);
    if (owner) detach_edited_generated_layer(app, id, *owner, false);
    app.documents.modified = true;
  }
  if (owner) document::end_history_group(h);
  if (refresh == AttrRefresh::always || (refresh == AttrRefresh::unowned && changed && !owner)) {
    queue_layer_effects_refresh(app, id, false);
  }
  attr_invalidate(app);
}

float attr_clamp_opacity(float v) { return std::clamp(v, 0.0f, 1.0f); }

// The folder members: one entry with the folder's attributes from before
// the change; with `coalesce`, a run of edits of the same folder keeps the
// entry of its first edit. `change` says whether the document revision advances.
template <class Change>
void attr_change_folder(AppState& app, std::uint64_t folder_id, bool coalesce, Change change) {
  document::Document* doc = attr_document(app);
  if (!doc) return;
  document::Folder* folder = document::find_folder(*doc, folder_id);
  if (!folder) return;
  document::entry::FolderAttributes before{folder_id, folder->name, folder->opacity, folder->visible,
                                           folder->blend_mode};
  if (change(*folder)) doc->revision += 1;
  const bool changed = folder->opacity != before.opacity || folder->visible != before.visible ||
                       folder->blend_mode != before.blend_mode;
  document::EditHistory& h = app.documents.history;
  bool merged = false;
  if (coalesce && changed && !h.open_group && h.merge_attributes && !h.undo.empty()) {
    const auto* last = std::get_if<document::entry::FolderAttributes>(&h.undo.back().payload);
    merged = last && last->folder_id == folder_id;
    if (merged) h.revision += 1;
  }
  // A change to the same value records nothing.
  if (changed && !merged) {
    document::push_history_entry(h, std::move(before));
    if (coalesce) h.merge_attributes = true;
  }
  if (changed) app.documents.modified = true;
  attr_invalidate(app);
}

bool attr_valid_blend(std::uint8_t mode, bool layer) {
  return mode < document::kBlendModeCount && !(layer && mode == kPassThroughBlend);
}

}  // namespace

std::uint8_t next_layer_blend_mode(std::uint8_t mode) {
  if (mode == kPassThroughBlend) return 1;
  if (mode >= document::kBlendModeCount - 1) return 0;
  const std::uint8_t next = mode + 1;
  return next == kPassThroughBlend ? kPassThroughBlend + 1 : next;
}

bool layer_attributes_equal(const document::LayerAttributeSnapshot& a, const document::LayerAttributeSnapshot& b) {
  return a.name == b.name && a.text == b.text && attr_same_effects(a.effects, b.effects) && a.opacity == b.opacity &&
         a.visible == b.visible && a.clipped == b.clipped && a.mask_enabled == b.mask_enabled &&
         a.blend_mode == b.blend_mode;
}

void toggle_layer_visibility(AppState& app, std::uint64_t layer_id) {
  attr_change_layer(app, layer_id, false, AttrRefresh::unowned, [](document::Layer& l) {
    l.visible = !l.visible;
    return true;
  });
}

void toggle_layer_clipping(AppState& app, std::uint64_t layer_id) {
  attr_change_layer(app, layer_id, false, AttrRefresh::unowned, [](document::Layer& l) {
    l.clipped = !l.clipped;
    return true;
  });
}

void set_active_layer_blend_mode(AppState& app, std::uint8_t mode) {
  const document::Layer* layer = attr_active_layer(app);
  if (!layer || !attr_valid_blend(mode, true)) return;
  attr_change_layer(app, layer->id, false, AttrRefresh::none, [mode](document::Layer& l) {
    l.blend_mode = static_cast<document::BlendMode>(mode);
    return false;
  });
}

void set_active_layer_opacity(AppState& app, float opacity) {
  const document::Layer* layer = attr_active_layer(app);
  if (!layer || !std::isfinite(opacity)) return;
  attr_change_layer(app, layer->id, true, AttrRefresh::always, [opacity](document::Layer& l) {
    l.opacity = attr_clamp_opacity(opacity);
    return false;
  });
}

void cycle_active_layer_blend_mode(AppState& app) {
  const document::Layer* layer = attr_active_layer(app);
  if (!layer) return;
  set_active_layer_blend_mode(app, next_layer_blend_mode(static_cast<std::uint8_t>(layer->blend_mode)));
}

void step_active_layer_opacity(AppState& app, float delta) {
  const document::Layer* layer = attr_active_layer(app);
  if (!layer || !std::isfinite(delta)) return;
  const float target = layer->opacity + delta;
  attr_change_layer(app, layer->id, false, AttrRefresh::always, [target](document::Layer& l) {
    l.opacity = attr_clamp_opacity(target);
    return false;
  });
}

void toggle_active_layer_visibility(AppState& app) {
  const document::Layer* layer = attr_active_layer(app);
  if (!layer) return;
  attr_change_layer(app, layer->id, false, AttrRefresh::always, [](document::Layer& l) {
    l.visible = !l.visible;
    return true;
  });
}

void toggle_folder_visibility(AppState& app, std::uint64_t folder_id) {
  attr_change_folder(app, folder_id, false, [](document::Folder& f) {
    f.visible = !f.visible;
    return true;
  });
}

void set_folder_blend_mode(AppState& app, std::uint64_t folder_id, std::uint8_t mode) {
  if (!attr_valid_blend(mode, false)) return;
  attr_change_folder(app, folder_id, false, [mode](document::Folder& f) {
    const bool was_pass = f.blend_mode == document::BlendMode::pass_through;
    f.blend_mode = static_cast<document::BlendMode>(mode);
    return was_pass != (mode == kPassThroughBlend);
  });
}

void set_folder_opacity(AppState& app, std::uint64_t folder_id, float opacity) {
  if (!std::isfinite(opacity)) return;
  attr_change_folder(app, folder_id, true, [opacity](document::Folder& f) {
    const bool was_full = f.opacity >= 1.0f;
    f.opacity = attr_clamp_opacity(opacity);
    return f.blend_mode == document::BlendMode::pass_through && was_full != (f.opacity >= 1.0f);
  });
}

}  // namespace tamsel::app
