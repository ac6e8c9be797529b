#pragma once
// Limits of Colorize hints and the clipping that keeps a layer's hints within
// them after the canvas changes size or a document is read: plausible hints
// stay as they are, the others are cut to the canvas and what cannot be used
// is dropped.
//
// Threads: pure functions, callable from any thread.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "document/layer_payloads.h"

namespace tamsel::document {

inline constexpr std::size_t kMaxColorizeHints = 4096;
inline constexpr std::size_t kMaxColorizeHintPoints = 65536;
inline constexpr float kMinColorizeHintWidth = 1.0f;
inline constexpr float kMaxColorizeHintWidth = 256.0f;

// How far from the origin a hint point may lie: 4 x max(w, h, 1) + 4,096.
double colorize_hint_coordinate_limit(uint32_t canvas_width, uint32_t canvas_height);

// 1 to 65,536 points, a finite width within 1..256 and every coordinate
// finite and within the coordinate limit.
bool colorize_hint_is_acceptable(const ColorizeHint& hint, uint32_t canvas_width, uint32_t canvas_height);

// Acceptable hints unchanged; a hint with a non-finite coordinate dropped;
// any other hint cut (Liang-Barsky) into the pieces that lie within the
// canvas grown by max(width / 2, 0.75) + 1 on every side, keeping the pieces
// that are then acceptable. At most the first 4,096 hints remain.
std::vector<ColorizeHint> clip_colorize_hints_to_canvas(std::vector<ColorizeHint> hints, uint32_t canvas_width,
                                                        uint32_t canvas_height);

}  // namespace tamsel::document
