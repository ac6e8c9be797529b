#pragma once
// Quick Mask (code 394): the selection edited as paint. While it is on, the
// canvas shows the selection as a red overlay and finished strokes and shapes
// are not committed to a layer: their coverage (the alpha of the stroke
// preview) is merged into the selection, subtracting (the brush and shapes
// paint protection) or adding (the eraser selects). Each merge that changes
// the selection is one undo step; entering and leaving are not. Entering
// without a selection selects everything; leaving again without an edit
// drops that selection.
//
// UI thread only.

#include <cstdint>
#include <span>

namespace tamsel::app {

struct AppState;

void toggle_quick_mask(AppState& app);

// The selection bytes of the inclusive rectangle (x1, y1 already inside the
// canvas; rows `width` bytes apart in `mask`) take the coverage: for every
// coverage byte c above 0, v = trunc(0.5 + amount * c) (amount clamped to
// 0..1) is added (saturating at 255) or subtracted (at 0). `coverage` holds
// the rectangle's bytes row by row. True when a byte changed.
bool merge_coverage_bytes(std::span<std::uint8_t> mask, std::uint32_t width, std::uint32_t x0, std::uint32_t y0,
                          std::uint32_t x1, std::uint32_t y1, std::span<const std::uint8_t> coverage, float amount,
                          bool add);

// The stroke preview's alpha inside the inclusive rectangle merged into the
// selection as above; nothing when the rectangle starts outside the canvas
// or the preview cannot be read.
void merge_coverage_into_selection(AppState& app, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1,
                                   std::uint32_t y1, float amount, bool add);

}  // namespace tamsel::app
