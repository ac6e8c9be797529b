#include "app/update_status.h"

namespace tamsel::app {

void UpdateHandle::request_redraw() const {
  if (window) window->request_redraw();
}

UpdateHandle make_update_handle(std::shared_ptr<gpu::RedrawTarget> window) {
  return UpdateHandle{std::make_shared<UpdateSlot>(), std::move(window)};
}

void set_update_status(const UpdateHandle& handle, UpdateStatus status) {
  {
    std::lock_guard lock(handle.slot->mutex);
    handle.slot->status = std::move(status);
  }
  handle.request_redraw();
}

void clear_update_status(UpdateSlot& slot) {
  std::lock_guard lock(slot.mutex);
  slot.status = update_state::Idle{};
}

UpdateStatus update_status_snapshot(UpdateSlot& slot) {
  std::lock_guard lock(slot.mutex);
  return slot.status;
}

UpdateWorkerExitGuard::~UpdateWorkerExitGuard() {
  handle_.slot->worker_busy.store(false);
  handle_.request_redraw();
}

}  // namespace tamsel::app
