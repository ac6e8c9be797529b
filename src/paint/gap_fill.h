#pragma once
// The gap-closing flood fill: a contiguous fill that does not leak through
// gaps of up to `close_gap` pixels in line art, and is always a part of the
// plain fill. Its gap geometry (safe pixels, line runs, bridges) and line-end
// extensions live here too.
// Threads: the calling thread; only the match cache's bulk pass uses the pool.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "common/result.h"
#include "paint/fill_match.h"

namespace tamsel::paint {

// The settings offer gaps up to this; larger values are clamped here too,
// since several loops run in proportion to the gap.
inline constexpr uint32_t kMaxCloseGap = 16;

// Working memory per window pixel that the gap-closing fill charges.
inline constexpr uint64_t kGapFillBytesPerWindowPixel = 24;

// Fills `mask` (width*height bytes, all 0 on entry) and sets `bounds`. Fails
// with ErrorCode::limit, leaving the mask to the caller, when its working maps
// would pass `budget_bytes`.
Status flood_fill_region(FillBounds& bounds, std::span<uint8_t> mask, std::span<const uint8_t> pixels,
                         uint64_t width, uint64_t height, uint64_t seed_x, uint64_t seed_y, uint8_t tolerance,
                         std::span<const uint8_t> selection, FillRegionOptions options, bool premultiplied,
                         uint64_t budget_bytes);

// The window maps the gap geometry works on.
struct GapMaps {
  std::vector<uint8_t> region;
  std::vector<uint8_t> open;      // 1 matches the seed colour, 0 line pixel
  std::vector<uint16_t> distance;
  std::vector<uint32_t> nearest_wall;  // UINT32_MAX: none
  std::vector<uint8_t> safe;
  std::vector<uint8_t> walls;
  uint64_t width = 0;
  uint64_t height = 0;
  uint64_t gap = 0;
  uint16_t cap = 0;
  // Where the window lies on the canvas (canvas size 0: the window is the canvas).
  uint64_t origin_x = 0, origin_y = 0;
  uint64_t canvas_width = 0, canvas_height = 0;
};

inline constexpr uint32_t kNoWall = UINT32_MAX;

struct BridgeResult {
  uint64_t count = 0;
  bool before = false;
};

// Fills distance and nearest_wall from walls (3-4 chamfer, two sweeps).
void gap_distance_maps(GapMaps& maps);
bool gap_pixel_is_safe(const GapMaps& maps, uint64_t k);
std::optional<std::pair<float, float>> line_run_extent(const GapMaps& maps, uint64_t k, int a, int b);
BridgeResult gap_bridge_band(const GapMaps& maps, uint64_t e, uint64_t w1, uint64_t w2, int tx, int ty);
BridgeResult gap_bridge_reach(const GapMaps& maps, uint64_t e, uint64_t from);
// Bridge cover (byte map) and the before-band pixels, sorted.
std::pair<std::vector<uint8_t>, std::vector<uint64_t>> spread_gap_bridges(const GapMaps& maps);
// Segment pixels cast from the line ends among the line pixels of the box
// [bx0, bx1] x [by0, by1] (window coordinates), in casting order.
std::vector<uint64_t> line_end_segments(const GapMaps& maps, uint64_t bx0, uint64_t by0, uint64_t bx1,
                                        uint64_t by1);

}  // namespace tamsel::paint
