#include "render/canvas_invalidation.h"

#include <algorithm>
#include <cmath>

#include "common/panic.h"

namespace tamsel::render {
namespace {

// Step 1 of every invalidation: the eyedropper samples the old pixels no more.
void drop_color_pick_snapshot(CanvasInvalidation& state, const InvalidationHooks& hooks) {
  if (!state.color_pick_snapshot) return;
  state.color_pick_snapshot.reset();
  if (hooks.save_gradient_settings_if_changed) hooks.save_gradient_settings_if_changed();
}

// Steps 3 to 6: revision, timelapse, flattened image, frame textures, preview damage.
void finish_invalidation(CanvasInvalidation& state, const InvalidationHooks& hooks) {
  state.canvas_revision += 1;
  state.timelapse_canvas_changed = true;
  state.flattened_image_cache.reset();
  if (!state.keep_frame_textures) clear_frame_texture_cache(state.frame_texture_cache);
  if (hooks.refresh_preview_damage_bounds) hooks.refresh_preview_damage_bounds();
}

}  // namespace

void reset_canvas_invalidation(CanvasInvalidation& state, std::uint32_t width, std::uint32_t height) {
  state.canvas_width = width;
  state.canvas_height = height;
  state.canvas_dirty_tiles.assign(document::canvas_grid_size(width, height).tile_count, 1);
}

std::vector<std::uint64_t> tile_indices_in_rect_on_grid(std::uint64_t x0, std::uint64_t y0, std::uint64_t x1,
                                                        std::uint64_t y1, std::uint64_t tiles_x,
                                                        std::uint64_t tiles_y) {
  std::vector<std::uint64_t> out;
  // An empty grid has no tile to name (clamping to index 0 would name one).
  if (tiles_x == 0 || tiles_y == 0) return out;
  const std::uint64_t last_col = tiles_x - 1;
  const std::uint64_t last_row = tiles_y - 1;
  const std::uint64_t c0 = std::min(x0 >> 8, last_col), c1 = std::min(x1 >> 8, last_col);
  const std::uint64_t r0 = std::min(y0 >> 8, last_row), r1 = std::min(y1 >> 8, last_row);
  if (r1 < r0 || c1 < c0) return out;
  out.reserve((r1 - r0 + 1) * (c1 - c0 + 1));
  for (std::uint64_t r = r0; r <= r1; ++r)
    for (std::uint64_t c = c0; c <= c1; ++c) out.push_back(r * tiles_x + c);
  return out;
}

std::vector<std::uint64_t> tile_indices_for_canvas_rect(std::uint32_t width, std::uint32_t height, std::uint64_t x0,
                                                        std::uint64_t y0, std::uint64_t x1, std::uint64_t y1) {
  const std::uint64_t tiles_x = (std::uint64_t(width) + 255) / 256;
  const std::uint64_t tiles_y = (std::uint64_t(height) + 255) / 256;
  return tile_indices_in_rect_on_grid(x0, y0, x1, y1, tiles_x, tiles_y);
}

void mark_canvas_tiles_dirty(CanvasInvalidation& state, std::span<const std::uint64_t> indices,
                             const InvalidationHooks& hooks) {
  if (indices.empty()) return;
  drop_color_pick_snapshot(state, hooks);
  auto& map = state.canvas_dirty_tiles;
  for (const std::uint64_t i : indices) {
    if (i >= map.size()) panic("canvas tile index inside the render marks");
    map[i] = 1;
  }
  const std::uint64_t margin = (std::uint64_t(state.effect_margin_px) + 255) >> 8;
  if (margin > 0) {
    const document::GridSize grid = document::canvas_grid_size(state.canvas_width, state.canvas_height);
    const std::uint64_t tiles_x = grid.columns;
    const std::uint64_t total = grid.tile_count;
    const std::uint64_t last_col = tiles_x > 0 ? tiles_x - 1 : 0;
    const std::uint64_t rows = tiles_x > 0 ? (total + tiles_x - 1) / tiles_x : 0;
    const std::uint64_t last_row = rows > 0 ? rows - 1 : 0;
    for (const std::uint64_t i : indices) {
      const std::uint64_t c = tiles_x > 0 ? i % tiles_x : 0;
      const std::uint64_t r = tiles_x > 0 ? i / tiles_x : 0;
      // The square of side 2m + 1 clipped to the grid; it never wraps into the next row.
      for (std::uint64_t rr = r > margin ? r - margin : 0; rr <= std::min(r + margin, last_row); ++rr) {
        for (std::uint64_t cc = c > margin ? c - margin : 0; cc <= std::min(c + margin, last_col); ++cc) {
          const std::uint64_t index = rr * tiles_x + cc;
          if (index < total && index < map.size()) map[index] = 1;
        }
      }
    }
  }
  finish_invalidation(state, hooks);
}

void apply_pending_dirty_rect(CanvasInvalidation& state, std::optional<paint::DirtyRect>& pending_dirty_rect,
                              const InvalidationHooks& hooks) {
  state.damage_bounds = DamageBounds{};
  const std::optional<paint::DirtyRect> rect = std::exchange(pending_dirty_rect, std::nullopt);
  if (!rect) return;
  const auto indices =
      tile_indices_for_canvas_rect(state.canvas_width, state.canvas_height, rect->x0, rect->y0, rect->x1, rect->y1);
  mark_canvas_tiles_dirty(state, indices, hooks);
}

void invalidate_canvas_after_edit(CanvasInvalidation& state, const InvalidationHooks& hooks) {
  drop_color_pick_snapshot(state, hooks);
  std::fill(state.canvas_dirty_tiles.begin(), state.canvas_dirty_tiles.end(), std::uint8_t{1});
  finish_invalidation(state, hooks);
}

void clear_frame_texture_cache(FrameTextureCache& cache) {
  cache.lru.clear();
  cache.total_bytes = 0;
  cache.textures.clear();
}

void note_layer_changed(CanvasInvalidation& state, std::uint64_t layer_id, Instant now,
                        const InvalidationHooks& hooks) {
  state.timelapse_layers_changed = true;
  state.last_edit_time = now;
  state.layer_changed_tiles[layer_id] = WholeLayer{};
  state.thumbnails_stale = true;
  if (hooks.reset_timeline_preview_state) hooks.reset_timeline_preview_state();
}

void mark_active_layer_changed(CanvasInvalidation& state, const document::Document& doc, Instant now,
                               const InvalidationHooks& hooks) {
  if (doc.active_layer >= doc.layers.size()) panic("active layer inside the layer list");
  note_layer_changed(state, doc.layers[doc.active_layer].id, now, hooks);
}

bool has_pending_canvas_edit(const PendingCanvasEdits& edits) {
  if (edits.pending != 0) return true;
  if (edits.crop_tool_active && edits.crop_rect) {
    const auto& r = *edits.crop_rect;
    const float edges[4] = {0.0f, 0.0f, float(edits.canvas_width), float(edits.canvas_height)};
    for (int i = 0; i < 4; ++i) {
      // A NaN edge counts as moved: the comparison below is false for it.
      if (!(std::fabs(r[i] - edges[i]) <= 0.5f)) return true;
    }
  }
  return edits.stroke_in_progress;
}

}  // namespace tamsel::render
