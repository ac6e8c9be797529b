#include "app/live_effects_preview.h"

#include <algorithm>
#include <new>
#include <string>

#include "app/app_state.h"
#include "app/pixel_edit_state.h"
#include "app/filter_session.h"
#include "app/notice.h"
#include "app/pending_edits.h"
#include "document/layer_effects.h"
#include "paint/effects_raster.h"
#include "paint/pixel_premultiply.h"
#include "render/canvas_invalidation.h"
#include "render/layer_readback.h"

namespace tamsel::app {
namespace {

LiveEffectsPreviewServices& preview_services(AppState& app) {
  static LiveEffectsPreviewServices fallback;
  return app.pixel_edits.live_preview.services ? *app.pixel_edits.live_preview.services : fallback;
}

const document::Layer* preview_layer(const AppState& app, std::uint64_t id) {
  return app.documents.document ? document::find_layer(*app.documents.document, id) : nullptr;
}

// The canvas rectangle of the tiles a layer holds; none when it holds none.
std::optional<paint::DirtyRect> layer_tile_bounds(const AppState& app, const document::Layer& layer) {
  const std::uint64_t w = app.documents.canvas_width, h = app.documents.canvas_height;
  const std::uint64_t tiles_x = (w + 255) / 256;
  if (w == 0 || h == 0 || tiles_x == 0) return std::nullopt;
  std::optional<paint::DirtyRect> out;
  for (std::uint64_t i = 0; i < layer.pixels.slots.size(); ++i) {
    if (!layer.pixels.slots[i]) continue;
    const std::uint64_t x0 = (i % tiles_x) * 256, y0 = (i / tiles_x) * 256;
    if (x0 >= w || y0 >= h) continue;
    out = paint::merge_rects(out, paint::DirtyRect{x0, y0, std::min(x0 + 255, w - 1), std::min(y0 + 255, h - 1)});
  }
  return out;
}

// Repaints the canvas tiles under the rectangle.
void mark_preview_rect_dirty(AppState& app, const paint::DirtyRect& r) {
  const std::uint32_t w = app.documents.canvas_width, h = app.documents.canvas_height;
  if (w == 0 || h == 0) return;
  std::vector<std::uint64_t> tiles = render::tile_indices_for_canvas_rect(w, h, r.x0, r.y0, r.x1, r.y1);
  std::erase_if(tiles, [&](std::uint64_t t) { return t >= app.canvas.invalidation.canvas_dirty_tiles.size(); });
  render::mark_canvas_tiles_dirty(app.canvas.invalidation, tiles);
  app.frame.redraw_requested = true;
}

// The targets of the request, by kind.
std::vector<std::uint64_t> preview_targets(AppState& app, const LivePreviewRequest& request) {
  if (request.kind == LivePreviewKind::text_edit || request.kind == LivePreviewKind::filter_preview)
    return {request.layer_id};
  return preview_services(app).session_layer_ids(app, request.kind);
}

// The owners' pending pixels in plan order, or the reason they cannot be had.
Result<std::vector<std::vector<std::uint8_t>>> pending_owner_sources(AppState& app, const LivePreviewRequest& request,
                                                                   std::span<const LivePreviewPlan> plans) {
  LiveEffectsPreviewServices& services = preview_services(app);
  std::vector<std::vector<std::uint8_t>> out;
  if (request.kind == LivePreviewKind::mesh_warp) {
    if (plans.size() != 1) return make_error(ErrorCode::invalid, "Mesh Warp produced more than one effect owner");
    if (!preview_layer(app, plans[0].owner_id))
      return make_error(ErrorCode::invalid, "the Mesh Warp effect owner no longer exists");
    auto layer = services.layer_pixels(app, plans[0].owner_id);
    if (!layer) return std::move(layer).error();
    const auto& warp = app.pixel_edits.live_preview.mesh_warp_result;
    if (!warp) return make_error(ErrorCode::invalid, "the Mesh Warp result is not available");
    auto result = warp(app);
    if (!result) return std::move(result).error();
    if (layer->size() != result->size() || layer->size() % 4 != 0)
      return make_error(ErrorCode::invalid, "the Mesh Warp preview sources have incompatible byte lengths");
    std::vector<std::uint8_t> alpha;
    try {
      alpha.assign(layer->size(), 0);
    } catch (const std::bad_alloc&) {
      return make_error(ErrorCode::limit, "the Mesh Warp prospective-alpha buffer could not be allocated");
    }
    for (std::size_t i = 3; i < alpha.size(); i += 4) alpha[i] = mesh_warp_prospective_alpha((*result)[i], (*layer)[i]);
    out.push_back(std::move(alpha));
    return out;
  }
  const bool per_plan_owner = request.kind == LivePreviewKind::transform || request.kind == LivePreviewKind::liquefy;
  for (const LivePreviewPlan& plan : plans) {
    const std::uint64_t id = per_plan_owner ? plan.owner_id : request.layer_id;
    auto pixels = services.session_layer_pixels(app, request.kind, id);
    if (!pixels) return make_error(ErrorCode::invalid, "a prospective owner proxy no longer exists");
    if (!*pixels) return std::move(*pixels).error();
    out.push_back(std::move(**pixels));
  }
  return out;
}

// Installs the rendered outputs (premultiplied) as the new map; answers the
// union of what the old and the new map cover and the outputs' layers hold.
std::optional<paint::DirtyRect> install_preview_outputs(AppState& app, std::span<const LivePreviewPlan> plans,
                                                        std::vector<LivePreviewOutput>& outputs) {
  std::optional<paint::DirtyRect> u;
  LiveEffectsPreviewState& state = app.pixel_edits.live_preview;
  for (const LivePreviewPlan& plan : plans) {
    for (const std::uint64_t id : plan.outputs) {
      if (const document::Layer* layer = preview_layer(app, id))
        u = paint::merge_rects(u, layer_tile_bounds(app, *layer));
    }
  }
  for (const auto& [id, entry] : state.map)
    if (entry.covers) u = paint::merge_rects(u, entry.rect);
  for (const LivePreviewOutput& o : outputs)
    if (o.covers) u = paint::merge_rects(u, o.rect);

  const std::uint32_t w = app.documents.canvas_width, h = app.documents.canvas_height;
  std::unordered_map<std::uint64_t, LivePreviewEntry> next;
  for (LivePreviewOutput& o : outputs) {
    paint::par_premultiply_pixels(o.pixels);
    LivePreviewEntry entry;
    if (auto old = state.map.extract(o.layer_id)) {
      entry = std::move(old.mapped());
    } else {
      entry.texture = app.gpu->device.create_texture({"live effects preview",
                                                      {w, h, 1},
                                                      1,
                                                      gpu::TextureDimension::d2,
                                                      gpu::TextureFormat::rgba8_unorm,
                                                      gpu::TextureUsage::copy_dst | gpu::TextureUsage::texture_binding,
                                                      {}});
      entry.view = entry.texture.create_view();
    }
    if (o.pixels.size() == std::size_t{w} * h * 4)
      app.gpu->queue.write_texture({entry.texture, 0, {0, 0, 0}}, o.pixels, {0, w * 4, h}, {w, h, 1});
    entry.covers = o.covers;
    entry.rect = o.rect;
    next.insert_or_assign(o.layer_id, std::move(entry));
  }
  state.map = std::move(next);
  return u;
}

}  // namespace

Result<std::vector<LivePreviewPlan>> LiveEffectsPreviewServices::plan(const AppState& app,
                                                                      std::span<const std::uint64_t> targets, bool) {
  std::vector<LivePreviewPlan> out;
  for (const std::uint64_t id : targets) {
    const document::Layer* layer = preview_layer(app, id);
    if (!layer || !layer->effects) continue;
    if (std::any_of(out.begin(), out.end(), [&](const LivePreviewPlan& p) { return p.owner_id == id; })) continue;
    if (!document::validate_layer_effects(layer->effects->effects))
      return make_error(ErrorCode::invalid, "the layer's live effects are not valid");
    out.push_back({id, layer->effects->outputs});
  }
  return out;
}

Result<std::vector<LivePreviewOutput>> LiveEffectsPreviewServices::render(
    AppState& app, std::span<const LivePreviewPlan> plans, std::span<const std::vector<std::uint8_t>> sources) {
  const std::uint32_t w = app.documents.canvas_width, h = app.documents.canvas_height;
  std::vector<LivePreviewOutput> out;
  for (std::size_t k = 0; k < plans.size() && k < sources.size(); ++k) {
    const document::Layer* owner = preview_layer(app, plans[k].owner_id);
    if (!owner || !owner->effects) return make_error(ErrorCode::invalid, "the effect owner no longer exists");
    auto layers = paint::rasterize_layer_effects_to_layers(sources[k], w, h, owner->effects->effects, true);
    if (!layers) return std::move(layers).error();
    if (layers->size() != plans[k].outputs.size())
      return make_error(ErrorCode::invalid, "the effect model does not match its generated layers");
    for (std::size_t i = 0; i < layers->size(); ++i) {
      LivePreviewOutput o;
      o.layer_id = plans[k].outputs[i];
      o.pixels = std::move((*layers)[i].pixels);
      for (std::size_t p = 0; p + 3 < o.pixels.size(); p += 4) {
        if (o.pixels[p + 3] == 0) continue;
        const std::uint64_t x = (p / 4) % w, y = (p / 4) / w;
        o.rect = o.covers ? paint::DirtyRect{std::min(o.rect.x0, x), std::min(o.rect.y0, y), std::max(o.rect.x1, x),
                                             std::max(o.rect.y1, y)}
                          : paint::DirtyRect{x, y, x, y};
        o.covers = true;
      }
      out.push_back(std::move(o));
    }
  }
  return out;
}

std::optional<Result<std::vector<std::uint8_t>>> LiveEffectsPreviewServices::session_layer_pixels(
    AppState& app, LivePreviewKind kind, std::uint64_t layer_id) {
  const FilterState& f = app.filters;
  const std::size_t canvas_bytes = std::size_t{app.documents.canvas_width} * app.documents.canvas_height * 4;
  if (kind != LivePreviewKind::filter_preview || !f.preview || f.preview->layer_id != layer_id ||
      f.preview_scratch.size() != canvas_bytes)
    return std::nullopt;
  return Result<std::vector<std::uint8_t>>(f.preview_scratch);
}

Result<std::vector<std::uint8_t>> LiveEffectsPreviewServices::layer_pixels(AppState& app, std::uint64_t layer_id) {
  if (!app.documents.document || !app.canvas.tile_store.device)
    return make_error(ErrorCode::invalid, "no document with a tile store is open");
  const auto& layers = app.documents.document->layers;
  const auto it =
      std::find_if(layers.begin(), layers.end(), [&](const document::Layer& l) { return l.id == layer_id; });
  if (it == layers.end()) return make_error(ErrorCode::invalid, "the layer no longer exists");
  render::StoreTileReader reader(app.canvas.tile_store);
  return render::read_layer_rgba(reader, layers, {app.documents.canvas_width, app.documents.canvas_height},
                                 static_cast<std::uint64_t>(it - layers.begin()));
}

void LiveEffectsPreviewServices::cancel_session(AppState& app, LivePreviewKind kind) {
  switch (kind) {
    case LivePreviewKind::transform:
      return run_default_pending_step(app, PendingStep::cancel_transform_session, std::nullopt);
    case LivePreviewKind::mesh_warp:
      return run_default_pending_step(app, PendingStep::cancel_mesh_warp_session, std::nullopt);
    case LivePreviewKind::liquefy:
      return run_default_pending_step(app, PendingStep::cancel_liquefy_session, std::nullopt);
    case LivePreviewKind::text_edit:
      return run_default_pending_step(app, PendingStep::cancel_text_edit, std::nullopt);
    case LivePreviewKind::filter_preview:
      cancel_filter_preview(app);
      close_filter_dialog(app);
      return;
  }
}

bool check_live_effects_preview(AppState& app, std::span<const std::uint64_t> target_ids, bool mesh_warp,
                                std::string_view tool_name) {
  auto plans = preview_services(app).plan(app, target_ids, mesh_warp);
  if (plans) return true;
  const std::string tool(tool_name);
  set_notice(app, tool + " cannot start",
             "One of the target layers has live effects that cannot be previewed safely: " + plans.error().message +
                 ". Repair or flatten that layer's effects before using " + tool + ".");
  return false;
}

void post_live_preview_request(AppState& app, LivePreviewKind kind, std::uint64_t layer_id) {
  app.pixel_edits.live_preview.request = LivePreviewRequest{kind, layer_id};
}

void discard_live_preview(AppState& app) {
  LiveEffectsPreviewState& state = app.pixel_edits.live_preview;
  state.request.reset();
  state.map.clear();
  const std::optional<paint::DirtyRect> bounds = std::exchange(state.bounds, std::nullopt);
  if (bounds) mark_preview_rect_dirty(app, *bounds);
}

void stop_unsafe_live_preview(AppState& app, LivePreviewKind kind, std::string_view reason) {
  discard_live_preview(app);
  preview_services(app).cancel_session(app, kind);
  set_notice(app, "Live effects preview stopped",
             "Tamsel cancelled the edit because its live effects could not be previewed safely: " +
                 std::string(reason) + ". No preview changes were applied.");
}

void update_live_effects_preview(AppState& app) {
  LiveEffectsPreviewState& state = app.pixel_edits.live_preview;
  const std::optional<LivePreviewRequest> request = std::exchange(state.request, std::nullopt);
  if (!request || !app.documents.document) return;
  LiveEffectsPreviewServices& services = preview_services(app);
  const std::vector<std::uint64_t> targets = preview_targets(app, *request);
  auto plans = services.plan(app, targets, request->kind == LivePreviewKind::mesh_warp);
  if (!plans) return stop_unsafe_live_preview(app, request->kind, plans.error().message);
  if (plans->empty()) return discard_live_preview(app);
  auto sources = pending_owner_sources(app, *request, *plans);
  if (!sources) return stop_unsafe_live_preview(app, request->kind, sources.error().message);
  auto outputs = services.render(app, *plans, *sources);
  if (!outputs) return stop_unsafe_live_preview(app, request->kind, outputs.error().message);
  if (!app.gpu) return discard_live_preview(app);
  const std::optional<paint::DirtyRect> u = install_preview_outputs(app, *plans, *outputs);
  state.bounds = paint::merge_rects(state.bounds, u);
  if (u) mark_preview_rect_dirty(app, *u);
}

std::uint8_t mesh_warp_prospective_alpha(std::uint8_t t, std::uint8_t l) {
  const unsigned a = t + ((255u - t) * l + 127u) / 255u;
  return static_cast<std::uint8_t>(std::min(a, 255u));
}

void update_pixel_edit_state(AppState& app) {
  update_live_effects_preview(app);
  if (app.documents.document && app.gpu)
    render::refresh_adjustment_lookup_textures(app.gpu->device, app.gpu->queue, *app.documents.document,
                                               app.pixel_edits.adjustment_lookups);
}

}  // namespace tamsel::app
