#include "ui/shell/root_bars.h"

#include "ui/shell/dock_shell_strips.h"

namespace tamsel::ui::shell {

void show_top_bar_host(Ui& ui, RootFrameContext& frame, const PanelBody& contents) {
  const Rect area = ui.max_rect();
  ui.painter().line_segment({area.min.x, area.max.y - 0.5f}, {area.max.x, area.max.y - 0.5f},
                            {1.0f, frame.theme.separator});
  if (!contents) return;
  ui.push_id("top_bar_contents", [&](Ui& scoped) { contents(scoped, frame); });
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
