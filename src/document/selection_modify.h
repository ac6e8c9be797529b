#pragma once
// Select > Modify on the pixel selection: Expand, Contract, Border and Feather
// by a number of pixels. Amounts that are not numbers or are out of any range
// saturate (a NaN counts as 0) instead of reaching an undefined conversion.
//
// Threads: UI thread; large rectangles use the data-parallel pool (joined).

#include <cstdint>

#include "document/selection_mask.h"

namespace tamsel::document {

enum class ModifyKind : std::uint8_t { expand = 0, contract = 1, border = 2, feather = 3 };

// Reshapes the mask inside its bounds grown by the kind's reach and refreshes
// the bounds and the GPU copy. Nothing without a selection, for an unknown
// kind, for Expand/Contract by 0, Border below 1 and Feather below 0.5.
void modify_selection_mask(SelectionMask& sel, ModifyKind kind, float amount);

}  // namespace tamsel::document
