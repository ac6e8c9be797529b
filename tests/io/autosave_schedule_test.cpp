// When autosave takes a snapshot, with times set by hand.
#include "io/autosave_schedule.h"

#include <gtest/gtest.h>

namespace tamsel::io {
namespace {

using std::chrono::seconds;
using Kind = AutosaveChoice::Kind;

Instant at_seconds(double s) { return Instant{} + std::chrono::duration_cast<Duration>(std::chrono::duration<double>(s)); }

// A live document with unsaved changes, last backed up at t = 1000 s, interval 120 s.
AutosaveView live_view(double now, std::optional<double> last_edit) {
  AutosaveView v;
  v.interval = seconds(120);
  v.last_backup = at_seconds(1000);
  v.now = at_seconds(now);
  if (last_edit) v.last_edit = at_seconds(*last_edit);
  v.document_open = true;
  v.live_unsaved = true;
  return v;
}

TEST(AutosaveSchedule, ASnapshotWaitsForAPauseButNotLongerThanAMinutePastTheInterval) {
  const struct {
    const char* what;
    double now;
    std::optional<double> last_edit;
    bool due;
  } cases[] = {
      {"interval not reached", 1119.9, 900, false},
      {"interval reached, idle 2 s", 1120, 1118, true},
      {"interval reached, still painting", 1120, 1119, false},
      {"still painting just before the cap", 1179.9, 1179.5, false},
      {"continuous painting hits the cap", 1180, 1179.9, true},
      {"no edit since the start counts as a pause", 1120, std::nullopt, true},
      {"an edit stamped in the future counts as no idle time", 1130, 2000, false},
      {"the clock went back before the last backup", 900, 800, false},
  };
  for (const auto& c : cases) {
    const AutosaveView v = live_view(c.now, c.last_edit);
    EXPECT_EQ(autosave_due(v), c.due) << c.what;
    EXPECT_EQ(choose_autosave_snapshot(v).kind, c.due ? Kind::live : Kind::nothing) << c.what;
  }
}

TEST(AutosaveSchedule, GuardsAndStateKeepTheTickFromSnapshotting) {
  const struct {
    const char* what;
    void (*change)(AutosaveView&);
  } cases[] = {
      {"a backup runs", [](AutosaveView& v) { v.backup_running = true; }},
      {"a save is pending", [](AutosaveView& v) { v.guards_hold = false; }},
      {"the recovery offer is pending", [](AutosaveView& v) { v.recovery_offer_pending = true; }},
      {"autosave is suspended", [](AutosaveView& v) { v.suspended = true; }},
      {"a canvas edit is pending", [](AutosaveView& v) { v.edit_guards_hold = false; }},
      {"nothing is unsaved", [](AutosaveView& v) { v.live_unsaved = false; }},
      {"no document is open", [](AutosaveView& v) { v.document_open = false; }},
  };
  for (const auto& c : cases) {
    AutosaveView v = live_view(2000, 1000);
    ASSERT_EQ(choose_autosave_snapshot(v).kind, Kind::live);
    c.change(v);
    EXPECT_EQ(choose_autosave_snapshot(v).kind, Kind::nothing) << c.what;
  }
}

TEST(AutosaveSchedule, ParkedTabsGoFirstInTabOrderThenTheBookOrTheLiveDocument) {
  AutosaveTabView tabs[] = {
      {true, false, true, true},   // started already
      {false, false, true, false}, // not parked (the live one)
      {true, true, true, false},   // layer work still queued
      {true, false, true, false},  // owes one: first choice
      {true, false, true, false},
  };
  AutosaveView v = live_view(2000, 1000);
  v.tabs = tabs;
  EXPECT_EQ(choose_autosave_snapshot(v), (AutosaveChoice{Kind::tab, 3}));
  EXPECT_EQ(tabs_owing_snapshots(v), (std::vector<std::size_t>{3, 4}));
  tabs[3].snapshot_started = true;
  EXPECT_EQ(choose_autosave_snapshot(v), (AutosaveChoice{Kind::tab, 4}));
  tabs[4].snapshot_started = true;
  EXPECT_EQ(choose_autosave_snapshot(v).kind, Kind::live) << "the live document waits until no tab owes one";

  v.book_open = true;
  v.book_has_changes = true;
  EXPECT_EQ(choose_autosave_snapshot(v).kind, Kind::book);
  v.book_edit_guards_hold = false;
  EXPECT_EQ(choose_autosave_snapshot(v).kind, Kind::nothing) << "with a Book open the live document is not snapshotted";
}

TEST(AutosaveSchedule, TheWakeUpFollowsTheOfferTheRunningBackupAndWhatIsOwed) {
  AutosaveView v = live_view(1030, 1000);
  EXPECT_EQ(autosave_wakeup(v), seconds(90));
  v.now = at_seconds(1500);
  EXPECT_EQ(autosave_wakeup(v), Duration::zero());
  v.live_unsaved = false;
  EXPECT_EQ(autosave_wakeup(v), std::nullopt) << "nothing owes a snapshot";
  v.live_unsaved = true;
  v.backup_running = true;
  EXPECT_EQ(autosave_wakeup(v), kRunningBackupPoll);
  v.backup_ready = true;
  EXPECT_EQ(autosave_wakeup(v), Duration::zero());
  v.recovery_offer_pending = true;
  EXPECT_EQ(autosave_wakeup(v), std::nullopt) << "no wake-up while the start-up offer is pending";
  v.recovery_offer_pending = false;
  v.backup_running = false;
  v.suspended = true;
  EXPECT_EQ(autosave_wakeup(v), std::nullopt);
}

TEST(AutosaveSchedule, AnUnchangedLiveTargetIsSkippedForAMinute) {
  RecoverySignature sig;
  sig.document_counters = {3, 0, 2, 17};
  sig.target_id = 0;
  const std::optional<StoredSignature> stored = StoredSignature{sig, at_seconds(100)};
  EXPECT_TRUE(live_snapshot_unchanged(stored, sig, at_seconds(159)));
  EXPECT_FALSE(live_snapshot_unchanged(stored, sig, at_seconds(160))) << "older than 60 s";
  RecoverySignature edited = sig;
  edited.last_edit = at_seconds(120);
  EXPECT_FALSE(live_snapshot_unchanged(stored, edited, at_seconds(130)));
  RecoverySignature other_target = sig;
  other_target.target_id.reset();
  EXPECT_FALSE(live_snapshot_unchanged(stored, other_target, at_seconds(130)));
  EXPECT_FALSE(live_snapshot_unchanged(std::nullopt, sig, at_seconds(130)));
}

}  // namespace
}  // namespace tamsel::io
