#pragma once
// The pieces of the image family (cmd_image.cpp) kept in files of their own:
// the canvas view and the view preferences (cmd_image_view.cpp), and the
// saved workspaces, the shortcuts window and the command palette
// (cmd_image_workspace.cpp). Each answers whether the code was its own; it
// then consumed the command, also when it did nothing.
//
// UI thread only.

#include "commands/app_command.h"

namespace tamsel::app {

struct AppState;

// 412-418, 448-450, 455 and 123: the view and panel preferences.
bool run_view_preference_command(AppState& app, const commands::AppCommand& command);
// 456-460, 462, 463, 503, 504, 618-621: zoom, pan, mirror and rotation.
bool run_canvas_view_command(AppState& app, const commands::AppCommand& command);
// 641-647, 649, 650 and 653-656.
bool run_workspace_command(AppState& app, const commands::AppCommand& command);

}  // namespace tamsel::app
