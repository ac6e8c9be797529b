#pragma once
// The command families the executor hands a command to, one per range of
// command codes (cmd_routes.h says which). Each takes every code it owns,
// also when it refuses or does nothing, and answers true; false means the
// family is not built yet (cmd_pending_families.cpp) or the code is not its
// own. Refusals are notices.
//
// UI thread only.

#include <string_view>

#include "commands/app_command.h"

namespace tamsel::app {

struct AppState;

bool run_file_command(AppState& app, const commands::AppCommand& command);
bool run_book_command(AppState& app, const commands::AppCommand& command);
bool run_layer_command(AppState& app, const commands::AppCommand& command);
bool run_vector_command(AppState& app, const commands::AppCommand& command);
bool run_palette_command(AppState& app, const commands::AppCommand& command);
bool run_brush_setting_command(AppState& app, const commands::AppCommand& command);
bool run_theme_command(AppState& app, const commands::AppCommand& command);
bool run_ruler_command(AppState& app, const commands::AppCommand& command);
bool run_brush_preset_command(AppState& app, const commands::AppCommand& command);
bool run_help_command(AppState& app, const commands::AppCommand& command);
bool run_edit_command(AppState& app, const commands::AppCommand& command);
bool run_image_command(AppState& app, const commands::AppCommand& command);
bool run_animation_command(AppState& app, const commands::AppCommand& command);

// The theme commands (307-309 custom theme, 600 the built-in theme): the
// palette applied to the UI and, when the command keeps it, saved.
void apply_theme_command(AppState& app, const commands::AppCommand& command);

// Saves the brush library (the user's presets and the edited built-in ones);
// a protected library is left alone with the "Brush library protected"
// notice, and a failed save becomes a notice. The changes stay in memory.
void save_brush_library_guarded(AppState& app);

// Whether a name the user typed may become a file in a folder of ours: not
// empty, at most 255 bytes, no "/" or "\\", no "..", no control character and
// no leading dot.
bool is_plain_file_name(std::string_view name);

// A layer's flag changed outside the history: the open document differs from
// its saved state (revision raised) and the canvas is composed again.
void mark_document_changed_outside_history(AppState& app);

// A stroke or a canvas edit under way holds a quit (and an update's install
// at exit) until it ends.
bool canvas_work_holds_quit(const AppState& app);

// Settings changed by a command: saved at once with a notice on failure
// (save_settings_now), or quietly, keeping the value in memory on failure.
void save_settings_quietly_now(AppState& app);

}  // namespace tamsel::app
