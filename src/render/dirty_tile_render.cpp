#include "render/dirty_tile_render.h"

#include <algorithm>
#include <unordered_set>

#include "common/panic.h"
#include "render/render_into_tile.h"
#include "render/tile_grid_cell.h"

namespace tamsel::render {
namespace {

float flag_value(bool on) { return on ? 1.0f : 0.0f; }

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

}  // namespace

bool replace_dirty_render_key(std::optional<DirtyRenderKey>& stored, const DirtyRenderKey& current) {
  const bool clear = stored.has_value() && *stored != current;
  stored = current;
  return clear;
}

ActiveLayerTileUniform active_layer_tile_uniform(const ActiveLayerValues& v, std::uint64_t tile_index) {
  if (v.canvas_width == 0 || v.canvas_height == 0) panic("dirty tile uniform on an empty canvas");
  const TileGridCell cell = render_tile_grid_cell(tile_index, (std::uint64_t(v.canvas_width) + 255) / 256, 256, 256);
  const float fx = 256.0f / float(v.canvas_width);
  const float fy = 256.0f / float(v.canvas_height);
  ActiveLayerTileUniform u;
  u.layer_blend_code = blend_code_of_mode(v.layer_blend_mode);
  u.layer_opacity = v.layer_opacity;
  u.erasing = flag_value(v.erasing);
  u.selection_present = flag_value(v.selection_present);
  u.tile_origin[0] = float(cell.column) * fx;
  u.tile_origin[1] = float(cell.row) * fy;
  u.tile_size[0] = fx;
  u.tile_size[1] = fy;
  u.stroke_opacity = v.stroke_opacity;
  u.transparency_locked = flag_value(v.transparency_locked);
  u.clips_with_base = flag_value(v.clips_with_base);
  u.mask_enabled = flag_value(v.mask_enabled);
  u.stroke_into_mask = flag_value(v.stroke_into_mask);
  // The mask commit always lays the stroke on as Normal; so does its preview.
  u.stroke_blend_code =
      v.erasing || v.vector_stroke_layer || v.stroke_into_mask ? 0 : blend_code_of_mode(v.stroke_blend_mode);
  u.smudge_results = flag_value(v.smudge_results);
  return u;
}

LayerDrawParams layer_draw_params(std::uint8_t blend_mode, float layer_opacity, std::optional<float> animated_opacity,
                                  bool clips_with_base, bool mask_enabled) {
  LayerDrawParams p;
  p.blend_code = blend_code_of_mode(blend_mode);
  p.opacity = layer_opacity * animated_opacity.value_or(1.0f);
  p.clips_with_base = flag_value(clips_with_base);
  p.mask_enabled = flag_value(mask_enabled);
  return p;
}

std::vector<std::uint64_t> expand_for_live_filter(std::span<const std::uint64_t> tiles, std::uint64_t tiles_per_row,
                                                  std::uint64_t tile_count) {
  std::vector<std::uint64_t> out;
  if (tiles_per_row == 0) return out;
  const std::uint64_t rows = (tile_count + tiles_per_row - 1) / tiles_per_row;
  std::unordered_set<std::uint64_t> seen;
  for (const std::uint64_t i : tiles) {
    if (i >= tile_count) continue;
    const std::uint64_t c = i % tiles_per_row, r = i / tiles_per_row;
    for (std::uint64_t rr = r > 0 ? r - 1 : 0; rr <= std::min(r + 1, rows - 1); ++rr) {
      for (std::uint64_t cc = c > 0 ? c - 1 : 0; cc <= std::min(c + 1, tiles_per_row - 1); ++cc) {
        const std::uint64_t j = rr * tiles_per_row + cc;
        if (j < tile_count && seen.insert(j).second) out.push_back(j);
      }
    }
  }
  return out;
}

std::uint64_t dirty_render_batch_size(std::uint64_t capacity, std::uint64_t layer_count, std::uint64_t extra_demand,
                                      bool live_filter) {
  if (live_filter) return 1;
  const std::uint64_t base = saturating_add(layer_count > UINT64_MAX / 2 ? UINT64_MAX : 2 * layer_count, 32);
  const std::uint64_t need = saturating_add(base, extra_demand);
  if (need > capacity) return 1;
  return std::max<std::uint64_t>(1, std::min<std::uint64_t>(capacity / need, 16));
}

void mark_level_dirty_tiles(std::vector<std::vector<std::uint8_t>>& levels, std::span<const std::uint64_t> tiles) {
  for (auto& level : levels) {
    for (const std::uint64_t j : tiles)
      if (j < level.size()) level[j] = 1;
  }
}

}  // namespace tamsel::render
