#pragma once
// Restoring the loaded preferences into the application state at the first
// window: every stored value checked against its bounds, the layouts, theme,
// shortcuts and pressure curve rebuilt, the brush library loaded (or
// protected), and the first start's recent list and swatch palette seeded.
// Values are clamped silently; nothing here refuses to start.
//
// The steps run in a fixed order, since later ones read what earlier ones
// set (the workspace mode decides the docks and the tools, the active tool
// the active preset). Steps whose records belong to the dock widget, the
// tool strips, the shell's themes, the shortcut table, the animation model,
// the brush store and soft proofing go through `PreferenceOwners`.
//
// UI thread only.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "commands/tool_names.h"
#include "paint/brush_library.h"
#include "paint/brush_session.h"
#include "settings/settings.h"
#include "ui/shell_state.h"

namespace tamsel::app {

struct AppState;

// The stored dock layouts of the main window (the settings' keys as they are).
struct StoredDockLayouts {
  ui::WorkspaceMode mode = ui::WorkspaceMode::illustration;  // the restored workspace mode
  bool current_version = false;                              // `dock_layout_version` is 17
  std::optional<std::string> main_text;                      // `dock_layout`
  std::optional<std::string> left_text;                      // `dock_layout_left`
  std::optional<bool> left_visible;                          // `left_dock_visible`
};

// The parts of the restore whose records other subsystems own. Each default
// is what an application without that subsystem does: keep its defaults.
class PreferenceOwners {
 public:
  virtual ~PreferenceOwners() = default;

  // Dock widget: with the current version and a main text, the texts become
  // the mode's saved layouts and the dock states (texts that do not read
  // leave the defaults; duplicate raster panels leave the main dock and the
  // left dock's floating windows move to it); otherwise the mode's layouts
  // are loaded. Then the left dock's visibility when stored.
  virtual void restore_dock_layouts(AppState&, const StoredDockLayouts&) {}
  // Animation model: gives the open document its animation layers, then
  // empties the document's edit history.
  virtual void ensure_animation_layer_setup(AppState&) {}
  // Tool strips, from stored layouts of the current version (names of tools).
  virtual void restore_raster_tool_layout(AppState&, const settings::ToolLayout&) {}
  virtual void restore_vector_tool_layout(AppState&, const settings::ToolLayout&) {}
  // Shell themes: a palette derived from the custom colours.
  virtual void apply_custom_theme(AppState&, const settings::CustomTheme&);
  // Shortcut table: the stored bindings over the defaults.
  virtual void restore_shortcut_bindings(AppState&, const std::map<std::string, std::string>&) {}
  // Brush store: the user's library from "brushes.dat"; a newer or damaged
  // one is protected (never overwritten).
  virtual paint::BrushLibraryLoad load_brush_library();
  // Soft proofing: opens the press profile named by `soft_proof_profile`.
  virtual void load_press_profile(AppState&) {}
};

// What the restore asks of its caller.
struct RestoreOutcome {
  // The first start seeded the swatch palette: save the settings at once
  // (a failure is ignored).
  bool save_now = false;
};

// Applies `loaded` to `app` in the order of the steps and makes it the
// state's settings record.
RestoreOutcome restore_preferences(AppState& app, settings::Settings loaded, PreferenceOwners& owners);

// ---- single steps, for their owners and tests

// The UI scale: a finite stored value clamped to 0.6..2.0, else 1.0.
float restored_ui_scale(std::optional<float> stored);

// The active tool from `last_tool`: a tool of the default raster strip, or a
// raster tool other than Blur and Colorize; otherwise none (the default stays).
std::optional<commands::ToolId> restored_active_tool(const std::optional<std::string>& last_tool);

// The tool of the vector workspace: the active tool when it is a vector tool
// other than Panel, else the remembered one (Panel as GraphicSelect), else
// GraphicSelect.
commands::ToolId restored_vector_tool(commands::ToolId active, std::optional<commands::ToolId> remembered);

// The brush library into the preset list (built-in presets first): user
// presets appended, overrides replacing the built-in preset of their name.
// Gives the notice body for a protected library, which also sets the
// process-wide protection.
std::optional<std::string> merge_brush_library(paint::BrushSession& brush, std::size_t builtin_count,
                                               paint::BrushLibraryLoad library);

// The home screen's recent list of a first start: the recent documents, then
// the recent Books, with their files' modification times, newest first, at
// most 24.
std::vector<settings::HomeRecentEntry> seeded_home_recent(const settings::Settings& settings);

// The swatch palette of a first start.
settings::SwatchPalette basics_swatch_palette();

}  // namespace tamsel::app
