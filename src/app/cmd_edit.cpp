// The tool, selection, clipboard and transform commands (331-337, 340-343,
// 345-348, 365-406). Built so far: picking a tool.

#include "app/app_state.h"
#include "app/cmd_families.h"
#include "app/cmd_payloads.h"
#include "app/tool_fill_selection.h"
#include "commands/tool_names.h"
#include "ui/shell/strip_tool_strip.h"

namespace tamsel::app {

bool run_edit_command(AppState& app, const commands::AppCommand& command) {
  switch (command.code) {
    case ui::shell::kCodeSelectTool:
      if (const auto tool = payload_integer(command);
          tool && *tool >= 0 && *tool < static_cast<std::int64_t>(commands::kToolCount)) {
        app.tools.active_tool = static_cast<commands::ToolId>(*tool);
        app.frame.redraw_requested = true;
      }
      return true;
    case 365:  // fill_selection_foreground
      fill_selection(app);
      return true;
    default:
      return false;
  }
}

}  // namespace tamsel::app
