// The custom theme, symmetry and perspective guide commands (307-309, 451,
// 464-467): previewing, keeping and reverting a custom UI theme, the
// painting symmetry, and the perspective guide's mode, vanishing point
// selection, snapping and clearing.

#include <algorithm>
#include <optional>
#include <variant>

#include "app/app_state.h"
#include "app/cmd_families.h"
#include "app/cmd_payloads.h"
#include "app/cmd_services.h"
#include "app/gui_pass.h"
#include "ui/shell/theme_ops.h"

namespace tamsel::app {

namespace {

std::optional<settings::CustomTheme> theme_cmd_payload(const commands::AppCommand& command) {
  const auto* p = std::get_if<commands::CustomThemePayload>(&command.payload);
  if (!p) return std::nullopt;
  const auto rgb = [](const std::array<std::uint8_t, 3>& c) { return settings::RgbColor{c[0], c[1], c[2]}; };
  settings::CustomTheme theme;
  theme.base = rgb(p->base);
  theme.accent = rgb(p->accent);
  if (p->text) theme.text = rgb(*p->text);
  if (p->icon) theme.icon = rgb(*p->icon);
  return theme;
}

// 464: the first vanishing point the mode uses that is not placed yet, as
// the point the next canvas press places; none for mode 0 or when every
// point the mode uses is placed.
std::optional<std::uint8_t> theme_cmd_first_unplaced(const PointerToolState& p) {
  const std::uint8_t mode = p.vanishing_point_count;
  if (mode == 0) return std::nullopt;
  // Modes past 3 use two points, as the steps of the mode switch have it.
  const std::uint8_t used = mode == 3 ? 3 : std::min<std::uint8_t>(mode, 2);
  for (std::uint8_t i = 0; i < used; ++i) {
    if (!p.vanishing_points[i].set) return i;
  }
  return std::nullopt;
}

// 467: every vanishing point removed, as one ruler edit that undo reverses.
void theme_cmd_clear_vanishing_points(AppState& app) {
  CommandServices& services = command_services(app);
  PointerToolState& p = app.pointer_tools;
  std::optional<document::RulerParts> before = services.snapshot_ruler_state(app);
  p.vanishing_points = {};
  p.placing_vanishing_point = p.vanishing_point_count != 0 ? std::optional<std::uint8_t>{0} : std::nullopt;
  if (before) services.record_ruler_edit_history(app, std::move(*before));
}

}  // namespace

void apply_theme_command(AppState& app, const commands::AppCommand& command) {
  ui::ThemeState state{app.current_palette, app.active_custom_theme};
  const bool save = ui::run_theme_command(state, command.code, theme_cmd_payload(command), app.settings.settings,
                                          app.gui ? &app.gui->context() : nullptr);
  app.current_palette = state.current_palette;
  app.active_custom_theme = state.active_custom_theme;
  if (app.gui) app.gui->set_palette(app.current_palette);
  if (save) {
    ui::record_theme_in_settings(state, app.settings.settings);
    save_settings_now(app);
  }
  app.frame.redraw_requested = true;
}

bool run_theme_command(AppState& app, const commands::AppCommand& command) {
  PointerToolState& p = app.pointer_tools;
  switch (command.code) {
    case ui::kCodePreviewCustomTheme:
    case ui::kCodeSaveCustomTheme:
    case ui::kCodeRevertCustomTheme:
      apply_theme_command(app, command);
      return true;
    case 451:
      if (const auto mode = payload_byte(command)) p.symmetry.mode = *mode;
      break;
    case 464:
      if (const auto mode = payload_byte(command)) {
        p.vanishing_point_count = *mode;
        p.placing_vanishing_point = theme_cmd_first_unplaced(p);
      }
      break;
    case 465:
      if (const auto index = payload_id(command); index && *index < p.vanishing_point_count && *index < 3) {
        p.placing_vanishing_point = static_cast<std::uint8_t>(*index);
      }
      break;
    case 466:
      p.snap_to_perspective = !p.snap_to_perspective;
      break;
    case 467:
      theme_cmd_clear_vanishing_points(app);
      break;
    default:
      return false;
  }
  app.frame.redraw_requested = true;
  return true;
}

}  // namespace tamsel::app
