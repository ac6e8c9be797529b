#pragma once
// The update status slot: where the update workers leave what they are doing
// and what they found, and where the UI reads it. One status behind a mutex,
// replaced whole, and the `worker_busy` flag that lets at most one update
// worker (check or download) run.
//
// Any thread may call these operations. The mutex is held only to move, drop
// or copy a status; redraw requests happen after it is released.

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <variant>

#include "app/update_manifest.h"
#include "gpu/graphics_errors.h"
#include "ui/shell_state.h"

namespace tamsel::app {

namespace update_state {
struct Idle {};
struct Checking {};
struct UpToDate {};                    // a check the user asked for found nothing newer
struct Available {                     // a newer release was found
  Manifest release;
};
struct Downloading {};
struct Verifying {};                   // the download is complete and being checked
struct Ready {                         // a verified installer is staged
  Manifest release;
  std::filesystem::path installer;
};
struct Failed {                        // the last update operation failed
  std::string message;
};
}  // namespace update_state

// The variant's index is the state's tag: 0 Idle ... 7 Failed.
using UpdateStatus = std::variant<update_state::Idle, update_state::Checking, update_state::UpToDate,
                                  update_state::Available, update_state::Downloading, update_state::Verifying,
                                  update_state::Ready, update_state::Failed>;

struct UpdateSlot {
  std::mutex mutex;
  UpdateStatus status;  // guarded by `mutex`
  std::atomic<bool> worker_busy{false};
};

// Kept in the application state and copied into each update worker; the slot
// lives as long as its last holder.
struct UpdateHandle {
  std::shared_ptr<UpdateSlot> slot;
  std::shared_ptr<gpu::RedrawTarget> window;  // the main window; may be empty

  void request_redraw() const;
};

// A fresh slot (Idle, no worker) for `window`.
UpdateHandle make_update_handle(std::shared_ptr<gpu::RedrawTarget> window);

// Replaces the status, then asks the main window for a redraw.
void set_update_status(const UpdateHandle& handle, UpdateStatus status);
// Stores Idle; asks for no redraw.
void clear_update_status(UpdateSlot& slot);
// An independent copy of the current status.
UpdateStatus update_status_snapshot(UpdateSlot& slot);
// The status as the UI shows it: this program's version, the state, the
// release found (available, ready) and what went wrong (failed).
ui::UpdateStatusView update_status_view_of(const UpdateStatus& status);

// Clears `worker_busy` and asks for a redraw when the worker ends, however it ends.
class UpdateWorkerExitGuard {
 public:
  explicit UpdateWorkerExitGuard(UpdateHandle handle) : handle_(std::move(handle)) {}
  ~UpdateWorkerExitGuard();
  UpdateWorkerExitGuard(const UpdateWorkerExitGuard&) = delete;
  UpdateWorkerExitGuard& operator=(const UpdateWorkerExitGuard&) = delete;

 private:
  UpdateHandle handle_;
};

}  // namespace tamsel::app
