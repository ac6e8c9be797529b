#pragma once
// The pieces of the per-frame UI pass that are plain rules over its inputs:
// the interface scale in force, the input the UI may see while the pen
// pressure calibration is open, the panel tabs a workspace offers and the
// tool strip's slots. The pass itself (run the root UI once, hand its
// commands, canvas area and repaint wish to the frame) is the app's GuiPass.
//
// Pure functions; any thread.

#include <cstdint>
#include <vector>

#include "commands/tool_names.h"
#include "settings/dock_layout.h"
#include "ui/input.h"
#include "ui/shell_state.h"

namespace tamsel::ui::shell {

// The comic Panel tool, which a Book adds to the strip.
inline constexpr commands::ToolId kToolComicPanel = 63;

// The interface scale: 1 when not finite, else clamped to 0.6 .. 2.
float clamp_interface_scale(float scale);

// Whether a pass should change the toolkit's scale from `current` to `wanted`.
bool interface_scale_changed(float current, float wanted);

// What the UI may see while the calibration window is open: pointer moves,
// pointer-gone and window focus stay, button events stay with their modifier
// keys cleared, everything else (keys, text, scroll) goes. Returns true when a
// removed key event was a press of Escape (the calibration's cancel).
bool filter_calibration_input(RawInput& input);

// The panel tabs a workspace offers, in display order.
std::vector<settings::PanelTab> panel_tabs_in_display_order(WorkspaceMode mode);

// The tool strip's slots: the workspace's layout, and while a Book is open
// one more slot holding only the comic Panel tool.
commands::ToolLayout tool_strip_slots(const commands::ToolLayout& layout, bool book_open);

}  // namespace tamsel::ui::shell
