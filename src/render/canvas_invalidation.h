#pragma once
// Which canvas tiles must be composed again, and the caches an edit makes
// stale. Every edit of the open document ends here: the whole canvas
// (`invalidate_canvas_after_edit`) or a region (`mark_canvas_tiles_dirty`,
// `apply_pending_dirty_rect`). Nothing here renders: the full render consumes
// `canvas_dirty_tiles`, the dirty-tile render follows `damage_bounds`.
//
// The canvas tile grid: ceil(W / 256) columns by ceil(H / 256) rows, tile
// index = row x columns + column (the grid of document::canvas_grid_size).
//
// UI thread only (the record belongs to the application state). Releasing a
// cached image or texture only drops this record's reference: a worker that
// still holds it keeps it.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/clock.h"
#include "common/thumbnail_textures.h"
#include "document/document.h"
#include "gpu/device.h"
#include "paint/stamp_kernels.h"
#include "render/layer_readback.h"

namespace tamsel::render {

// The damage of live previews: while tracking is on, the per-frame update
// takes the rectangle (inclusive canvas pixels) out each frame and re-renders
// the tiles under it.
struct DamageBounds {
  bool tracking = false;
  std::optional<paint::DirtyRect> rect;
};

// The animation playback cache: an LRU list of (frame key, byte size), the
// byte total and the textures by frame key.
struct FrameTextureCache {
  struct Entry {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    gpu::Texture texture;
  };
  std::vector<std::pair<std::uint32_t, std::uint64_t>> lru;
  std::uint64_t total_bytes = 0;
  std::unordered_map<std::uint32_t, Entry> textures;
};

// The eyedropper's sampling snapshot: its pixels and the GPU objects it read them through.
struct ColorPickSnapshot {
  std::vector<std::uint8_t> pixels;
  gpu::Texture texture;
  gpu::Buffer buffer;
};

// Steps of other areas that invalidation runs; an unset one is skipped.
struct InvalidationHooks {
  // Runs when an invalidation released the eyedropper's snapshot.
  std::function<void()> save_gradient_settings_if_changed;
  // Last step of every invalidation.
  std::function<void()> refresh_preview_damage_bounds;
  // When a layer changed.
  std::function<void()> reset_timeline_preview_state;
};

struct CanvasInvalidation {
  std::uint32_t canvas_width = 0;
  std::uint32_t canvas_height = 0;
  // One byte per canvas tile: 1 = compose this tile again. All set whenever
  // the canvas resources are rebuilt (`reset_canvas_invalidation`).
  std::vector<std::uint8_t> canvas_dirty_tiles;
  DamageBounds damage_bounds;
  // +1 on every invalidation (the onion-skin cache keys on it).
  std::uint64_t canvas_revision = 0;
  bool timelapse_canvas_changed = false;
  bool timelapse_layers_changed = false;
  // The committed document flattened (`flattened_canvas_image`): RGBA8 rows of
  // the canvas size, kept until the next invalidation or canvas rebuild; images
  // handed out stay valid.
  std::shared_ptr<const std::vector<std::uint8_t>> flattened_image_cache;
  // While set, invalidation keeps `frame_texture_cache` (playback stepping,
  // frame navigation and the other callers that only change the shown frame).
  bool keep_frame_textures = false;
  FrameTextureCache frame_texture_cache;
  std::optional<ColorPickSnapshot> color_pick_snapshot;
  // The largest pixel reach of the visible layers' live effects.
  std::uint32_t effect_margin_px = 0;
  std::optional<Instant> last_edit_time;
  // The next frame drops the layer thumbnails.
  bool thumbnails_stale = false;
  TileChangeMap layer_changed_tiles;
};

// Sizes the record for a canvas of width x height and sets every tile's byte
// (the canvas resources were rebuilt).
void reset_canvas_invalidation(CanvasInvalidation& state, std::uint32_t width, std::uint32_t height);

// The indices of the tiles under an inclusive pixel rectangle on a grid of
// tiles_x by tiles_y, row by row, left to right; coordinates past the grid
// are clamped to its last column and row.
std::vector<std::uint64_t> tile_indices_in_rect_on_grid(std::uint64_t x0, std::uint64_t y0, std::uint64_t x1,
                                                        std::uint64_t y1, std::uint64_t tiles_x,
                                                        std::uint64_t tiles_y);
// The same on the grid of a width x height canvas.
std::vector<std::uint64_t> tile_indices_for_canvas_rect(std::uint32_t width, std::uint32_t height, std::uint64_t x0,
                                                        std::uint64_t y0, std::uint64_t x1, std::uint64_t y1);

// Marks the listed tiles and their effect-margin neighbourhood (a square of
// 2m + 1 tiles, m = ceil(effect_margin_px / 256), clipped to the grid) and
// runs the invalidation steps. An empty list does nothing at all. An index
// outside the map stops the process (a caller fault).
void mark_canvas_tiles_dirty(CanvasInvalidation& state, std::span<const std::uint64_t> indices,
                             const InvalidationHooks& hooks = {});
// Ends damage tracking and marks the tiles under the pending rectangle, which
// is taken out: the inclusive canvas pixel bounds that tools grew during the
// stroke or gesture (the brush's is LiveStrokeState::pending_dirty_rect).
void apply_pending_dirty_rect(CanvasInvalidation& state, std::optional<paint::DirtyRect>& pending_dirty_rect,
                              const InvalidationHooks& hooks = {});
// Marks every tile and runs the invalidation steps.
void invalidate_canvas_after_edit(CanvasInvalidation& state, const InvalidationHooks& hooks = {});
void clear_frame_texture_cache(FrameTextureCache& cache);

// The active layer changed: its whole layer counts as changed for thumbnails
// and dependants, and the timelapse notes it. An active index outside the
// layer list stops the process.
void mark_active_layer_changed(CanvasInvalidation& state, const document::Document& doc, Instant now,
                               const InvalidationHooks& hooks = {});
// The same for any layer by id (the part every pixel change of a layer shares).
void note_layer_changed(CanvasInvalidation& state, std::uint64_t layer_id, Instant now,
                        const InvalidationHooks& hooks);

// ---- whether a modal canvas edit is pending

// The pending states that count, besides the crop rectangle and the stroke.
enum class PendingCanvasEdit : std::uint32_t {
  edit_transform = 1u << 0,
  ruler_or_guide = 1u << 1,
  mesh_warp = 1u << 2,
  liquefy = 1u << 3,
  text_layer_edit = 1u << 4,
  selection_shape = 1u << 5,
  pen_path = 1u << 6,
  hand_drawn_path = 1u << 7,
  vector_gesture = 1u << 8,  // a gesture point list whose gesture is not finished
  object_handle_drag = 1u << 9,
  artboard_drag = 1u << 10,
  object_transform_drag = 1u << 11,
  shape_drawing = 1u << 12,
  object_drag_preview = 1u << 13,
  vector_text_edit = 1u << 14,
  object_lasso = 1u << 15,
  width_tool_drag = 1u << 16,
  anchor_drag = 1u << 17,
  gradient_drag = 1u << 18,
  anchor_or_shape_edit = 1u << 19,
  knife_gesture = 1u << 20,
  vector_eraser_stroke = 1u << 21,
  shape_builder_gesture = 1u << 22,
  vector_brush_path = 1u << 23,
  vector_mask_edit = 1u << 24,
  comic_panel_drag = 1u << 25,
};

struct PendingCanvasEdits {
  std::uint32_t pending = 0;  // PendingCanvasEdit bits
  bool crop_tool_active = false;
  // left, top, right, bottom of the crop rectangle (canvas pixels).
  std::optional<std::array<float, 4>> crop_rect;
  std::uint32_t canvas_width = 0;
  std::uint32_t canvas_height = 0;
  // A brush or vector brush stroke is drawn or waits for the worker's end.
  bool stroke_in_progress = false;
};

// True while a modal canvas session or gesture is open: any pending state, a
// crop rectangle with an edge more than 0.5 pixel away from the canvas edge, or
// a stroke in progress.
bool has_pending_canvas_edit(const PendingCanvasEdits& edits);

}  // namespace tamsel::render
