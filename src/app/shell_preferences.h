#pragma once
// The window shell's share of the preferences: the dock layouts and tool
// strips restored at start-up and written back on every save, the workspace
// switch's dock arrangements, and the executor behind the frame.
//
// UI thread only.

#include <map>
#include <string>

#include "app/preference_restore.h"
#include "common/result.h"
#include "settings/settings.h"

namespace tamsel::app {

struct AppState;

// Start-up restore of the docks, the tool strips and the key bindings into the shell's state.
class ShellPreferenceOwners : public PreferenceOwners {
 public:
  void restore_dock_layouts(AppState& app, const StoredDockLayouts& stored) override;
  void restore_raster_tool_layout(AppState& app, const settings::ToolLayout& saved) override;
  void restore_vector_tool_layout(AppState& app, const settings::ToolLayout& saved) override;
  void restore_shortcut_bindings(AppState& app, const std::map<std::string, std::string>& saved) override;
};

// What a save of the settings records of the shell: both dock layouts with
// the left panels' mode, both tool strips, the theme in force, and the key
// bindings' differences from the defaults.
void record_shell_in_settings(const AppState& app, settings::Settings& out);

// Records the shell into the settings and writes them. Nothing is written
// before the loaded settings were applied: a save then would replace the
// user's file with defaults.
Status save_app_settings(AppState& app);

// Installs the command executor, the command catalogue's view and the workspace switch's dock arrangements.
void install_shell_services(AppState& app);

}  // namespace tamsel::app
