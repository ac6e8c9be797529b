#pragma once
// Panel tab titles: each kind's icon glyph and translated name, the style the
// dock areas draw their tabs with, and the titles that fit a pane: full
// titles when they all fit, else the active tab's alone, else glyphs only.
//
// UI thread, inside a UI pass (titles are measured with the context's fonts).

#include <string>
#include <string_view>
#include <vector>

#include "settings/dock_layout.h"
#include "ui/context.h"
#include "ui/widgets/theme.h"

namespace tamsel::ui {

// The icon-font glyph of a panel kind (UTF-8).
std::string_view panel_tab_glyph(settings::PanelTab kind);
// The catalogue key of a panel kind's name ("panel.layers"...).
std::string_view panel_tab_name_key(settings::PanelTab kind);
// Glyph, two spaces and the translated name.
std::string panel_tab_full_title(settings::PanelTab kind);

// How both dock areas draw their tabs, from the theme.
struct DockTabStyle {
  Color32 tab_bar_bg;       // the bars' colour
  Color32 tab_bar_line;     // the separator colour, along the tab bar
  Color32 separator;        // between dock nodes, at rest
  Color32 separator_hover;  // between dock nodes, hovered
  Color32 tab_active_bg;    // the panel colour; other tabs are transparent
  Color32 tab_text;         // weak text for tabs at rest
  Color32 tab_text_active;  // text of the active tab
  Stroke tab_stroke;        // outline of the active tab
  FontId font;              // the button font
  float tab_bar_height = 24.0f;
  float tab_spacing = 0.0f;                          // between tabs
  float tab_margin_left = 0.0f, tab_margin_right = 0.0f;  // inside a tab, beside its title
};
DockTabStyle dock_tab_style(const Style& style, const ThemePalette& palette);

struct PanelTabTitle {
  settings::PanelTab kind = settings::PanelTab::Layers;
  std::string title;  // full title, or the glyph alone
  bool full = true;
  bool set = true;  // always set
  // Where the tab sits (surface, leaf node), so the area finds its titles.
  std::size_t surface = 0;
  std::size_t node = 0;
};

// The titles of every leaf that was laid out and holds tabs, in surface,
// node and tab order (leaves not laid out yet give nothing).
std::vector<PanelTabTitle> fit_panel_tab_titles(Context& ctx, const DockTabStyle& style,
                                                const settings::DockState& state);

}  // namespace tamsel::ui
