#include "app/quit_completion.h"

#include "app/app_state.h"
#include "app/handler_services.h"
#include "app/notice.h"

namespace tamsel::app {

namespace {

bool save_or_export_starting(const AppState& app) { return app.frame.pending_save_request.has_value(); }

QuitStep cancel_quit_with_notice(AppState& app, std::string_view title, std::string body) {
  io::cancel_quit(app.quit);
  set_notice(app, title, std::move(body));
  return QuitStep::redraw;
}

}  // namespace

void QuitHost::hold_quit_for_pending_work(AppState& app) {
  if (app.quit.request && !save_or_export_starting(app) && !app.background.any_job()) app.quit.request->ready = true;
}

QuitHost& HandlerServices::quit_host() {
  static QuitHost defaults;
  return defaults;
}

bool quit_can_progress(const AppState& app) {
  const auto& request = app.quit.request;
  if (!request) return false;
  return request->hold_deadline ? request->ready : true;
}

QuitStep finish_quit_step(AppState* app_ptr, QuitHost& host, Instant now) {
  if (!app_ptr) return QuitStep::exit;
  AppState& app = *app_ptr;
  // Called once the quit check accepted: the request stands from here on.
  if (!app.quit.request) app.quit.request.emplace();
  if (!app.quit.request->hold_deadline) {
    if (app.notice) {
      // The user sees the notice first.
      io::cancel_quit(app.quit);
      return QuitStep::redraw;
    }
    if (save_or_export_starting(app)) {
      return cancel_quit_with_notice(app, "Save or export is still starting",
                                     "Tamsel kept the app open so the pending save or export can start safely. "
                                     "Wait for it to finish, then quit again.");
    }
    io::QuitRequest& request = *app.quit.request;
    const std::optional<Instant> deadline = checked_add(now, kQuitHoldDeadline);
    // The monotonic clock is far from its end; an overflow means a broken clock.
    request.hold_deadline = deadline.value_or(Instant::max());
    request.hold_started = now;
    request.ready = false;
    host.stop_playback(app);
    if (app.background.book_export_running()) host.cancel_book_export(app);
    host.hold_quit_for_pending_work(app);
    if (!app.quit.request) return QuitStep::redraw;
  }
  if (!app.quit.request->ready) return QuitStep::waiting;
  const bool install_update = app.quit.install_update_on_quit;

  host.rerender_pending_layer(app);
  if (save_or_export_starting(app) || app.background.any_job()) {
    return cancel_quit_with_notice(app, "Background work changed during shutdown",
                                   "Tamsel kept the app open because new background work appeared after the "
                                   "shutdown boundary. Wait for it to finish, then quit again.");
  }
  if (host.has_unsaved_documents(app)) {
    return cancel_quit_with_notice(app, "Unsaved changes appeared during shutdown",
                                   "Tamsel kept the app open because the document changed, or a save failed, "
                                   "while background work was settling. Review the document, then quit again.");
  }
  if (const auto error = host.save_settings(app)) {
    return cancel_quit_with_notice(app, "Settings could not be saved",
                                   "Tamsel kept the app open because final settings persistence failed: " + *error);
  }
  if (!host.brush_library_protected() && host.brush_library_changed(app)) {
    // Read again: the store may have been found unsafe to overwrite meanwhile.
    std::optional<std::string> error;
    if (host.brush_library_protected()) {
      error = "the existing brushes.dat is protected because it is newer or could not be loaded safely";
    } else {
      error = host.save_user_brushes(app);
    }
    if (error) {
      return cancel_quit_with_notice(app, "Brush library could not be saved",
                                     "Tamsel kept the app open because final brush persistence failed: " + *error);
    }
    host.mark_brush_library_saved(app);
  }
  if (install_update && (!app.quit.install_update_on_quit || host.has_unsaved_documents(app))) {
    io::cancel_quit(app.quit);
    return QuitStep::redraw;
  }
  if (!host.run_staged_installer(app)) return QuitStep::redraw;
  host.discard_recovery_files_on_exit(app);
  return QuitStep::exit;
}

}  // namespace tamsel::app
