#pragma once
// The fill mask driver: one seed point to a byte mask (1 inside, 0 outside)
// by matching every pixel, the plain scanline fill, or the gap-closing fill.
//
// Memory: a fill is refused with an ErrorCode::limit error, before anything
// large is allocated, when its estimated working memory passes the budget
// (default 1 GiB: enough for a plain fill of a 16384x16384 canvas, which uses
// 2 bytes per pixel). The gap-closing fill charges about 24 bytes per pixel of
// its window on top.
// Threads: the calling thread; whole-image matching uses the pool.

#include <cstdint>
#include <span>
#include <vector>

#include "common/result.h"
#include "paint/fill_match.h"

namespace tamsel::paint {

Result<FillBounds> compute_fill_mask(std::vector<uint8_t>& mask, std::span<const uint8_t> pixels, uint64_t width,
                                     uint64_t height, uint64_t seed_x, uint64_t seed_y, uint8_t tolerance,
                                     std::span<const uint8_t> selection, FillRegionOptions options,
                                     bool premultiplied, FillBudget budget = {});

// The message of a fill refused for its memory.
std::string fill_budget_message(uint64_t needed, uint64_t budget);

}  // namespace tamsel::paint
