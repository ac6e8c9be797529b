#pragma once
// The small strips of chrome around the canvas that decide something
// themselves: the left-panels toggle beside the left dock area, the action row
// of the "Export complete" notice, and the tool strip's grid of rows (with
// section headers in the vector workspace's single-column strip). They queue
// commands or raise a flag the root owns; nothing else.
//
// UI thread, inside a UI pass (the pure helpers: any thread).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "commands/app_command.h"
#include "ui/shell_state.h"
#include "ui/ui.h"

namespace tamsel::ui {

// Windows wider than this show the left panels in the responsive mode.
inline constexpr float kRoomyWindowWidth = 1180.0f;

// The left dock area is shown: it holds a tab and the mode says so.
bool left_panels_shown(bool left_dock_has_tabs, LeftPanelsMode mode, float window_width);
// The narrow strip with the toggle is shown: the left dock holds a tab and
// not (the window is roomy and the left panels are shown).
bool left_panels_rail_shown(bool left_dock_has_tabs, bool shown, float window_width);

inline constexpr const char* kLeftPanelsToggleId = "left_panels_toggle";
// The toggle: 506 with the inverse of `shown`.
void show_left_panels_toggle(Ui& ui, bool shown, std::vector<commands::AppCommand>& commands);

// The notice posted when an export finished.
struct ExportNotice {
  std::string path;
  std::uint8_t flag = 0;
  double posted = 0.0;  // seconds on the UI input clock
};
inline constexpr double kExportNoticeSeconds = 12.0;
bool export_notice_expired(const ExportNotice& notice, double now);

inline constexpr const char* kExportShowOutputId = "export_show_output";
inline constexpr const char* kExportDismissId = "export_dismiss";
// "Show output" queues 15 with the path and raises `close`; "Dismiss" raises `close`.
void show_export_notice_actions(Ui& ui, std::vector<commands::AppCommand>& commands, const ExportNotice& notice,
                                bool& close);

// How many columns the tool strip gets for `width` points: (width + 4) / 44
// rounded down, at least 1 and at most the slot count (1 with none).
std::size_t tool_strip_columns(float width, std::size_t slots);

// Draws the tool buttons of one row (slot indices of the layout).
using ToolStripRow = std::function<void(Ui&, std::span<const std::size_t> slots)>;
struct ToolStripGrid {
  std::vector<std::size_t> slots;                  // non-empty slots, in slot order
  std::size_t columns = 1;                         // at least 1
  std::vector<std::optional<std::string>> headers;  // per slot of the layout; may be empty
  ToolStripRow row;
  std::optional<FontId> header_font;  // none: the style's small text
  float row_min_height = 0.0f;        // each row is at least this high (the keys' height)
};
// Rows of `columns` slots; a slot that starts a row with a header gets it
// above the row (4 points of space first, except for the strip's first slot).
void show_tool_strip_grid(Ui& ui, const ToolStripGrid& grid);

}  // namespace tamsel::ui
