#include "document/retained_transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "document/tile.h"

namespace tamsel::document {

bool packed_image_is_valid(std::span<const uint8_t> packed, uint32_t width, uint32_t height) {
  const uint64_t pixels = uint64_t{width} * height;
  if (packed.empty() || pixels >= (uint64_t{1} << 62)) return false;
  const std::span<const uint8_t> body = packed.subspan(1);
  if (packed[0] == 0) return body.size() == pixels * 4;
  if (packed[0] != 1 || body.size() % 8 != 0) return false;
  uint64_t filled = 0;
  for (std::size_t at = 0; at < body.size(); at += 8) {
    uint32_t run = 0;
    std::memcpy(&run, body.data() + at, 4);  // little-endian, as stored
    if (run == 0 || run > pixels - filled) return false;
    filled += run;
  }
  return filled == pixels;
}

std::optional<std::vector<uint8_t>> unpack_packed_image(std::span<const uint8_t> packed, uint32_t width,
                                                        uint32_t height) {
  // Checked before the image is allocated: a few bytes of input must not
  // make a huge buffer.
  if (!packed_image_is_valid(packed, width, height)) return std::nullopt;
  const std::span<const uint8_t> body = packed.subspan(1);
  if (packed[0] == 0) return std::vector<uint8_t>(body.begin(), body.end());
  std::vector<uint8_t> out(uint64_t{width} * height * 4);
  uint8_t* dst = out.data();
  for (std::size_t at = 0; at < body.size(); at += 8) {
    uint32_t run = 0;
    std::memcpy(&run, body.data() + at, 4);
    for (uint32_t i = 0; i < run; ++i, dst += 4) std::memcpy(dst, body.data() + at + 4, 4);
  }
  return out;
}

std::vector<uint8_t> pack_rgba8_image(std::span<const uint8_t> rgba) {
  const std::size_t pixels = rgba.size() / 4;
  std::vector<uint8_t> out{kPackMethodRuns};
  const auto raw = [&] {
    std::vector<uint8_t> r;
    r.reserve(1 + rgba.size());
    r.push_back(kPackMethodRaw);
    r.insert(r.end(), rgba.begin(), rgba.end());
    return r;
  };
  std::size_t at = 0;
  while (at < pixels) {
    uint32_t pixel = 0;
    std::memcpy(&pixel, rgba.data() + at * 4, 4);
    uint32_t run = 1;
    while (at + run < pixels && run < UINT32_MAX && std::memcmp(rgba.data() + (at + run) * 4, &pixel, 4) == 0) ++run;
    if (out.size() - 1 + 8 > pixels * 4) return raw();
    const std::size_t w = out.size();
    out.resize(w + 8);
    std::memcpy(out.data() + w, &run, 4);
    std::memcpy(out.data() + w + 4, &pixel, 4);
    at += run;
  }
  return pixels == 0 ? raw() : out;
}

uint32_t canvas_tile_count(uint32_t width, uint32_t height) {
  const uint64_t count = ((uint64_t{width} + 255) / 256) * ((uint64_t{height} + 255) / 256);
  return count > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(count);
}

bool retained_transform_fits_canvas(const RetainedTransform& record, uint32_t width, uint32_t height,
                                    uint32_t tile_count) {
  const auto [sx, sy, sw, sh] = record.source_rect;
  if (sw == 0 || sh == 0) return false;
  if (uint64_t{sx} + sw > width || uint64_t{sy} + sh > height) return false;
  const float c = static_cast<float>(std::max({width, height, 1u})) * 4.0f + 65536.0f;
  const auto bounded = [c](float v) { return std::isfinite(v) && std::fabs(v) <= c; };
  if (const auto* warp = std::get_if<RetainedWarpParams>(&record.params)) {
    if (!std::all_of(warp->bounds.begin(), warp->bounds.end(), bounded)) return false;
    if (!(warp->bounds[1] < warp->bounds[3]) || !(warp->bounds[0] < warp->bounds[2])) return false;
    const auto count_ok = [](uint32_t n) { return n >= 2 && n <= 64; };
    if (!count_ok(warp->columns) || !count_ok(warp->rows)) return false;
    if (warp->points.size() != uint64_t{warp->columns} * warp->rows || warp->points.size() > 4096) return false;
    for (const auto& p : warp->points) {
      if (!bounded(p[0]) || !bounded(p[1])) return false;
    }
  } else {
    const auto& affine = std::get<RetainedAffineParams>(record.params);
    const auto [x0, y0, x1, y1] = affine.content_bounds;
    if (!(x0 <= x1 && x1 < width && y0 <= y1 && y1 < height)) return false;
    for (float v : {affine.pivot[0], affine.pivot[1], affine.offset[0], affine.offset[1]}) {
      if (!bounded(v)) return false;
    }
    for (float s : affine.scale) {
      if (!std::isfinite(s) || std::fabs(s) < 1.0f / 1024.0f || std::fabs(s) > 1024.0f) return false;
    }
    if (!std::isfinite(affine.rotation)) return false;
    if (affine.corners) {
      for (const auto& p : *affine.corners) {
        if (!bounded(p[0]) || !bounded(p[1])) return false;
      }
    }
  }
  if (record.original_tiles.empty()) return false;
  std::unordered_set<uint64_t> seen;
  for (const auto& [index, bytes] : record.original_tiles) {
    if (index >= tile_count || !seen.insert(index).second) return false;
  }
  return true;
}

namespace {

uint64_t retained_add_saturating(uint64_t a, uint64_t b) {
  uint64_t out = 0;
  return __builtin_add_overflow(a, b, &out) ? UINT64_MAX : out;
}

constexpr uint64_t kRetainedFnvOffset = 14695981039346656037ull;
constexpr uint64_t kRetainedFnvPrime = 1099511628211ull;

uint64_t retained_fnv1a_bytes(uint64_t h, std::span<const uint8_t> bytes) {
  for (uint8_t b : bytes) h = (h ^ b) * kRetainedFnvPrime;
  return h;
}

}  // namespace

uint64_t retained_transform_size_estimate(const RetainedTransform& record) {
  uint64_t bytes = record.source_pixels.size();
  for (const auto& [index, packed] : record.original_tiles) {
    if (packed) bytes = retained_add_saturating(bytes, packed->size());
  }
  if (const auto* warp = std::get_if<RetainedWarpParams>(&record.params)) {
    const uint64_t n = warp->points.size();
    bytes = retained_add_saturating(bytes, n > UINT64_MAX / 8 ? UINT64_MAX : n * 8);
  }
  return bytes;
}

std::vector<uint64_t> retained_tile_indices(const RetainedTransform& record) {
  std::vector<uint64_t> out;
  out.reserve(record.original_tiles.size());
  for (const auto& item : record.original_tiles) out.push_back(item.first);
  return out;
}

uint64_t fingerprint_tiles_fnv1a(const TileSnapshotList& tiles) {
  static constexpr uint8_t kEmptySlot[] = {'n', 'o', 'n', 'e'};
  uint64_t h = kRetainedFnvOffset;
  std::vector<uint8_t> pixels(kTileBytes);
  for (const TileSnapshotItem& item : tiles) {
    uint8_t index[8];
    std::memcpy(index, &item.slot, 8);
    h = retained_fnv1a_bytes(h, index);
    if (!item.bytes) {
      h = retained_fnv1a_bytes(h, kEmptySlot);
      continue;
    }
    unpack_tile_or_zero_fill_into(*item.bytes, pixels);
    h = retained_fnv1a_bytes(h, pixels);
  }
  return h;
}

}  // namespace tamsel::document
