#include "render/stroke_commit.h"

#include <algorithm>

#include "common/panic.h"
#include "document/history_recorders.h"
#include "document/tile_snapshots.h"
#include "render/tile_copy_draw.h"

namespace tamsel::render {
namespace {

using document::TileRef;
using document::WritableTile;

// Draws the stroke source into one tile with the options.
TileSlotDraw stroke_draw(StrokeCommitContext& ctx, TileRenderOptions options) {
  return [&ctx, options](gpu::CommandEncoder& encoder, const TileRenderTarget& target, std::size_t slot) mutable {
    options.uniform_slot = slot;
    render_into_tile(ctx.queue, ctx.render, ctx.canvas, encoder, ctx.stroke_source, target, options);
  };
}

// Composites the stroke into each new tile, `batch` tiles per submission.
Status composite_stroke_into_tiles(StrokeCommitContext& ctx,
                                   std::span<const std::pair<std::uint64_t, WritableTile>> tiles,
                                   TileRenderOptions options, std::size_t batch) {
  return draw_into_tiles(ctx.tiles, ctx.device, ctx.queue, tiles, batch, stroke_draw(ctx, options));
}

const document::Layer& active_layer_of(const document::Document& doc) {
  if (doc.active_layer >= doc.layers.size()) panic("active layer inside the layer list");
  return doc.layers[doc.active_layer];
}

}  // namespace

Status commit_stroke_tiles_to_active_target(StrokeCommitContext& ctx, std::span<const std::uint64_t> tiles) {
  const document::Layer& layer = active_layer_of(ctx.doc);
  if (ctx.mask_editing_mode && layer.mask && ctx.active_layer_mask_edit)
    return commit_mask_stroke_tiles(ctx, tiles, 1.0f, 0);
  return record_active_layer_tile_edit(ctx, tiles, 1.0f);
}

std::size_t commit_batch_size(std::uint64_t tile_slot_capacity) {
  if (tile_slot_capacity == 0) return 1;
  return static_cast<std::size_t>(std::min<std::uint64_t>(tile_slot_capacity, kCommitBatchTiles));
}

Result<TileCopies> prepare_tile_copies(StrokeCommitContext& ctx, std::size_t layer_index,
                                       std::span<const std::uint64_t> tiles, TileRenderOptions options) {
  return draw_into_tile_copies(ctx.tiles, ctx.device, ctx.queue, ctx.doc.layers.at(layer_index).pixels.slots, tiles,
                               stroke_draw(ctx, options));
}

Result<TileCopies> prepare_tile_copies(StrokeCommitContext& ctx, std::size_t layer_index,
                                       std::span<const std::uint64_t> tiles, float opacity,
                                       bool lock_transparency, std::uint32_t blend_code) {
  TileRenderOptions options;
  options.opacity = opacity;
  options.preserve_transparency = lock_transparency;
  options.selection_clip = ctx.selection_clip;
  options.blend_code = blend_code;
  return prepare_tile_copies(ctx, layer_index, tiles, options);
}

Status record_active_layer_tile_edit(StrokeCommitContext& ctx, std::span<const std::uint64_t> tiles,
                                     float opacity) {
  if (tiles.empty()) return ok_status();
  const std::size_t layer_index = ctx.doc.active_layer;
  const document::Layer& layer = active_layer_of(ctx.doc);
  auto prepared = prepare_tile_copies(ctx, layer_index, tiles, opacity, layer.alpha_locked,
                                      blend_code_of_mode(ctx.stroke_blend_mode));
  if (!prepared) return prepared.error();
  install_prepared_tile_copies(ctx, layer_index, std::move(*prepared));
  return ok_status();
}

std::vector<std::uint64_t> install_prepared_tile_copies(StrokeCommitContext& ctx, std::size_t layer_index,
                                                        TileCopies prepared) {
  std::vector<std::uint64_t> changed;
  if (prepared.replacements.empty()) return changed;
  document::Layer& layer = ctx.doc.layers.at(layer_index);
  const std::uint64_t layer_id = layer.id;
  changed.reserve(prepared.replacements.size());
  for (const auto& [index, tile] : prepared.replacements) changed.push_back(index);
  document::push_history_entry(
      ctx.history, document::HistoryEntry(document::entry::LayerTiles{layer_id, ctx.current_frame,
                                                                      std::move(prepared.previous)}));
  // Install: the old tiles now live only in the history entry.
  for (auto& [index, tile] : prepared.replacements) document::put_grid_tile(layer.pixels, index, std::move(tile));
  ctx.doc.revision += 1;
  mark_canvas_tiles_dirty(ctx.invalidation, changed, ctx.hooks.invalidation);
  mark_layer_tiles_dirty(ctx.invalidation.layer_changed_tiles,
                         CanvasSize{ctx.canvas.width, ctx.canvas.height}, layer_id, changed);
  if (ctx.hooks.notify_layer_pixels_changed) ctx.hooks.notify_layer_pixels_changed(layer_id, changed, false);
  return changed;
}

Status commit_mask_stroke_tiles(StrokeCommitContext& ctx, std::span<const std::uint64_t> tiles, float opacity,
                                std::uint8_t mode) {
  const std::size_t layer_index = ctx.doc.active_layer;
  const document::Layer& layer = active_layer_of(ctx.doc);
  if (tiles.empty() || !(opacity > 0.0f) || !layer.mask) return ok_status();
  if (Status h = ctx.tiles.health(); !h) return h.error();

  const document::TileSlots& slots = layer.mask->slots;
  const std::vector<std::uint64_t> indices = tile_indices_in_grid(tiles, slots.size());
  std::vector<TileRef> existing;
  for (const std::uint64_t i : indices)
    if (slots[i]) existing.push_back(slots[i]);
  // One batch read before anything is rendered.
  auto snapshots = ctx.tiles.read_tiles_packed(existing);
  if (!snapshots) return snapshots.error();
  if (snapshots->size() != existing.size()) panic("one snapshot per mask tile");

  std::vector<std::pair<std::uint64_t, WritableTile>> commit;
  commit.reserve(indices.size());
  std::size_t next = 0;
  for (const std::uint64_t i : indices) {
    WritableTile tile;
    if (slots[i]) {
      tile = ctx.tiles.tile_from_packed_bytes((*snapshots)[next++]);
      if (!tile) panic("the cache supplied a valid packed mask tile");
    } else {
      tile = ctx.tiles.solid_color_tile({1.0, 1.0, 1.0, 1.0});  // a mask that hides nothing
    }
    commit.emplace_back(i, std::move(tile));
  }
  TileRenderOptions options;
  options.mode = mode;
  options.opacity = opacity;
  options.selection_clip = true;
  options.mask_target = true;
  // One submission per tile: the mask commit uses uniform slot 0 throughout.
  if (Status s = composite_stroke_into_tiles(ctx, commit, options, 1); !s) return s.error();

  if (Status s = document::record_mask_tiles_history(ctx.history, ctx.tiles, layer, indices); !s) return s.error();
  document::Layer& target = ctx.doc.layers[layer_index];
  if (ctx.hooks.convert_vector_mask_to_pixels) ctx.hooks.convert_vector_mask_to_pixels(target);
  for (auto& [index, tile] : commit) {
    if (target.mask && index < target.mask->slots.size()) target.mask->slots[index] = std::move(tile);
  }
  ctx.doc.revision += 1;
  mark_canvas_tiles_dirty(ctx.invalidation, indices, ctx.hooks.invalidation);
  if (ctx.hooks.notify_layer_pixels_changed) ctx.hooks.notify_layer_pixels_changed(target.id, indices, true);
  return ok_status();
}

void propagate_layer_pixel_change(StrokeCommitContext& ctx, std::uint64_t layer_id, bool queue_effects) {
  const StrokeCommitHooks& h = ctx.hooks;
  ctx.invalidation.timelapse_layers_changed = true;
  ctx.invalidation.last_edit_time = ctx.now;
  ctx.invalidation.layer_changed_tiles[layer_id] = WholeLayer{};
  if (h.make_generated_layer_independent) h.make_generated_layer_independent(layer_id);
  if (queue_effects && h.queue_layer_effects_refresh) h.queue_layer_effects_refresh(layer_id);
  if (h.queue_clone_layer_refresh) {
    for (const document::Layer& l : ctx.doc.layers) {
      if (l.clone_link && l.clone_link->source_id == layer_id) h.queue_clone_layer_refresh(l.id);
    }
  }
  if (h.invalidate_dependent_layer_caches) h.invalidate_dependent_layer_caches(layer_id);
  ctx.invalidation.thumbnails_stale = true;
  if (h.invalidation.reset_timeline_preview_state) h.invalidation.reset_timeline_preview_state();
}

std::size_t push_recent_color(std::vector<RecentColor>& recent, std::uint32_t color) {
  const RecentColor c{std::uint8_t(color >> 16), std::uint8_t(color >> 8), std::uint8_t(color)};
  if (!recent.empty() && recent.front() == c) return recent.size();
  std::erase(recent, c);
  recent.insert(recent.begin(), c);
  if (recent.size() > kRecentColorLimit) recent.resize(kRecentColorLimit);
  return recent.size();
}

}  // namespace tamsel::render
