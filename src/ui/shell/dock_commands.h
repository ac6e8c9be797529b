#pragma once
// The commands of the dock areas and the shell's strips: their codes, how
// their fields sit in the command's payload, and the runner for the dock
// commands that the executor hands back to the shell.
//
// Payloads with several small fields are packed into the command's number,
// lowest byte first, in the order of the fields. A pointer position travels
// as two 32-bit floats: x in the low half, y in the high half.
//
// Pure; UI thread for the runner.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "commands/app_command.h"
#include "ui/shell/dock_operations.h"

namespace tamsel::ui {

inline constexpr std::uint16_t kCodeRevealExportedFile = 15;
inline constexpr std::uint16_t kCodeSetStatusReadout = 417;
inline constexpr std::uint16_t kCodeOpenUpdateWindow = 433;
inline constexpr std::uint16_t kCodeSetActiveArtboard = 219;
inline constexpr std::uint16_t kCodeSwitchDocumentTab = 485;
inline constexpr std::uint16_t kCodeCloseDocumentTab = 486;
inline constexpr std::uint16_t kCodeResetDockLayout = 505;
inline constexpr std::uint16_t kCodeSetLeftPanelsMode = 506;
inline constexpr std::uint16_t kCodeTogglePanel = 599;
inline constexpr std::uint16_t kCodeOpenReferenceWindow = 604;
inline constexpr std::uint16_t kCodeSplitPanel = 606;

commands::AppCommand make_set_left_panels_mode_command(LeftPanelsMode mode);
commands::AppCommand make_toggle_panel_command(PanelTab kind, bool open);
commands::AppCommand make_split_panel_command(PanelTab kind, SplitSide side, bool in_left);
// With a position: the board opens in its own window there; without (the
// board's own toolbar): where it last was.
commands::AppCommand make_open_reference_window_command(std::optional<std::array<float, 2>> at);
commands::AppCommand make_index_command(std::uint16_t code, std::uint64_t index);

struct TogglePanelFields {
  PanelTab kind;
  bool open;
};
struct SplitPanelFields {
  PanelTab kind;
  SplitSide side;
  bool in_left;
};
std::optional<LeftPanelsMode> decode_left_panels_mode(const commands::AppCommand& command);
std::optional<TogglePanelFields> decode_toggle_panel(const commands::AppCommand& command);
std::optional<SplitPanelFields> decode_split_panel(const commands::AppCommand& command);
// The position of a 604 command; none for the toolbar's form.
std::optional<std::array<float, 2>> decode_reference_window_position(const commands::AppCommand& command);

// Runs 505, 506, 599 and 606 on the dock areas; false for any other code or a
// payload out of range (nothing changes then). 506 changes only the mode:
// the caller saves the settings afterwards.
bool run_dock_command(DockAreas& docks, const commands::AppCommand& command);

}  // namespace tamsel::ui
