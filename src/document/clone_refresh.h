#pragma once
// The pure part of clone layers: the queue of pending clone refreshes (which
// source tiles of a clone changed, or all of them), the clamp of a packed
// clone offset, and the geometry of a refresh: which clone tiles a change of
// source tiles reaches and, per clone tile, the at most four pieces of source
// tiles it is copied from. The copies themselves are GPU work (app/clone_layers).
//
// A clone shows the source pixel at (x - dx, y - dy) at its own pixel (x, y);
// tiles are 256 x 256, indexed row-major over ceil(width / 256) columns.
//
// Threads: plain values and functions.

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "document/layer_payloads.h"

namespace tamsel::document {

inline constexpr std::int32_t kMaxCloneOffset = 16384;

// Every tile of the clone, or the listed source tiles (unsorted, repeats allowed).
struct CloneDirtyTiles {
  bool whole = false;
  std::vector<std::uint64_t> tiles;
  static CloneDirtyTiles all() { return {true, {}}; }
  friend bool operator==(const CloneDirtyTiles&, const CloneDirtyTiles&) = default;
};

// Pending refreshes by clone layer id.
using CloneRefreshQueue = std::unordered_map<std::uint64_t, CloneDirtyTiles>;

// ceil(width / 256) x ceil(height / 256), saturating at 2^32 - 1.
std::uint32_t clone_canvas_tile_count(std::uint64_t width, std::uint64_t height);

// Adds a refresh for the clone: a new entry as given; an existing Whole stays
// Whole; a new Whole replaces a list; two lists are joined (new indices
// appended) and become Whole once the list holds `tile_count` indices.
void merge_clone_refresh(CloneRefreshQueue& queue, std::uint64_t clone_id, CloneDirtyTiles dirty,
                         std::uint32_t tile_count);

// The packed offset (x in the low 32 bits, y in the high 32 bits, both
// signed) with each component clamped to -16384..16384.
std::pair<std::int32_t, std::int32_t> unpack_clone_offset(std::uint64_t packed);

// The clone tiles a refresh reaches, ascending without repeats: every tile of
// the canvas for Whole; else every clone tile that a listed source tile,
// clipped to the canvas, shifted by the offset and clipped again, overlaps.
std::vector<std::uint64_t> clone_destination_tiles(const CloneDirtyTiles& dirty, std::int32_t dx, std::int32_t dy,
                                                   std::uint64_t width, std::uint64_t height);

// One rectangle copied from a source tile into a clone tile (positions inside each tile).
struct CloneCopyPiece {
  std::uint64_t source_tile = 0;
  std::uint32_t src_x = 0, src_y = 0;
  std::uint32_t dst_x = 0, dst_y = 0;
  std::uint32_t width = 0, height = 0;
  friend bool operator==(const CloneCopyPiece&, const CloneCopyPiece&) = default;
};

// The pieces that make clone tile `dest_tile`: its rectangle clipped to the
// canvas, shifted by minus the offset, clipped to the canvas, split along
// source tile borders (at most 2 x 2). None when the source lies off the canvas.
std::vector<CloneCopyPiece> clone_copy_pieces(std::uint64_t dest_tile, std::int32_t dx, std::int32_t dy,
                                              std::uint64_t width, std::uint64_t height);

}  // namespace tamsel::document
