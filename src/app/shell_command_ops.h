#pragma once
// The executor's commands that act on the shell's own state: clearing the
// reference board (603), the animation thumbnail size (534), a vector
// workspace preset (364) and closing the Book's export options (43). Each
// takes the command as queued; a payload of the wrong kind or range does
// nothing.
//
// UI thread only (command execution).

#include "commands/app_command.h"

namespace tamsel::app {

struct AppState;

inline constexpr std::uint16_t kCodeClearReferenceBoard = 603;
inline constexpr std::uint16_t kCodeSetAnimationThumbnailSize = 534;
inline constexpr std::uint16_t kCodeApplyVectorWorkspacePreset = 364;
inline constexpr std::uint16_t kCodeCloseBookExportOptions = 43;

// One of the four codes above, run; whether the command was one of them.
bool run_shell_state_command(AppState& app, const commands::AppCommand& command);

// 603: empties the reference board while a document is open.
void run_clear_reference_board(AppState& app, const commands::AppCommand& command);
// 534: a new thumbnail size (0 small, 1 medium, 2 large) is stored and saved,
// and the cel and frame thumbnails made at the old size are dropped.
void run_set_animation_thumbnail_size(AppState& app, const commands::AppCommand& command);
// 364: the vector workspace's dock preset (only in the vector dock mode), saved.
void run_apply_vector_workspace_preset(AppState& app, const commands::AppCommand& command);
// 43: closes the Book's export options; an export started from them no longer goes ahead.
void run_close_book_export_options(AppState& app, const commands::AppCommand& command);

}  // namespace tamsel::app
