// The image, filter, view, document tab, workspace and quit commands (99-101,
// 123, 209, 344, 407-412, 415-426, 448-450, 455-463, 485-490, 503-506,
// 599-606, 613-625, 638-651, 653-671, 693-700). Built so far: the dock
// commands, the built-in theme, cancelling a quit and the name check of a
// quick save into the Documents folder.

#include <string>
#include <string_view>

#include "app/app_state.h"
#include "app/cmd_families.h"
#include "app/cmd_routes.h"
#include "app/cmd_services.h"
#include "app/notice.h"
#include "ui/shell/dock_commands.h"
#include "ui/shell/theme_ops.h"

namespace tamsel::app {

namespace {

constexpr std::uint16_t kImageCodeQuickSaveToDocuments = 651;

}  // namespace

bool is_plain_file_name(std::string_view name) {
  if (name.empty() || name.size() > 255) return false;
  if (name.front() == '.') return false;  // hidden files, "." and ".."
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F || ch == '/' || ch == '\\') return false;
  }
  return name.find("..") == std::string_view::npos;
}

bool run_image_command(AppState& app, const commands::AppCommand& command) {
  switch (command.code) {
    case ui::kCodeResetDockLayout:
    case ui::kCodeSetLeftPanelsMode:
    case ui::kCodeTogglePanel:
    case ui::kCodeSplitPanel:
      if (ui::run_dock_command(app.shell.docks, command)) app.frame.redraw_requested = true;
      // The left panels' mode is kept at once, as the user set it.
      if (command.code == ui::kCodeSetLeftPanelsMode) save_settings_now(app);
      return true;
    case ui::kCodeToggleTheme:
      apply_theme_command(app, command);
      return true;
    case kCodeCancelQuit:
      io::cancel_quit(app.quit);
      app.quit.pending_close = false;
      app.cmd.quit_requested = false;
      app.frame.redraw_requested = true;
      return true;
    case kImageCodeQuickSaveToDocuments: {
      // The name becomes a file in the Documents folder: it must name a file
      // there and nothing else.
      const auto* choice = std::get_if<commands::SaveBookAsChoice>(&command.payload);
      if (!choice) return true;
      if (!is_plain_file_name(choice->name)) {
        set_notice(app, "Could not save",
                   "\"" + choice->name +
                       "\" cannot be used as a file name. Use a name without slashes, \"..\", control characters "
                       "or a leading dot.");
        return true;
      }
      (void)command_services(app).perform(CommandOperation::save_copy_to_documents, app, command);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace tamsel::app
