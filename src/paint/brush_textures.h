#pragma once
// Texture adjustments (brightness, contrast, invert) and the process-wide
// table of built-in brush images.
//
// Threads: the adjustments are pure. The table is built once, on first use by
// any thread, and read-only afterwards; its images are shared by reference
// counting.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "paint/brush_data.h"

namespace tamsel::paint {

// Adjusts `tex` in place: live pixels are remade from the unadjusted ones
// (which are kept while an adjustment applies); 0, 0, off restores them.
void apply_texture_adjustments(BrushTexture& tex, float brightness, float contrast, bool invert);

// A new texture from the unadjusted pixels of `tex`, adjusted anew.
std::shared_ptr<BrushTexture> texture_with_adjustments(const BrushTexture& tex, float brightness, float contrast,
                                                       bool invert);

// A 256x256 paper grain that tiles seamlessly: 65,536 bytes, row-major.
using GrainTexture = std::vector<uint8_t>;
using SharedGrain = std::shared_ptr<const GrainTexture>;

// The images of the built-in presets, made in member order.
struct BuiltinBrushTextures {
  SharedTip noisy_round_tip_1;   // 128x128, noisy round tip, seed 20817, strength 0.42
  SharedTip noisy_round_tip_2;   // 128x128, seed 31293, strength 0.9
  SharedTip streaked_round_tip;  // 128x128
  SharedTip flat_bar_tip;        // 192x64
  SharedTip oval_tip;            // 150x104
  SharedGrain paper_grain_fine;    // 72 cells, seed 20641
  SharedGrain paper_grain_medium;  // 30 cells, seed 27426
  SharedGrain paper_grain_coarse;  // 14 cells, seed 31795
};

// Built on first use; the same images for the life of the process.
const BuiltinBrushTextures& builtin_brush_textures();

}  // namespace tamsel::paint
