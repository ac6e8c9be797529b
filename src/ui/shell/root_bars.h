#pragma once
// The hosts of the top bar and of the left rail.
//
// The top bar host draws the bar's bottom edge line and runs the bar's
// contents (menu bar row and workspace controls) in a scope of its own. The
// left rail, 24 points wide between the tool strip and the left dock, holds
// the button that shows or collapses the left panels, and stands in for the
// left dock's rectangle while the left panels are hidden.
//
// UI thread only, inside a UI pass.

#include <vector>

#include "commands/app_command.h"
#include "ui/shell/root_frame_context.h"

namespace tamsel::ui::shell {

void show_top_bar_host(Ui& ui, RootFrameContext& frame, const PanelBody& contents);

// The rail's contents (the left panels toggle); while the left panels are hidden the rail's rectangle
// is written into `left_dock_rect`.
void show_left_rail(Ui& ui, const ThemePalette& theme, bool left_panels_shown, Rect& left_dock_rect,
                    std::vector<commands::AppCommand>& commands);

}  // namespace tamsel::ui::shell
