#include "app/recovery_restore.h"

#include <algorithm>
#include <system_error>

#include "app/app_state.h"
#include "app/autosave.h"
#include "app/command_executor.h"
#include "app/notice.h"
#include "app/process_values.h"
#include "app/ruler_records.h"
#include "app/view_canvas.h"
#include "document/format/native_reader_model.h"
#include "document/recovery_files.h"
#include "document/recovery_snapshots.h"
#include "settings/recent_lists.h"
#include "settings/settings_file.h"

namespace tamsel::app {

namespace {

namespace fs = std::filesystem;

constexpr std::uint8_t kDocumentEntryMark = 0;
constexpr std::uint8_t kBookEntryMark = 1;

// The last extension is exactly "tamselbook".
bool names_book_copy(const fs::path& path) { return path.extension() == ".tamselbook"; }

// The recovery file leaves the recent lists, and its home thumbnail goes
// (only a file named in the thumbnail form, inside the thumbnail folder).
void forget_restored_file(AppState& app, const fs::path& file) {
  const auto removed = document::forget_recent_paths(app.settings.settings, file);
  const auto& settings_folder = settings::settings_folder();
  if (!removed || !removed->thumb || !settings_folder || !settings::is_thumbnail_file_name(*removed->thumb)) return;
  std::error_code ec;
  fs::remove(*settings_folder / "thumbs" / *removed->thumb, ec);
}

// Moves the restored file and its companion to this session's names for the
// live document, so later snapshots replace them and the next start offers
// them again if this run ends abnormally.
void adopt_restored_file(const fs::path& file, const fs::path& folder) {
  const document::RecoveryPaths own = document::tab_recovery_paths(folder, 0, session_id());
  std::error_code ec;
  fs::rename(file, own.document, ec);
  fs::path meta = file;
  meta.replace_extension("meta");
  if (fs::is_regular_file(fs::symlink_status(meta, ec))) {
    fs::rename(meta, own.meta, ec);
  } else {
    fs::remove(own.meta, ec);
  }
}

// Pass 1 for one document entry; true when it was restored.
bool restore_recovered_document(AppState& app, const RecoveryRestoreEntry& entry, const fs::path& folder) {
  document::DocumentSet& docs = app.documents;
  if (live_document_unsaved(app)) {
    set_notice(app, "Could not recover document",
               "Save or close the open document, then restart Tamsel to recover the backup.");
    return false;
  }
  const bool source_shown = entry.source && docs.document_open && docs.file_path &&
                            settings::recent_paths_equal(*docs.file_path, *entry.source);
  document::TileDevice* tiles = live_tile_device(app);
  if (!tiles) {
    set_notice(app, "Could not open document", "The canvas tiles are not ready.");
    return false;
  }
  auto loaded = format::load_native_document_at_path(*tiles, entry.path);
  if (!loaded) {
    set_notice(app, "Could not open document", loaded.error().message);
    return false;
  }
  const format::CanvasHeader canvas = loaded->canvas;
  if (Status fits = check_canvas_fits_device(app, canvas.width, canvas.height); !fits.ok()) {
    set_notice(app, "Could not open document", fits.error().message);
    return false;
  }
  if (Status installed = install_document(app, std::move(loaded->document), std::move(loaded->history), canvas.width,
                                          canvas.height, canvas.dpi);
      !installed.ok()) {
    set_notice(app, "Could not open document", installed.error().message);
    return false;
  }
  rebuild_canvas_for_document(app);
  install_ruler_records(app, loaded->rulers, loaded->guides);

  settings::Settings& s = app.settings.settings;
  forget_restored_file(app, entry.path);
  if (entry.source && !source_shown) {
    docs.file_path = *entry.source;
    s.last_open_dir = entry.source->parent_path();
    settings::record_recent_document(s, *entry.source, settings::RecentKind::document, std::nullopt, std::nullopt);
  }
  // Restored work is unsaved even though it equals the recovery file.
  docs.document->revision += 1;
  docs.modified = true;
  adopt_restored_file(entry.path, folder);
  app.autosave.session_files = true;
  return true;
}

}  // namespace

void offer_recovered_work(AppState& app) {
  if (app.recovery.candidates.empty()) return;
  std::vector<commands::RecoveryOfferEntry> offer;
  for (const RecoveryCandidate& c : app.recovery.candidates) offer.push_back({c.file, c.source_document});
  app.shell.dialogs.recovery_prompt = std::move(offer);
}

std::vector<RecoveryRestoreEntry> recovery_entries_from_offer(std::span<const commands::RecoveryOfferEntry> offer) {
  std::vector<RecoveryRestoreEntry> out;
  for (const commands::RecoveryOfferEntry& e : offer) {
    out.push_back({e.backup_path, names_book_copy(e.backup_path) ? kBookEntryMark : kDocumentEntryMark,
                   e.document_path});
  }
  return out;
}

std::vector<KeptRecoveryEntry> restore_recovered_work(AppState& app, std::span<const RecoveryRestoreEntry> entries) {
  std::vector<KeptRecoveryEntry> kept;
  const auto folder = autosave_folder(app);
  auto ours = [&](const RecoveryRestoreEntry& e) {
    return folder && document::is_generated_recovery_path(e.path, *folder);
  };
  for (const RecoveryRestoreEntry& entry : entries) {
    if (names_book_copy(entry.path)) continue;
    // A name that is not one the recovery code made is neither opened nor moved.
    if (!ours(entry) || !restore_recovered_document(app, entry, *folder)) kept.push_back({entry.path, entry.kind_mark});
  }
  for (const RecoveryRestoreEntry& entry : entries) {
    if (!names_book_copy(entry.path)) continue;
    set_notice(app, "Could not recover Book",
               "This version of Tamsel cannot open Books yet. The backup is kept for a later start.");
    kept.push_back({entry.path, entry.kind_mark});
  }
  std::erase_if(app.recovery.file_paths, [&](const fs::path& p) {
    return std::any_of(kept.begin(), kept.end(), [&](const KeptRecoveryEntry& k) { return k.path == p; });
  });
  app.recovery.offer_pending = false;
  save_settings_now(app);
  return kept;
}

}  // namespace tamsel::app
