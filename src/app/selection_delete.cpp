#include "app/selection_delete.h"

#include <algorithm>
#include <string>

#include "app/app_state.h"
#include "app/effect_bundles.h"
#include "app/filter_session.h"
#include "app/layer_pixel_replacement.h"
#include "app/notice.h"
#include "app/pending_edits.h"
#include "app/pixel_clipboard.h"
#include "app/pixel_edit_state.h"
#include "app/selection_store.h"
#include "app/tool_pixel_changes.h"
#include "document/edit_history.h"
#include "document/history_recorders.h"
#include "paint/filter_tiles.h"
#include "render/canvas_invalidation.h"
#include "render/layer_readback.h"
#include "render/tile_copy_draw.h"

namespace tamsel::app {
namespace {

constexpr const char* kTextLayerEraseBody =
    "A text layer rebuilds its pixels from the text, so an erase inside it would be lost the next time you edit "
    "the text. Edit the words with the Text tool, or use Layer > Rasterize > Rasterize Text first.";

SelectionDeleteServices& delete_services(AppState& app) {
  static SelectionDeleteServices fallback;
  return app.pixel_edits.selection_delete.services ? *app.pixel_edits.selection_delete.services : fallback;
}

std::uint64_t delete_tiles_x(const AppState& app) { return (std::uint64_t{app.documents.canvas_width} + 255) / 256; }

// Every tile of the canvas grid.
std::vector<std::uint64_t> every_canvas_tile(const AppState& app) {
  const std::uint64_t rows = (std::uint64_t{app.documents.canvas_height} + 255) / 256;
  std::vector<std::uint64_t> all(delete_tiles_x(app) * rows);
  for (std::uint64_t i = 0; i < all.size(); ++i) all[i] = i;
  return all;
}

// The candidates at which the layer holds a tile, in candidate order.
std::vector<std::uint64_t> held_tiles(const document::Layer& layer, std::span<const std::uint64_t> candidates) {
  std::vector<std::uint64_t> out;
  for (const std::uint64_t i : candidates)
    if (i < layer.pixels.slots.size() && layer.pixels.slots[i]) out.push_back(i);
  return out;
}

// Ends the groups opened for held cels.
void close_cel_groups(AppState& app, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) document::end_history_group(app.documents.history);
}

// Commits or drops an open text edit before pixels change under it.
void settle_text_edit(AppState& app) {
  const std::optional<bool> blank = default_pending_items(app).text_session_blank;
  if (!blank) return;
  run_default_pending_step(app, *blank ? PendingStep::cancel_text_edit : PendingStep::commit_text_edit, std::nullopt);
}

// The tiles holding a selected pixel.
std::vector<std::uint64_t> selection_tile_indices(const AppState& app) {
  return document::selected_tile_indices(app.documents.selection);
}

bool mask_is_edit_target(const AppState& app) {
  const auto& doc = app.documents.document;
  return doc && app.tools.vector_mask.mask_editing && doc->active_layer < doc->layers.size() &&
         doc->layers[doc->active_layer].mask.has_value();
}

}  // namespace

bool SelectionDeleteServices::is_layer_key_transformed(const AppState&, std::uint64_t) const { return false; }
std::uint8_t SelectionDeleteServices::detach_held_cels_for_edit(AppState& app, std::uint64_t layer_id) {
  return filter_services(app).detach_held_cels_for_edit(app, layer_id);
}
void SelectionDeleteServices::convert_vector_mask_to_pixels(AppState& app, document::Layer& layer) {
  filter_services(app).convert_vector_mask_to_pixels(app, layer);
}
void SelectionDeleteServices::set_status_message(AppState& app, std::string text) {
  filter_services(app).set_status_message(app, std::move(text));
}
bool SelectionDeleteServices::copy_layer_pixels_to_clipboard(AppState& app) {
  return app::copy_layer_pixels_to_clipboard(app);
}
bool SelectionDeleteServices::copy_mask_to_clipboard(AppState& app) { return app::copy_mask_to_clipboard(app); }
void SelectionDeleteServices::publish_clipboard_image(AppState& app) { app::publish_clipboard_image(app); }
void SelectionDeleteServices::cut_vector_objects(AppState&) {}

Result<render::TileCopies> erase_selected_pixels_in_tiles(AppState& app, std::size_t layer_index,
                                                          std::span<const std::uint64_t> tiles, DeleteMode mode) {
  auto& store = app.canvas.tile_store.device;
  if (!store || !app.gpu || !app.documents.document) return make_error(ErrorCode::invalid, "no canvas is open");
  if (!app.canvas.resources) return make_error(ErrorCode::invalid, "no canvas is open");
  // The erase samples the selection's GPU copy: its queued changes land first.
  upload_selection_texture(app);
  const gpu::TextureView* selection = &app.canvas.resources->canvas_mask_view;
  SelectionDeleteState& state = app.pixel_edits.selection_delete;
  if (!state.erase) state.erase = render::create_selection_erase_resources(app.gpu->device);
  const gpu::BindGroup group = render::create_selection_erase_group(app.gpu->device, *state.erase, *selection);
  const std::uint32_t w = app.documents.canvas_width, h = app.documents.canvas_height;
  gpu::Queue queue = app.gpu->queue;
  const bool outside = mode == DeleteMode::outside;
  return render::draw_into_tile_copies(
      *store, app.gpu->device, app.gpu->queue, app.documents.document->layers.at(layer_index).pixels.slots, tiles,
      [&](gpu::CommandEncoder& encoder, const render::TileRenderTarget& target, std::size_t slot) {
        render::record_selection_erase(queue, *state.erase, group, w, h, encoder, target, outside, slot);
      });
}

Result<bool> delete_inside_selection(AppState& app, DeleteMode mode, bool quiet) {
  auto& store = app.canvas.tile_store.device;
  if (store) {
    if (auto failed = store->device_health()) return render::to_error(*failed);
  }
  if (!app.documents.selection.has_selection || !app.documents.document) return false;
  SelectionDeleteServices& services = delete_services(app);
  settle_text_edit(app);
  if (!app.documents.document) return false;
  document::Document& doc = *app.documents.document;

  const std::vector<std::uint64_t> candidates =
      mode == DeleteMode::outside ? every_canvas_tile(app) : selection_tile_indices(app);
  std::vector<std::size_t> targets;
  bool vector_selected = false, text_selected = false;
  for (const std::size_t index : doc.selected_layers) {
    if (index == 0 || index >= doc.layers.size()) continue;
    const document::Layer& layer = doc.layers[index];
    vector_selected = vector_selected || layer.vector_content.has_value();
    text_selected = text_selected || layer.text.has_value();
    if (!document::is_plain_pixel_layer(layer)) continue;
    if (services.is_layer_key_transformed(app, layer.id)) continue;
    targets.push_back(index);
  }
  if (targets.empty()) {
    if (vector_selected) {
      services.set_status_message(
          app, std::string(kDeleteInsideName) + " is not available on a vector layer. Rasterize the layer to use it.");
    } else if (text_selected) {
      set_notice(app, kDeleteInsideName, kTextLayerEraseBody);
    }
    return false;
  }
  if (std::any_of(targets.begin(), targets.end(), [&](std::size_t i) { return doc.layers[i].locked; })) return false;
  if (!quiet) {
    for (const std::size_t index : targets) {
      if (generated_layer_owners(doc.layers, doc.layers[index].id).size() > 1) {
        set_notice(app, "Selection could not be deleted", kAmbiguousOwnersBody);
        return false;
      }
    }
  }
  if (targets.size() == 1 && !refuse_ambiguous_effect_owner(app, doc.layers[targets[0]].id)) return false;

  // Every erase first: a failure leaves everything as it was.
  struct Erased {
    std::uint64_t layer_id;
    std::vector<std::uint64_t> tiles;
    render::TileCopies copies;
  };
  std::vector<Erased> erased;
  for (const std::size_t index : targets) {
    std::vector<std::uint64_t> tiles = held_tiles(doc.layers[index], candidates);
    if (tiles.empty()) continue;
    auto copies = erase_selected_pixels_in_tiles(app, index, tiles, mode);
    if (!copies) return std::move(copies).error();
    erased.push_back({doc.layers[index].id, std::move(tiles), std::move(*copies)});
  }

  document::EditHistory& history = app.documents.history;
  const bool own_group = (targets.size() >= 2 || quiet) && history.group_depth == 0;
  if (own_group) document::begin_history_group(history);
  std::size_t cel_groups = 0;
  for (const Erased& e : erased) {
    const std::uint8_t detach = services.detach_held_cels_for_edit(app, e.layer_id);
    if (detach == 2) {
      close_cel_groups(app, cel_groups);
      if (own_group) document::end_history_group(history);
      return false;
    }
    if (detach & 1) ++cel_groups;
  }
  std::vector<std::uint64_t> changed;
  for (Erased& e : erased) {
    record_tile_replacement(app, e.layer_id, std::move(e.copies), e.tiles);
    if (quiet) {
      render::mark_layer_tiles_dirty(app.canvas.invalidation.layer_changed_tiles,
                                     render::CanvasSize{app.documents.canvas_width, app.documents.canvas_height},
                                     e.layer_id, e.tiles);
    } else {
      notify_layer_pixels_changed(app, default_layer_change_services(), e.layer_id, e.tiles, false,
                                  kToolPixelChange, 0);
    }
    changed.insert(changed.end(), e.tiles.begin(), e.tiles.end());
  }
  close_cel_groups(app, cel_groups);
  if (own_group && !quiet) document::end_history_group(history);
  std::sort(changed.begin(), changed.end());
  changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
  render::mark_canvas_tiles_dirty(app.canvas.invalidation, changed);
  app.frame.redraw_requested = true;
  if (!erased.empty()) app.documents.modified = true;
  return true;
}

Result<bool> clear_mask_in_selection(AppState& app, DeleteMode mode) {
  auto& doc = app.documents.document;
  auto& store = app.canvas.tile_store.device;
  if (!doc || doc->active_layer >= doc->layers.size() || !store) return false;
  document::Layer& layer = doc->layers[doc->active_layer];
  if (layer.locked) return false;
  if (auto failed = store->device_health()) return render::to_error(*failed);
  if (!layer.mask) return false;
  SelectionDeleteServices& services = delete_services(app);
  document::EditHistory& history = app.documents.history;
  const render::CanvasSize canvas{app.documents.canvas_width, app.documents.canvas_height};
  const std::vector<std::uint64_t> every = every_canvas_tile(app);

  // A vector mask becomes pixels before anything is read, so the clear acts on
  // what the user sees; its undo entry (every tile and the vector mask) comes
  // first, so undo brings the vector mask back.
  const bool vector_mask = layer.vector_mask.has_value();
  if (vector_mask) {
    if (Status s = document::record_mask_tiles_history(history, *store, layer, every); !s) return s.error();
    services.convert_vector_mask_to_pixels(app, layer);
    if (!layer.mask) return true;
  }
  render::StoreTileReader reader(app.canvas.tile_store);
  auto read = render::read_tile_grid_rgba(reader, *layer.mask, canvas);
  if (!read) return std::move(read).error();
  std::vector<std::uint8_t>& plane = read->values;
  const std::vector<std::uint8_t> before = plane;
  const std::vector<std::uint8_t>& sel = app.documents.selection.mask;
  const std::size_t n = std::min(sel.size(), plane.size());
  bool any = false;
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned k = mode == DeleteMode::inside ? 255u - sel[i] : sel[i];
    const auto v = static_cast<std::uint8_t>((plane[i] * k + 127u) / 255u);
    any = any || v != plane[i];
    plane[i] = v;
  }
  if (!any) return vector_mask;

  // The tiles with a changed row.
  const std::uint64_t tiles_x = delete_tiles_x(app);
  const std::uint32_t w = canvas.width, h = canvas.height;
  std::vector<std::uint64_t> changed;
  for (const std::uint64_t t : every) {
    const std::uint32_t x0 = std::uint32_t(t % tiles_x) * 256, y0 = std::uint32_t(t / tiles_x) * 256;
    const std::uint32_t cols = std::min<std::uint32_t>(256, w - x0), rows = std::min<std::uint32_t>(256, h - y0);
    for (std::uint32_t y = y0; y < y0 + rows; ++y) {
      const std::size_t at = std::size_t(y) * w + x0;
      if (!std::equal(plane.begin() + at, plane.begin() + at + cols, before.begin() + at)) {
        changed.push_back(t);
        break;
      }
    }
  }
  if (!vector_mask) {
    if (Status s = document::record_mask_tiles_history(history, *store, layer, changed); !s) return s.error();
  }
  std::vector<std::uint8_t> tile(document::kTileBytes);
  for (const std::uint64_t t : changed) {
    std::fill(tile.begin(), tile.end(), std::uint8_t{255});
    const std::uint32_t x0 = std::uint32_t(t % tiles_x) * 256, y0 = std::uint32_t(t / tiles_x) * 256;
    const std::uint32_t cols = std::min<std::uint32_t>(256, w - x0), rows = std::min<std::uint32_t>(256, h - y0);
    for (std::uint32_t y = 0; y < rows; ++y) {
      for (std::uint32_t x = 0; x < cols; ++x) {
        const std::uint8_t v = plane[std::size_t(y0 + y) * w + x0 + x];
        std::uint8_t* p = &tile[(std::size_t(y) * 256 + x) * 4];
        p[0] = p[1] = p[2] = v;
      }
    }
    if (t < layer.mask->slots.size()) layer.mask->slots[t] = store->new_tile_from_raw(tile);
  }
  doc->revision += 1;
  render::mark_canvas_tiles_dirty(app.canvas.invalidation, changed);
  // A mask change: the layer's dependants keep their pixels.
  notify_layer_pixels_changed(app, default_layer_change_services(), layer.id, changed, true, kToolPixelChange, 0);
  app.frame.redraw_requested = true;
  app.documents.modified = true;
  return true;
}

void delete_selection_command(AppState& app, DeleteMode mode) {
  if (mask_is_edit_target(app) && app.documents.selection.has_selection) {
    (void)clear_mask_in_selection(app, mode);
  } else {
    (void)delete_inside_selection(app, mode, false);
  }
}

std::optional<Error> erase_cut_pixels(AppState& app) {
  auto& doc = app.documents.document;
  if (!app.documents.selection.has_selection || !doc || doc->active_layer == 0 ||
      doc->active_layer >= doc->layers.size())
    return std::nullopt;
  const std::size_t index = doc->active_layer;
  const document::Layer& layer = doc->layers[index];
  if (!document::is_plain_pixel_layer(layer) || layer.locked) return std::nullopt;
  SelectionDeleteServices& services = delete_services(app);
  if (services.is_layer_key_transformed(app, layer.id)) {
    set_notice(app, "Transform keyframes",
               "This frame shows the layer through a transform keyframe, so cutting here would erase away from the "
               "selection. Cut on a frame where the transform is identity, or remove the layer's keys from the "
               "timeline.");
    return std::nullopt;
  }
  const std::vector<std::uint64_t> tiles = held_tiles(layer, selection_tile_indices(app));
  if (tiles.empty()) return std::nullopt;
  const std::uint64_t layer_id = layer.id;
  auto copies = erase_selected_pixels_in_tiles(app, index, tiles, DeleteMode::inside);
  if (!copies) return std::move(copies).error();
  const std::uint8_t detach = services.detach_held_cels_for_edit(app, layer_id);
  if (detach == 2) return std::nullopt;
  record_tile_replacement(app, layer_id, std::move(*copies), tiles);
  if (detach & 1) document::end_history_group(app.documents.history);
  render::mark_layer_tiles_dirty(app.canvas.invalidation.layer_changed_tiles,
                                 render::CanvasSize{app.documents.canvas_width, app.documents.canvas_height}, layer_id,
                                 tiles);
  return std::nullopt;
}

void cut_to_clipboard(AppState& app) {
  SelectionDeleteServices& services = delete_services(app);
  if (app.shell.workspace_mode == ui::WorkspaceMode::vector) return services.cut_vector_objects(app);
  commit_pending_edits(app);
  auto& doc = app.documents.document;
  if (!doc || doc->active_layer >= doc->layers.size()) return;
  if (mask_is_edit_target(app)) {
    if (!app.documents.selection.has_selection || !services.copy_mask_to_clipboard(app)) return;
    services.publish_clipboard_image(app);
    (void)clear_mask_in_selection(app, DeleteMode::inside);
    return;
  }
  if (!refuse_ambiguous_effect_owner(app, doc->layers[doc->active_layer].id)) return;
  if (!services.copy_layer_pixels_to_clipboard(app)) return;
  services.publish_clipboard_image(app);
  if (doc->selected_layers.size() > 1) {
    (void)delete_inside_selection(app, DeleteMode::inside, false);
    return;
  }
  const document::Layer& layer = doc->layers[doc->active_layer];
  if (layer.locked) return;
  if (doc->active_layer == 0) {
    show_timed_notice(app, "Copied; the paper layer keeps its pixels",
                      "The bottom paper layer is the locked background, so a Cut from it copies without erasing. "
                      "Pick a layer above it to cut pixels out.",
                      true);
    return;
  }
  if (!document::is_plain_pixel_layer(layer)) {
    show_timed_notice(app, "Copied; rasterize before cutting",
                      "This layer rebuilds its pixels from editable content. Rasterize it before cutting pixels from "
                      "it.",
                      true);
    return;
  }
  const std::uint64_t layer_id = layer.id;
  const std::uint64_t revision = doc->revision;
  if (erase_cut_pixels(app)) return;
  if (doc->revision == revision) return;  // nothing was erased
  render::invalidate_canvas_after_edit(app.canvas.invalidation);
  notify_layer_pixels_changed(app, default_layer_change_services(), layer_id, all_canvas_tile_indices(app), false,
                              kToolPixelChange, 0);
  app.frame.redraw_requested = true;
  app.documents.modified = true;
}

void clear_pixels_in_selection_operation(AppState& app, const commands::AppCommand& command) {
  delete_selection_command(app, command.code == 368 ? DeleteMode::outside : DeleteMode::inside);
}

void cut_operation(AppState& app, const commands::AppCommand&) { cut_to_clipboard(app); }

}  // namespace tamsel::app
