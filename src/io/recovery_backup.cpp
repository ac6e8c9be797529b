#include "io/recovery_backup.h"

#include <exception>
#include <system_error>

#include "platform/staging_file.h"

namespace tamsel::io {

std::string recovery_companion_bytes(const std::optional<std::filesystem::path>& source) {
  if (!source) return {};
  return source->native();
}

BackupResult write_document_backup(const document::RecoveryPaths& paths, const format::NativeSaveBytes& bytes,
                                   const std::optional<std::string>& companion) {
  auto written = format::write_native_document_file(paths.document, bytes);
  if (!written) return BackupFailed{written.error().message};
  std::error_code ec;
  if (!companion) {
    std::filesystem::remove(paths.meta, ec);
  } else if (!platform::save_bytes_via_staging_file(paths.meta, *companion)) {
    // A snapshot without its companion still restores, unnamed; a stale one
    // would name the wrong file.
    std::filesystem::remove(paths.meta, ec);
  }
  return BackupSaved{std::move(*written)};
}

BackupJob make_document_backup_job(RecoveryTarget target, document::RecoveryPaths paths,
                                   format::NativeSaveBytes bytes, std::optional<std::string> companion) {
  // Shared so the job stays copyable for std::function; only the worker reads it.
  auto owned = std::make_shared<const format::NativeSaveBytes>(std::move(bytes));
  return BackupJob{target, [paths = std::move(paths), owned, companion = std::move(companion)]() {
                     return write_document_backup(paths, *owned, companion);
                   }};
}

RecoveryWorker::~RecoveryWorker() {
  if (thread_.joinable()) thread_.join();
}

bool RecoveryWorker::start(BackupJob job, std::function<void()> on_done) {
  if (thread_.joinable()) return false;
  auto slot = std::make_shared<Slot>();
  slot_ = slot;
  target_ = job.target;
  thread_ = std::thread([slot, work = std::move(job.work), on_done = std::move(on_done)]() mutable {
    try {
      slot->result = work ? work() : BackupResult{BackupStopped{}};
    } catch (...) {
      // Nothing may leave the worker: an escaped error is a stopped backup.
      slot->result = BackupStopped{};
    }
    work = nullptr;  // what the job owned goes before the UI thread is told
    slot->ready.store(true, std::memory_order_release);
    if (on_done) on_done();
  });
  return true;
}

std::optional<BackupResult> RecoveryWorker::take() {
  if (!ready()) return std::nullopt;
  return wait();
}

std::optional<BackupResult> RecoveryWorker::wait() {
  if (!thread_.joinable()) return std::nullopt;
  thread_.join();
  BackupResult result = std::move(slot_->result);
  slot_.reset();
  target_.reset();
  return result;
}

}  // namespace tamsel::io
