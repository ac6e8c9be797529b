#pragma once
// The GPU instance and its adapters. An instance is the entry point of the GPU
// layer; it lists the adapters (physical devices that speak Vulkan 1.3 with a
// graphics queue) and picks one. A CPU adapter is accepted, so the layer runs
// where no GPU exists.
//
// Thread use: create the instance and request the adapter on one thread; the
// handles are reference-counted and may be released on any thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/result.h"
#include "gpu/types.h"

namespace tamsel::gpu {

namespace detail {
struct InstanceImpl;
struct AdapterImpl;
}  // namespace detail

class Device;
struct DeviceDescriptor;

struct InstanceDescriptor {
  // Turns on the backend validation layer and routes its warnings and errors
  // into the uncaptured-error callback of the device (or, before a device
  // exists, into Instance::take_unclaimed_messages). Creation fails when the
  // layer is not installed.
  bool validation = false;
  // Instance extensions a caller needs beyond the layer's own (for example the
  // window system's surface extensions).
  std::vector<std::string> extensions;
};

// True when TAMSEL_VALIDATION is set to exactly "1".
bool validation_requested_by_environment();

struct Limits {
  std::uint32_t max_texture_dimension_2d = 0;
  std::uint32_t max_texture_dimension_3d = 0;
  std::uint32_t max_immediate_size = 0;  // push-constant bytes
  std::uint32_t min_uniform_buffer_offset_alignment = 0;
  std::uint64_t max_uniform_buffer_binding_size = 0;
  std::uint64_t max_buffer_size = 0;
  std::uint32_t max_bind_groups = 0;
};

struct AdapterInfo {
  std::string name;
  AdapterType type = AdapterType::other;
  std::string backend = "Vulkan";
  std::uint32_t vendor_id = 0;
  std::uint32_t device_id = 0;
  std::string driver;
};

struct RequestAdapterOptions {
  PowerPreference power_preference = PowerPreference::high_performance;
};

class Adapter {
 public:
  Adapter() = default;
  explicit Adapter(std::shared_ptr<detail::AdapterImpl> impl) : impl_(std::move(impl)) {}

  bool is_valid() const { return impl_ != nullptr; }
  const AdapterInfo& info() const;
  const Limits& limits() const;
  // Immediate data (push constants) of at least 128 bytes; the renderer needs it.
  bool supports_immediate_data() const;

  // Creates the device and its one queue. Errors carry the backend's text.
  Result<Device> request_device(const DeviceDescriptor& descriptor) const;

  const std::shared_ptr<detail::AdapterImpl>& impl() const { return impl_; }

 private:
  std::shared_ptr<detail::AdapterImpl> impl_;
};

class Instance {
 public:
  static Result<Instance> create(const InstanceDescriptor& descriptor);

  Instance() = default;
  bool is_valid() const { return impl_ != nullptr; }

  // Every usable adapter, in preference order for high performance: discrete,
  // integrated, virtual, CPU, other.
  std::vector<Adapter> enumerate_adapters() const;
  // The first adapter of the preferred order (low power puts integrated first).
  Result<Adapter> request_adapter(const RequestAdapterOptions& options) const;

  // Validation messages that arrived while no device was listening.
  std::vector<std::string> take_unclaimed_messages() const;

  const std::shared_ptr<detail::InstanceImpl>& impl() const { return impl_; }

 private:
  std::shared_ptr<detail::InstanceImpl> impl_;
};

}  // namespace tamsel::gpu
