#pragma once
// The text tool's font family between the settings, which keep it by name,
// and the application state, which selects it by position in the list of
// installed families that the background font scan delivers later.
//
// UI thread only.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tamsel::app {

struct TextFontFamilyChoice {
  std::vector<std::string> installed_families;  // empty until the font scan's result is installed
  std::size_t selected_family = 0;              // position in `installed_families`
  std::optional<std::string> pending_family;    // the stored name, until the list is known
};

// Once the installed list is known, selects the first family whose name equals
// the pending one with ASCII letters compared without case (selection kept when
// none does) and drops the pending name; before that it changes nothing.
void resolve_pending_font_family(TextFontFamilyChoice& choice);

// The name the settings store: the selected family when the position is in
// the list, else the pending name while it waits, else an empty name.
std::string font_family_to_save(const TextFontFamilyChoice& choice);

}  // namespace tamsel::app
