#include "ui/shell/home_manual_search.h"

#include "ui/shell/home_page.h"

namespace tamsel::ui {

std::string manual_section_url(const ManualSection& section) {
  return std::string(kManualBaseUrl) + "#" + section.anchor;
}

void show_manual_search_results(Ui& ui, std::span<const ManualSection> matches, Id search_field_id) {
  for (std::size_t i = 0; i < matches.size(); ++i) {
    const ManualSection& section = matches[i];
    ui.push_id(i, [&](Ui& row) {
      if (!row.button("manual_result", section.title).clicked()) return;
      row.ctx().open_url(manual_section_url(section));
      // Reopening the search shows an empty field.
      row.memory().insert(search_field_id, std::string());
      row.close_menu();
    });
  }
}

}  // namespace tamsel::ui
