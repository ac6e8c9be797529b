#include "app/warp_mesh.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "app/app_state.h"
#include "app/canvas_overlays.h"
#include "app/clone_layers.h"
#include "app/filter_session.h"
#include "app/notice.h"
#include "app/retained_transform_ops.h"
#include "app/tool_pixel_changes.h"
#include "app/tool_press.h"
#include "app/warp_state.h"
#include "document/apply_history_entry.h"
#include "document/edit_history.h"
#include "document/retained_transform.h"
#include "document/selection_channels.h"
#include "document/tile_grid.h"
#include "render/canvas_invalidation.h"
#include "render/layer_readback.h"
#include "render/stroke_commit.h"

namespace tamsel::app {
namespace {

constexpr float kMeshHitRadius = 16.0f;

std::optional<std::size_t> mesh_layer_index(const AppState& app, std::uint64_t id) {
  const auto& layers = app.documents.document->layers;
  for (std::size_t i = 0; i < layers.size(); ++i) {
    if (layers[i].id == id) return i;
  }
  return std::nullopt;
}

CanvasToScreen mesh_view(const AppState& app) {
  return {app.canvas.view, app.documents.canvas_width, app.documents.canvas_height, app.canvas.canvas_view_rect};
}

std::uint64_t mesh_sat_mul(std::uint64_t a, std::uint64_t b) {
  std::uint64_t out = 0;
  return __builtin_mul_overflow(a, b, &out) ? std::numeric_limits<std::uint64_t>::max() : out;
}

std::string mesh_mib(std::uint64_t bytes) { return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MiB"; }

// The union of two optional inclusive rectangles.
std::optional<paint::DirtyRect> mesh_damage(const std::optional<std::array<std::uint64_t, 4>>& a,
                                            const std::optional<std::array<std::uint64_t, 4>>& b) {
  std::optional<paint::DirtyRect> out;
  for (const auto& r : {a, b}) {
    if (r) out = paint::merge_rects(out, paint::DirtyRect{(*r)[0], (*r)[1], (*r)[2], (*r)[3]});
  }
  return out;
}

// The session's end, written or rolled back.
void end_mesh_warp_edit(AppState& app, std::uint64_t layer_id) {
  app.warp.preview_layers.erase(layer_id);
  app.warp.rerender_requested = false;
  filter_services(app).discard_live_preview(app);
  render::apply_pending_dirty_rect(app.canvas.invalidation, app.hub.live_stroke.pending_dirty_rect);
  app.canvas.invalidation.damage_bounds = {};
  if (app.shell.canvas_notice && app.shell.canvas_notice->title == "Editing the retained transform") {
    app.shell.canvas_notice.reset();
  }
  app.frame.redraw_requested = true;
}

bool refuse_mesh_layer(AppState& app, const document::Document& doc, const document::Layer& a) {
  if (a.vector_strokes) {
    show_layer_canvas_notice(app, "Mesh is not available on a vector layer. Rasterize the layer to use it.", "", false);
    return true;
  }
  if (a.vector_content) {
    show_vector_layer_refusal(app, "Mesh Warp", "Edit the objects in the Vector workspace.");
    return true;
  }
  if (a.clone_link) {
    clone_edit_refusal_message(app, "Mesh Warp");
    return true;
  }
  if (a.adjustment || a.fill || a.colorize) return true;
  if (a.text) {
    set_notice(app, "Mesh Warp",
               "A text layer rebuilds its pixels from the text, so a warp baked into it would be lost the next time "
               "you edit the text. Use Layer > Rasterize > Rasterize Text first.");
    return true;
  }
  if (doc.active_layer == 0) {
    set_notice(app, "Mesh Warp: the paper base cannot be warped",
               "Pick a layer above the paper base. The bottom layer is the locked background.");
    return true;
  }
  if (a.locked) {
    set_notice(app, "Mesh Warp: this layer is locked", "Unlock the layer in the Layers panel to warp its pixels.");
    return true;
  }
  return false;
}

}  // namespace

std::uint64_t mesh_warp_memory_estimate(std::uint32_t width, std::uint32_t height) {
  return mesh_sat_mul(mesh_sat_mul(std::uint64_t{width} * height, 4), 6);
}

void start_mesh_warp_session(AppState& app) {
  WarpState& warp = app.warp;
  if (warp.mesh || app.transform.session || !app.documents.document || !app.gpu || !app.canvas.tile_store.device || !app.canvas.resources) return;
  document::Document& doc = *app.documents.document;
  const std::size_t index = doc.active_layer;
  const document::Layer& a = doc.layers.at(index);
  if (refuse_mesh_layer(app, doc, a)) return;
  const std::uint64_t layer_id = a.id;
  const std::uint64_t ids[] = {layer_id};
  if (!filter_services(app).check_live_effects_preview(app, ids, "Mesh Warp")) return;
  const std::uint32_t w = app.documents.canvas_width, h = app.documents.canvas_height;
  if (const std::uint64_t need = mesh_warp_memory_estimate(w, h); need > kMeshWarpMemoryBudget) {
    set_notice(app, "Mesh Warp memory limit",
               "This canvas needs " + mesh_mib(need) + " of temporary memory for Mesh Warp; the limit is " +
                   mesh_mib(kMeshWarpMemoryBudget) + ". Use a smaller document.");
    return;
  }
  render::StoreTileReader reader(app.canvas.tile_store);
  auto pixels = render::read_layer_rgba(reader, doc.layers, {w, h}, index);
  if (!pixels) return;

  // Lift: the covered share of each pixel goes up, the rest stays as the
  // layer's erased pixels. Without a selection the whole canvas is covered.
  const document::SelectionMask& sel = app.documents.selection;
  const bool selected = sel.has_selection && sel.mask.size() == std::size_t{w} * h;
  std::vector<std::uint8_t> lifted(pixels->size(), 0);
  std::vector<std::uint8_t> base = *pixels;
  std::uint32_t x0 = w, y0 = h, x1 = 0, y1 = 0;
  bool kept = false;
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::size_t i = std::size_t{y} * w + x;
      const std::uint32_t m = selected ? sel.mask[i] : 255;
      if (m == 0) continue;
      std::uint8_t* p = &(*pixels)[i * 4];
      std::uint8_t up[4];
      for (int c = 0; c < 4; ++c) up[c] = static_cast<std::uint8_t>((p[c] * m + 127) / 255);
      for (int c = 0; c < 4; ++c) base[i * 4 + c] = static_cast<std::uint8_t>(p[c] - up[c]);
      if (up[3] == 0) continue;
      std::copy(up, up + 4, &lifted[i * 4]);
      kept = true;
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
  }
  if (!kept) {
    set_notice(app, "Mesh Warp", "The selected area has no pixels to warp on this layer.");
    return;
  }
  document::MeshBounds rect{float(x0), float(y0), float(x1 + 1), float(y1 + 1)};
  if (selected) rect = {float(sel.bounds.x0), float(sel.bounds.y0), float(sel.bounds.x1 + 1), float(sel.bounds.y1 + 1)};

  // The erase: each present tile under the lift gets its remaining pixels.
  const std::uint64_t columns = (std::uint64_t{w} + 255) / 256;
  std::vector<std::uint64_t> erased;
  std::vector<std::pair<std::uint64_t, document::WritableTile>> new_tiles;
  for (const std::uint64_t t : render::tile_indices_for_canvas_rect(w, h, x0, y0, x1, y1)) {
    if (t >= a.pixels.slots.size() || !a.pixels.slots[t]) continue;
    std::vector<std::uint8_t> rgba(document::kTileBytes, 0);
    const std::uint32_t tx = static_cast<std::uint32_t>(t % columns) * 256, ty = static_cast<std::uint32_t>(t / columns) * 256;
    for (std::uint32_t y = ty; y < std::min(ty + 256, h); ++y) {
      std::copy_n(&base[(std::size_t{y} * w + tx) * 4], std::size_t{std::min(256u, w - tx)} * 4,
                  &rgba[(std::size_t{y - ty} * 256) * 4]);
    }
    erased.push_back(t);
    new_tiles.emplace_back(t, app.canvas.tile_store.device->new_tile_from_raw(rgba));
  }
  auto before = document::snapshot_tiles_at_indices(*app.canvas.tile_store.device, a.pixels.slots, erased);
  if (!before) return;

  document::EditHistory& history = app.documents.history;
  document::begin_history_group(history);
  if (!erased.empty()) {
    document::push_history_entry(history,
                                 document::HistoryEntry(document::entry::LayerTiles{layer_id, 0, std::move(*before)}));
    document::Layer& layer = doc.layers[index];
    for (auto& [t, tile] : new_tiles) document::put_grid_tile(layer.pixels, t, std::move(tile));
    doc.revision += 1;
    render::mark_canvas_tiles_dirty(app.canvas.invalidation, erased);
  }
  // The selection is consumed by the warp; as a step of the group, Cancel
  // brings it back.
  if (selected) {
    document::SelectionMask& mask = app.documents.selection;
    document::push_history_entry(history, document::HistoryEntry(document::entry::Selection{
                                              document::SelectionWholeMask{document::pack_bytes_rle(mask.mask),
                                                                           mask.mask.size()}}));
    std::fill(mask.mask.begin(), mask.mask.end(), 0);
    document::recompute_selection_bounds(mask);
    mask.outline_valid = false;
    mask.texture_writes.push_back({0, 0, 0, 0, true});
  }

  if (!warp.mesh_pipeline) warp.mesh_pipeline = render::create_mesh_warp_pipeline(app.gpu->device);
  if (!app.transform.gpu || app.transform.gpu->width != w || app.transform.gpu->height != h) {
    app.transform.gpu = render::create_transform_gpu_shared(app.gpu->device, app.gpu->queue, w, h);
  }
  auto s = std::make_unique<MeshWarpSession>();
  s->layer_id = layer_id;
  const std::uint32_t size = app.cmd.tool_options.mesh_warp_grid;
  s->grid = document::mesh_grid_over_rect(rect, size, size);
  s->layer_gpu = render::prepare_transform_layer_gpu(app.gpu->device, app.gpu->queue, *app.transform.gpu, w, h, lifted,
                                                     std::span<const std::uint8_t>(base));
  s->mesh_gpu = render::create_mesh_warp_gpu(app.gpu->device, app.gpu->queue, *warp.mesh_pipeline,
                                             s->layer_gpu.source_view, app.transform.gpu->sampler, size, size);
  const std::uint32_t rx = static_cast<std::uint32_t>(rect[0]), ry = static_cast<std::uint32_t>(rect[1]);
  const std::uint32_t rw = static_cast<std::uint32_t>(rect[2]) - rx, rh = static_cast<std::uint32_t>(rect[3]) - ry;
  s->source = {rx, ry, rw, rh, std::vector<std::uint8_t>(std::size_t{rw} * rh * 4)};
  for (std::uint32_t y = 0; y < rh; ++y) {
    std::copy_n(&lifted[(std::size_t{ry + y} * w + rx) * 4], std::size_t{rw} * 4, &s->source.rgba[std::size_t{y} * rw * 4]);
  }
  warp.mesh = std::move(s);
  render::SessionLayerSource preview;
  preview.view = warp.mesh->layer_gpu.preview_target.plain_view;
  preview.params.opacity = a.opacity;
  warp.preview_layers[layer_id] = preview;
  render_mesh_warp_preview(app);
}

void render_mesh_warp_preview(AppState& app) {
  WarpState& warp = app.warp;
  if (!warp.mesh || !app.gpu) return;
  MeshWarpSession& s = *warp.mesh;
  std::vector<document::MeshVertex> vertices;
  document::mesh_vertices(s.grid, app.documents.canvas_width, app.documents.canvas_height, vertices);
  gpu::CommandEncoder encoder = app.gpu->device.create_command_encoder("mesh warp preview");
  encode_mesh_warp(app.gpu->queue, encoder, *warp.mesh_pipeline, s.mesh_gpu, vertices, app.transform.gpu->result.view);
  const document::PixelRect whole{0, 0, app.documents.canvas_width - 1, app.documents.canvas_height - 1};
  render::encode_transform_compose(app.gpu->device, encoder, *app.transform.gpu, s.layer_gpu, whole);
  app.gpu->queue.submit({encoder.finish()});
  const auto bounds = mesh_warp_pixel_bounds(app);
  if (const auto damage = mesh_damage(s.last_bounds, bounds)) {
    app.hub.live_stroke.pending_dirty_rect = paint::merge_rects(app.hub.live_stroke.pending_dirty_rect, *damage);
    render::DamageBounds& d = app.canvas.invalidation.damage_bounds;
    d.tracking = true;
    d.rect = paint::merge_rects(d.rect, *damage);
  }
  s.last_bounds = bounds;
  filter_services(app).register_live_preview(app, s.layer_id);
  app.frame.redraw_requested = true;
}

std::optional<std::array<std::uint64_t, 4>> mesh_warp_pixel_bounds(const AppState& app) {
  if (!app.warp.mesh) return std::nullopt;
  return document::mesh_pixel_bounds(app.warp.mesh->grid, app.documents.canvas_width, app.documents.canvas_height);
}

void commit_mesh_warp_session(AppState& app) {
  WarpState& warp = app.warp;
  if (!warp.mesh) return;
  render_mesh_warp_preview(app);
  MeshWarpSession& s = *warp.mesh;
  const std::uint32_t w = app.documents.canvas_width, h = app.documents.canvas_height;
  const auto bounds = mesh_warp_pixel_bounds(app);
  if (!bounds || !app.canvas.tile_store.device->health()) return;
  const std::vector<std::uint64_t> tiles =
      render::tile_indices_for_canvas_rect(w, h, (*bounds)[0], (*bounds)[1], (*bounds)[2], (*bounds)[3]);
  if (tiles.empty() || !filter_services(app).refuse_ambiguous_effect_owner(app, s.layer_id)) return;
  const auto index = mesh_layer_index(app, s.layer_id);
  if (!index) return;
  if (!warp.commit_resources) warp.commit_resources = render::create_tile_render_resources(app.gpu->device);
  const gpu::BindGroup source = render::create_tile_source_group(
      app.gpu->device, *warp.commit_resources, app.transform.gpu->result.plain_view, app.canvas.resources->canvas_mask_view);
  render::StrokeCommitHooks hooks;
  hooks.notify_layer_pixels_changed = [&app](std::uint64_t id, std::span<const std::uint64_t> changed, bool mask) {
    notify_layer_pixels_changed(app, default_layer_change_services(), id, changed, mask, kToolPixelChange, 0);
  };
  render::StrokeCommitContext ctx{*app.documents.document, app.documents.history, *app.canvas.tile_store.device,
                                  app.gpu->queue, app.gpu->device, *warp.commit_resources, source,
                                  {w, h, false, false}, app.canvas.invalidation, std::move(hooks), app.clock->now()};
  auto prepared = render::prepare_tile_copies(ctx, *index, tiles, 1.0f, false, 0);
  if (!prepared) return;
  std::vector<std::pair<std::uint64_t, std::optional<std::vector<std::uint8_t>>>> original;
  for (const document::TileSnapshotItem& item : prepared->previous) {
    original.emplace_back(item.slot, item.bytes ? std::optional(*item.bytes) : std::nullopt);
  }
  render::install_prepared_tile_copies(ctx, *index, std::move(*prepared));

  std::unique_ptr<MeshWarpSession> done = std::move(warp.mesh);
  document::RetainedWarpParams params;
  params.bounds = done->grid.bounds;
  params.columns = static_cast<std::uint32_t>(done->grid.columns);
  params.rows = static_cast<std::uint32_t>(done->grid.rows);
  for (const document::MeshPoint& p : done->grid.points) params.points.push_back({p.x, p.y});
  RetainedSource retained{document::pack_rgba8_image(done->source.rgba),
                          {done->source.x, done->source.y, done->source.width, done->source.height}};
  retain_layer_transform(app, done->layer_id, std::move(retained), std::move(original), std::move(params));
  document::end_history_group(app.documents.history);
  app.documents.modified = true;
  end_mesh_warp_edit(app, done->layer_id);
}

void cancel_mesh_warp_session(AppState& app) {
  WarpState& warp = app.warp;
  if (!warp.mesh) return;
  std::unique_ptr<MeshWarpSession> s = std::move(warp.mesh);
  const std::vector<std::uint64_t> restored =
      document::abort_history_group(app.documents.history, *app.documents.document, app.documents.timeline,
                                    *app.canvas.tile_store.device, &app.documents.selection);
  render::mark_canvas_tiles_dirty(app.canvas.invalidation, restored);
  render::mark_layer_tiles_dirty(app.canvas.invalidation.layer_changed_tiles,
                                 render::CanvasSize{app.documents.canvas_width, app.documents.canvas_height},
                                 s->layer_id, restored);
  end_mesh_warp_edit(app, s->layer_id);
}

void reset_mesh_warp_grid(AppState& app) {
  if (!app.warp.mesh) return;
  document::reset_mesh_grid(app.warp.mesh->grid);
  render_mesh_warp_preview(app);
}

std::optional<std::uint64_t> mesh_point_under_pointer(const AppState& app, double window_x, double window_y) {
  const std::optional<MeshOverlayPoints> overlay = mesh_overlay_points(app);
  if (!overlay) return std::nullopt;
  std::vector<document::MeshPoint> points;
  for (const auto& p : overlay->points) points.push_back({p[0], p[1]});
  return document::nearest_point_within(points, {float(window_x), float(window_y)}, kMeshHitRadius);
}

void mesh_warp_pointer_event(AppState& app, std::uint8_t kind, double window_x, double window_y) {
  WarpState& warp = app.warp;
  bool opened = false;
  if (!warp.mesh) {
    if (kind != 0) return;
    start_mesh_warp_session(app);
    if (!warp.mesh) return;
    opened = true;
  }
  MeshWarpSession& s = *warp.mesh;
  const auto c = mesh_view(app).unmap(float(window_x), float(window_y));
  const document::MeshPoint p{std::clamp(c[0], 0.0f, float(app.documents.canvas_width)),
                              std::clamp(c[1], 0.0f, float(app.documents.canvas_height))};
  if (kind == 1) {
    if (s.drag && *s.drag < s.grid.points.size()) {
      s.grid.points[*s.drag] = {p.x + s.grab_offset[0], p.y + s.grab_offset[1]};
      warp.rerender_requested = true;
    }
    return;
  }
  if (kind != 0) {
    s.drag.reset();
    return;
  }
  std::optional<std::uint64_t> hit = mesh_point_under_pointer(app, window_x, window_y);
  if (!hit && opened) hit = document::mesh_point_near_grid(s.grid, p);
  s.drag = hit;
  if (hit) s.grab_offset = {s.grid.points[*hit].x - p.x, s.grid.points[*hit].y - p.y};
}

std::optional<MeshOverlayPoints> mesh_overlay_points(const AppState& app) {
  if (!app.warp.mesh) return std::nullopt;
  const document::MeshGrid& g = app.warp.mesh->grid;
  const CanvasToScreen view = mesh_view(app);
  MeshOverlayPoints out;
  out.columns = g.columns;
  out.rows = g.rows;
  for (const document::MeshPoint& p : g.points) {
    const ui::ScreenPoint s = view.map(p.x, p.y);
    out.points.push_back({s[0], s[1]});
  }
  return out;
}

}  // namespace tamsel::app
