#pragma once
// The one entry for every change of the workspace mode (illustration, vector,
// animation): the mode-switch command, commands that need another mode, and
// the flows that restore a document's mode. It refuses Animation for
// documents Animation cannot represent, closes the old mode's edit sessions,
// switches the per-mode tool memory, records the mode in the settings and
// re-renders the whole canvas when Animation is entered or left.
//
// UI thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "app/clone_layers.h"
#include "app/notice.h"
#include "commands/tool_state.h"
#include "ui/shell_state.h"

namespace tamsel::app {

struct AppState;

// What the switch calls of the tools, documents and shell. An empty entry
// is skipped (its subsystem has nothing to do yet).
struct WorkspaceModeServices {
  std::function<void(AppState&)> commit_vector_mask_edit;
  std::function<void(AppState&, commands::ToolId)> select_tool;
  std::function<void(AppState&)> commit_pending_edits;
  // Cancels the Liquefy session and drops its pending items.
  std::function<void(AppState&)> cancel_liquefy_session;
  // The rest of a mode change that belongs to the tools and the shell:
  // finishing a pending shape and object drag, the old mode's brush values
  // and dock layouts saved, the new tool's brush preset selected, the old
  // mode's canvas interaction cleared and the new mode's dock layouts loaded.
  // Runs after the tool memory switched and the new mode is set.
  std::function<void(AppState&, ui::WorkspaceMode from, ui::WorkspaceMode to)> apply_mode_layouts;
  // Leaving Animation: every clone is refreshed whole.
  std::function<void(AppState&)> refresh_all_clone_layers = [](AppState& app) { queue_refresh_of_all_clones(app); };
  std::function<void(AppState&)> queue_all_colorize_layers;
  // Adds the Paper layer and a drawing layer when missing, with undo entries.
  std::function<void(AppState&)> ensure_animation_layer_setup;
  std::function<void(AppState&, std::span<const std::uint64_t> tiles)> mark_canvas_tiles_dirty;
  std::function<std::string(commands::ToolId)> tool_name;
};

inline constexpr const char* kAnimationEffectsTitle = "Animation cannot preserve live layer effects";
inline constexpr const char* kAnimationClonesTitle = "Animation cannot preserve clone layers";

// The setting text of a mode: "illustration", "vector" or "animation".
const char* workspace_mode_setting(ui::WorkspaceMode mode);

// The tool the vector mode starts with for a remembered tool: a vector tool
// stays, except the Panel tool; anything else becomes GraphicSelect.
commands::ToolId vector_mode_tool(commands::ToolId remembered);

// Switches to `mode`; a refusal shows its notice and changes nothing.
void set_workspace_mode(AppState& app, ui::WorkspaceMode mode);

// The mode command: switches at once where nothing could be lost (no
// document, an untouched one, the same mode, a Book open, the question turned
// off, Animation for a timeline of several frames), otherwise asks first,
// naming the document. Animation is not offered while a Book is open.
void request_workspace_mode(AppState& app, ui::WorkspaceMode mode);

// After undo, redo and loading: leaves Animation for Illustration when the
// document now holds live layer effects or clone layers (scanned in that
// order) and returns the notice that says why; none when it stayed.
std::optional<Notice> leave_animation_if_unsupported(AppState& app);

}  // namespace tamsel::app
