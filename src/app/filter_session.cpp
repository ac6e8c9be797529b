#include "app/filter_session.h"

#include <algorithm>
#include <cstring>

#include "app/app_state.h"
#include "app/cmd_services.h"
#include "app/notice.h"
#include "app/tool_pixel_changes.h"
#include "document/history_recorders.h"
#include "paint/filter_tiles.h"
#include "paint/pixel_premultiply.h"
#include "render/canvas_invalidation.h"
#include "render/layer_readback.h"

namespace tamsel::app {

namespace {

constexpr std::string_view kFilterActionWord = "Filtering";

FilterServices& default_filter_services() {
  static FilterServices services;
  return services;
}

document::Document* filter_document(AppState& app) {
  document::DocumentSet& docs = app.documents;
  return docs.document_open && docs.document ? &*docs.document : nullptr;
}

document::Layer* filter_layer_by_id(AppState& app, std::uint64_t id) {
  document::Document* doc = filter_document(app);
  if (!doc) return nullptr;
  for (document::Layer& l : doc->layers)
    if (l.id == id) return &l;
  return nullptr;
}

document::Layer* filter_active_layer(AppState& app) {
  document::Document* doc = filter_document(app);
  if (!doc || doc->active_layer >= doc->layers.size()) return nullptr;
  return &doc->layers[doc->active_layer];
}

render::CanvasSize filter_canvas_size(const AppState& app) {
  return render::CanvasSize{app.documents.canvas_width, app.documents.canvas_height};
}

bool filter_mask_is_target(const AppState& app, const document::Layer& layer) {
  return app.tools.vector_mask.mask_editing && layer.mask && layer.mask->enabled;
}

void sync_filter_preview_flag(AppState& app) {
  app.shell.filter_preview_open = app.filters.preview.has_value() || app.filters.mask_preview.has_value();
}

// The tiles a run changes: those holding selected pixels, or every canvas tile.
std::vector<std::uint64_t> filter_tile_indices(const AppState& app) {
  const document::DocumentSet& docs = app.documents;
  if (docs.selection.has_selection) return paint::selected_canvas_tiles(docs.selection.mask, docs.canvas_width, docs.canvas_height);
  return paint::all_canvas_tiles(docs.canvas_width, docs.canvas_height);
}

// The listed tiles whose pixels differ between two canvas images.
std::vector<std::uint64_t> filter_changed_tiles(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b,
                                                std::uint32_t width, std::uint32_t height,
                                                std::span<const std::uint64_t> indices) {
  std::vector<std::uint64_t> out;
  const document::GridSize grid = document::canvas_grid_size(width, height);
  if (grid.columns == 0) return out;
  for (const std::uint64_t t : indices) {
    const std::uint64_t x0 = (t % grid.columns) * document::kTileSide, y0 = (t / grid.columns) * document::kTileSide;
    const std::uint64_t w = std::min<std::uint64_t>(document::kTileSide, width - x0);
    const std::uint64_t h = std::min<std::uint64_t>(document::kTileSide, height - y0);
    for (std::uint64_t y = 0; y < h; ++y) {
      const std::size_t at = ((y0 + y) * width + x0) * 4;
      if (std::memcmp(a.data() + at, b.data() + at, w * 4) != 0) {
        out.push_back(t);
        break;
      }
    }
  }
  return out;
}

// The Lock Transparency rule when the layer has it on.
void keep_transparency_if_locked(const document::Layer& layer, std::span<std::uint8_t> filtered,
                                 std::span<const std::uint8_t> source) {
  if (layer.alpha_locked) paint::keep_source_transparency(filtered, source);
}

// The tiles a filtered image gives the layer: a new tile for each listed tile
// whose pixels changed (the others keep their saved tiles). `filtered` is turned
// into layer pixels (premultiplied) on the way.
struct FilterTileChange {
  std::vector<std::uint64_t> changed;
  std::vector<std::pair<std::uint64_t, document::TileRef>> tiles;
};
FilterTileChange filter_tiles_from_image(AppState& app, std::span<std::uint8_t> filtered,
                                         std::span<const std::uint8_t> source) {
  FilterTileChange out;
  const std::uint32_t w = app.documents.canvas_width, h = app.documents.canvas_height;
  const std::vector<std::uint64_t> indices = filter_tile_indices(app);
  out.changed = filter_changed_tiles(filtered, source, w, h, indices);
  paint::par_premultiply_pixels(filtered);
  out.tiles = paint::cut_layer_tiles(*app.canvas.tile_store.device, filtered, w, h, out.changed);
  return out;
}

void put_layer_tiles(document::Layer& layer, std::span<const std::pair<std::uint64_t, document::TileRef>> tiles) {
  for (const auto& [index, tile] : tiles)
    if (index < layer.pixels.slots.size()) (void)document::put_grid_tile(layer.pixels, index, tile);
}

// Puts the saved tiles back into every slot that differs from them.
std::vector<std::uint64_t> restore_saved_tiles(document::Layer& layer, const document::TileSlots& saved) {
  std::vector<std::uint64_t> restored;
  for (std::uint64_t i = 0; i < saved.size() && i < layer.pixels.slots.size(); ++i) {
    if (layer.pixels.slots[i] == saved[i]) continue;
    (void)document::put_grid_tile(layer.pixels, i, saved[i]);
    restored.push_back(i);
  }
  return restored;
}

void mark_filter_tiles_dirty(AppState& app, std::span<const std::uint64_t> tiles) {
  if (tiles.empty()) return;
  if (document::Document* doc = filter_document(app)) doc->revision += 1;
  render::mark_canvas_tiles_dirty(app.canvas.invalidation, tiles);
  app.frame.redraw_requested = true;
}

// Tells the layers that follow the changed one; the Colorize queue too when asked.
void propagate_filter_change(AppState& app, std::uint64_t layer_id, std::span<const std::uint64_t> tiles) {
  notify_layer_pixels_changed(app, default_layer_change_services(), layer_id, tiles, false, kToolPixelChange, 0);
  filter_services(app).queue_dependent_colorize_solves(app, layer_id);
}

// Closes the history group a held-cel detach opened, after the caller's entry.
void close_detach_group(AppState& app, std::uint8_t detach) {
  if (detach & 1) document::end_history_group(app.documents.history);
}

// The mask of a layer as one byte per canvas pixel.
std::optional<std::vector<std::uint8_t>> read_filter_mask(AppState& app, const document::Layer& layer) {
  if (!layer.mask || !app.canvas.tile_store.device) return std::nullopt;
  render::StoreTileReader reader(app.canvas.tile_store);
  auto plane = render::read_tile_grid_rgba(reader, *layer.mask, filter_canvas_size(app));
  if (!plane) return std::nullopt;
  return std::move(plane->values);
}

// The active layer's pixels with straight colour; none when they cannot be read.
std::optional<std::vector<std::uint8_t>> read_filter_pixels(AppState& app, std::size_t layer_index) {
  if (!app.canvas.tile_store.device) return std::nullopt;
  render::StoreTileReader reader(app.canvas.tile_store);
  auto pixels = render::read_layer_rgba(reader, filter_document(app)->layers, filter_canvas_size(app), layer_index);
  if (!pixels) return std::nullopt;
  paint::par_unpremultiply_pixels(*pixels);
  return std::move(pixels).value();
}

bool filter_edit_in_progress(AppState& app) {
  const bool pending_edit =
      app.services.ui_inputs.has_pending_canvas_edit && app.services.ui_inputs.has_pending_canvas_edit(app);
  return pending_edit || app.hub.live_stroke.stroke_in_progress || command_services(app).selection_gesture_active(app);
}

void remember_filter(AppState& app, const paint::FilterRequest& request) {
  if (!paint::filter_request_is_identity(request)) app.filters.last_filter = request;
}

// The canvas notice that dismisses itself (after 4 s, or 9 s for the long kind).
void show_filter_timed_notice(AppState& app, std::string title, std::optional<std::string> body, bool long_kind) {
  ui::CanvasNotice n;
  n.title = std::move(title);
  n.body = std::move(body);
  n.weight = long_kind ? 1 : 0;
  app.shell.canvas_notice = std::move(n);
  app.frame.redraw_requested = true;
}

void filter_clone_refusal(AppState& app, const document::Layer& layer) {
  std::string source = "the source layer";
  if (layer.clone_link)
    if (const document::Layer* s = filter_layer_by_id(app, layer.clone_link->source_id)) source = s->name;
  set_notice(app, std::string(kFilterActionWord) + " is not available on a clone layer",
             "This layer shows '" + source +
                 "'. Paint on the source layer, or break the link (Layer > Break Link) to edit this copy directly.");
}

}  // namespace

void FilterServices::set_status_message(AppState& app, std::string text) {
  show_filter_timed_notice(app, std::move(text), std::nullopt, false);
}

bool FilterServices::check_live_effects_preview(AppState& app, std::span<const std::uint64_t> layer_ids,
                                                std::string_view tool_name) {
  return app::check_live_effects_preview(app, layer_ids, false, tool_name);
}

void FilterServices::register_live_preview(AppState& app, std::uint64_t layer_id) {
  post_live_preview_request(app, LivePreviewKind::filter_preview, layer_id);
}

void FilterServices::discard_live_preview(AppState& app) { app::discard_live_preview(app); }

FilterServices& filter_services(AppState& app) {
  FilterServices* installed = app.filters.services.get();
  return installed ? *installed : default_filter_services();
}

std::optional<paint::FilterRequest> filter_request_of_command(const commands::AppCommand& command) {
  const auto* values = std::get_if<commands::FilterDialogValues>(&command.payload);
  if (!values) return std::nullopt;
  return paint::filter_request_from_values(values->kind, values->values);
}

void close_filter_dialog(AppState& app) {
  app.shell.open_filter_dialog = ui::kNoFilterDialog;
  app.frame.redraw_requested = true;
}

FilterTarget check_filter_target(AppState& app, std::uint8_t kind) {
  document::Layer* layer = filter_active_layer(app);
  if (!layer) return FilterTarget::refused;
  const bool mask_target = filter_mask_is_target(app, *layer);
  if (layer->locked) {
    set_notice(app, "Layer is locked", "Unlock the layer to filter it.");
    return FilterTarget::refused;
  }
  if (mask_target) {
    if (kind == paint::kFilterColorToAlpha) {
      set_notice(app, "Masks have no transparency",
                 "Color to Alpha writes transparency, which a mask does not have. Switch to the layer's pixels to "
                 "use it.");
      return FilterTarget::refused;
    }
    return FilterTarget::mask;
  }
  if (layer->vector_strokes || layer->vector_content) {
    filter_services(app).set_status_message(
        app, std::string(kFilterActionWord) + " is not available on a vector layer. Rasterize the layer to use it.");
    return FilterTarget::refused;
  }
  if (layer->clone_link) {
    filter_clone_refusal(app, *layer);
    return FilterTarget::refused;
  }
  const char* what = nullptr;
  std::string body;
  if (layer->adjustment) {
    what = "an adjustment layer";
    body = "An adjustment layer has no pixels of its own: it changes the layers below it. Filter a layer below it "
           "instead.";
  } else if (layer->colorize) {
    what = "a Colorize color layer";
    body = "Its colors are solved from the Colorize hints over its line layer, so a filter would be lost at the next "
           "solve. Use Layer > Rasterize > Rasterize Layer first.";
  } else if (layer->fill) {
    what = "a fill layer";
    body = "A fill layer draws itself from its settings, so a filter would be lost the next time it redraws. Use "
           "Layer > Rasterize > Rasterize Layer first.";
  }
  if (what) {
    if (layer->mask) body += " Or select its mask to filter the mask.";
    show_filter_timed_notice(app, std::string("Filtering is not available on ") + what, body, true);
    return FilterTarget::refused;
  }
  if (layer->text) {
    set_notice(app, "Rasterize text first",
               "Rasterize this text layer before filtering its pixels, or select its mask to filter the mask.");
    return FilterTarget::refused;
  }
  if (layer->alpha_locked && kind == paint::kFilterColorToAlpha) {
    set_notice(app, "Transparency is locked",
               "Color to Alpha writes transparency, which Lock Transparency holds. Turn off Lock Transparency for "
               "this layer to use it.");
    return FilterTarget::refused;
  }
  return FilterTarget::pixels;
}

namespace {

// The canvas a filter runs over: its size, resolution and the selection
// (with its band of rows when it has one).
paint::FilterCanvas filter_canvas_of(const document::DocumentSet& docs) {
  paint::FilterCanvas canvas;
  canvas.width = docs.canvas_width;
  canvas.height = docs.canvas_height;
  canvas.resolution = docs.canvas_dpi;
  if (docs.selection.has_selection) {
    canvas.selection = std::span<const std::uint8_t>(docs.selection.mask);
    if (docs.selection.bounds.present)
      canvas.selection_rows = std::array<std::uint32_t, 2>{static_cast<std::uint32_t>(docs.selection.bounds.y0),
                                                           static_cast<std::uint32_t>(docs.selection.bounds.y1)};
  }
  return canvas;
}

}  // namespace

void run_filter_kernel(AppState& app, std::span<std::uint8_t> buffer, const paint::FilterRequest& request,
                       bool preview) {
  paint::FilterCanvas canvas = filter_canvas_of(app.documents);
  paint::run_filter_kernel(buffer, canvas, request, preview);
}

bool refresh_layer_filter_preview(AppState& app, const paint::FilterRequest& request) {
  FilterState& f = app.filters;
  if (!f.preview) return false;
  document::Layer* layer = filter_layer_by_id(app, f.preview->layer_id);
  if (!layer) return true;  // the layer is gone: nothing to show the preview on
  std::vector<std::uint8_t> scratch = std::move(f.preview_scratch);
  scratch.assign(f.preview->source.begin(), f.preview->source.end());
  run_filter_kernel(app, scratch, request, true);
  keep_transparency_if_locked(*layer, scratch, f.preview->source);
  const FilterTileChange change = filter_tiles_from_image(app, scratch, f.preview->source);
  // Tiles the request leaves as they were show the saved tiles again.
  std::vector<std::uint64_t> dirty = restore_saved_tiles(*layer, f.preview->saved_tiles);
  put_layer_tiles(*layer, change.tiles);
  dirty.insert(dirty.end(), change.changed.begin(), change.changed.end());
  std::sort(dirty.begin(), dirty.end());
  dirty.erase(std::unique(dirty.begin(), dirty.end()), dirty.end());
  mark_filter_tiles_dirty(app, dirty);
  filter_services(app).register_live_preview(app, f.preview->layer_id);
  f.preview_scratch = std::move(scratch);
  return true;
}

void open_filter_preview(AppState& app, const paint::FilterRequest& request) {
  FilterState& f = app.filters;
  FilterServices& services = filter_services(app);
  if (!f.preview && !f.mask_preview) {
    if (filter_edit_in_progress(app)) {
      close_filter_dialog(app);
      set_notice(app, "Finish the current edit first",
                 "Confirm or cancel the current canvas edit before opening a filter.");
      return;
    }
    if (services.animation_export_running(app)) {
      close_filter_dialog(app);
      set_notice(app, "Animation export in progress", "Wait for the animation export to finish before opening a filter.");
      return;
    }
  }
  if (refresh_mask_filter_preview(app, request)) return;
  if (refresh_layer_filter_preview(app, request)) return;
  const FilterTarget target = check_filter_target(app, request.kind);
  if (target == FilterTarget::refused) {
    close_filter_dialog(app);
    return;
  }
  document::Document& doc = *filter_document(app);
  document::Layer& layer = doc.layers[doc.active_layer];
  if (target == FilterTarget::mask) {
    // The dialog stays open without a preview when the mask cannot be read.
    std::optional<std::vector<std::uint8_t>> mask = read_filter_mask(app, layer);
    if (!mask) return;
    f.mask_preview = MaskFilterSession{std::move(*mask), layer.id};
    sync_filter_preview_flag(app);
    (void)refresh_mask_filter_preview(app, request);
    return;
  }
  command_services(app).finish_text_edit(app);
  const std::uint64_t layer_id = layer.id;
  if (!services.refuse_ambiguous_effect_owner(app, layer_id)) return;
  const std::uint64_t ids[] = {layer_id};
  if (!services.check_live_effects_preview(app, ids, "Filter preview")) {
    close_filter_dialog(app);
    return;
  }
  std::optional<std::vector<std::uint8_t>> pixels = read_filter_pixels(app, doc.active_layer);
  if (!pixels) {
    close_filter_dialog(app);
    return;
  }
  f.preview = FilterPreviewSession{std::move(*pixels), doc.layers[doc.active_layer].pixels.slots, layer_id};
  sync_filter_preview_flag(app);
  (void)refresh_layer_filter_preview(app, request);
}

void apply_filter(AppState& app, const paint::FilterRequest& request) {
  FilterState& f = app.filters;
  FilterServices& services = filter_services(app);
  services.discard_live_preview(app);
  if (f.mask_preview) {
    MaskFilterSession session = std::move(*f.mask_preview);
    f.mask_preview.reset();
    sync_filter_preview_flag(app);
    remember_filter(app, request);
    apply_filter_to_mask(app, session, request);
    return;
  }
  if (f.preview) {
    FilterPreviewSession session = std::move(*f.preview);
    f.preview.reset();
    sync_filter_preview_flag(app);
    remember_filter(app, request);
    document::Layer* layer = filter_layer_by_id(app, session.layer_id);
    if (!layer) return;
    mark_filter_tiles_dirty(app, restore_saved_tiles(*layer, session.saved_tiles));
    if (paint::filter_request_is_identity(request)) return;
    const std::vector<std::uint8_t> source = session.source;
    run_filter_kernel(app, session.source, request, false);
    keep_transparency_if_locked(*layer, session.source, source);
    FilterTileChange change = filter_tiles_from_image(app, session.source, source);
    if (change.changed.empty()) return;  // nothing changed: no undo step
    const std::uint8_t detach = services.detach_held_cels_for_edit(app, session.layer_id);
    if (detach == 2) return;
    layer = filter_layer_by_id(app, session.layer_id);
    if (!layer) return;
    if (Status s = document::record_layer_tiles(app.documents.history, *app.canvas.tile_store.device, *layer,
                                                change.changed, services.history_frame(app));
        !s) {
      close_detach_group(app, detach);
      set_notice(app, "Cannot apply the filter", s.error().message);
      return;
    }
    put_layer_tiles(*layer, change.tiles);
    mark_filter_tiles_dirty(app, change.changed);
    propagate_filter_change(app, session.layer_id, change.changed);
    close_detach_group(app, detach);
    app.documents.modified = true;
    return;
  }
  const FilterTarget target = check_filter_target(app, request.kind);
  if (target == FilterTarget::refused) return;
  remember_filter(app, request);
  if (target == FilterTarget::pixels) {
    apply_filter_to_layer(app, request);
    return;
  }
  document::Layer* layer = filter_active_layer(app);
  if (!layer || !layer->mask) return;
  std::optional<std::vector<std::uint8_t>> mask = read_filter_mask(app, *layer);
  if (!mask) return;
  apply_filter_to_mask(app, MaskFilterSession{std::move(*mask), layer->id}, request);
}

void cancel_filter_preview(AppState& app) {
  FilterState& f = app.filters;
  if (!f.preview && !f.mask_preview) return;
  filter_services(app).discard_live_preview(app);
  if (f.mask_preview) {
    const MaskFilterSession session = std::move(*f.mask_preview);
    f.mask_preview.reset();
    sync_filter_preview_flag(app);
    (void)write_mask_pixels(app, session.layer_id, session.source);
    render::invalidate_canvas_after_edit(app.canvas.invalidation);
    return;
  }
  const FilterPreviewSession session = std::move(*f.preview);
  f.preview.reset();
  sync_filter_preview_flag(app);
  if (document::Layer* layer = filter_layer_by_id(app, session.layer_id))
    mark_filter_tiles_dirty(app, restore_saved_tiles(*layer, session.saved_tiles));
}

void repeat_last_filter(AppState& app) {
  const FilterState& f = app.filters;
  if (!filter_document(app) || app.shell.open_filter_dialog != ui::kNoFilterDialog || f.preview || f.mask_preview ||
      app.shell.layer_effects_editor_open || app.shell.layer_effects_preview_open || !f.last_filter)
    return;
  const paint::FilterRequest request = *f.last_filter;
  command_services(app).commit_pending_edits(app);
  apply_filter(app, request);
}

void apply_filter_to_layer(AppState& app, const paint::FilterRequest& request) {
  if (paint::filter_request_is_identity(request)) return;
  document::Layer* layer = filter_active_layer(app);
  if (!layer || layer->fill || layer->adjustment || layer->clone_link || layer->colorize) return;
  command_services(app).commit_pending_edits(app);
  layer = filter_active_layer(app);
  if (!layer) return;
  FilterServices& services = filter_services(app);
  const std::uint64_t layer_id = layer->id;
  if (!services.refuse_ambiguous_effect_owner(app, layer_id)) return;
  std::optional<std::vector<std::uint8_t>> pixels = read_filter_pixels(app, filter_document(app)->active_layer);
  if (!pixels) return;
  const std::vector<std::uint8_t> source = *pixels;
  run_filter_kernel(app, *pixels, request, false);
  layer = filter_layer_by_id(app, layer_id);
  if (!layer) return;
  keep_transparency_if_locked(*layer, *pixels, source);
  FilterTileChange change = filter_tiles_from_image(app, *pixels, source);
  if (change.changed.empty()) return;
  const std::uint8_t detach = services.detach_held_cels_for_edit(app, layer_id);
  if (detach == 2) return;
  layer = filter_layer_by_id(app, layer_id);
  if (!layer) return;
  if (Status s = document::record_layer_tiles(app.documents.history, *app.canvas.tile_store.device, *layer,
                                              change.changed, services.history_frame(app));
      !s) {
    if (detach & 1) {
      const std::vector<std::uint64_t> dirty = document::abort_history_group(
          app.documents.history, *filter_document(app), app.documents.timeline, *app.canvas.tile_store.device,
          &app.documents.selection);
      render::mark_canvas_tiles_dirty(app.canvas.invalidation, dirty);
    }
    return;
  }
  put_layer_tiles(*layer, change.tiles);
  mark_filter_tiles_dirty(app, change.changed);
  propagate_filter_change(app, layer_id, change.changed);
  close_detach_group(app, detach);
  app.documents.modified = true;
}

// ---- masks

std::vector<std::uint8_t> filter_mask_pixels(AppState& app, std::span<const std::uint8_t> mask,
                                             const paint::FilterRequest& request, bool preview) {
  paint::FilterCanvas canvas = filter_canvas_of(app.documents);
  FilterState& f = app.filters;
  std::vector<std::uint8_t> expansion = std::move(f.expansion_scratch);
  std::vector<std::uint8_t> out = paint::filter_mask_image(mask, expansion, canvas, request, preview);
  f.expansion_scratch = std::move(expansion);
  return out;
}

std::vector<std::uint64_t> write_mask_pixels(AppState& app, std::uint64_t layer_id, std::span<const std::uint8_t> mask) {
  document::Layer* layer = filter_layer_by_id(app, layer_id);
  if (!layer || !layer->mask || !app.canvas.tile_store.device) return {};
  std::vector<std::uint64_t> changed =
      paint::write_mask_image(*app.canvas.tile_store.device, layer->mask->slots, mask, app.documents.canvas_width,
                              app.documents.canvas_height, app.filters.tile_scratch);
  mark_filter_tiles_dirty(app, changed);
  return changed;
}

bool refresh_mask_filter_preview(AppState& app, const paint::FilterRequest& request) {
  FilterState& f = app.filters;
  if (!f.mask_preview) return false;
  const document::Layer* layer = filter_layer_by_id(app, f.mask_preview->layer_id);
  if (!layer || !layer->mask) {
    close_filter_dialog(app);
    f.mask_preview.reset();
    sync_filter_preview_flag(app);
    return true;
  }
  const std::vector<std::uint8_t> filtered = filter_mask_pixels(app, f.mask_preview->source, request, true);
  (void)write_mask_pixels(app, f.mask_preview->layer_id, filtered);
  return true;
}

void apply_filter_to_mask(AppState& app, const MaskFilterSession& session, const paint::FilterRequest& request) {
  (void)write_mask_pixels(app, session.layer_id, session.source);
  if (!paint::filter_request_is_identity(request)) {
    const std::vector<std::uint8_t> filtered = filter_mask_pixels(app, session.source, request, false);
    if (filtered != session.source) {
      document::Layer* layer = filter_layer_by_id(app, session.layer_id);
      if (layer && layer->mask) {
        const std::vector<std::uint64_t> every = paint::all_canvas_tiles(app.documents.canvas_width,
                                                                         app.documents.canvas_height);
        if (Status s = document::record_mask_tiles_history(app.documents.history, *app.canvas.tile_store.device,
                                                           *layer, every);
            !s) {
          return;  // the mask keeps its source pixels; nothing recorded, nothing invalidated
        }
        filter_services(app).convert_vector_mask_to_pixels(app, *layer);
        (void)write_mask_pixels(app, session.layer_id, filtered);
        render::mark_active_layer_changed(app.canvas.invalidation, *filter_document(app), app.clock->now());
        app.documents.modified = true;
      }
    }
  }
  render::invalidate_canvas_after_edit(app.canvas.invalidation);
  app.frame.redraw_requested = true;
}

// ---- histogram

Result<paint::FilterHistogram> compute_filter_histogram(AppState& app) {
  document::Layer* layer = filter_active_layer(app);
  if (!layer || !app.canvas.tile_store.device) return make_error(ErrorCode::not_found, "No layer to measure.");
  render::StoreTileReader reader(app.canvas.tile_store);
  if (filter_mask_is_target(app, *layer)) {
    auto plane = render::read_tile_grid_rgba(reader, *layer->mask, filter_canvas_size(app));
    if (!plane) return plane.error();
    return paint::histogram_of_mask(plane->values);
  }
  auto pixels = render::read_layer_rgba(reader, filter_document(app)->layers, filter_canvas_size(app),
                                        filter_document(app)->active_layer);
  if (!pixels) return pixels.error();
  paint::par_unpremultiply_pixels(*pixels);
  return paint::histogram_of_pixels(*pixels);
}

void refresh_filter_histogram(AppState& app) {
  FilterState& f = app.filters;
  const std::uint8_t kind = app.shell.open_filter_dialog;
  const bool wants = kind <= paint::kFilterCurvesBlue || kind == paint::kFilterLevels;
  const document::Layer* layer = filter_active_layer(app);
  if (!wants || !layer) {
    f.histogram.reset();
    return;
  }
  if (f.histogram && f.histogram->first == layer->id) return;
  const std::uint64_t id = layer->id;
  if (auto h = compute_filter_histogram(app)) f.histogram.emplace(id, *h);
}

void FilterServices::queue_dependent_colorize_solves(AppState& app, std::uint64_t layer_id) {
  app::queue_dependent_colorize_solves(app, layer_id);
}

}  // namespace tamsel::app
