#pragma once
// The recovery backup worker: one thread at a time writes one crash-recovery
// snapshot (the document through the native document writer, then its
// ".meta" companion) and hands its result back through a slot with a ready
// flag. The UI thread starts a job, polls the flag without blocking, and
// collects the result, which joins the thread.
//
// Threads: a job's work runs on the worker and touches nothing but what it
// owns; everything else here is the UI thread's.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>

#include "document/format/document_save.h"
#include "document/recovery_files.h"

namespace tamsel::io {

inline constexpr std::string_view kBackupStoppedText = "the backup stopped unexpectedly";

// What a snapshot protects: a document tab (the live document counts as its
// tab; 0 when it has none) or the open Book.
struct RecoveryTarget {
  enum class Kind : std::uint8_t { tab = 0, book = 1 };
  Kind kind = Kind::tab;
  std::uint64_t tab_id = 0;

  static RecoveryTarget tab(std::uint64_t id) { return {Kind::tab, id}; }
  static RecoveryTarget book() { return {Kind::book, 0}; }
  friend bool operator==(const RecoveryTarget&, const RecoveryTarget&) = default;
};

struct BackupSaved {
  std::optional<std::string> durability_warning;
};
struct BackupFailed {
  std::string text;
};
// The work ended abnormally; reported as kBackupStoppedText.
struct BackupStopped {};
using BackupResult = std::variant<BackupSaved, BackupFailed, BackupStopped>;

// A job: its target and the work that runs on the worker. The work owns
// everything it needs (the encoded document, the paths, the companion text).
struct BackupJob {
  RecoveryTarget target;
  std::function<BackupResult()> work;
};

// The companion's bytes: the path's own bytes, so that a name that is not
// UTF-8 comes back as itself; empty for no path.
std::string recovery_companion_bytes(const std::optional<std::filesystem::path>& source);

// Writes the document to `paths.document` through the staged native writer
// (replaced whole or left as it was), then the companion: `companion` names
// the document's own file (empty: no file); without a companion the old one
// is removed. A companion that cannot be written is removed and the snapshot
// still counts.
BackupResult write_document_backup(const document::RecoveryPaths& paths, const format::NativeSaveBytes& bytes,
                                   const std::optional<std::string>& companion);

// A job that runs `write_document_backup` on bytes it owns.
BackupJob make_document_backup_job(RecoveryTarget target, document::RecoveryPaths paths,
                                   format::NativeSaveBytes bytes, std::optional<std::string> companion);

// The one worker thread with its result slot.
class RecoveryWorker {
 public:
  RecoveryWorker() = default;
  RecoveryWorker(const RecoveryWorker&) = delete;
  RecoveryWorker& operator=(const RecoveryWorker&) = delete;
  // Joins a worker that still runs (the process never leaves one behind).
  ~RecoveryWorker();

  // Starts `job` on a new thread; false (and nothing started) while one runs.
  // `on_done` runs on the worker after the result is stored (it wakes the
  // UI thread's loop); it must not touch the application state.
  bool start(BackupJob job, std::function<void()> on_done = {});
  bool running() const { return thread_.joinable(); }
  const std::optional<RecoveryTarget>& target() const { return target_; }
  // The result is stored; read without blocking.
  bool ready() const { return slot_ && slot_->ready.load(std::memory_order_acquire); }
  // Joins the finished worker and hands its result over; nothing unless ready.
  std::optional<BackupResult> take();
  // Joins the worker, however long it takes, and hands its result over.
  std::optional<BackupResult> wait();

 private:
  struct Slot {
    std::atomic<bool> ready{false};
    BackupResult result = BackupStopped{};
  };
  std::thread thread_;
  std::shared_ptr<Slot> slot_;
  std::optional<RecoveryTarget> target_;
};

}  // namespace tamsel::io
