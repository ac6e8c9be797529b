#include "app/shell_preferences.h"

#include "app/app_state.h"
#include "app/command_executor.h"
#include "app/keys_shortcuts.h"
#include "commands/keys_bindings.h"
#include "commands/tool_strips.h"
#include "settings/gather.h"
#include "settings/settings_file.h"
#include "ui/shell/dock_operations.h"
#include "ui/shell/theme_ops.h"

namespace tamsel::app {

void ShellPreferenceOwners::restore_dock_layouts(AppState& app, const StoredDockLayouts& stored) {
  ui::restore_dock_layouts(app.shell.docks, ui::StoredDockLayouts{stored.mode, stored.current_version,
                                                                  stored.main_text, stored.left_text,
                                                                  stored.left_visible});
}

void ShellPreferenceOwners::restore_raster_tool_layout(AppState& app, const settings::ToolLayout& saved) {
  commands::restore_raster_tool_layout(app.tool_strips, saved);
}

void ShellPreferenceOwners::restore_vector_tool_layout(AppState& app, const settings::ToolLayout& saved) {
  commands::restore_vector_tool_layout(app.tool_strips, saved);
}

void ShellPreferenceOwners::restore_shortcut_bindings(AppState& app, const std::map<std::string, std::string>& saved) {
  app.key_bindings = commands::load_key_bindings(saved);
}

void record_shell_in_settings(const AppState& app, settings::Settings& out) {
  out.shortcuts = commands::key_binding_overrides(app.key_bindings);
  settings::SettingsSources sources;
  ui::gather_dock_settings(app.shell.docks, sources);
  settings::gather_dock_layouts(out, sources);
  out.tool_layout = commands::tool_layout_to_names(app.tool_strips.raster);
  out.vector_tool_layout = commands::tool_layout_to_names(app.tool_strips.vector);
  out.tool_layout_version = settings::kToolLayoutVersion;
  out.vector_tool_layout_version = settings::kToolLayoutVersion;
  ui::record_theme_in_settings(ui::ThemeState{app.current_palette, app.active_custom_theme}, out);
}

Status save_app_settings(AppState& app) {
  if (!app.settings.applied) return ok_status();
  record_shell_in_settings(app, app.settings.settings);
  app.settings.dirty = false;
  return settings::save_settings(app.settings.settings);
}

void install_shell_services(AppState& app) {
  install_command_catalog(app);
  app.services.execute_command = [](AppState& a, const commands::AppCommand& command) {
    (void)execute_app_command(a, command);
  };
  app.mode_services.apply_mode_layouts = [](AppState& a, ui::WorkspaceMode, ui::WorkspaceMode to) {
    ui::switch_workspace_mode_docks(a.shell.docks, to);
  };
}

}  // namespace tamsel::app
