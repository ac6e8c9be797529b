#include "gpu/tile_device_health.h"

namespace tamsel::gpu {

std::string GpuTileError::display() const {
  switch (kind_) {
    case Kind::readback: return "GPU tile readback failed: " + message_;
    case Kind::device_abandoned: return "GPU tile device has been abandoned";
    case Kind::recovery_requires_abandonment: return "GPU recovery snapshots require deliberate device abandonment";
  }
  return {};
}

std::string GpuTileError::debug() const {
  switch (kind_) {
    case Kind::readback: return "Readback(" + message_ + ")";
    case Kind::device_abandoned: return "DeviceAbandoned";
    case Kind::recovery_requires_abandonment: return "RecoveryRequiresAbandonment";
  }
  return {};
}

std::optional<GpuTileError> GpuDeviceHealth::health() const {
  if (is_abandoned()) return GpuTileError::device_abandoned();
  std::lock_guard lock(mutex_);
  return failure_;
}

GpuTileError GpuDeviceHealth::record_failure(GpuTileError error) {
  std::lock_guard lock(mutex_);
  if (!failure_) failure_ = std::move(error);
  return *failure_;
}

std::optional<GpuTileError> GpuDeviceHealth::last_failure() const {
  std::lock_guard lock(mutex_);
  return failure_;
}

std::string LayerPixelsReadError::display() const {
  switch (kind_) {
    case Kind::gpu: return gpu_ ? gpu_->display() : std::string();
    case Kind::io: return "read failed: " + text_;
    case Kind::invalid:
    case Kind::limit: return text_;
  }
  return {};
}

}  // namespace tamsel::gpu
