// Saved workspaces, the shortcuts window and the command palette: state of
// the shell and the settings that these commands change in place.

#include "app/app_state.h"
#include "app/cmd_families.h"
#include "app/cmd_image_parts.h"
#include "app/cmd_payloads.h"
#include "app/command_executor.h"
#include "app/keys_shortcuts.h"
#include "app/layer_commands.h"
#include "app/notice.h"
#include "commands/catalogue_availability.h"
#include "commands/catalogue_entries.h"
#include "commands/tool_names.h"
#include "settings/record_ops.h"
#include "ui/shell/dock_operations.h"

namespace tamsel::app {

namespace {

bool workspace_cmd_vector_mode(const AppState& app) {
  return app.shell.workspace_mode == ui::WorkspaceMode::vector;
}

// The window as it is now: the docks' layouts and open panels, and the
// current workspace's tool strip.
settings::WorkspaceSnapshot workspace_cmd_capture(const AppState& app) {
  const ui::DockAreas& docks = app.shell.docks;
  settings::WorkspaceSnapshot snapshot;
  for (int i = 0; i < settings::kPanelTabCount; ++i) {
    const auto kind = static_cast<settings::PanelTab>(i);
    if (ui::is_panel_tab_open(docks, kind)) snapshot.panels_open.emplace_back(settings::panel_id(kind));
  }
  snapshot.dock_layout = settings::write_dock_layout_text(docks.main_dock);
  snapshot.dock_layout_left = ui::left_dock_layout_text(docks.left_dock);
  snapshot.dock_layout_version = settings::kDockLayoutVersion;
  const commands::ToolLayout& strip =
      workspace_cmd_vector_mode(app) ? app.tool_strips.vector : app.tool_strips.raster;
  snapshot.tool_layout = commands::tool_layout_to_names(strip);
  snapshot.tool_layout_version = settings::kToolLayoutVersion;
  return snapshot;
}

// The snapshot's docks and tool strip put in place; what does not read is
// left as it is.
void workspace_cmd_apply(AppState& app, const settings::WorkspaceSnapshot& snapshot) {
  ui::DockAreas& docks = app.shell.docks;
  if (snapshot.dock_layout_version == settings::kDockLayoutVersion) {
    if (snapshot.dock_layout) {
      if (auto main = ui::read_dock_layout(*snapshot.dock_layout)) docks.main_dock = std::move(*main);
    }
    if (!snapshot.dock_layout_left) {
      docks.left_dock = settings::DockState::from_tabs({});
    } else if (auto left = ui::read_dock_layout(*snapshot.dock_layout_left)) {
      docks.left_dock = std::move(*left);
    }
    ui::remove_duplicate_panel_tabs(docks.main_dock, docks.left_dock);
    ui::move_floating_windows_to_main_dock(docks.main_dock, docks.left_dock);
  }
  if (snapshot.tool_layout_version == settings::kToolLayoutVersion && snapshot.tool_layout) {
    if (workspace_cmd_vector_mode(app)) {
      commands::restore_vector_tool_layout(app.tool_strips, *snapshot.tool_layout);
    } else {
      commands::restore_raster_tool_layout(app.tool_strips, *snapshot.tool_layout);
    }
  }
  app.frame.redraw_requested = true;
}

void workspace_cmd_stop_capture(AppState& app) {
  app.shortcut_capture_target.reset();
  app.shell.shortcut_capture_active = false;
}

// A modal window, the filter dialog, a live preview or a pending canvas edit
// (a transform, a warp, a gesture...) keeps the palette from opening and its
// entries from running.
bool workspace_cmd_palette_blocked(const AppState& app) {
  const auto& pending_edit = app.services.ui_inputs.has_pending_canvas_edit;
  return app.shell.modal_dialog.has_value() || layer_command_preview_open(app) || (pending_edit && pending_edit(app));
}

// 646: the entry runs as a shortcut action or a command, or its reason why
// not is shown.
void workspace_cmd_run_palette_entry(AppState& app, const std::string& id) {
  if (workspace_cmd_palette_blocked(app)) return;
  for (const commands::CommandCatalogEntry& entry : commands::command_catalog()) {
    if (entry.id != id) continue;
    if (auto reason = commands::command_unavailable_reason(entry, gather_command_facts(app))) {
      set_notice(app, entry.name, std::move(*reason));
      return;
    }
    app.shell.command_palette_open = false;
    settings::record_command_recent(app.settings.settings, id);
    save_settings_quietly_now(app);
    if (const auto* action = std::get_if<commands::ShortcutAction>(&entry.target)) {
      run_shortcut_action(app, *action);
    } else {
      (void)execute_app_command(app, std::get<commands::AppCommand>(entry.target));
    }
    return;
  }
}

void workspace_cmd_toggle_favorite(AppState& app, const std::string& id) {
  auto& favorites = app.settings.settings.command_favorites;
  const auto before = favorites.size();
  std::erase(favorites, id);
  if (favorites.size() == before) favorites.push_back(id);
  save_settings_now(app);
}

void workspace_cmd_prompt_name(AppState& app, std::string name) {
  app.shell.dialogs.workspace_name_dialog = ui::WorkspaceNameDialog{name, std::nullopt, name};
}

}  // namespace

bool run_workspace_command(AppState& app, const commands::AppCommand& command) {
  settings::Settings& s = app.settings.settings;
  switch (command.code) {
    case 641:
      app.shell.dialogs.keyboard_shortcuts_editor = ui::OpenDialog{};
      return true;
    case 642:
      app.shell.dialogs.keyboard_shortcuts_editor.reset();
      workspace_cmd_stop_capture(app);
      return true;
    case 643:
      if (const auto* action = std::get_if<commands::ShortcutAction>(&command.payload)) {
        begin_shortcut_capture(app, *action);
      }
      return true;
    case 644:
      app.key_bindings = commands::default_key_bindings();
      workspace_cmd_stop_capture(app);
      save_settings_now(app);
      return true;
    case 645:
      if (!modal_state_open(app) && !workspace_cmd_palette_blocked(app)) {
        app.shell.command_palette_open = true;
        app.shell.command_palette_query.clear();
        app.shell.dialogs.command_palette_selected_row = 0;
      }
      return true;
    case 646:
    case 647:
      if (const auto id = payload_text(command)) {
        if (command.code == 646) {
          workspace_cmd_run_palette_entry(app, *id);
        } else {
          workspace_cmd_toggle_favorite(app, *id);
        }
      }
      return true;
    case 649:
      workspace_cmd_prompt_name(app, {});
      return true;
    case 650:
      if (const auto name = payload_text(command)) workspace_cmd_prompt_name(app, *name);
      return true;
    case 653:
      if (const auto name = payload_text(command)) {
        if (settings::store_workspace_snapshot(s, *name, workspace_cmd_capture(app))) save_settings_now(app);
      }
      return true;
    case 654:
      if (const auto name = payload_text(command)) {
        if (const settings::WorkspaceSnapshot* found = settings::find_workspace_snapshot(s, *name)) {
          const settings::WorkspaceSnapshot snapshot = *found;
          workspace_cmd_apply(app, snapshot);
          save_settings_now(app);
        }
      }
      return true;
    case 655:
      if (const auto* change = std::get_if<commands::NameChange>(&command.payload)) {
        if (settings::rename_workspace_snapshot(s, change->previous, change->name)) save_settings_now(app);
      }
      return true;
    case 656:
      if (const auto name = payload_text(command)) {
        if (settings::delete_workspace_snapshot(s, *name)) save_settings_now(app);
      }
      return true;
    default:
      return false;
  }
}

}  // namespace tamsel::app
