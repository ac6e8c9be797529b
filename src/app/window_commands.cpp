#include "app/window_commands.h"

namespace tamsel::app {

void run_window_commands(WindowCommandHost& host, std::vector<commands::AppCommand> queued, std::uint32_t parent_window,
                         std::uint32_t value) {
  for (const commands::AppCommand& command : queued) {
    if (command.code == commands::kCodeEndOfCommands) break;
    if (command.code == commands::kCodeImportReferenceImages) {
      if (host.executor_guards_clear()) host.choose_reference_images(parent_window, value);
      continue;
    }
    host.execute_command(command);
  }
}

}  // namespace tamsel::app
