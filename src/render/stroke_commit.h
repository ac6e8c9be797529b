#pragma once
// Stroke tile commit: when a stroke (or a fill, a committed selection shape,
// a vector brush stroke) ends, each canvas tile it touched in the active
// layer, or in its mask, is replaced by a new tile holding the old pixels with
// the stroke composited on the GPU (render into tile), the old tiles go into
// one history entry, and the layers that depend on the changed layer are told.
//
// Tiles are never edited in place: the old tiles stay untouched as the undo
// state. A commit either installs every new tile or changes nothing: a failed
// health check, readback, residency or history record leaves the layer, its
// mask, the history and the canvas marks as they were.
//
// UI thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "common/clock.h"
#include "common/result.h"
#include "document/document.h"
#include "document/edit_history.h"
#include "render/canvas_invalidation.h"
#include "render/gpu_tile_device.h"
#include "render/render_into_tile.h"

namespace tamsel::render {

// Steps of other areas that a commit runs; an unset one is skipped.
struct StrokeCommitHooks {
  // Clone layers, generated effect layers and live effects follow a pixel change.
  std::function<void(std::uint64_t layer_id, std::span<const std::uint64_t> tiles, bool mask)>
      notify_layer_pixels_changed;
  // A mask commit turns the layer's vector mask into pixels first.
  std::function<void(document::Layer& layer)> convert_vector_mask_to_pixels;
  // The steps of `propagate_layer_pixel_change`.
  std::function<void(std::uint64_t layer_id)> make_generated_layer_independent;
  std::function<void(std::uint64_t layer_id)> queue_layer_effects_refresh;
  std::function<void(std::uint64_t clone_layer_id)> queue_clone_layer_refresh;
  std::function<void(std::uint64_t layer_id)> invalidate_dependent_layer_caches;
  InvalidationHooks invalidation;
};

// What a commit works on: the document, its history and tile store, the
// render-into-tile resources with a bind group over the stroke's canvas-space
// source, and the canvas marks.
struct StrokeCommitContext {
  document::Document& doc;
  document::EditHistory& history;
  GpuTileDevice& tiles;
  gpu::Queue queue;
  gpu::Device device;
  const TileRenderResources& render;
  gpu::BindGroup stroke_source;
  TileRenderCanvas canvas;
  CanvasInvalidation& invalidation;
  StrokeCommitHooks hooks;
  Instant now{};
  // The user edits masks rather than pixels, and the active layer's mask-edit flag.
  bool mask_editing_mode = false;
  bool active_layer_mask_edit = false;
  // The stroke's blend mode (0..30), recorded when the stroke started; it
  // composites with `blend_code_of_mode` of it.
  std::uint8_t stroke_blend_mode = 0;
  std::uint32_t current_frame = 0;
  // Fills clip to the selection; strokes arrive clipped already.
  bool selection_clip = false;
};

// Tiles composited per submission of a pixel commit.
inline constexpr std::size_t kCommitBatchTiles = 16;

// The mask when mask editing is on and the active layer's mask is being
// edited, else the pixels; opacity 1.
Status commit_stroke_tiles_to_active_target(StrokeCommitContext& ctx, std::span<const std::uint64_t> tiles);
// Into the active layer's mask; `mode` as for render into tile (0 blends).
Status commit_mask_stroke_tiles(StrokeCommitContext& ctx, std::span<const std::uint64_t> tiles, float opacity,
                                std::uint8_t mode);
// Into the active layer's pixels, as one `LayerTiles` history entry.
Status record_active_layer_tile_edit(StrokeCommitContext& ctx, std::span<const std::uint64_t> tiles,
                                     float opacity);

// Tiles composited per submission of a pixel commit: kCommitBatchTiles, but
// never more than the tile store has slots (1 when it reports none), so that
// a batch never needs more resident slots than the cache holds.
std::size_t commit_batch_size(std::uint64_t tile_slot_capacity);

// Copies the listed slots of a layer (blank for an empty slot) and draws the
// source into each copy on the GPU with `options` (its uniform slot is the
// tile's place in its batch), in submissions of `commit_batch_size`. Indices
// outside the grid and repeats are left out. The layer is not changed; on a
// failure nothing of the batch in progress is submitted.
Result<TileCopies> prepare_tile_copies(StrokeCommitContext& ctx, std::size_t layer_index,
                                       std::span<const std::uint64_t> tiles, TileRenderOptions options);
// The blending form: mode 0 with the context's selection clip.
Result<TileCopies> prepare_tile_copies(StrokeCommitContext& ctx, std::size_t layer_index,
                                       std::span<const std::uint64_t> tiles, float opacity,
                                       bool lock_transparency, std::uint32_t blend_code);

// Installs prepared copies into the layer's pixels: the old tiles go into one
// `LayerTiles` history entry, the document's revision rises, the tiles are
// marked for redraw and the layer's followers are told. Answers the tiles
// installed (none when there were no copies: nothing is recorded).
std::vector<std::uint64_t> install_prepared_tile_copies(StrokeCommitContext& ctx, std::size_t layer_index,
                                                        TileCopies prepared);

// A layer's pixels changed: timelapse, thumbnails and the layers that depend on it.
void propagate_layer_pixel_change(StrokeCommitContext& ctx, std::uint64_t layer_id, bool queue_effects);

// The recent colours, most recent first, at most 24.
inline constexpr std::size_t kRecentColorLimit = 24;
using RecentColor = std::array<std::uint8_t, 3>;
// Puts the colour (its low 24 bits, 0xRRGGBB) first, removing its other
// occurrences; answers the new length.
std::size_t push_recent_color(std::vector<RecentColor>& recent, std::uint32_t color);

}  // namespace tamsel::render
