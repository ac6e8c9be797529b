#pragma once
// The 52 built-in brush presets in six folders, always in the same order (the
// order is behaviour: tools default to the first preset of their folder).
// Threads: any; the shared images come from the built-in texture table.

#include <cstdint>
#include <memory>
#include <vector>

#include "paint/brush_data.h"

namespace tamsel::paint {

inline constexpr std::size_t kBuiltinPresetCount = 52;

// Fresh records on every call; only the table's images are shared.
std::vector<BrushData> builtin_brush_presets();

// A 256x256 paper texture from a copy of `pixels` (which must hold 65,536
// bytes; anything else gives none), adjusted by `contrast` when it is not 0.
std::shared_ptr<const BrushTexture> make_preset_texture(const std::vector<uint8_t>& pixels, float scale,
                                                        float strength, uint8_t mode, float contrast);

}  // namespace tamsel::paint
