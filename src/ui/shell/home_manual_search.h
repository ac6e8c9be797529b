#pragma once
// The results of the Help menu's manual search: one button per matching
// section; choosing one opens that section of the online manual, empties the
// search field and closes the menu.
//
// Thread use: UI thread only, inside a UI pass.

#include <span>
#include <string>

#include "ui/ui.h"

namespace tamsel::ui {

struct ManualSection {
  std::string title;
  std::string search_text;  // what the search matches against
  std::string anchor;       // the section's anchor in the manual page
};

// The address of a section: the manual page, "#" and the anchor.
std::string manual_section_url(const ManualSection& section);

// Draws the matches in order. `search_field_id` is where the search field
// keeps its text (a std::string in the context's memory).
void show_manual_search_results(Ui& ui, std::span<const ManualSection> matches, Id search_field_id);

}  // namespace tamsel::ui
