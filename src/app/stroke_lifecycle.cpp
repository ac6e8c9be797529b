#include "app/stroke_lifecycle.h"

#include <algorithm>
#include <utility>

#include "app/app_state.h"
#include "app/hub_steps.h"
#include "app/quick_mask.h"
#include "app/stroke_layer_edit.h"
#include "app/tool_cpu_stroke.h"
#include "app/tool_pixel_changes.h"
#include "document/history_recorders.h"
#include "document/tile_snapshots.h"
#include "render/blend.h"
#include "render/canvas_invalidation.h"

namespace tamsel::app {

namespace {

bool stroke_layer_has_vector_strokes(const AppState& app) {
  const auto& doc = app.documents.document;
  return app.documents.document_open && doc && doc->active_layer < doc->layers.size() &&
         doc->layers[doc->active_layer].vector_strokes.has_value();
}

// The worker's packed tiles, unpacked, at their grid index (tiles past the grid dropped).
std::vector<StrokeTileCommit> unpack_stroke_tiles(const paint::StrokeEnd& end, std::uint64_t columns,
                                                  std::uint64_t slot_count) {
  std::vector<StrokeTileCommit> out;
  out.reserve(end.tiles.size());
  for (const paint::PackedStrokeTile& t : end.tiles) {
    const std::uint64_t index = t.row * columns + t.column;
    if (t.column >= columns || index >= slot_count || !t.packed) continue;
    out.push_back({index, document::unpack_tile_or_zero_fill(*t.packed)});
  }
  return out;
}

Status commit_stroke_pixels(AppState& app, const render::PendingStrokeCommit& pending, const paint::StrokeEnd& end) {
  const auto& doc = app.documents.document;
  if (!doc || doc->active_layer >= doc->layers.size()) return ok_status();
  const std::vector<StrokeTileCommit> tiles = unpack_stroke_tiles(end, doc->grid_columns, doc->grid_tile_count);
  if (tiles.empty()) return ok_status();
  auto ctx = stroke_commit_context(app);
  if (!ctx) return make_error(ErrorCode::unknown, "The canvas is not ready for the stroke.");
  const float opacity = pending.stroke.opacity;
  if (pending.stroke.erase && !pending.stroke.mask_target) return erase_stroke_tiles_from_active_layer(*ctx, tiles, opacity);
  write_stroke_tiles_to_overlay(*app.hub.stroke_overlay, tiles, doc->grid_columns);
  std::vector<std::uint64_t> indices;
  indices.reserve(tiles.size());
  for (const StrokeTileCommit& t : tiles) indices.push_back(t.index);
  if (pending.stroke.mask_target) return render::commit_mask_stroke_tiles(*ctx, indices, opacity, 0);
  return render::record_active_layer_tile_edit(*ctx, indices, opacity);
}

void end_stroke_flags(AppState& app) {
  drop_stroke_preview(app);
  app.timers.stroke_commit_deadline.reset();
  app.frame.redraw_requested = true;
}

}  // namespace

// The stroke's own tiles become the overlay's pixels under them, so the
// commit composites exactly what the worker stamped, whatever previews came
// before.
void write_stroke_tiles_to_overlay(render::StrokeOverlay& overlay, const std::vector<StrokeTileCommit>& tiles,
                                   std::uint64_t columns) {
  for (const StrokeTileCommit& t : tiles) {
    const std::uint64_t x = (t.index % columns) * document::kTileSide, y = (t.index / columns) * document::kTileSide;
    if (x >= overlay.width || y >= overlay.height) continue;
    const auto w = static_cast<std::uint32_t>(std::min<std::uint64_t>(document::kTileSide, overlay.width - x));
    const auto h = static_cast<std::uint32_t>(std::min<std::uint64_t>(document::kTileSide, overlay.height - y));
    overlay.queue.write_texture({overlay.texture, 0, {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 0}},
                                t.rgba, {0, document::kTileSide * 4, document::kTileSide}, {w, h, 1});
  }
}

// What a pixel commit of the live stroke works on: the document, its history,
// the tile store and the live overlay (which holds the stroke) as the source.
std::optional<render::StrokeCommitContext> stroke_commit_context(AppState& app) {
  auto& doc = app.documents.document;
  auto& store = app.canvas.tile_store.device;
  if (!doc || !store || !app.gpu || !app.canvas.resources || !app.hub.stroke_overlay) return std::nullopt;
  PaintStrokeState& ps = app.paint_stroke;
  if (!ps.commit_resources) {
    ps.commit_resources =
        render::create_tile_render_resources(app.gpu->device);
  }
  const gpu::BindGroup source = render::create_tile_source_group(
      app.gpu->device, *ps.commit_resources, app.hub.stroke_overlay->texture.create_view(),
      app.canvas.resources->canvas_mask_view);
  render::StrokeCommitHooks hooks;
  hooks.notify_layer_pixels_changed = [&app](std::uint64_t layer_id, std::span<const std::uint64_t> tiles, bool mask) {
    notify_layer_pixels_changed(app, default_layer_change_services(), layer_id, tiles, mask, kToolPixelChange, 0);
  };
  return render::StrokeCommitContext{*doc,
                                     app.documents.history,
                                     *store,
                                     app.gpu->queue,
                                     app.gpu->device,
                                     *ps.commit_resources,
                                     source,
                                     {app.documents.canvas_width, app.documents.canvas_height, false, false},
                                     app.canvas.invalidation,
                                     std::move(hooks),
                                     app.clock->now(),
                                     false,
                                     false,
                                     ps.blend_mode};
}

void drop_stroke_preview(AppState& app) {
  PaintStrokeState& ps = app.paint_stroke;
  render::apply_pending_dirty_rect(app.canvas.invalidation, app.hub.live_stroke.pending_dirty_rect);
  ps.gesture_held = false;
  ps.erasing = false;
  ps.mask_stroke = false;
  ps.blend_mode = 0;
  ps.hold_shape.hold_start.reset();
  app.timers.shape_hold_armed = false;
  app.timers.shape_hold_rest.reset();
  ps.preview_opacity = 1.0f;
  ps.layer_id.reset();
}

paint::BrushData active_brush_preset(const AppState& app, commands::ToolId tool) {
  const paint::BrushSession& b = app.brush;
  if (tool == 4) return b.eraser_brush ? *b.eraser_brush : paint::default_eraser_brush();
  if (b.override_brush) return *b.override_brush;
  if (!b.presets.empty()) return b.presets[std::min(b.selected_preset, b.presets.size() - 1)];
  return paint::default_brush();
}

void prepare_stroke_start(AppState& app) {
  PaintStrokeState& ps = app.paint_stroke;
  app.hub.live_stroke.last_dab_position.reset();
  render::StrokeCommitData data;
  data.opacity = active_brush_preset(app, ps.tool).opacity;
  data.erase = ps.erasing;
  data.mask_target = ps.mask_stroke;
  data.kind = ps.quick_mask ? 1 : 0;
  data.vector_layer = ps.tool <= 3 && !data.erase && !data.mask_target && stroke_layer_has_vector_strokes(app);
  app.hub.live_stroke.pending_commit = render::make_pending_stroke_commit(data, app.clock->now());
  app.timers.stroke_commit_deadline = app.hub.live_stroke.pending_commit->deadline;
}

void finish_pending_stroke(AppState& app) {
  if (!app.hub.live_stroke.pending_commit) return;
  AppBrushReplyHost host(app);
  render::StrokeOverlay* overlay = app.hub.stroke_overlay ? &*app.hub.stroke_overlay : nullptr;
  const Clock* clock = app.clock;
  render::finish_pending_brush_stroke(app.hub.live_stroke, overlay, host, [clock] { return clock->now(); });
  app.timers.stroke_commit_deadline.reset();
}

void request_stroke_finish(AppState& app) {
  render::LiveStrokeState& live = app.hub.live_stroke;
  PaintStrokeState& ps = app.paint_stroke;
  if (live.pending_commit) return finish_pending_stroke(app);
  if (live.stroke_in_progress) {
    const LastStrokeSample& s = ps.last_sample;
    const paint::StrokeSample end{s.tilt_x, s.tilt_y, s.time, s.x, s.y, s.pressure};
    if (!app.brush.worker.send(paint::EndStroke{end})) return restart_brush_worker_after_stop(app, true);
    live.last_dab_position.reset();
    render::StrokeCommitData finish_only;
    finish_only.kind = 2;
    live.pending_commit = render::make_pending_stroke_commit(finish_only, app.clock->now());
    return finish_pending_stroke(app);
  }
  if (ps.cpu_tool_session) abandon_cpu_tool_stroke(app);
}

void settle_tool_pixel_commit(AppState& app, const Status& done, std::string_view what) {
  if (!done) {
    set_notice(app, "Stroke not applied",
               "The " + std::string(what) + " could not be written into the layer: " + done.error().message);
    return;
  }
  app.paint_stroke.canvas_content_counter += 1;
  app.documents.modified = true;
}

void commit_active_stroke(AppState& app) {
  if (app.paint_stroke.cpu_tool_session) return commit_cpu_tool_stroke(app);
  request_stroke_finish(app);
}

void commit_finished_stroke(AppState& app, const render::PendingStrokeCommit& pending, paint::StrokeEnd end) {
  app.hub.live_stroke.stroke_in_progress = false;
  const render::StrokeCommitData& stroke = pending.stroke;
  if (stroke.kind == 2) {
    // Finish only: the interrupted stroke is dropped.
  } else if (stroke.kind == 1) {
    // Quick Mask: the stroke's coverage edits the selection (the eraser selects).
    if (end.rect) {
      const auto c = [](std::uint64_t v) { return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, UINT32_MAX)); };
      merge_coverage_into_selection(app, c(end.rect->x0), c(end.rect->y0), c(end.rect->x1), c(end.rect->y1),
                                    stroke.opacity, stroke.erase);
    }
  } else if (stroke.vector_layer) {
    commit_pen_stroke_to_stroke_layer(app, app.stroke_layers.pen_stroke, end.samples);
  } else if (end.rect) {
    if (Status s = commit_stroke_pixels(app, pending, end); !s) {
      set_notice(app, "Stroke not applied", "The stroke could not be written into the layer: " + s.error().message);
    } else if (app.canvas.tile_store.device && app.canvas.tile_store.device->health()) {
      app.paint_stroke.canvas_content_counter += 1;
      app.documents.modified = true;
    }
  }
  app.stroke_layers.pen_stroke.reset();
  end_stroke_flags(app);
}

std::optional<std::uint64_t> stroke_layer_in_use(const AppState& app) {
  const render::LiveStrokeState& live = app.hub.live_stroke;
  if (!live.stroke_in_progress && !live.pending_commit && !app.paint_stroke.cpu_tool_session) return std::nullopt;
  return app.paint_stroke.layer_id;
}

Received<paint::BrushWorkerOutput> AppBrushReplyHost::try_recv() { return app_.brush.worker.try_recv(); }

Received<paint::BrushWorkerOutput> AppBrushReplyHost::recv_until(Instant deadline) {
  // The deadline is on the application's clock; the channel waits on the system's.
  const Duration left = std::max(Duration::zero(), deadline - app_.clock->now());
  return app_.brush.worker.recv_until(MonotonicClock::now() + left);
}

void AppBrushReplyHost::commit_stroke(const render::PendingStrokeCommit& commit, paint::StrokeEnd end) {
  commit_finished_stroke(app_, commit, std::move(end));
}

void AppBrushReplyHost::restart_worker(bool stroke_lost) { restart_brush_worker_after_stop(app_, stroke_lost); }

Status rewrite_active_layer_tiles(render::StrokeCommitContext& ctx, std::span<const std::uint64_t> indices,
                                  const TileRewrite& rewrite) {
  if (indices.empty()) return ok_status();
  if (Status h = ctx.tiles.health(); !h) return h.error();
  document::Layer& layer = ctx.doc.layers.at(ctx.doc.active_layer);
  auto before = document::snapshot_tiles_at_indices(ctx.tiles, layer.pixels.slots, indices);
  if (!before) return std::move(before).error();
  std::vector<std::pair<std::uint64_t, document::WritableTile>> rewritten;
  rewritten.reserve(before->size());
  for (const document::TileSnapshotItem& item : *before) {
    if (item.slot >= layer.pixels.slots.size()) continue;
    std::vector<std::uint8_t> px = item.bytes ? document::unpack_tile_or_zero_fill(*item.bytes)
                                              : std::vector<std::uint8_t>(document::kTileBytes, 0);
    rewrite(item.slot, px);
    rewritten.emplace_back(item.slot, ctx.tiles.tile_from_rgba_bytes(px));
  }
  const std::uint64_t layer_id = layer.id;
  document::push_history_entry(ctx.history, document::HistoryEntry(document::entry::LayerTiles{
                                                layer_id, ctx.current_frame, std::move(*before)}));
  std::vector<std::uint64_t> changed;
  for (auto& [index, tile] : rewritten) {
    changed.push_back(index);
    document::put_grid_tile(layer.pixels, index, std::move(tile));
  }
  ctx.doc.revision += 1;
  render::mark_canvas_tiles_dirty(ctx.invalidation, changed, ctx.hooks.invalidation);
  render::mark_layer_tiles_dirty(ctx.invalidation.layer_changed_tiles,
                                 render::CanvasSize{ctx.canvas.width, ctx.canvas.height}, layer_id, changed);
  if (ctx.hooks.notify_layer_pixels_changed) ctx.hooks.notify_layer_pixels_changed(layer_id, changed, false);
  return ok_status();
}

Result<render::TileCopies> prepare_erased_tile_copies(render::StrokeCommitContext& ctx,
                                                              std::size_t layer_index,
                                                              const std::vector<StrokeTileCommit>& tiles,
                                                              float opacity) {
  if (Status h = ctx.tiles.health(); !h) return h.error();
  const document::Layer& layer = ctx.doc.layers.at(layer_index);
  const float amount = std::clamp(opacity, 0.0f, 1.0f);
  // Only tiles the layer holds have anything to erase.
  std::vector<std::uint64_t> held;
  std::vector<const StrokeTileCommit*> strokes;
  for (const StrokeTileCommit& t : tiles) {
    if (t.index < layer.pixels.slots.size() && layer.pixels.slots[t.index]) {
      held.push_back(t.index);
      strokes.push_back(&t);
    }
  }
  render::TileCopies out;
  if (held.empty()) return out;
  auto before = document::snapshot_tiles_at_indices(ctx.tiles, layer.pixels.slots, held);
  if (!before) return std::move(before).error();
  for (const document::TileSnapshotItem& item : *before) {
    const auto it = std::find(held.begin(), held.end(), item.slot);
    if (it == held.end() || !item.bytes) continue;
    const StrokeTileCommit& stroke = *strokes[static_cast<std::size_t>(it - held.begin())];
    std::vector<std::uint8_t> px = document::unpack_tile_or_zero_fill(*item.bytes);
    for (std::size_t i = 0; i + 3 < px.size() && i + 3 < stroke.rgba.size(); i += 4) {
      const float cover = stroke.rgba[i + 3] / 255.0f * amount;
      if (cover <= 0.0f) continue;
      render::Rgba c = render::decode_page_texel(&px[i]);
      const float k = 1.0f - cover;
      render::encode_page_texel({c.r * k, c.g * k, c.b * k, c.a * k}, &px[i]);
    }
    out.replacements.emplace_back(item.slot, ctx.tiles.tile_from_rgba_bytes(px));
  }
  out.previous = std::move(*before);
  return out;
}

Status erase_stroke_tiles_from_active_layer(render::StrokeCommitContext& ctx,
                                            const std::vector<StrokeTileCommit>& tiles, float opacity) {
  if (tiles.empty()) return ok_status();
  auto prepared = prepare_erased_tile_copies(ctx, ctx.doc.active_layer, tiles, opacity);
  if (!prepared) return prepared.error();
  render::install_prepared_tile_copies(ctx, ctx.doc.active_layer, std::move(*prepared));
  return ok_status();
}


}  // namespace tamsel::app
