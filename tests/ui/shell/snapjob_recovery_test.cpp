#include "ui/shell/snapjob_recovery.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/temp_dir.h"

namespace tamsel::ui {
namespace {

namespace fs = std::filesystem;

std::string snapjob_read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void snapjob_write(const fs::path& p, std::string_view text) { std::ofstream(p, std::ios::binary) << text; }

// Real staged writes and deletions; the document and Book writers only put a
// marker at their path (or fail, or warn) as a test asks.
struct SnapjobHarness {
  testing::TempDir dir;
  RecoveryJobFiles files = default_recovery_job_files();
  std::optional<std::string> document_warning;
  bool document_fails = false;

  SnapjobHarness() {
    files.write_document = [this](const fs::path& p, const format::NativeSaveBytes&) -> RecoveryJobResult {
      if (document_fails) return make_error(ErrorCode::io, "write failed: disk full");
      snapjob_write(p, "snapshot");
      return document_warning;
    };
  }
  TabRecoveryJob tab_job() const {
    return {dir / "tab.tamsel", dir / "tab.tamsel.meta", "/home/u/art.tamsel", format::NativeContainer{}};
  }
  BookRecoveryJob book_job(std::optional<std::string> metadata, bool book_fails = false) const {
    const fs::path snapshot = dir / "book.tamselbook";
    BookProjectWriter writer = [book_fails](const fs::path& p) -> RecoveryJobResult {
      if (book_fails) return make_error(ErrorCode::io, "write failed: disk full");
      snapjob_write(p, "book");
      return std::optional<std::string>{};
    };
    return {dir / "book.tamselbook.meta", writer, snapshot, std::move(metadata)};
  }
};

TEST(RecoveryJobs, TabSnapshotWithCompanionJoinsBothWarnings) {
  SnapjobHarness h;
  h.document_warning = "document not confirmed";
  h.files.save_bytes = [](const fs::path& p, std::string_view bytes) -> RecoveryJobResult {
    snapjob_write(p, bytes);
    return std::optional<std::string>{"companion not confirmed"};
  };
  const RecoveryJobResult r = write_tab_recovery_snapshot(h.tab_job(), h.files);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(*r, std::optional<std::string>{"document not confirmed\ncompanion not confirmed"});
  EXPECT_EQ(snapjob_read(h.dir / "tab.tamsel.meta"), "/home/u/art.tamsel");

  // Without warnings the real staged writer is used and nothing is reported.
  h.files = default_recovery_job_files();
  h.files.write_document = [](const fs::path& p, const format::NativeSaveBytes&) -> RecoveryJobResult {
    snapjob_write(p, "snapshot");
    return std::optional<std::string>{};
  };
  const RecoveryJobResult quiet = write_tab_recovery_snapshot(h.tab_job(), h.files);
  ASSERT_TRUE(quiet.ok());
  EXPECT_FALSE(*quiet);
}

TEST(RecoveryJobs, TabCompanionThatCannotBeWrittenIsRemoved) {
  SnapjobHarness h;
  snapjob_write(h.dir / "tab.tamsel.meta", "stale");
  h.files.save_bytes = [](const fs::path&, std::string_view) -> RecoveryJobResult {
    return make_error(ErrorCode::io, "write failed: no space");
  };
  const RecoveryJobResult r = write_tab_recovery_snapshot(h.tab_job(), h.files);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "write failed: no space");
  EXPECT_TRUE(fs::exists(h.dir / "tab.tamsel"));
  EXPECT_FALSE(fs::exists(h.dir / "tab.tamsel.meta"));

  // A snapshot that cannot be written ends the job before the companion.
  h.document_fails = true;
  h.files.save_bytes = default_recovery_job_files().save_bytes;
  const RecoveryJobResult failed = write_tab_recovery_snapshot(h.tab_job(), h.files);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message, "write failed: disk full");
  EXPECT_FALSE(fs::exists(h.dir / "tab.tamsel.meta"));
}

TEST(RecoveryJobs, UnnamedBookDeletesItsStaleCompanion) {
  SnapjobHarness h;
  // No companion there: the "not found" of the deletion is no failure.
  RecoveryJobResult r = write_book_recovery_snapshot(h.book_job(std::nullopt), h.files);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(snapjob_read(h.dir / "book.tamselbook"), "book");
  EXPECT_FALSE(fs::exists(h.dir / "book.tamselbook.meta"));

  snapjob_write(h.dir / "book.tamselbook.meta", "/old/Book.tamselbook");
  r = write_book_recovery_snapshot(h.book_job(std::nullopt), h.files);
  ASSERT_TRUE(r.ok());
  EXPECT_FALSE(fs::exists(h.dir / "book.tamselbook.meta"));
}

TEST(RecoveryJobs, UnnamedBookWhoseCompanionCannotBeDeletedWritesNothing) {
  SnapjobHarness h;
  fs::create_directory(h.dir / "book.tamselbook.meta");  // unlink refuses a folder
  const RecoveryJobResult r = write_book_recovery_snapshot(h.book_job(std::nullopt), h.files);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "could not remove unnamed Book autosave metadata: " +
                                   std::error_code(EISDIR, std::system_category()).message());
  EXPECT_FALSE(fs::exists(h.dir / "book.tamselbook"));
}

TEST(RecoveryJobs, NamedBookKeepsItsCompanionUntilANewSnapshotIsWritten) {
  SnapjobHarness h;
  const fs::path meta = h.dir / "book.tamselbook.meta";
  snapjob_write(meta, "/art/Book.tamselbook");
  int removals = 0;
  h.files.remove_file = [&removals](const fs::path&) {
    ++removals;
    return std::make_error_code(std::errc::permission_denied);  // a locked companion
  };
  // A failed snapshot leaves the previous snapshot's companion in place.
  RecoveryJobResult r = write_book_recovery_snapshot(h.book_job("/art/Book.tamselbook", true), h.files);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(snapjob_read(meta), "/art/Book.tamselbook");

  r = write_book_recovery_snapshot(h.book_job("/art/Renamed.tamselbook"), h.files);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(snapjob_read(h.dir / "book.tamselbook"), "book");
  EXPECT_EQ(snapjob_read(meta), "/art/Renamed.tamselbook");
  EXPECT_EQ(removals, 0);

  // A companion that cannot be written is removed and the failure reported.
  h.files = default_recovery_job_files();
  h.files.save_bytes = [](const fs::path&, std::string_view) -> RecoveryJobResult {
    return make_error(ErrorCode::io, "write failed: no space");
  };
  r = write_book_recovery_snapshot(h.book_job("/art/Book.tamselbook"), h.files);
  ASSERT_FALSE(r.ok());
  EXPECT_FALSE(fs::exists(meta));
}

TEST(RecoveryJobs, JoinOptionalWarnings) {
  EXPECT_EQ(join_optional_warnings(std::nullopt, std::nullopt), std::nullopt);
  EXPECT_EQ(join_optional_warnings("a", std::nullopt), std::optional<std::string>{"a"});
  EXPECT_EQ(join_optional_warnings(std::nullopt, "b"), std::optional<std::string>{"b"});
  EXPECT_EQ(join_optional_warnings("a", "b"), std::optional<std::string>{"a\nb"});
}

}  // namespace
}  // namespace tamsel::ui
