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

struct BuiltinTextureTable {
  std::array<SharedTip, 5> tips;  // entries 0..4
  std::array<std::shared_ptr<const std::vector<uint8_t>>, 3> grains;  // entries 5..7, 256x256 each
};

// Built on first use; the same table for the life of the process.
const BuiltinTextureTable& builtin_texture_table();

}  // namespace tamsel::paint
