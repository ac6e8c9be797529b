// The custom theme, symmetry and perspective guide commands (307-309, 451,
// 464-467). The theme commands are built; the symmetry and perspective
// guides wait for their tools.

#include <optional>

#include "app/app_state.h"
#include "app/cmd_families.h"
#include "app/gui_pass.h"
#include "ui/shell/theme_ops.h"

namespace tamsel::app {

void apply_theme_command(AppState& app, const commands::AppCommand& command) {
  // No command carries a custom theme's colours yet (the theme editor does
  // not exist): 307 and 308 act on none until it lands.
  const std::optional<settings::CustomTheme> theme;
  ui::ThemeState state{app.current_palette, app.active_custom_theme};
  const bool save =
      ui::run_theme_command(state, command.code, theme, app.settings.settings, app.gui ? &app.gui->context() : nullptr);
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
  switch (command.code) {
    case ui::kCodePreviewCustomTheme:
    case ui::kCodeSaveCustomTheme:
    case ui::kCodeRevertCustomTheme:
      apply_theme_command(app, command);
      return true;
    default:
      return false;  // symmetry and perspective guides
  }
}

}  // namespace tamsel::app
