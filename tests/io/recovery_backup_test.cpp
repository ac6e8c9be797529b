// The recovery backup worker: one snapshot written whole with its companion,
// failures and abnormal ends reported as results.
#include "io/recovery_backup.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "document/document.h"
#include "document/edit_history.h"
#include "document/format/native_reader_model.h"
#include "support/temp_dir.h"

namespace tamsel::io {
namespace {

namespace fs = std::filesystem;

std::string backup_test_file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

format::NativeSaveBytes backup_test_bytes(document::TileDevice& tiles) {
  auto doc = document::create_document_with_paper(tiles, 300, 200, document::LinearRgba{1, 0.5, 0.25, 1});
  EXPECT_TRUE(doc.ok());
  format::ModelEncodeInput input;
  input.width = 300;
  input.height = 200;
  input.dpi = 96;
  auto bytes = format::write_native_container(tiles, *doc, document::EditHistory{}, input, std::nullopt, false);
  EXPECT_TRUE(bytes.ok());
  return std::move(*bytes);
}

BackupResult backup_test_wait(RecoveryWorker& worker) {
  for (int i = 0; i < 2000 && !worker.ready(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  auto result = worker.take();
  EXPECT_TRUE(result.has_value());
  return result ? *result : BackupResult{BackupStopped{}};
}

TEST(RecoveryBackup, TheWorkerWritesAReadableSnapshotAndTheCompanionAsThePathsOwnBytes) {
  testing::TempDir dir;
  document::CpuTileDevice tiles;
  const document::RecoveryPaths paths = document::tab_recovery_paths(dir.path(), 0, "1-2-3");
  // A path that is not UTF-8 is stored byte for byte.
  const fs::path source("/art/\xff\xfe cat.tamsel");
  RecoveryWorker worker;
  bool woke = false;
  ASSERT_TRUE(worker.start(make_document_backup_job(RecoveryTarget::tab(0), paths, backup_test_bytes(tiles),
                                                    recovery_companion_bytes(source)),
                           [&woke] { woke = true; }));
  EXPECT_FALSE(worker.start(BackupJob{RecoveryTarget::book(), [] { return BackupResult{BackupSaved{}}; }}))
      << "one worker at a time";
  EXPECT_EQ(worker.target(), RecoveryTarget::tab(0));
  const BackupResult result = backup_test_wait(worker);
  ASSERT_TRUE(std::holds_alternative<BackupSaved>(result));
  EXPECT_TRUE(woke);
  EXPECT_FALSE(worker.running());
  EXPECT_EQ(backup_test_file_text(paths.meta), source.native());
  auto loaded = format::load_native_document_at_path(tiles, paths.document);
  ASSERT_TRUE(loaded.ok()) << loaded.error().message;
  EXPECT_EQ(loaded->canvas.width, 300u);

  // Without a companion text the old companion goes.
  ASSERT_TRUE(worker.start(make_document_backup_job(RecoveryTarget::tab(0), paths, backup_test_bytes(tiles),
                                                    std::nullopt)));
  EXPECT_TRUE(std::holds_alternative<BackupSaved>(backup_test_wait(worker)));
  EXPECT_FALSE(fs::exists(paths.meta));
}

TEST(RecoveryBackup, FailuresAndAbnormalEndsComeBackAsResults) {
  testing::TempDir dir;
  document::CpuTileDevice tiles;
  // The destination's folder does not exist: the write fails and leaves nothing.
  const document::RecoveryPaths missing = document::tab_recovery_paths(dir / "gone", 1, "1-2-3");
  RecoveryWorker worker;
  ASSERT_TRUE(worker.start(make_document_backup_job(RecoveryTarget::tab(1), missing, backup_test_bytes(tiles), "")));
  const BackupResult failed = backup_test_wait(worker);
  ASSERT_TRUE(std::holds_alternative<BackupFailed>(failed));
  EXPECT_FALSE(std::get<BackupFailed>(failed).text.empty());
  EXPECT_FALSE(fs::exists(missing.document));

  ASSERT_TRUE(worker.start(BackupJob{RecoveryTarget::book(), []() -> BackupResult { throw std::runtime_error("x"); }}));
  EXPECT_TRUE(std::holds_alternative<BackupStopped>(backup_test_wait(worker)));
  EXPECT_FALSE(worker.take()) << "nothing left to collect";
}

}  // namespace
}  // namespace tamsel::io
