#include "ui/shell/root_bars.h"

#include "i18n/language.h"

namespace tamsel::ui::shell {

void show_top_bar_host(Ui& ui, RootFrameContext& frame, const PanelBody& contents) {
  const Rect area = ui.max_rect();
  ui.painter().line_segment({area.min.x, area.max.y - 0.5f}, {area.max.x, area.max.y - 0.5f},
                            {1.0f, frame.theme.separator});
  if (!contents) return;
  ui.push_id("top_bar_contents", [&](Ui& scoped) { contents(scoped, frame); });
}

void show_left_panels_toggle(Ui& ui, bool shown, std::vector<commands::AppCommand>& commands) {
  ui.add_space(6.0f);
  ButtonOptions options;
  options.min_size = {20.0f, ui.style().spacing.interact_size.y};
  options.frame = false;
  const std::string_view icon = shown ? kIconCollapseLeftPanels : kIconShowLeftPanels;
  const std::string_view hover =
      shown ? i18n::translate("shell.collapse_left_panels") : i18n::translate("menu.show_left_panels");
  const Response r = ui.button(kLeftPanelsToggleId, icon, options).on_hover_text(hover);
  if (r.clicked()) commands.push_back({kCodeSetLeftPanelsMode, std::int64_t{shown ? 0 : 1}});
}

void show_left_rail(Ui& ui, const ThemePalette& theme, bool left_panels_shown, Rect& left_dock_rect,
                    std::vector<commands::AppCommand>& commands) {
  const Rect area = ui.max_rect();
  ui.painter().line_segment({area.min.x + 0.5f, area.min.y}, {area.min.x + 0.5f, area.max.y},
                            {1.0f, theme.separator});
  if (!left_panels_shown) left_dock_rect = area;
  ui.push_id("left_rail_contents", [&](Ui& scoped) { show_left_panels_toggle(scoped, left_panels_shown, commands); });
}

}  // namespace tamsel::ui::shell
