#pragma once
// Checks of the stored header values that need no document model: accepted
// format versions and the canvas header of current and old layouts. Each
// returns the value or the text that ends the load.

#include <cstdint>

#include "common/result.h"

namespace tamsel::format {

inline constexpr uint32_t kTileSize = 256;
inline constexpr uint32_t kMaxCanvasSide = 16384;

// 1..70 pass; anything else: "unsupported file version {}".
Status check_native_format_version(uint32_t version);

struct CanvasHeader {
  uint32_t width = 0;
  uint32_t height = 0;
  float dpi = 0;
};

// Tile size 256, sides 1..16384, DPI finite and above 0, checked in that order.
Result<CanvasHeader> check_canvas_header(uint32_t tile_size, uint32_t width, uint32_t height,
                                         float dpi);
// Old layouts with one square size: a multiple of 256 up to 16384, at 96 DPI.
Result<CanvasHeader> check_legacy_canvas_size(uint32_t size, uint32_t tile_size);

}  // namespace tamsel::format
