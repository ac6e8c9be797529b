#include "render/graphics_checks.h"

#include "gpu/graphics_init_failure.h"

namespace tamsel::render {

bool GraphicsFailureChecker::check_graphics_failures(GraphicsFailureHost& host) {
  if (graphics_stopped_) return true;
  if (!host.has_app_state()) return false;

  // A device failure is reported once: whoever swaps the reported mark first.
  std::optional<gpu::GpuTileError> device_failure;
  if (gpu::GpuDeviceHealth* health = host.tile_device_health()) {
    device_failure = gpu::gpu_device_last_failure(*health);
    if (device_failure && !health->take_report()) device_failure.reset();
  }

  std::optional<gpu::GraphicsFailure> taken;
  if (errors_) taken = errors_->take_pending();

  std::optional<gpu::GraphicsFailure> stop;
  if (taken && taken->kind != gpu::GraphicsFailureKind::validation) {
    stop = std::move(taken);  // a device failure found above goes unreported
  } else if (device_failure) {
    stop = gpu::GraphicsFailure{gpu::sanitize_backend_detail(device_failure->display()),
                                gpu::GraphicsFailureKind::backend_failure};
  } else if (!taken) {
    return false;
  } else {
    if (validation_retry_count_ < 255) ++validation_retry_count_;
    if (validation_retry_count_ >= 2) {
      stop = std::move(taken);
    } else {
      host.show_validation_retry_box(kGraphicsRecoveryTitle, kGraphicsRecoveryText);
      host.repaint_windows_after_retry();
      return false;
    }
  }
  enter_graphics_stopped(host, std::move(*stop));
  host.show_graphics_stopped_dialog();
  return true;
}

void GraphicsFailureChecker::enter_graphics_stopped(GraphicsFailureHost& host, gpu::GraphicsFailure failure) {
  host.stop_graphics(failure);
  graphics_stopped_ = std::move(failure);
}

}  // namespace tamsel::render
