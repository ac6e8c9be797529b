#pragma once
// Float-to-integer conversions of the brush engine (see common/saturating_cast.h).

#include <cmath>
#include <cstdint>

#include "common/saturating_cast.h"

namespace tamsel::paint {

using tamsel::saturating_cast;

// floor, then saturate into int32 (noise cells, pixel boxes).
inline int32_t floor_to_i32(float v) { return saturating_cast<int32_t>(std::floor(v)); }

}  // namespace tamsel::paint
