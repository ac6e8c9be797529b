#include "app/autosave.h"

#include <thread>

#include "app/app_state.h"
#include "app/notice.h"
#include "app/process_values.h"
#include "app/ruler_records.h"
#include "app/stroke_lifecycle.h"
#include "document/format/document_save.h"
#include "document/recovery_files.h"

namespace tamsel::app {

namespace {

namespace fs = std::filesystem;

// The live document is its tab; with no tab records yet that is tab 0.
constexpr std::uint64_t kLiveTabId = 0;

io::RecoveryTarget live_recovery_target() { return io::RecoveryTarget::tab(kLiveTabId); }

void autosave_redraw(AppState& app) { app.frame.redraw_requested = true; }

std::optional<document::RecoveryPaths> target_recovery_paths(const AppState& app, io::RecoveryTarget target) {
  const auto folder = autosave_folder(app);
  if (!folder) return std::nullopt;
  if (target.kind == io::RecoveryTarget::Kind::book) return document::book_recovery_paths(*folder, session_id());
  return document::tab_recovery_paths(*folder, target.tab_id, session_id());
}

// The companion's text: the document's own file, or empty for none or a file
// inside the autosave folder (recovery never points back into it).
std::string live_companion_text(const AppState& app, const fs::path& folder) {
  const auto& path = app.documents.file_path;
  if (!path || path->empty() || document::is_inside_folder(*path, folder)) return {};
  return io::recovery_companion_bytes(path);
}

Instant autosave_last_backup(AppState& app) {
  if (!app.autosave.last_backup) app.autosave.last_backup = app.clock->now();
  return *app.autosave.last_backup;
}

}  // namespace

document::TileDevice* live_tile_device(const AppState& app) {
  if (app.autosave.tiles) return app.autosave.tiles;
  return app.canvas.tile_store.device.get();
}

AutosaveState::AutosaveState() : interval(std::chrono::seconds(autosave_interval_secs())) {}

std::optional<fs::path> autosave_folder(const AppState& app) {
  std::optional<fs::path> folder = app.autosave.folder ? app.autosave.folder : document::autosave_dir();
  // The first use of a recovery path takes this run's session lock (which
  // makes the folder), so no other instance claims these files.
  if (folder) (void)autosave_session_lock(*folder);
  return folder;
}

bool recovery_offer_shown(const AppState& app) {
  // The offer holds autosave back while the user is asked. An offer nobody
  // shows (or one closed without an answer, whose files stay for a later
  // start) must not keep this run without snapshots.
  return app.recovery.offer_pending && app.shell.dialogs.recovery_prompt.has_value();
}

bool autosave_guards_hold(const AppState& app) {
  const bool save_pending = app.frame.pending_save_request.has_value() || app.background.document_save != nullptr;
  return !save_pending && !app.quit.request && !app.quit.pending_close && !recovery_offer_shown(app) &&
         !app.autosave.suspended;
}

bool autosave_edit_guards_hold(const AppState& app) {
  const auto& pending_edit = app.services.ui_inputs.has_pending_canvas_edit;
  if (pending_edit && pending_edit(app)) return false;
  return !stroke_layer_in_use(app) && !app.pending_shape.shape && !app.paint_stroke.cpu_tool_session &&
         app.shell.open_filter_dialog == ui::kNoFilterDialog && !app.shell.filter_preview_open &&
         !app.shell.layer_effects_preview_open && !app.shell.modal_dialog;
}

bool live_document_unsaved(const AppState& app) {
  return app.documents.document_open && app.documents.document &&
         (app.documents.modified || app.autosave.forced_dirty);
}

io::AutosaveView autosave_view(const AppState& app) {
  io::AutosaveView v;
  v.now = app.clock->now();
  v.interval = app.autosave.interval;
  v.last_backup = app.autosave.last_backup.value_or(v.now);
  v.last_edit = app.canvas.invalidation.last_edit_time;
  v.backup_running = app.autosave.worker->running();
  v.backup_ready = app.autosave.worker->ready();
  v.guards_hold = autosave_guards_hold(app);
  v.recovery_offer_pending = recovery_offer_shown(app);
  v.suspended = app.autosave.suspended;
  v.document_open = app.documents.document_open;
  v.live_unsaved = live_document_unsaved(app);
  v.edit_guards_hold = autosave_edit_guards_hold(app);
  return v;
}

void autosave_tick(AppState& app) {
  poll_recovery_backup(app);
  (void)autosave_last_backup(app);
  const io::AutosaveChoice choice = io::choose_autosave_snapshot(autosave_view(app));
  if (choice.kind != io::AutosaveChoice::Kind::live) return;
  if (auto job = build_live_recovery_job(app)) spawn_recovery_backup(app, std::move(*job));
}

std::optional<Duration> next_autosave_wakeup(const AppState& app) { return io::autosave_wakeup(autosave_view(app)); }

void start_recovery_backup_now(AppState& app, Duration deadline) {
  const Instant until = MonotonicClock::now() + deadline;
  poll_recovery_backup(app);
  if (autosave_guards_hold(app)) {
    finish_pending_stroke(app);
    const io::RecoverySignature current = capture_recovery_signature(app);
    const bool unchanged = io::live_snapshot_unchanged(app.autosave.last_live_signature, current, app.clock->now());
    if (!unchanged && live_document_unsaved(app) && autosave_edit_guards_hold(app)) {
      if (auto job = build_live_recovery_job(app)) spawn_recovery_backup(app, std::move(*job));
    }
  }
  while (MonotonicClock::now() < until) {
    poll_recovery_backup(app);
    const bool saving = app.background.document_save && !job_finished(app.background.document_save);
    if (!app.autosave.worker->running() && !saving) break;
    std::this_thread::sleep_for(kImmediateBackupSleep);
  }
}

io::RecoverySignature capture_recovery_signature(const AppState& app) {
  io::RecoverySignature s;
  s.last_edit = app.canvas.invalidation.last_edit_time;
  const document::DocumentSet& docs = app.documents;
  s.document_counters = {docs.history.undo.size(), docs.history.redo.size(),
                         docs.document ? docs.document->layers.size() : 0,
                         docs.document ? docs.document->revision : 0};
  s.document_flag = docs.modified;
  if (docs.document_open) s.target_id = kLiveTabId;
  return s;
}

std::optional<io::BackupJob> build_live_recovery_job(AppState& app) {
  const io::RecoveryTarget target = live_recovery_target();
  const auto paths = target_recovery_paths(app, target);
  document::TileDevice* tiles = live_tile_device(app);
  if (!paths || !app.documents.document) return std::nullopt;
  app.autosave.last_backup = app.clock->now();
  if (!tiles) {
    record_recovery_failure(app, target, "the canvas tiles are unavailable");
    return std::nullopt;
  }
  format::ModelEncodeInput input;
  input.width = app.documents.canvas_width;
  input.height = app.documents.canvas_height;
  input.dpi = app.documents.canvas_dpi;
  fill_ruler_records(app, input.rulers, input.guides);
  auto bytes = format::write_native_container(*tiles, *app.documents.document, app.documents.history, input,
                                              std::nullopt, classic_save_requested());
  if (!bytes) {
    record_recovery_failure(app, target, bytes.error().message);
    return std::nullopt;
  }
  std::string companion = live_companion_text(app, paths->document.parent_path());
  app.autosave.last_live_signature = io::StoredSignature{capture_recovery_signature(app), app.clock->now()};
  return io::make_document_backup_job(target, *paths, std::move(*bytes), std::move(companion));
}

void spawn_recovery_backup(AppState& app, io::BackupJob job) {
  if (app.autosave.worker->running()) {
    app.autosave.queue.push_back(std::move(job));
    return;
  }
  app.autosave.session_files = true;
  auto completion = std::make_shared<JobCompletion>();
  app.background.recovery_save = completion;
  app.autosave.worker->start(std::move(job), [completion] { completion->mark_done(); });
}

void poll_recovery_backup(AppState& app) {
  AutosaveState& a = app.autosave;
  if (!a.worker->running() || !a.worker->ready()) return;
  const io::RecoveryTarget target = *a.worker->target();
  const io::BackupResult result = *a.worker->take();
  app.background.recovery_save.reset();
  if (const auto* saved = std::get_if<io::BackupSaved>(&result)) {
    if (a.last_failure && a.last_failure->first == target) {
      a.last_failure.reset();
      autosave_redraw(app);
    }
    if (saved->durability_warning) {
      set_notice(app, "Recovery saved with a durability warning",
                 "Tamsel saved the recovery snapshot, but could not confirm crash durability. " +
                     *saved->durability_warning);
    }
  } else {
    const auto* failed = std::get_if<io::BackupFailed>(&result);
    record_recovery_failure(app, target, failed ? failed->text : std::string(io::kBackupStoppedText));
    a.last_backup = app.clock->now();  // the next try waits a full interval
  }
  if (a.remove_when_done == target) {
    remove_recovery_files(app, target);
    a.remove_when_done.reset();
  }
  if (!a.queue.empty()) {
    io::BackupJob next = std::move(a.queue.front());
    a.queue.pop_front();
    spawn_recovery_backup(app, std::move(next));
  }
}

void record_recovery_failure(AppState& app, io::RecoveryTarget target, std::string message) {
  if (target == live_recovery_target()) app.autosave.last_live_signature.reset();
  app.autosave.last_failure.emplace(target, std::move(message));
  autosave_redraw(app);
}

void cancel_tab_recovery(AppState& app, io::RecoveryTarget target) {
  AutosaveState& a = app.autosave;
  if (a.last_failure && a.last_failure->first == target) {
    a.last_failure.reset();
    autosave_redraw(app);
  }
  std::erase_if(a.queue, [&](const io::BackupJob& job) { return job.target == target; });
  poll_recovery_backup(app);
  if (a.worker->target() != target) {
    remove_recovery_files(app, target);
    if (a.remove_when_done == target) a.remove_when_done.reset();
  } else {
    a.remove_when_done = target;
  }
}

void remove_recovery_files(const AppState& app, io::RecoveryTarget target) {
  const auto paths = target_recovery_paths(app, target);
  if (!paths) return;
  std::error_code ec;
  fs::remove(paths->document, ec);
  fs::remove(paths->meta, ec);
}

void remove_pending_recovery_files(AppState& app) {
  std::vector<fs::path> listed = std::exchange(app.recovery.file_paths, {});
  if (listed.empty()) return;
  const auto folder = autosave_folder(app);
  if (!folder) return;
  for (const fs::path& path : listed) {
    // Only a name the recovery code made, directly in the folder, is deleted.
    if (!document::is_generated_recovery_path(path, *folder)) continue;
    fs::path meta = path;
    meta.replace_extension("meta");
    std::error_code ec;
    fs::remove(meta, ec);
    fs::remove(path, ec);
  }
}

void discard_session_recovery_files(AppState& app) {
  AutosaveState& a = app.autosave;
  a.queue.clear();
  if (a.worker->running()) (void)a.worker->wait();
  app.background.recovery_save.reset();
  a.remove_when_done.reset();
  // Unsaved work that reaches the exit keeps its snapshot for the next start.
  if (!a.session_files || app.quit.recovery_copies_written || live_document_unsaved(app)) return;
  remove_recovery_files(app, live_recovery_target());
}

}  // namespace tamsel::app
