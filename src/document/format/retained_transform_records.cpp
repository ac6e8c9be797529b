#include "document/format/retained_transform_records.h"

#include <memory>
#include <unordered_map>

#include "document/retained_transform.h"
#include "document/tile.h"

namespace tamsel::format {

namespace dm = tamsel::document;

namespace {

uint64_t add_saturating(uint64_t a, uint64_t b) {
  uint64_t out = 0;
  return __builtin_add_overflow(a, b, &out) ? UINT64_MAX : out;
}

dm::RetainedTransform retained_from_record(RetainedTransformData&& r) {
  dm::RetainedTransform t;
  t.source_pixels = std::move(r.source_pixels);
  t.source_rect = r.source_rect;
  t.fingerprint = r.result_fingerprint;
  t.original_tiles.reserve(r.replaced_tiles.size());
  for (auto& [slot, bytes] : r.replaced_tiles) t.original_tiles.emplace_back(slot, std::move(bytes));
  if (auto* affine = std::get_if<RetainedAffine>(&r.params)) {
    dm::RetainedAffineParams p;
    p.content_bounds = affine->bounds;
    p.pivot = {affine->pivot.first, affine->pivot.second};
    p.offset = {affine->offset.first, affine->offset.second};
    p.scale = {affine->scale.first, affine->scale.second};
    p.rotation = affine->rotation;
    p.mode = affine->mode;
    if (affine->corners) {
      std::array<std::array<float, 2>, 4> corners{};
      for (std::size_t i = 0; i < 4; ++i) corners[i] = {(*affine->corners)[i].first, (*affine->corners)[i].second};
      p.corners = corners;
    }
    t.params = p;
  } else {
    auto& warp = std::get<RetainedWarp>(r.params);
    dm::RetainedWarpParams p;
    p.bounds = {warp.bounds[0], warp.bounds[1], warp.bounds[2], warp.bounds[3]};
    p.columns = warp.columns;
    p.rows = warp.rows;
    p.points.reserve(warp.points.size());
    for (const auto& [x, y] : warp.points) p.points.push_back({x, y});
    t.params = std::move(p);
  }
  return t;
}

// The bytes the record takes once unpacked; known before anything is
// unpacked, so an oversized record allocates nothing.
uint64_t unpacked_size(const RetainedTransformData& r) {
  uint64_t bytes = 0;
  if (__builtin_mul_overflow(uint64_t{r.source_rect[2]} * r.source_rect[3], uint64_t{4}, &bytes)) bytes = UINT64_MAX;
  for (const auto& [slot, packed] : r.replaced_tiles) {
    if (packed) bytes = add_saturating(bytes, dm::kTileBytes);
  }
  if (const auto* warp = std::get_if<RetainedWarp>(&r.params)) {
    bytes = add_saturating(bytes, warp->points.size() > UINT64_MAX / 8 ? UINT64_MAX : 8 * warp->points.size());
  }
  return bytes;
}

}  // namespace

std::optional<RetainedTransformData> retained_record_from_transform(uint64_t layer_id,
                                                                    const dm::RetainedTransform& record) {
  RetainedTransformData r;
  r.layer_id = layer_id;
  r.source_rect = record.source_rect;
  r.source_pixels = record.source_pixels;
  r.result_fingerprint = record.fingerprint;
  r.replaced_tiles.reserve(record.original_tiles.size());
  for (const auto& [index, bytes] : record.original_tiles) {
    if (index > UINT32_MAX) return std::nullopt;
    r.replaced_tiles.emplace_back(static_cast<uint32_t>(index), bytes);
  }
  if (const auto* affine = std::get_if<dm::RetainedAffineParams>(&record.params)) {
    RetainedAffine a;
    a.bounds = affine->content_bounds;
    a.pivot = {affine->pivot[0], affine->pivot[1]};
    a.offset = {affine->offset[0], affine->offset[1]};
    a.scale = {affine->scale[0], affine->scale[1]};
    a.rotation = affine->rotation;
    a.mode = affine->mode;
    if (affine->corners) {
      std::array<std::pair<float, float>, 4> corners{};
      for (std::size_t i = 0; i < 4; ++i) corners[i] = {(*affine->corners)[i][0], (*affine->corners)[i][1]};
      a.corners = corners;
    }
    r.params = a;
  } else {
    const auto& warp = std::get<dm::RetainedWarpParams>(record.params);
    RetainedWarp w;
    w.bounds = {warp.bounds[0], warp.bounds[1], warp.bounds[2], warp.bounds[3]};
    w.columns = warp.columns;
    w.rows = warp.rows;
    w.points.reserve(warp.points.size());
    for (const auto& p : warp.points) w.points.emplace_back(p[0], p[1]);
    r.params = std::move(w);
  }
  return r;
}

void restore_retained_transforms(std::vector<dm::Layer>& layers, dm::EditHistory& history, const LayerIdIndex& index,
                                 uint32_t canvas_width, uint32_t canvas_height,
                                 std::vector<RetainedTransformData>&& records) {
  if (records.empty()) return;
  std::unordered_map<uint64_t, uint32_t> per_layer;
  for (const auto& r : records) ++per_layer[r.layer_id];
  const uint32_t tile_count = dm::canvas_tile_count(canvas_width, canvas_height);
  for (auto& r : records) {
    if (per_layer[r.layer_id] != 1) continue;
    if (const auto* affine = std::get_if<RetainedAffine>(&r.params); affine && affine->mode > 3) continue;
    if (unpacked_size(r) > dm::kRetainedTransformBudget) continue;
    if (!dm::packed_image_is_valid(r.source_pixels, r.source_rect[2], r.source_rect[3])) continue;
    bool tiles_ok = true;
    for (const auto& [slot, packed] : r.replaced_tiles) {
      if (packed && !dm::unpack_tile_strict(*packed)) {
        tiles_ok = false;
        break;
      }
    }
    if (!tiles_ok) continue;
    const uint64_t layer_id = r.layer_id;
    dm::RetainedTransform record = retained_from_record(std::move(r));
    if (!dm::retained_transform_fits_canvas(record, canvas_width, canvas_height, tile_count)) continue;
    dm::Layer* layer = find_layer_by_id(layers, history, index, layer_id);
    if (!layer || !dm::is_plain_pixel_layer(*layer) || layer->effects) continue;
    layer->retained_transform = std::make_shared<const dm::RetainedTransform>(std::move(record));
  }
}

}  // namespace tamsel::format
