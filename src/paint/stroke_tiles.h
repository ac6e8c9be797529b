#pragma once
// The stroke buffers seen as 256x256 tiles of the canvas (the document's tile
// size), the unit in which a stroke is committed to a layer and in which
// preview uploads can be split.
// Threads: pure over the buffers; the owner of the buffers calls it.

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

#include "paint/brush_messages.h"

namespace tamsel::paint {

inline constexpr uint64_t kStrokeTileSide = document::kTileSide;

// One tile under a rectangle: its grid column and row and the part of the
// rectangle inside it (canvas coordinates, inclusive).
struct StrokeTile {
  uint64_t column = 0, row = 0;
  DirtyRect part;
  friend bool operator==(const StrokeTile&, const StrokeTile&) = default;
};

// The tiles a rectangle touches, row by row.
std::vector<StrokeTile> tiles_under_rect(const DirtyRect& rect);

// Copies tile (column, row) of the colour buffer into `out` (256*256*4 bytes,
// straight RGBA); pixels beyond the canvas are zero. False when `out` has
// another size or the tile lies wholly outside the canvas.
bool copy_stroke_tile_rgba(const StrokeBuffers& buffers, uint64_t column, uint64_t row, std::span<uint8_t> out);

// The tiles of the colour buffer under `rect` (clipped to the canvas), packed
// in the document's tile form, in the order of tiles_under_rect. Tiles are
// packed in parallel over the pool; the result does not depend on the thread
// count. Nothing once the stop flag is set (checked per tile).
std::vector<PackedStrokeTile> pack_stroke_tiles(const std::atomic<bool>* stop, const StrokeBuffers& buffers,
                                                const DirtyRect& rect);

}  // namespace tamsel::paint
