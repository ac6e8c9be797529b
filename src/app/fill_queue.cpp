#include "app/fill_queue.h"

#include <algorithm>
#include <utility>

#include "app/app_state.h"
#include "app/hub_steps.h"
#include "app/layer_commands.h"
#include "app/stroke_lifecycle.h"
#include "app/tool_brush.h"
#include "app/tool_press.h"
#include "app/tool_shape.h"
#include "paint/fill_mask.h"
#include "paint/fill_shaping.h"
#include "render/canvas_invalidation.h"
#include "render/layer_readback.h"
#include "render/reference_composite.h"
#include "render/stroke_commit.h"

namespace tamsel::app {

namespace {

constexpr const char* kFillNotAppliedTitle = "Fill not applied";

bool fill_device_failed(const AppState& app) {
  const auto& store = app.canvas.tile_store.device;
  return store && store->device_health().has_value();
}

// A layer the fill may paint: plain pixels that nothing regenerates.
bool fill_paints_layer(const document::Layer& layer) {
  return !layer.text && !layer.vector_content && !layer.vector_strokes && !layer.clone_link && !layer.fill &&
         !layer.adjustment && !layer.colorize;
}

// The fill's image as straight RGBA tiles on the canvas grid (only the
// alpha matters to erasing).
std::vector<StrokeTileCommit> fill_image_as_tiles(const std::vector<std::uint8_t>& image, const paint::PixelRect& r,
                                                  std::span<const std::uint64_t> tiles, std::uint64_t tiles_x) {
  const std::uint64_t rw = r.x1 - r.x0 + 1;
  std::vector<StrokeTileCommit> out;
  out.reserve(tiles.size());
  for (const std::uint64_t index : tiles) {
    StrokeTileCommit t{index, std::vector<std::uint8_t>(std::size_t{256} * 256 * 4, 0)};
    const std::uint64_t tx = (index % tiles_x) * 256, ty = (index / tiles_x) * 256;
    for (std::uint64_t y = std::max(ty, r.y0); y <= std::min(ty + 255, r.y1); ++y) {
      for (std::uint64_t x = std::max(tx, r.x0); x <= std::min(tx + 255, r.x1); ++x) {
        const std::uint8_t* src = &image[((y - r.y0) * rw + (x - r.x0)) * 4];
        std::copy_n(src, 4, &t.rgba[((y - ty) * 256 + (x - tx)) * 4]);
      }
    }
    out.push_back(std::move(t));
  }
  return out;
}

// The layers a fill paints: the selected ones above the bottom layer, in
// selection order, else the active layer. Locked layers and layers the frame
// shows through a key transform are left out quietly; layers whose pixels
// something else makes (vector, text, clone, fill, adjustment, Colorize) are
// left out with a notice, since the next redraw would wipe the fill there.
std::vector<std::size_t> fill_target_layers(AppState& app, FillServices& services) {
  const document::Document& doc = *app.documents.document;
  std::vector<std::size_t> wanted;
  for (const std::size_t i : doc.selected_layers) {
    if (i != 0 && i < doc.layers.size()) wanted.push_back(i);
  }
  if (wanted.empty()) wanted.push_back(doc.active_layer);
  std::vector<std::size_t> out;
  bool refused = false;
  for (const std::size_t i : wanted) {
    const document::Layer& layer = doc.layers[i];
    if (layer.locked || services.is_layer_key_transformed(app, layer.id)) continue;
    if (!fill_paints_layer(layer)) {
      refused = true;
      continue;
    }
    out.push_back(i);
  }
  if (refused) {
    set_notice(app, "Some selected layers were not filled",
               "Layers that draw their pixels from vector objects, text, a clone source, a fill or an adjustment "
               "were left unchanged. Fill them on a raster layer.");
  }
  return out;
}

struct PreparedFillLayer {
  std::size_t index = 0;
  render::TileCopies copies;
};

// Steps 19 and 20: every target layer prepared first; nothing is applied
// unless every preparation succeeded.
void commit_fill_to_layers(AppState& app, FillServices& services, render::StrokeCommitContext& ctx,
                           const std::vector<std::uint8_t>& image, const paint::PixelRect& rect,
                           std::span<const std::uint64_t> tiles, bool erase) {
  const std::vector<std::size_t> targets = fill_target_layers(app, services);
  if (targets.empty()) return;
  const std::uint64_t tiles_x = (std::uint64_t{app.documents.canvas_width} + 255) / 256;
  std::vector<StrokeTileCommit> erase_tiles;
  if (erase) erase_tiles = fill_image_as_tiles(image, rect, tiles, tiles_x);
  std::vector<PreparedFillLayer> prepared;
  for (const std::size_t index : targets) {
    auto copies = erase ? prepare_erased_tile_copies(ctx, index, erase_tiles, 1.0f)
                        : render::prepare_tile_copies(ctx, index, tiles, 1.0f,
                                                      ctx.doc.layers[index].alpha_locked, 0);
    if (!copies) {
      set_notice(app, kFillNotAppliedTitle, "The fill could not be written into the layer: " + copies.error().message);
      return;
    }
    prepared.push_back({index, std::move(*copies)});
  }
  document::EditHistory& history = app.documents.history;
  const bool group = prepared.size() > 1 && history.group_depth == 0;
  if (group) document::begin_history_group(history);
  for (PreparedFillLayer& p : prepared) {
    const std::uint64_t id = app.documents.document->layers[p.index].id;
    const std::vector<std::uint64_t> changed = render::install_prepared_tile_copies(ctx, p.index, std::move(p.copies));
    if (!changed.empty()) notify_layer_pixels_changed(app, services.layer_changes(), id, changed, false, kToolPixelChange, 0);
  }
  if (group) document::end_history_group(history);
}

// Writes the paint image into the overlay texture at the rectangle.
void stage_fill_image(render::StrokeOverlay& overlay, const std::vector<std::uint8_t>& image,
                      const paint::PixelRect& r) {
  const auto w = static_cast<std::uint32_t>(r.x1 - r.x0 + 1), h = static_cast<std::uint32_t>(r.y1 - r.y0 + 1);
  overlay.queue.write_texture({overlay.texture, 0, {static_cast<std::uint32_t>(r.x0), static_cast<std::uint32_t>(r.y0), 0}},
                              image, {0, w * 4, h}, {w, h, 1});
}

void fill_from_seed(AppState& app, FillServices& services, std::vector<std::uint8_t>& region, std::uint64_t seed_x,
                    std::uint64_t seed_y) {
  auto& doc_slot = app.documents.document;
  if (!app.documents.document_open || !doc_slot || doc_slot->active_layer >= doc_slot->layers.size()) return;
  const document::Layer& active = doc_slot->layers[doc_slot->active_layer];
  if (active.vector_strokes) return raise_vector_layer_prompt(app, "Fill");
  const bool mask_target = editing_active_layer_mask(app);
  if (doc_slot->active_layer != 0 && !mask_target && active.vector_content) {
    return show_vector_layer_refusal(app, "Fill", "Fill on a raster layer, or edit the objects in the Vector workspace.");
  }
  if (active.locked) return;
  const settings::FillToolOptions& fill = app.tools.fill;
  const bool erase = app.paint_stroke.brush_erase_mode;
  const bool track_color = !erase && !mask_target;
  const std::uint64_t width = app.documents.canvas_width, height = app.documents.canvas_height;

  std::optional<FillSourceImage> source = sample_fill_source(app, services, fill.sample_all_layers, false);
  if (!source) return;
  const std::vector<std::uint8_t> no_selection;
  const document::SelectionMask& sel = app.documents.selection;
  const std::span<const std::uint8_t> selection =
      sel.has_selection && sel.mask.size() == width * height ? std::span<const std::uint8_t>(sel.mask) : no_selection;
  const paint::FillRegionOptions options{fill.close_gap, fill.sample, fill.contiguous, fill.wall_canvas_edge};
  auto found = paint::compute_fill_mask(region, source->pixels, width, height, seed_x, seed_y, fill.tolerance_percent,
                                        selection, options, source->premultiplied);
  if (!found) return set_notice(app, kFillNotAppliedTitle, found.error().message);
  if (!found->found) return;
  paint::PixelRect rect{found->min_x, found->min_y, found->max_x, found->max_y};

  std::vector<std::uint8_t> baseline;
  if (fill.soft_edge && source->kind == FillSourceImage::Kind::active_layer) baseline = region;
  if (fill.expand != 0) {
    const float seed_lightness =
        paint::pixel_lightness_over_white(&source->pixels[(seed_y * width + seed_x) * 4], source->premultiplied);
    const auto grown = paint::expand_fill_region(region, width, height, rect, fill.expand, fill.expand_mode,
                                                 source->pixels, source->premultiplied, seed_lightness);
    if (!grown) return;
    rect = *grown;
  }
  // The Paper takes no paint: a layer above it does, once there is something to fill.
  if (is_paper_base_layer(app, doc_slot->active_layer)) new_layer_when_painting_on_paper(app);
  if (!app.hub.stroke_overlay || !app.gpu) return;
  clear_stroke_preview_targets(app.gpu->device, *app.hub.stroke_overlay);

  std::vector<std::uint8_t> alpha = paint::fill_edge_alpha(region, width, height, rect, fill.aa);
  if (!baseline.empty()) {
    const auto soft = paint::fill_region_in_rect(source->pixels, width, height, seed_y * width + seed_x,
                                                 fill.tolerance_percent, source->premultiplied, fill.sample, rect,
                                                 region, baseline);
    if (soft) {
      for (std::size_t i = 0; i < alpha.size() && i < soft->size(); ++i) alpha[i] = std::min(alpha[i], (*soft)[i]);
    }
  }
  source.reset();  // the sampled canvas is not needed past here
  const paint::MainColor& fg = app.brush.main_color;
  const settings::RgbColor color{fg.r, fg.g, fg.b};
  const bool gradient = fill.gradient && !erase;
  const std::vector<std::uint8_t> image =
      paint::fill_paint_image(region, width, rect, alpha, color, gradient ? &app.tools.gradient.stops : nullptr);
  stage_fill_image(*app.hub.stroke_overlay, image, rect);

  const std::vector<std::uint64_t> tiles =
      render::tile_indices_in_rect_on_grid(rect.x0, rect.y0, rect.x1, rect.y1, (width + 255) / 256, (height + 255) / 256);
  if (tiles.empty()) return;
  auto ctx = stroke_commit_context(app);
  if (!ctx) return;
  ctx->stroke_blend_mode = 0;
  const std::uint64_t revision_before = app.documents.document->revision;
  if (mask_target) {
    if (Status s = render::commit_mask_stroke_tiles(*ctx, tiles, 1.0f, 0); !s) {
      return set_notice(app, kFillNotAppliedTitle, "The fill could not be written into the mask: " + s.error().message);
    }
  } else {
    commit_fill_to_layers(app, services, *ctx, image, rect, tiles, erase);
  }
  if (app.documents.document->revision == revision_before) return;  // nothing was applied
  if (track_color) {
    render::push_recent_color(app.paint_stroke.recent_colors,
                              (std::uint32_t{fg.r} << 16) | (std::uint32_t{fg.g} << 8) | fg.b);
  }
  app.documents.document->revision += 1;
  app.documents.modified = true;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> FillServices::flattened_canvas_image(AppState& app) {
  auto& store = app.canvas.tile_store.device;
  if (!store || !app.documents.document) return std::nullopt;
  // The CPU composite reads the tiles' CPU copies, so newer GPU pixels come back first.
  if (Status s = store->read_back_gpu_newer_tiles(); !s) return std::nullopt;
  return render::reference_compose_canvas(*app.documents.document, app.documents.canvas_width,
                                          app.documents.canvas_height, render::Rgba{});
}

FillServices& default_fill_services() {
  static FillServices services;
  return services;
}

std::optional<FillSourceImage> sample_fill_source(AppState& app, FillServices& services, bool sample_all_layers,
                                                  bool blank_bottom) {
  std::optional<FillSourceImage> reference = services.reference_layer_pixels(app);
  if (fill_device_failed(app)) return std::nullopt;
  if (reference) {
    reference->kind = FillSourceImage::Kind::reference_layer;
    return reference;
  }
  const std::uint64_t width = app.documents.canvas_width, height = app.documents.canvas_height;
  if (sample_all_layers) {
    auto flat = services.flattened_canvas_image(app);
    if (!flat || flat->size() != width * height * 4) return std::nullopt;
    return FillSourceImage{std::move(*flat), true, FillSourceImage::Kind::composite};
  }
  const document::Document& doc = *app.documents.document;
  if (blank_bottom) {
    const auto bytes = paint::checked_area(width, height, 4);
    if (!bytes) return std::nullopt;
    return FillSourceImage{std::vector<std::uint8_t>(*bytes, 0), true, FillSourceImage::Kind::blank};
  }
  render::StoreTileReader tiles(app.canvas.tile_store);
  auto pixels = render::read_layer_rgba(tiles, doc.layers, {app.documents.canvas_width, app.documents.canvas_height},
                                        doc.active_layer);
  if (!pixels) return std::nullopt;
  // Layer tiles hold premultiplied colour.
  return FillSourceImage{std::move(*pixels), true, FillSourceImage::Kind::active_layer};
}

void run_queued_fills(AppState& app, FillServices& services) {
  std::vector<FillRequest> queue = std::exchange(app.pointer_tools.fill_queue, {});
  if (queue.empty()) return;
  for (const FillRequest& request : queue) {
    if (!app.documents.document) return;
    const auto seeds = paint::fill_seed_pixels(painting_symmetry(app), request.x, request.y,
                                               app.documents.canvas_width, app.documents.canvas_height);
    document::EditHistory& history = app.documents.history;
    const bool group = seeds.size() >= 2 && history.group_depth == 0;
    if (group) document::begin_history_group(history);
    for (const auto& [x, y] : seeds) {
      std::vector<std::uint8_t> region = std::move(app.pointer_tools.fill_mask_buffer);
      fill_from_seed(app, services, region, x, y);
      app.pointer_tools.fill_mask_buffer = std::move(region);
    }
    if (group) document::end_history_group(history);
    app.frame.redraw_requested = true;
    if (fill_device_failed(app)) return;
  }
}

}  // namespace tamsel::app
