#include "app/update_status.h"

#include "app/update_rules.h"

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

ui::UpdateStatusView update_status_view_of(const UpdateStatus& status) {
  ui::UpdateStatusView view;
  view.version = std::string(kRunningVersion);
  // The variant's order is the UI's state order.
  view.state = static_cast<ui::UpdateState>(status.index());
  if (const auto* available = std::get_if<update_state::Available>(&status)) {
    view.release_version = available->release.version;
  } else if (const auto* ready = std::get_if<update_state::Ready>(&status)) {
    view.release_version = ready->release.version;
  } else if (const auto* failed = std::get_if<update_state::Failed>(&status)) {
    view.failure = failed->message;
  }
  return view;
}

UpdateWorkerExitGuard::~UpdateWorkerExitGuard() {
  handle_.slot->worker_busy.store(false);
  handle_.request_redraw();
}

}  // namespace tamsel::app
