// The swatch palette commands (252-259): new, import from a GIMP palette
// file, delete, rename and select palettes, and add, remove or recolour a
// swatch. The palettes live in the settings; each change is saved at once,
// quietly (a failed save keeps the change in memory for the next save).

#include <variant>

#include "app/app_state.h"
#include "app/cmd_families.h"
#include "app/cmd_payloads.h"
#include "app/cmd_services.h"
#include "app/notice.h"
#include "settings/gpl_palette_ops.h"

namespace tamsel::app {

namespace {

void palette_cmd_saved(AppState& app, bool changed) {
  if (changed) save_settings_quietly_now(app);
}

void palette_cmd_outcome(AppState& app, settings::PaletteOutcome outcome) {
  if (outcome.notice) set_notice(app, outcome.notice->title, std::move(outcome.notice->body));
  palette_cmd_saved(app, outcome.changed);
}

// 253: the Open dialog for one ".gpl" file, then the import.
void palette_cmd_import(AppState& app) {
  CommandServices& services = command_services(app);
  services.leave_vector_mask_edit(app);
  platform::OpenFileDialogRequest request;
  request.title = "Import GIMP palette";
  request.filters = {{"GIMP palette", {"gpl"}}};
  request.start_folder = platform::default_dialog_folder();
  auto chosen = services.show_open_file_dialog(request);
  if (!chosen) {
    set_notice(app, "Could not import palette", chosen.error().message);
    return;
  }
  if (!chosen.value() || chosen.value()->empty()) return;
  settings::PaletteOutcome outcome = settings::import_gimp_palette(app.settings.settings, chosen.value()->front());
  const bool changed = outcome.changed;
  palette_cmd_outcome(app, std::move(outcome));
  if (changed) app.frame.redraw_requested = true;
}

}  // namespace

bool run_palette_command(AppState& app, const commands::AppCommand& command) {
  settings::Settings& s = app.settings.settings;
  const auto* swatch = std::get_if<commands::SwatchPayload>(&command.payload);
  switch (command.code) {
    case 252:
      palette_cmd_outcome(app, settings::add_new_palette(s));
      return true;
    case 253:
      palette_cmd_import(app);
      return true;
    case 254:
      if (const auto index = payload_id(command)) palette_cmd_saved(app, settings::delete_palette(s, *index));
      return true;
    case 255:
      if (const auto* rename = std::get_if<commands::PaletteRename>(&command.payload)) {
        palette_cmd_saved(app, settings::rename_palette(s, rename->palette, rename->name));
      }
      return true;
    case 256:
      if (const auto index = payload_id(command)) palette_cmd_saved(app, settings::select_palette(s, *index));
      return true;
    case 257:
      if (swatch) palette_cmd_saved(app, settings::add_swatch(s, {swatch->color[0], swatch->color[1], swatch->color[2]}));
      return true;
    case 258:
      if (swatch) palette_cmd_saved(app, settings::delete_swatch(s, swatch->palette, swatch->swatch));
      return true;
    case 259:
      if (swatch) {
        const settings::RgbColor color{swatch->color[0], swatch->color[1], swatch->color[2]};
        palette_cmd_saved(app, settings::set_swatch_color(s, color, swatch->palette, swatch->swatch));
      }
      return true;
    default:
      return false;
  }
}

}  // namespace tamsel::app
