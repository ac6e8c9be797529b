#include "document/clone_refresh.h"

#include <algorithm>
#include <limits>

namespace tamsel::document {

namespace {

constexpr std::int64_t kCloneTileSide = 256;

std::uint64_t clone_tiles_across(std::uint64_t pixels) { return (pixels + kCloneTileSide - 1) / kCloneTileSide; }

// A half-open pixel rectangle in signed coordinates.
struct CloneRect {
  std::int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
};

CloneRect clip_to_canvas(CloneRect r, std::uint64_t width, std::uint64_t height) {
  r.x0 = std::max<std::int64_t>(r.x0, 0);
  r.y0 = std::max<std::int64_t>(r.y0, 0);
  r.x1 = std::min<std::int64_t>(r.x1, static_cast<std::int64_t>(width));
  r.y1 = std::min<std::int64_t>(r.y1, static_cast<std::int64_t>(height));
  return r;
}

CloneRect tile_rect(std::uint64_t index, std::uint64_t across) {
  const auto x = static_cast<std::int64_t>(index % across) * kCloneTileSide;
  const auto y = static_cast<std::int64_t>(index / across) * kCloneTileSide;
  return {x, y, x + kCloneTileSide, y + kCloneTileSide};
}

CloneRect shifted(CloneRect r, std::int64_t dx, std::int64_t dy) { return {r.x0 + dx, r.y0 + dy, r.x1 + dx, r.y1 + dy}; }

std::int32_t clamp_clone_component(std::int32_t v) { return std::clamp(v, -kMaxCloneOffset, kMaxCloneOffset); }

}  // namespace

std::uint32_t clone_canvas_tile_count(std::uint64_t width, std::uint64_t height) {
  const std::uint64_t across = clone_tiles_across(width), down = clone_tiles_across(height);
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
  if (across != 0 && down > kMax / across) return static_cast<std::uint32_t>(kMax);
  return static_cast<std::uint32_t>(std::min(across * down, kMax));
}

void merge_clone_refresh(CloneRefreshQueue& queue, std::uint64_t clone_id, CloneDirtyTiles dirty,
                         std::uint32_t tile_count) {
  auto [it, inserted] = queue.try_emplace(clone_id, dirty);
  CloneDirtyTiles& entry = it->second;
  if (!inserted) {
    if (entry.whole) return;
    if (dirty.whole) {
      entry = CloneDirtyTiles::all();
      return;
    }
    entry.tiles.insert(entry.tiles.end(), dirty.tiles.begin(), dirty.tiles.end());
  }
  if (!entry.whole && entry.tiles.size() >= tile_count) entry = CloneDirtyTiles::all();
}

std::pair<std::int32_t, std::int32_t> unpack_clone_offset(std::uint64_t packed) {
  const auto x = static_cast<std::int32_t>(static_cast<std::uint32_t>(packed & 0xffffffffu));
  const auto y = static_cast<std::int32_t>(static_cast<std::uint32_t>(packed >> 32));
  return {clamp_clone_component(x), clamp_clone_component(y)};
}

std::vector<std::uint64_t> clone_destination_tiles(const CloneDirtyTiles& dirty, std::int32_t dx, std::int32_t dy,
                                                   std::uint64_t width, std::uint64_t height) {
  const std::uint64_t across = clone_tiles_across(width), down = clone_tiles_across(height);
  std::vector<std::uint64_t> out;
  if (across == 0 || down == 0) return out;
  if (dirty.whole) {
    out.resize(across * down);
    for (std::uint64_t i = 0; i < out.size(); ++i) out[i] = i;
    return out;
  }
  for (const std::uint64_t source : dirty.tiles) {
    if (source >= across * down) continue;
    const CloneRect r =
        clip_to_canvas(shifted(clip_to_canvas(tile_rect(source, across), width, height), dx, dy), width, height);
    if (r.empty()) continue;
    for (std::int64_t ty = r.y0 / kCloneTileSide; ty <= (r.y1 - 1) / kCloneTileSide; ++ty) {
      for (std::int64_t tx = r.x0 / kCloneTileSide; tx <= (r.x1 - 1) / kCloneTileSide; ++tx) {
        out.push_back(static_cast<std::uint64_t>(ty) * across + static_cast<std::uint64_t>(tx));
      }
    }
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::vector<CloneCopyPiece> clone_copy_pieces(std::uint64_t dest_tile, std::int32_t dx, std::int32_t dy,
                                              std::uint64_t width, std::uint64_t height) {
  std::vector<CloneCopyPiece> pieces;
  const std::uint64_t across = clone_tiles_across(width);
  if (across == 0 || dest_tile >= across * clone_tiles_across(height)) return pieces;
  const CloneRect dest = tile_rect(dest_tile, across);
  const CloneRect src =
      clip_to_canvas(shifted(clip_to_canvas(dest, width, height), -std::int64_t{dx}, -std::int64_t{dy}), width, height);
  if (src.empty()) return pieces;
  for (std::int64_t ty = src.y0 / kCloneTileSide; ty <= (src.y1 - 1) / kCloneTileSide; ++ty) {
    for (std::int64_t tx = src.x0 / kCloneTileSide; tx <= (src.x1 - 1) / kCloneTileSide; ++tx) {
      const CloneRect t{tx * kCloneTileSide, ty * kCloneTileSide, (tx + 1) * kCloneTileSide, (ty + 1) * kCloneTileSide};
      const CloneRect part{std::max(src.x0, t.x0), std::max(src.y0, t.y0), std::min(src.x1, t.x1),
                           std::min(src.y1, t.y1)};
      if (part.empty()) continue;
      CloneCopyPiece p;
      p.source_tile = static_cast<std::uint64_t>(ty) * across + static_cast<std::uint64_t>(tx);
      p.src_x = static_cast<std::uint32_t>(part.x0 - t.x0);
      p.src_y = static_cast<std::uint32_t>(part.y0 - t.y0);
      p.dst_x = static_cast<std::uint32_t>(part.x0 + dx - dest.x0);
      p.dst_y = static_cast<std::uint32_t>(part.y0 + dy - dest.y0);
      p.width = static_cast<std::uint32_t>(part.x1 - part.x0);
      p.height = static_cast<std::uint32_t>(part.y1 - part.y0);
      pieces.push_back(p);
    }
  }
  return pieces;
}

}  // namespace tamsel::document
