#pragma once
// When a crash-recovery snapshot is due: the rules of the per-frame autosave
// tick and of the event loop's autosave wake-up, over a plain view of what
// they read, so the rules hold the same for the running program and for
// tests with a clock of their own. A snapshot waits for a 2-second pause in
// the user's edits once the interval has passed, but never longer than 60
// seconds past the interval.
//
// Pure functions; any thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/clock.h"

namespace tamsel::io {

inline constexpr Duration kAutosaveIdleWait = std::chrono::seconds(2);
inline constexpr Duration kAutosaveCapPastInterval = std::chrono::seconds(60);
inline constexpr Duration kRunningBackupPoll = std::chrono::milliseconds(100);
inline constexpr Duration kSignatureFreshFor = std::chrono::seconds(60);

// One document tab as the scheduler sees it.
struct AutosaveTabView {
  bool parked = false;              // a background tab holding its document
  bool queued_layer_work = false;   // pending Colorize or layer refreshes
  bool owes_snapshot = false;
  bool snapshot_started = false;
};

struct AutosaveView {
  Instant now{};
  Duration interval = std::chrono::seconds(120);
  Instant last_backup{};
  std::optional<Instant> last_edit;
  bool backup_running = false;
  bool backup_ready = false;
  // No save pending or running, no quit or document switch pending, the
  // start-up recovery offer answered and autosave not suspended.
  bool guards_hold = true;
  bool recovery_offer_pending = false;
  bool suspended = false;
  std::span<const AutosaveTabView> tabs;
  bool book_open = false;
  bool book_has_changes = false;  // its pages, its changed flag or a forced-dirty mark
  bool book_edit_guards_hold = true;
  bool document_open = false;
  bool live_unsaved = false;      // the dirty test or the forced-dirty mark
  bool edit_guards_hold = true;   // no pending canvas edit, filter dialog, edit session or modal
};

// What one tick does.
struct AutosaveChoice {
  enum class Kind : std::uint8_t { nothing, tab, book, live };
  Kind kind = Kind::nothing;
  std::size_t tab_index = 0;
  friend bool operator==(const AutosaveChoice&, const AutosaveChoice&) = default;
};

// The time from `from` to `to`; zero when the clock went backwards.
Duration elapsed_since(Instant from, Instant to);

// The interval has passed, and the user paused for 2 seconds or the
// interval is 60 seconds behind.
bool autosave_due(const AutosaveView& view);
// The snapshot the tick takes after collecting a finished backup: the first
// parked tab that owes one, else the Book, else the live document.
AutosaveChoice choose_autosave_snapshot(const AutosaveView& view);
// The Book has changes and its edit guards hold.
bool book_needs_snapshot(const AutosaveView& view);
// How long the event loop may sleep before the next tick; none: no autosave
// wake-up is needed.
std::optional<Duration> autosave_wakeup(const AutosaveView& view);
// The tabs the immediate backup snapshots, in order.
std::vector<std::size_t> tabs_owing_snapshots(const AutosaveView& view);

// What the live document or Book looked like at its last snapshot.
// (The Book hash waits for the Book model; with no Book it is zero.)
struct RecoverySignature {
  bool has_book_hash = false;
  std::uint64_t book_hash = 0;
  std::optional<Instant> last_edit;
  std::array<std::uint64_t, 4> document_counters{};
  bool document_flag = false;
  std::optional<std::uint64_t> target_id;
  friend bool operator==(const RecoverySignature&, const RecoverySignature&) = default;
};

struct StoredSignature {
  RecoverySignature signature;
  Instant stored_at{};
};

// The immediate backup skips the live target when nothing changed since a
// signature stored less than 60 seconds ago.
bool live_snapshot_unchanged(const std::optional<StoredSignature>& stored, const RecoverySignature& current,
                             Instant now);

}  // namespace tamsel::io
