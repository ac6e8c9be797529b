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

// Stores the left panels mode (payload: 0 hidden, 1 shown, 2 responsive).
inline constexpr std::uint16_t kCodeSetLeftPanelsMode = 506;
// Icons of the left panels button: shown while the panels are hidden (show
// them) and while they are shown (collapse them).
inline constexpr std::string_view kIconShowLeftPanels = "\uE13A";
inline constexpr std::string_view kIconCollapseLeftPanels = "\uE138";
// The id of the left panels button under its Ui.
inline constexpr std::string_view kLeftPanelsToggleId = "left_panels_toggle";

void show_top_bar_host(Ui& ui, RootFrameContext& frame, const PanelBody& contents);

// The button that shows or collapses the left panels: a click queues the
// mode command with the negation of `shown`.
void show_left_panels_toggle(Ui& ui, bool shown, std::vector<commands::AppCommand>& commands);

// The rail's contents; while the left panels are hidden the rail's rectangle
// is written into `left_dock_rect`.
void show_left_rail(Ui& ui, const ThemePalette& theme, bool left_panels_shown, Rect& left_dock_rect,
                    std::vector<commands::AppCommand>& commands);

}  // namespace tamsel::ui::shell
