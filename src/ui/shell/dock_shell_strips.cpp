#include "ui/shell/dock_shell_strips.h"

#include <cmath>

#include "common/panic.h"
#include "i18n/language.h"
#include "ui/shell/dock_commands.h"

namespace tamsel::ui {

bool left_panels_shown(bool left_dock_has_tabs, LeftPanelsMode mode, float window_width) {
  if (!left_dock_has_tabs) return false;
  if (mode == LeftPanelsMode::responsive) return window_width > kRoomyWindowWidth;
  return mode == LeftPanelsMode::shown;
}

bool left_panels_rail_shown(bool left_dock_has_tabs, bool shown, float window_width) {
  return left_dock_has_tabs && !(window_width > kRoomyWindowWidth && shown);
}

void show_left_panels_toggle(Ui& ui, bool shown, std::vector<commands::AppCommand>& commands) {
  ui.add_space(6.0f);
  ButtonOptions options;
  options.min_size = {20.0f, ui.style().spacing.interact_size.y};
  const Response r = ui.button(kLeftPanelsToggleId, shown ? "\uE138" : "\uE13A", options);
  r.on_hover_text(i18n::translate(shown ? "shell.left_panels.collapse" : "shell.left_panels.show"));
  if (r.clicked()) {
    commands.push_back(make_set_left_panels_mode_command(shown ? LeftPanelsMode::hidden : LeftPanelsMode::shown));
  }
}

bool export_notice_expired(const ExportNotice& notice, double now) {
  return now - notice.posted >= kExportNoticeSeconds;
}

void show_export_notice_actions(Ui& ui, std::vector<commands::AppCommand>& commands, const ExportNotice& notice,
                                bool& close) {
  ui.horizontal([&](Ui& row) {
    if (row.button(kExportShowOutputId, i18n::translate("shell.export.show_output")).clicked()) {
      commands.push_back(commands::AppCommand{kCodeRevealExportedFile, std::optional<std::string>(notice.path)});
      close = true;
    }
    if (row.button(kExportDismissId, i18n::translate("shell.export.dismiss")).clicked()) close = true;
  });
}

std::size_t tool_strip_columns(float width, std::size_t slots) {
  const std::size_t most = std::max<std::size_t>(slots, 1);
  const float columns = std::floor((width + 4.0f) / 44.0f);
  // Compared as floats first: a NaN, negative or huge width never reaches the conversion.
  if (!(columns >= 1.0f)) return 1;
  if (columns >= static_cast<float>(most)) return most;
  return static_cast<std::size_t>(columns);
}

void show_tool_strip_grid(Ui& ui, const ToolStripGrid& grid) {
  if (grid.columns == 0) panic("the tool strip was given no column");
  ui.add_space(4.0f);
  for (std::size_t start = 0; start < grid.slots.size(); start += grid.columns) {
    const std::size_t end = std::min(start + grid.columns, grid.slots.size());
    const std::size_t first = grid.slots[start];
    if (first < grid.headers.size() && grid.headers[first]) {
      if (start != 0) ui.add_space(4.0f);
      ui.push_id(first, [&](Ui& header) {
        const std::string& text = *grid.headers[first];
        if (grid.header_font) header.label(RichText(text).with_font(*grid.header_font).weak_text());
        else header.label(RichText(text).with_style(TextStyle::small).weak_text());
      });
    }
    ui.horizontal([&](Ui& row) {
      if (grid.row_min_height > 0.0f) row.set_min_height(grid.row_min_height);
      if (grid.row) grid.row(row, std::span<const std::size_t>(grid.slots).subspan(start, end - start));
    });
  }
}

}  // namespace tamsel::ui
