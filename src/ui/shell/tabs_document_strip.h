#pragma once
// The document tab strip: one tab button per open document, the active one
// selected, each with a close button, 1-point dividers between them. It
// switches and closes nothing itself: clicks queue commands 485 and 486.
// And its host, which draws the strip's bottom edge line.
//
// UI thread, inside a UI pass.

#include <cstdint>
#include <string>
#include <vector>

#include "commands/app_command.h"
#include "ui/ui.h"
#include "ui/widgets/theme.h"

namespace tamsel::ui {

struct DocumentTabLabel {
  std::string title;
  bool dirty = false;  // unsaved changes
};

struct DocumentTabStripInputs {
  std::vector<DocumentTabLabel> tabs;
  std::uint64_t active = 0;
  Color32 active_text;  // the theme's text on the accent
  Color32 divider;      // the theme's separator
  std::vector<commands::AppCommand>* commands = nullptr;
};

// The ids of tab i's button and close button under the strip's Ui.
Id document_tab_id(const Ui& ui, std::uint64_t index);
Id document_tab_close_id(const Ui& ui, std::uint64_t index);
// The tab's label: the title, with " •" when dirty.
std::string document_tab_label(const DocumentTabLabel& tab);

void show_document_tabs(Ui& ui, const DocumentTabStripInputs& in);

// The host: the bottom edge line, then the strip in a row with the palette's
// separator and on-accent colours.
void show_document_tabs_host(Ui& ui, const ThemePalette& palette, const std::vector<DocumentTabLabel>& tabs,
                             std::uint64_t active, std::vector<commands::AppCommand>& commands);

}  // namespace tamsel::ui
