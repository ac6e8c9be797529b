#pragma once
// The dirty-tile canvas render's own inputs: while a stroke or a Transform,
// Mesh Warp or Liquefy preview is live, the tiles under the damage bounds are
// composed every frame with the live state mixed in. This header holds what
// that render computes before it walks the layer stack: its bind-cache key,
// the per-tile uniform of the active layer and the live stroke, the draw
// uniform of a session layer, the tile list under a live filter, the batch
// size and the reduced-level marks.
//
// Pure functions; the render itself runs on the UI thread.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tamsel::render {

// The validity key of the dirty render's bind-group cache: the cache is
// emptied whenever any field differs from the stored key.
struct DirtyRenderKey {
  std::uint64_t document_revision = 0;
  std::uint64_t page_generation = 0;
  std::uint64_t active_layer_index = 0;
  std::uint64_t preview_revision = 0;
  std::uint32_t canvas_width = 0;
  std::uint32_t canvas_height = 0;
  std::uint8_t session_flag = 0;  // a Transform, Mesh Warp or Liquefy session, or live Mesh Warp outputs
  friend bool operator==(const DirtyRenderKey&, const DirtyRenderKey&) = default;
};

// Stores `current` and answers true when the cache must be emptied: a key
// was stored before and differs. The first key after the full render emptied
// the cache (none stored) is stored without counting a clear.
bool replace_dirty_render_key(std::optional<DirtyRenderKey>& stored, const DirtyRenderKey& current);

// The active layer's and the live stroke's values for every tile of one call.
struct ActiveLayerValues {
  std::uint8_t layer_blend_mode = 0;  // stored mode 0..30
  float layer_opacity = 1.0f;         // stored, without animation keys
  bool erasing = false;
  bool selection_present = false;
  float stroke_opacity = 1.0f;
  bool transparency_locked = false;
  bool clips_with_base = false;
  bool mask_enabled = false;           // has a mask and it is enabled
  bool stroke_into_mask = false;
  std::uint8_t stroke_blend_mode = 0;  // stored mode; ignored while erasing, on a vector-stroke layer or into the mask
  bool vector_stroke_layer = false;
  bool smudge_results = false;
  std::uint32_t canvas_width = 0;
  std::uint32_t canvas_height = 0;
};

// 64 bytes, one per rendered tile, in a 256-byte uniform slot.
struct ActiveLayerTileUniform {
  std::uint32_t layer_blend_code = 0;
  float layer_opacity = 0;
  float erasing = 0;
  float selection_present = 0;
  float tile_origin[2] = {0, 0};  // (column x 256 / W, row x 256 / H)
  float tile_size[2] = {0, 0};    // (256 / W, 256 / H)
  float stroke_opacity = 0;
  float transparency_locked = 0;
  float clips_with_base = 0;
  float mask_enabled = 0;
  float stroke_into_mask = 0;
  std::uint32_t stroke_blend_code = 0;
  float smudge_results = 0;
  std::uint32_t reserved = 0;
};
static_assert(sizeof(ActiveLayerTileUniform) == 64);

// The uniform of one tile; the canvas width must not be 0.
ActiveLayerTileUniform active_layer_tile_uniform(const ActiveLayerValues& values, std::uint64_t tile_index);

// 32 bytes: the draw uniform that each layer of a Transform, Mesh Warp or
// Liquefy session owns.
struct LayerDrawParams {
  std::uint32_t blend_code = 0;
  float opacity = 0;  // layer opacity x animated opacity
  float clips_with_base = 0;
  std::uint32_t reserved0 = 0;
  float mask_enabled = 0;
  std::uint32_t reserved1[3] = {0, 0, 0};
};
static_assert(sizeof(LayerDrawParams) == 32);

// `animated_opacity` is the key tracks' opacity at the current frame when
// the animation workspace shows two or more frames and the layer has tracks
// that give a value; none counts as 1.
LayerDrawParams layer_draw_params(std::uint8_t blend_mode, float layer_opacity, std::optional<float> animated_opacity,
                                  bool clips_with_base, bool mask_enabled);

// The tiles of a list under a live filter: each listed tile below
// `tile_count` brings its 3 x 3 neighbourhood (clipped to the grid), in list
// order, each tile once.
std::vector<std::uint64_t> expand_for_live_filter(std::span<const std::uint64_t> tiles, std::uint64_t tiles_per_row,
                                                  std::uint64_t tile_count);

// Tiles per submission: 1 with a live filter; else min(capacity / need, 16)
// with need = 2 x layers + 32 + extra demand, and 1 when need exceeds capacity.
std::uint64_t dirty_render_batch_size(std::uint64_t capacity, std::uint64_t layer_count, std::uint64_t extra_demand,
                                      bool live_filter);

// Sets entry j of every reduced-level map for each listed j inside it (before
// any tile is drawn, so presentation rebuilds those levels even after a failure).
void mark_level_dirty_tiles(std::vector<std::vector<std::uint8_t>>& levels, std::span<const std::uint64_t> tiles);

}  // namespace tamsel::render
