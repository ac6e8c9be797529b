#pragma once
// The stroke buffers seen as 256x256 tiles of the canvas, the unit in which a
// stroke is committed to a layer and in which preview uploads can be split.
// Threads: pure over the buffers; the owner of the buffers calls it.

#include <cstdint>
#include <span>
#include <vector>

#include "paint/brush_messages.h"

namespace tamsel::paint {

inline constexpr uint64_t kStrokeTileSide = 256;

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

}  // namespace tamsel::paint
