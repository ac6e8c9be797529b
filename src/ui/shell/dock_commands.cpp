#include "ui/shell/dock_commands.h"

#include <bit>

namespace tamsel::ui {

namespace {

commands::AppCommand dock_number_command(std::uint16_t code, std::uint64_t value) {
  return commands::AppCommand{code, static_cast<std::int64_t>(value)};
}

std::optional<std::uint64_t> dock_command_number(const commands::AppCommand& command, std::uint16_t code) {
  if (command.code != code) return std::nullopt;
  const auto* v = std::get_if<std::int64_t>(&command.payload);
  if (!v) return std::nullopt;
  return static_cast<std::uint64_t>(*v);
}

std::optional<PanelTab> dock_panel_kind(std::uint64_t byte) {
  if (byte >= static_cast<std::uint64_t>(settings::kPanelTabCount)) return std::nullopt;
  return static_cast<PanelTab>(byte);
}

}  // namespace

commands::AppCommand make_set_left_panels_mode_command(LeftPanelsMode mode) {
  return dock_number_command(kCodeSetLeftPanelsMode, static_cast<std::uint8_t>(mode));
}

commands::AppCommand make_toggle_panel_command(PanelTab kind, bool open) {
  return dock_number_command(kCodeTogglePanel, static_cast<std::uint64_t>(kind) | (open ? 1u : 0u) << 8);
}

commands::AppCommand make_split_panel_command(PanelTab kind, SplitSide side, bool in_left) {
  return dock_number_command(kCodeSplitPanel, static_cast<std::uint64_t>(kind) |
                                                  static_cast<std::uint64_t>(side) << 8 |
                                                  static_cast<std::uint64_t>(in_left ? 1 : 0) << 16);
}

commands::AppCommand make_open_reference_window_command(std::optional<std::array<float, 2>> at) {
  if (!at) return commands::AppCommand{kCodeOpenReferenceWindow, commands::NoPayload{}};
  const std::uint64_t x = std::bit_cast<std::uint32_t>((*at)[0]);
  const std::uint64_t y = std::bit_cast<std::uint32_t>((*at)[1]);
  return dock_number_command(kCodeOpenReferenceWindow, x | y << 32);
}

commands::AppCommand make_index_command(std::uint16_t code, std::uint64_t index) {
  return dock_number_command(code, index);
}

std::optional<LeftPanelsMode> decode_left_panels_mode(const commands::AppCommand& command) {
  const auto v = dock_command_number(command, kCodeSetLeftPanelsMode);
  if (!v || *v > 2) return std::nullopt;
  return static_cast<LeftPanelsMode>(*v);
}

std::optional<TogglePanelFields> decode_toggle_panel(const commands::AppCommand& command) {
  const auto v = dock_command_number(command, kCodeTogglePanel);
  if (!v || *v >> 16 != 0 || (*v >> 8) > 1) return std::nullopt;
  const auto kind = dock_panel_kind(*v & 0xFF);
  if (!kind) return std::nullopt;
  return TogglePanelFields{*kind, (*v >> 8) == 1};
}

std::optional<SplitPanelFields> decode_split_panel(const commands::AppCommand& command) {
  const auto v = dock_command_number(command, kCodeSplitPanel);
  if (!v || *v >> 24 != 0) return std::nullopt;
  const auto kind = dock_panel_kind(*v & 0xFF);
  const std::uint64_t side = (*v >> 8) & 0xFF, left = (*v >> 16) & 0xFF;
  if (!kind || side > 3 || left > 1) return std::nullopt;
  return SplitPanelFields{*kind, static_cast<SplitSide>(side), left == 1};
}

std::optional<std::array<float, 2>> decode_reference_window_position(const commands::AppCommand& command) {
  const auto v = dock_command_number(command, kCodeOpenReferenceWindow);
  if (!v) return std::nullopt;
  return std::array<float, 2>{std::bit_cast<float>(static_cast<std::uint32_t>(*v)),
                              std::bit_cast<float>(static_cast<std::uint32_t>(*v >> 32))};
}

bool run_dock_command(DockAreas& docks, const commands::AppCommand& command) {
  switch (command.code) {
    case kCodeResetDockLayout:
      reset_dock_layout(docks);
      return true;
    case kCodeSetLeftPanelsMode:
      if (auto mode = decode_left_panels_mode(command)) {
        docks.left_panels_mode = *mode;
        return true;
      }
      return false;
    case kCodeTogglePanel:
      if (auto f = decode_toggle_panel(command)) {
        toggle_panel_and_tidy_docks(docks, f->kind, f->open);
        return true;
      }
      return false;
    case kCodeSplitPanel:
      if (auto f = decode_split_panel(command)) {
        split_panel_tab(docks, f->kind, f->side, f->in_left);
        return true;
      }
      return false;
    default:
      return false;
  }
}

}  // namespace tamsel::ui
