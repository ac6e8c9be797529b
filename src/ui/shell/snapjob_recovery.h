#pragma once
// The job bodies the recovery backup worker runs to keep a crash-recovery
// copy of a document tab or of the open Book in the autosave folder, each
// with its ".meta" companion. A job owns its inputs, touches only the files
// named in them, and returns one result for the UI thread.
//
// Threads: run on the recovery backup worker, never on the UI thread. The
// file operations may be replaced (tests inject failures and warnings).

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "common/result.h"
#include "document/format/document_save.h"

namespace tamsel::ui {

// Success with an optional durability warning, or the failure's text.
using RecoveryJobResult = Result<std::optional<std::string>>;

// Writes the Book project record to the path through a staging file with read-back.
using BookProjectWriter = std::function<RecoveryJobResult(const std::filesystem::path&)>;

struct TabRecoveryJob {
  std::filesystem::path snapshot_path;
  std::filesystem::path metadata_path;
  std::string metadata;              // the companion's bytes, prepared by the caller
  format::NativeSaveBytes document;  // what the native writer writes
};

struct BookRecoveryJob {
  std::filesystem::path metadata_path;
  BookProjectWriter book;
  std::filesystem::path snapshot_path;
  std::optional<std::string> metadata;  // absent for a Book without a file path yet
};

struct RecoveryJobFiles {
  std::function<RecoveryJobResult(const std::filesystem::path&, const format::NativeSaveBytes&)> write_document;
  std::function<RecoveryJobResult(const std::filesystem::path&, std::string_view)> save_bytes;
  // The deletion's error (std::errc::no_such_file_or_directory when nothing was there).
  std::function<std::error_code(const std::filesystem::path&)> remove_file;
};

// The native writer, the staged byte writer and unlink.
RecoveryJobFiles default_recovery_job_files();

// None when both are absent, the present one when only one is, else the
// first, a line feed and the second.
std::optional<std::string> join_optional_warnings(std::optional<std::string> first,
                                                  std::optional<std::string> second);

// The snapshot, then its companion; a companion that cannot be written is
// deleted and the failure returned.
RecoveryJobResult write_tab_recovery_snapshot(TabRecoveryJob job,
                                              const RecoveryJobFiles& files = default_recovery_job_files());

// An unnamed Book first deletes a stale companion (failing when it cannot,
// unless there was none) and then writes its snapshot alone. A named Book
// writes its snapshot and then replaces its companion through a staging file,
// so a failed snapshot write leaves the previous snapshot with its companion.
RecoveryJobResult write_book_recovery_snapshot(BookRecoveryJob job,
                                               const RecoveryJobFiles& files = default_recovery_job_files());

}  // namespace tamsel::ui
