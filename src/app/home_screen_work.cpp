#include "app/home_screen_work.h"

#include <span>
#include <system_error>

#include "app/app_state.h"
#include "app/home_recent_work.h"
#include "ui/shell/home_view.h"

namespace tamsel::app {

namespace {

// The size of a regular file; none when it is missing or cannot be read.
std::optional<std::uint64_t> backfill_file_size(const std::filesystem::path& path) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::is_regular_file(status)) return std::nullopt;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) return std::nullopt;
  return static_cast<std::uint64_t>(size);
}

}  // namespace

std::string recent_book_display_name(const std::filesystem::path& path) { return ui::home_display_name(path); }

std::vector<ui::RecentBookRow> recent_book_rows(const std::vector<std::filesystem::path>& recent_books) {
  std::vector<ui::RecentBookRow> rows;
  rows.reserve(recent_books.size());
  for (const std::filesystem::path& p : recent_books) rows.push_back({recent_book_display_name(p), p});
  return rows;
}

bool home_backfill_allowed(const AppState& app) {
  const ui::ShellState& s = app.shell;
  const UiInputServices& services = app.services.ui_inputs;
  if (!s.home_visible || app.documents.document_open || app.quit.pending_close || app.notice) return false;
  if (app.home.backfill.opens >= kMaxBackfillOpens) return false;
  if (s.modal_dialog || s.text_editing || s.layer_effects_editor_open || s.filter_preview_open ||
      s.open_filter_dialog != ui::kNoFilterDialog) {
    return false;
  }
  if (services.timelapse) {
    const std::optional<TimelapseSource> t = services.timelapse(app);
    if (t && t->recording) return false;
  }
  return true;
}

void backfill_home_thumbnail(AppState& app) {
  if (!home_backfill_allowed(app)) return;
  HomeBackfillState& b = app.home.backfill;
  const Instant now = app.clock->now();
  if (b.last_attempt && now - *b.last_attempt < kBackfillInterval) return;
  b.last_attempt = now;

  const settings::HomeRecentEntry* candidate = nullptr;
  for (const settings::HomeRecentEntry& e : app.settings.settings.home_recent) {
    if (e.kind != settings::RecentKind::document || e.thumb || b.tried.contains(e.path.native())) continue;
    if (!backfill_file_size(e.path)) continue;  // missing for now: not marked, so it can come back
    candidate = &e;
    break;
  }
  if (!candidate) return;
  const std::filesystem::path path = candidate->path;
  b.tried.insert(path.native());

  const std::optional<std::uint64_t> size = backfill_file_size(path);
  if (!size || *size > kMaxBackfillFileBytes) return;

  const UiInputServices& services = app.services.ui_inputs;
  ++b.opens;
  b.quiet_open = true;
  if (services.open_native_document) services.open_native_document(app, path);
  if (app.documents.document_open && services.close_live_document_tab) services.close_live_document_tab(app);
  b.quiet_open = false;
  app.frame.redraw_requested = true;
}

void drain_home_thumbnail_channel(AppState& app) {
  while (app.home.thumbnails) {
    Received<HomeThumbnailMessage> r = app.home.thumbnails->try_recv();
    if (r.status == RecvStatus::disconnected) {
      app.home.thumbnails.reset();
    } else if (r.has_value()) {
      if (app.services.ui_inputs.load_home_thumbnail_texture) {
        app.services.ui_inputs.load_home_thumbnail_texture(app, *r.value);
      }
    } else {
      break;
    }
  }
}

void show_crash_report_notice(AppState& app) {
  if (!app.crash_report || app.shell.home_visible) return;
  const CrashReport report = std::move(*app.crash_report);
  app.crash_report.reset();
  app.settings.settings.crash_log_reported = report.marker;
  save_settings_now(app);
  std::string body = "A report was written to:\n";
  body += report.log_path.string();
  body +=
      "\n\nHelp > Show Crash Log opens it. Attaching it to a bug report is the fastest way to get the crash fixed.";
  set_notice(app, "Tamsel closed unexpectedly last time", std::move(body));
}

ui::HomeInputs gather_home_inputs(AppState& app) {
  ui::HomeInputs in;
  const settings::Settings& s = app.settings.settings;
  if (app.shell.home_visible) {
    refresh_recent_entries(app, false);
    in.rows = app.home.rows;
    in.rows_built = app.home.rows_built;
  }
  in.document_or_book_open = app.documents.document_open;
  in.show_home_on_startup = s.show_home_on_startup.value_or(true);
  in.last_open_dir = s.last_open_dir;
  in.not_animation_document = !document_shown(app) || app.shell.workspace_mode != ui::WorkspaceMode::animation;
  in.show_intro = !s.home_intro_dismissed && s.home_recent.empty();
  in.last_canvas = s.last_canvas;
  return in;
}

}  // namespace tamsel::app
