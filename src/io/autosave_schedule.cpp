#include "io/autosave_schedule.h"

namespace tamsel::io {

namespace {

bool tab_owes_snapshot(const AutosaveTabView& tab) {
  return tab.parked && tab.owes_snapshot && !tab.snapshot_started;
}

// Step 4 of the wake-up: something owes a snapshot, guards aside.
bool anything_owes_snapshot(const AutosaveView& v) {
  for (const AutosaveTabView& tab : v.tabs) {
    if (tab_owes_snapshot(tab)) return true;
  }
  if (v.book_open) return v.book_has_changes;
  return v.document_open && v.live_unsaved;
}

}  // namespace

Duration elapsed_since(Instant from, Instant to) { return to > from ? to - from : Duration::zero(); }

bool autosave_due(const AutosaveView& v) {
  const Duration elapsed = elapsed_since(v.last_backup, v.now);
  if (elapsed < v.interval) return false;
  // No edit since the start is a pause; a clock that went backwards counts as
  // no idle time.
  if (!v.last_edit || elapsed_since(*v.last_edit, v.now) >= kAutosaveIdleWait) return true;
  return elapsed >= v.interval + kAutosaveCapPastInterval;
}

bool book_needs_snapshot(const AutosaveView& v) {
  return v.book_open && v.book_has_changes && v.edit_guards_hold && v.book_edit_guards_hold;
}

AutosaveChoice choose_autosave_snapshot(const AutosaveView& v) {
  if (v.backup_running || !v.guards_hold || v.recovery_offer_pending || v.suspended) return {};
  if (!autosave_due(v)) return {};
  for (std::size_t i = 0; i < v.tabs.size(); ++i) {
    const AutosaveTabView& tab = v.tabs[i];
    if (!tab.queued_layer_work && tab_owes_snapshot(tab)) return {AutosaveChoice::Kind::tab, i};
  }
  if (v.book_open) {
    return book_needs_snapshot(v) ? AutosaveChoice{AutosaveChoice::Kind::book, 0} : AutosaveChoice{};
  }
  if (v.document_open && v.live_unsaved && v.edit_guards_hold) return {AutosaveChoice::Kind::live, 0};
  return {};
}

std::optional<Duration> autosave_wakeup(const AutosaveView& v) {
  if (v.recovery_offer_pending) return std::nullopt;
  if (v.backup_running) return v.backup_ready ? Duration::zero() : kRunningBackupPoll;
  if (v.suspended || !anything_owes_snapshot(v)) return std::nullopt;
  const Duration elapsed = elapsed_since(v.last_backup, v.now);
  return elapsed >= v.interval ? Duration::zero() : v.interval - elapsed;
}

std::vector<std::size_t> tabs_owing_snapshots(const AutosaveView& v) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < v.tabs.size(); ++i) {
    if (!v.tabs[i].queued_layer_work && tab_owes_snapshot(v.tabs[i])) out.push_back(i);
  }
  return out;
}

bool live_snapshot_unchanged(const std::optional<StoredSignature>& stored, const RecoverySignature& current,
                             Instant now) {
  return stored && stored->signature == current && elapsed_since(stored->stored_at, now) < kSignatureFreshFor;
}

}  // namespace tamsel::io
