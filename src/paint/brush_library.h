#pragma once
// The user's brush library ("brushes.dat" in the settings folder) as the
// start-up sees it, and the process-wide protection that keeps a library this
// program could not use safely from ever being overwritten.
//
// The protection flag may be read from any thread.

#include <cstdint>
#include <variant>
#include <vector>

#include "paint/brush_data.h"

namespace tamsel::paint {

// A library that loaded: the user's own presets and the changed built-in ones.
struct BrushLibrary {
  std::vector<BrushData> user_presets;
  std::vector<BrushData> overrides;  // each replaces the built-in preset of its name
};

// A library that must not be used or overwritten.
struct BrushLibraryProtected {
  enum class Reason : std::uint8_t { unreadable, newer_version };
  Reason reason = Reason::unreadable;
  std::uint32_t version = 0;  // the stored format version (newer_version only)
};

// No library (no settings folder or no file), a library, or a protected one.
using BrushLibraryLoad = std::variant<std::monostate, BrushLibrary, BrushLibraryProtected>;

// Set for the rest of the process once a library was protected: nothing may
// write "brushes.dat" then.
bool brush_library_protected();
void set_brush_library_protected(bool value);

}  // namespace tamsel::paint
