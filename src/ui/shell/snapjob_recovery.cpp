#include "ui/shell/snapjob_recovery.h"

#include <unistd.h>

#include <cerrno>

#include "platform/staging_file.h"

namespace tamsel::ui {

namespace {

// Deletes a companion that could not be written completely; what is left
// must not describe a snapshot it does not belong to.
void snapjob_drop_companion(const RecoveryJobFiles& files, const std::filesystem::path& path) {
  (void)files.remove_file(path);
}

}  // namespace

RecoveryJobFiles default_recovery_job_files() {
  RecoveryJobFiles f;
  f.write_document = [](const std::filesystem::path& path, const format::NativeSaveBytes& payload) {
    return format::write_native_document_file(path, payload);
  };
  f.save_bytes = [](const std::filesystem::path& path, std::string_view bytes) -> RecoveryJobResult {
    if (Status s = platform::save_bytes_via_staging_file(path, bytes); !s) return s.error();
    return std::optional<std::string>{};
  };
  f.remove_file = [](const std::filesystem::path& path) {
    if (::unlink(path.c_str()) == 0) return std::error_code{};
    return std::error_code(errno, std::system_category());
  };
  return f;
}

std::optional<std::string> join_optional_warnings(std::optional<std::string> first,
                                                  std::optional<std::string> second) {
  if (!first) return second;
  if (!second) return first;
  return *first + "\n" + *second;
}

RecoveryJobResult write_tab_recovery_snapshot(TabRecoveryJob job, const RecoveryJobFiles& files) {
  RecoveryJobResult document = files.write_document(job.snapshot_path, job.document);
  if (!document) return document.error();
  RecoveryJobResult companion = files.save_bytes(job.metadata_path, job.metadata);
  if (!companion) {
    snapjob_drop_companion(files, job.metadata_path);
    return companion.error();
  }
  return join_optional_warnings(std::move(*document), std::move(*companion));
}

RecoveryJobResult write_book_recovery_snapshot(BookRecoveryJob job, const RecoveryJobFiles& files) {
  if (!job.metadata) {
    // A stale companion would tie this unnamed Book's snapshot to another file.
    const std::error_code removed = files.remove_file(job.metadata_path);
    if (removed && removed != std::errc::no_such_file_or_directory) {
      return make_error(ErrorCode::io, "could not remove unnamed Book autosave metadata: " + removed.message());
    }
  }
  RecoveryJobResult book = job.book ? job.book(job.snapshot_path)
                                    : RecoveryJobResult(make_error(ErrorCode::unsupported, "no Book writer"));
  if (!book) return book.error();
  if (!job.metadata) return std::move(*book);

  RecoveryJobResult companion = files.save_bytes(job.metadata_path, *job.metadata);
  if (!companion) {
    snapjob_drop_companion(files, job.metadata_path);
    return companion.error();
  }
  return join_optional_warnings(std::move(*book), std::move(*companion));
}

}  // namespace tamsel::ui
