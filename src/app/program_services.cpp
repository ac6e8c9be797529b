#include "app/program_services.h"

#include "app/app_state.h"
#include "app/autosave.h"
#include "app/gui_pass.h"
#include "app/home_recent_work.h"
#include "app/keys_shortcuts.h"
#include "app/pending_edits.h"
#include "app/recovery_restore.h"
#include "app/recovery_scan.h"
#include "app/shell_preferences.h"
#include "app/stroke_lifecycle.h"
#include "app/tool_press.h"
#include "app/update_check.h"
#include "app/update_services.h"
#include "app/view_canvas.h"
#include "document/recovery_files.h"
#include "settings/settings_file.h"

namespace tamsel::app {

GuiEventResponse ProgramServices::gui_window_event(AppState& app, const platform::WindowEvent& event) {
  return app.gui ? app.gui->window_event(event) : GuiEventResponse{};
}

void ProgramServices::gui_pointer_event(AppState& app, const GuiPointerEvent& event) {
  if (app.gui) app.gui->pen_event(event);
}

bool ProgramServices::is_inside_autosave_dir(const std::filesystem::path& path) const {
  return document::is_inside_autosave_dir(path);
}

bool ProgramServices::scan_autosave_folder(AppState& app) {
  app::scan_autosave_folder(app.recovery);
  offer_recovered_work(app);
  return !app.recovery.candidates.empty();
}

void ProgramServices::zoom_view_at_point(AppState& app, double factor, double x, double y) {
  zoom_app_view_at_point(app, factor, x, y);
}

std::optional<std::string> ProgramQuitHost::save_settings(AppState& app) {
  if (Status saved = save_app_settings(app); !saved.ok()) return saved.error().message;
  return std::nullopt;
}

void ProgramQuitHost::discard_recovery_files_on_exit(AppState& app) { discard_session_recovery_files(app); }

void ProgramServices::start_update_check(AppState& app) {
  // A build without update configuration contacts nothing (the check ends Idle).
  app::start_update_check(app.update, false, app.settings.settings.update_skip_version,
                          default_update_services(settings::settings_folder()));
}

void ProgramServices::load_home_screen(AppState& app) {
  refresh_recent_entries(app, true);
  load_home_thumbnails(app);
}

bool ProgramServices::match_key_binding(AppState& app, std::uint32_t chord) {
  return app::match_key_binding(app, key_chord_from_packed(chord));
}

void ProgramServices::dispatch_tool_press(AppState& app, bool pen, const platform::CanvasPointerSample& sample) {
  app::dispatch_tool_press(app, default_tool_press_services(), pen ? PointerDevice::pen : PointerDevice::mouse,
                           sample);
}

void ProgramServices::request_stroke_finish(AppState& app) { app::request_stroke_finish(app); }

bool ProgramServices::has_pending_canvas_edit(const AppState& app) const { return has_active_interaction(app); }
void ProgramServices::commit_active_interaction(AppState& app) { app::commit_active_interaction(app); }
void ProgramServices::cancel_active_interaction(AppState& app) { app::cancel_active_interaction(app); }

}  // namespace tamsel::app
