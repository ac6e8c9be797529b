// Autosave over the application state with a clock moved by hand: snapshots
// of the live document written by the backup worker, failures retried one
// interval later, the queue and cancelling, the immediate backup before a
// quit, and restoring recovered work.
#include "app/autosave.h"

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <thread>

#include "app/app_state.h"
#include "app/autosave_test_paint.h"
#include "app/command_executor.h"
#include "app/process_values.h"
#include "app/recovery_restore.h"
#include "app/recovery_scan.h"
#include "document/format/native_reader_model.h"
#include "document/recovery_files.h"
#include "support/temp_dir.h"

namespace tamsel::app {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

class Autosave : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = dir_ / "autosave";
    fs::create_directories(folder_);
    app_.clock = &clock_;
    app_.autosave.folder = folder_;
    app_.autosave.tiles = &tiles_;
    app_.autosave.interval = seconds(120);
    auto doc = document::create_document_with_paper(tiles_, testing::kAutosavePaintSide, testing::kAutosavePaintSide,
                                                     document::LinearRgba{1, 1, 1, 1});
    ASSERT_TRUE(doc.ok());
    ASSERT_TRUE(install_document(app_, std::move(doc).value(), {}, testing::kAutosavePaintSide,
                                 testing::kAutosavePaintSide, 96.0f)
                    .ok());
  }

  // One edit of the live document, stamped now.
  void edit(std::uint32_t step) {
    testing::paint_autosave_step(*app_.documents.document, tiles_, step);
    app_.documents.modified = true;
    app_.canvas.invalidation.last_edit_time = clock_.now();
  }

  // Waits for the running backup and collects it.
  void settle() {
    for (int i = 0; i < 4000 && app_.autosave.worker->running(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      poll_recovery_backup(app_);
    }
    ASSERT_FALSE(app_.autosave.worker->running());
  }

  document::RecoveryPaths live_paths() const { return document::tab_recovery_paths(folder_, 0, session_id()); }

  tamsel::testing::TempDir dir_;
  fs::path folder_;
  ManualClock clock_;
  document::CpuTileDevice tiles_;
  AppState app_;
};

TEST_F(Autosave, TheTickSnapshotsTheLiveDocumentWhenDueAndTheWorkerWritesItWhole) {
  autosave_tick(app_);  // the first tick starts the interval
  edit(1);
  clock_.advance(seconds(119));
  autosave_tick(app_);
  EXPECT_FALSE(app_.autosave.worker->running()) << "the interval has not passed";
  EXPECT_EQ(next_autosave_wakeup(app_), seconds(1));
  clock_.advance(seconds(1));
  app_.canvas.invalidation.last_edit_time = clock_.now();
  autosave_tick(app_);
  EXPECT_FALSE(app_.autosave.worker->running()) << "the user is still painting";
  clock_.advance(seconds(2));
  autosave_tick(app_);
  ASSERT_TRUE(app_.autosave.worker->running());
  EXPECT_TRUE(app_.background.recovery_save) << "the loop polls the running backup";
  settle();
  EXPECT_FALSE(app_.background.recovery_save);
  EXPECT_FALSE(app_.autosave.last_failure);

  auto loaded = format::load_native_document_at_path(tiles_, live_paths().document);
  ASSERT_TRUE(loaded.ok()) << loaded.error().message;
  EXPECT_EQ(testing::autosave_layer_pixels(loaded->document), testing::autosave_layer_pixels(*app_.documents.document));
  std::ifstream meta(live_paths().meta);
  EXPECT_TRUE(meta.good()) << "an unnamed document gets an empty companion";
  EXPECT_EQ(meta.peek(), std::ifstream::traits_type::eof());
}

TEST_F(Autosave, OnlyARecoveryOfferOnScreenHoldsSnapshotsBack) {
  autosave_tick(app_);
  edit(1);
  clock_.advance(seconds(130));
  app_.recovery.offer_pending = true;
  app_.shell.dialogs.recovery_prompt.emplace(
      std::vector<commands::RecoveryOfferEntry>{{"/x/tab0-1-2-3.kelvarin", std::nullopt}});
  autosave_tick(app_);
  EXPECT_FALSE(app_.autosave.worker->running());
  EXPECT_EQ(next_autosave_wakeup(app_), std::nullopt);
  // Closed without an answer: its files stay for a later start, and this run
  // is protected again.
  app_.shell.dialogs.recovery_prompt.reset();
  autosave_tick(app_);
  EXPECT_TRUE(app_.autosave.worker->running());
  settle();
}

TEST_F(Autosave, AFailedBackupIsShownAndRetriedOneIntervalLater) {
  app_.documents.modified = true;
  autosave_tick(app_);
  // A folder in the snapshot's place makes the write fail.
  fs::create_directories(live_paths().document);
  clock_.advance(seconds(120));
  autosave_tick(app_);
  settle();
  ASSERT_TRUE(app_.autosave.last_failure);
  EXPECT_EQ(app_.autosave.last_failure->first, io::RecoveryTarget::tab(0));
  EXPECT_FALSE(app_.autosave.last_live_signature) << "the next immediate backup is not skipped";
  fs::remove(live_paths().document);

  clock_.advance(seconds(119));
  autosave_tick(app_);
  EXPECT_FALSE(app_.autosave.worker->running()) << "a failure waits a full interval";
  clock_.advance(seconds(1));
  autosave_tick(app_);
  settle();
  EXPECT_FALSE(app_.autosave.last_failure) << "a later success clears the failure";
  EXPECT_TRUE(fs::is_regular_file(live_paths().document));
}

TEST_F(Autosave, QueuedSnapshotsRunInOrderAndACancelledRunningTargetLosesItsFilesWhenItEnds) {
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  std::vector<std::uint64_t> order;
  std::mutex order_mutex;
  auto job = [&](std::uint64_t tab, bool wait) {
    return io::BackupJob{io::RecoveryTarget::tab(tab), [&, tab, wait, gate]() -> io::BackupResult {
                           if (wait) gate.wait();
                           std::lock_guard lock(order_mutex);
                           order.push_back(tab);
                           return io::BackupSaved{};
                         }};
  };
  const document::RecoveryPaths first = document::tab_recovery_paths(folder_, 5, session_id());
  std::ofstream(first.document) << "x";
  std::ofstream(first.meta) << "y";
  spawn_recovery_backup(app_, job(5, true));
  spawn_recovery_backup(app_, job(6, false));
  spawn_recovery_backup(app_, job(7, false));
  spawn_recovery_backup(app_, job(8, false));
  cancel_tab_recovery(app_, io::RecoveryTarget::tab(7));  // queued: dropped
  cancel_tab_recovery(app_, io::RecoveryTarget::tab(5));  // running: its files go when it ends
  EXPECT_TRUE(fs::exists(first.document));
  release.set_value();
  settle();
  settle();
  settle();
  EXPECT_EQ(order, (std::vector<std::uint64_t>{5, 6, 8}));
  EXPECT_FALSE(fs::exists(first.document));
  EXPECT_FALSE(fs::exists(first.meta));
  EXPECT_FALSE(app_.autosave.remove_when_done);
}

TEST_F(Autosave, TheImmediateBackupWaitsForItsSnapshotAndSkipsAnUnchangedDocumentForAMinute) {
  edit(1);
  start_recovery_backup_now(app_);
  EXPECT_FALSE(app_.autosave.worker->running()) << "it returns once the backup was written";
  ASSERT_TRUE(fs::is_regular_file(live_paths().document));
  fs::remove(live_paths().document);
  clock_.advance(seconds(30));
  start_recovery_backup_now(app_);
  EXPECT_FALSE(fs::exists(live_paths().document)) << "nothing changed since the last snapshot";
  clock_.advance(seconds(31));
  start_recovery_backup_now(app_);
  EXPECT_TRUE(fs::is_regular_file(live_paths().document)) << "the stored signature is over a minute old";

  // A backup that hangs does not hold the caller past the deadline.
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  spawn_recovery_backup(app_, io::BackupJob{io::RecoveryTarget::tab(9), [gate]() -> io::BackupResult {
                                              gate.wait();
                                              return io::BackupSaved{};
                                            }});
  const auto started = MonotonicClock::now();
  start_recovery_backup_now(app_, std::chrono::milliseconds(60));
  EXPECT_GE(MonotonicClock::now() - started, std::chrono::milliseconds(60));
  EXPECT_TRUE(app_.autosave.worker->running());
  release.set_value();
  settle();
}

TEST_F(Autosave, TheCleanExitRemovesOnlySnapshotsOfSavedWork) {
  edit(1);
  start_recovery_backup_now(app_);
  ASSERT_TRUE(fs::exists(live_paths().document));
  discard_session_recovery_files(app_);
  EXPECT_TRUE(fs::exists(live_paths().document)) << "unsaved work keeps its snapshot";
  app_.documents.modified = false;
  discard_session_recovery_files(app_);
  EXPECT_FALSE(fs::exists(live_paths().document));
}

// ---------------------------------------------------------------- restore

class RecoveryRestore : public Autosave {
 protected:
  // A snapshot of step `step` left by another (ended) session.
  fs::path left_behind(std::uint32_t step, std::string_view name) {
    edit(step);
    start_recovery_backup_now(app_);
    const fs::path file = folder_ / std::string(name);
    fs::rename(live_paths().document, file);
    fs::remove(live_paths().meta);
    expected_ = testing::autosave_layer_pixels(*app_.documents.document);
    app_.documents.modified = false;
    return file;
  }

  std::vector<std::vector<std::uint8_t>> expected_;
};

TEST_F(RecoveryRestore, ARestoredDocumentIsUnsavedNamedAfterItsSourceAndMovedUnderThisSessionsNames) {
  const fs::path file = left_behind(3, "tab2-77-abc-0.kelvarin");
  std::ofstream(folder_ / "tab2-77-abc-0.meta") << "/art/cat.tamsel";
  app_.recovery.file_paths = {file, folder_ / "tab0-77-abc-0.kelvarin"};
  app_.recovery.offer_pending = true;
  app_.settings.settings.recent_files = {file};
  edit(9);
  app_.documents.modified = false;  // the open document is saved: it may be replaced

  const RecoveryRestoreEntry entries[] = {{file, 0, fs::path("/art/cat.tamsel")}};
  EXPECT_TRUE(restore_recovered_work(app_, entries).empty());
  EXPECT_EQ(testing::autosave_layer_pixels(*app_.documents.document), expected_);
  EXPECT_TRUE(app_.documents.modified) << "closing it asks to save";
  EXPECT_EQ(app_.documents.file_path, fs::path("/art/cat.tamsel"));
  EXPECT_EQ(app_.settings.settings.last_open_dir, fs::path("/art"));
  ASSERT_FALSE(app_.settings.settings.home_recent.empty());
  EXPECT_EQ(app_.settings.settings.home_recent.front().path, fs::path("/art/cat.tamsel"));
  EXPECT_TRUE(app_.settings.settings.recent_files.empty()) << "the recovery file leaves the recent lists";
  EXPECT_FALSE(app_.recovery.offer_pending);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(fs::is_regular_file(live_paths().document));
  std::ifstream meta(live_paths().meta);
  std::string named;
  std::getline(meta, named);
  EXPECT_EQ(named, "/art/cat.tamsel");
  EXPECT_EQ(app_.recovery.file_paths.size(), 2u) << "offered files not kept are deleted later";
}

TEST_F(RecoveryRestore, TheScanOffersEachCompleteBackupAndRestoreTakesTheOfferedList) {
  const fs::path unnamed = left_behind(3, "tab2-77-abc-0.kelvarin");
  const fs::path named = left_behind(4, "tab1-77-abc-0.kelvarin");
  std::ofstream(folder_ / "tab1-77-abc-0.meta") << "/art/cat.tamsel";
  // What a writer killed mid-snapshot leaves: a torn staging file and an
  // empty reserved snapshot.
  const fs::path torn = folder_ / ".tamsel-tmp-00112233445566778899aabbccddeeff";
  const std::uintmax_t half = fs::file_size(named) / 2;
  fs::copy_file(named, torn);
  fs::resize_file(torn, half);
  const fs::path reserved = folder_ / "tab3-77-abc-0.kelvarin";
  std::ofstream{reserved};

  HeldLockFiles claimed;
  scan_recovery_folder({folder_, session_id(), &claimed}, app_.recovery);
  offer_recovered_work(app_);
  ASSERT_TRUE(app_.shell.dialogs.recovery_prompt);
  const std::vector<commands::RecoveryOfferEntry> offer = *app_.shell.dialogs.recovery_prompt;
  const std::vector<commands::RecoveryOfferEntry> want = {{named, fs::path("/art/cat.tamsel")},
                                                          {unnamed, std::nullopt}};
  EXPECT_EQ(offer, want) << "one entry per complete backup, with the document it belongs to";
  EXPECT_FALSE(fs::exists(torn));
  EXPECT_FALSE(fs::exists(reserved));

  // Restore takes the whole list: the open document holds one recovered
  // document, so the second backup stays on disk for a later start.
  ASSERT_TRUE(execute_app_command(app_, {7, offer}));
  EXPECT_FALSE(app_.shell.dialogs.recovery_prompt);
  EXPECT_FALSE(app_.recovery.offer_pending);
  EXPECT_EQ(testing::autosave_layer_pixels(*app_.documents.document), expected_);
  EXPECT_EQ(app_.documents.file_path, fs::path("/art/cat.tamsel"));
  EXPECT_FALSE(fs::exists(named));
  EXPECT_TRUE(fs::exists(unnamed));
  EXPECT_EQ(app_.recovery.file_paths, std::vector<fs::path>{named}) << "the kept backup is not deleted later";
}

TEST_F(RecoveryRestore, AnOpenSourceDocumentMakesTheRecoveredOneUnnamed) {
  const fs::path file = left_behind(4, "tab1-77-abc-0.kelvarin");
  app_.documents.file_path = fs::path("/art/cat.tamsel");
  const RecoveryRestoreEntry entries[] = {{file, 0, fs::path("/art/cat.tamsel")}};
  EXPECT_TRUE(restore_recovered_work(app_, entries).empty());
  EXPECT_EQ(testing::autosave_layer_pixels(*app_.documents.document), expected_);
  EXPECT_FALSE(app_.documents.file_path) << "no two documents share a file path";
}

TEST_F(RecoveryRestore, EntriesThatCannotBeRestoredStayOnDiskAndOutOfTheRemovals) {
  const fs::path generated = left_behind(5, "tab1-77-abc-0.kelvarin");
  const fs::path foreign = folder_ / "cover.kelvarin";
  fs::copy_file(generated, foreign);
  const fs::path book = folder_ / "book-77-abc-0.tamselbook";
  std::ofstream(book) << "book";
  app_.recovery.file_paths = {generated, foreign, book};
  edit(6);  // unsaved work in the open document is never replaced
  const RecoveryRestoreEntry entries[] = {{book, 1, std::nullopt}, {foreign, 0, std::nullopt}, {generated, 0, std::nullopt}};
  const auto kept = restore_recovered_work(app_, entries);
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[0].path, foreign) << "documents first, then Books";
  EXPECT_EQ(kept[1].path, generated);
  EXPECT_EQ(kept[2].path, book);
  EXPECT_EQ(kept[2].kind_mark, 1);
  EXPECT_TRUE(fs::exists(generated) && fs::exists(foreign) && fs::exists(book));
  EXPECT_TRUE(app_.recovery.file_paths.empty());
  ASSERT_TRUE(app_.notice);

  // The files this run deletes later are only generated names in the folder.
  std::ofstream(folder_ / "tab3-77-abc-0.meta") << "/art/x.tamsel";
  app_.recovery.file_paths = {generated, foreign, folder_ / "tab3-77-abc-0.kelvarin", dir_ / "outside.kelvarin"};
  std::ofstream(dir_ / "outside.kelvarin") << "x";
  std::ofstream(folder_ / "tab3-77-abc-0.kelvarin") << "x";
  remove_pending_recovery_files(app_);
  EXPECT_FALSE(fs::exists(generated));
  EXPECT_FALSE(fs::exists(folder_ / "tab3-77-abc-0.kelvarin"));
  EXPECT_FALSE(fs::exists(folder_ / "tab3-77-abc-0.meta"));
  EXPECT_TRUE(fs::exists(foreign));
  EXPECT_TRUE(fs::exists(dir_ / "outside.kelvarin"));
}

}  // namespace
}  // namespace tamsel::app
