#pragma once
// The edit generation: a counter in a GUI context's temporary memory that the
// colour and value editors of the panels raise when they change a value the
// user may also be typing elsewhere. A typed entry that began under another
// generation is dropped instead of being applied over the newer value.
//
// Thread use: UI thread only (the owner of the Context).

#include <cstdint>

#include "ui/context.h"

namespace tamsel::ui {

inline constexpr Id kEditGenerationMemoryId = Id::from_name("tamsel.edit_generation");

// The current generation; 0 when none was raised yet (or the slot holds another type).
std::uint64_t read_edit_generation(Context& ctx);

// Raises the generation by one (wrapping).
void bump_edit_generation(Context& ctx);

}  // namespace tamsel::ui
