#include "gpu/device.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "gpu/device_core.h"

namespace tamsel::gpu {

using detail::DeviceCore;

Result<Device> Adapter::request_device(const DeviceDescriptor& descriptor) const {
  if (!impl_) return make_error(ErrorCode::invalid, "request_device on an invalid adapter");
  if (descriptor.required_immediate_size > impl_->limits.max_immediate_size) {
    return make_error(ErrorCode::unsupported, "the adapter offers " + std::to_string(impl_->limits.max_immediate_size) +
                                                  " bytes of immediate data, " +
                                                  std::to_string(descriptor.required_immediate_size) + " are needed");
  }
  auto core = std::make_shared<DeviceCore>();
  core->adapter = impl_;
  core->family = impl_->queue_family;
  core->limits = impl_->limits;
  core->on_error = descriptor.uncaptured_error_callback;
  core->on_lost = descriptor.device_lost_callback;

  VkPhysicalDeviceVulkan13Features supported13{};
  supported13.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES;
  VkPhysicalDeviceFeatures2 supported2{};
  supported2.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2;
  supported2.pNext = &supported13;
  vkGetPhysicalDeviceFeatures2(impl_->physical, &supported2);

  VkPhysicalDeviceVulkan13Features f13{};
  f13.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES;
  // A vertex output that the fragment stage does not read is allowed.
  f13.maintenance4 = supported13.maintenance4;
  f13.dynamicRendering = VK_TRUE;
  f13.synchronization2 = VK_TRUE;
  VkPhysicalDeviceVulkan12Features f12{};
  f12.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES;
  f12.pNext = &f13;
  f12.timelineSemaphore = VK_TRUE;
  const float priority = 1.0f;
  VkDeviceQueueCreateInfo queue_info{};
  queue_info.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
  queue_info.queueFamilyIndex = impl_->queue_family;
  queue_info.queueCount = 1;
  queue_info.pQueuePriorities = &priority;
  std::vector<const char*> extensions;
  const bool swapchain = impl_->has_swapchain && impl_->instance->surface_extension;
  if (swapchain) extensions.push_back(VK_KHR_SWAPCHAIN_EXTENSION_NAME);
  const bool mutable_swapchain = swapchain && impl_->has_swapchain_mutable_format;
  if (mutable_swapchain) extensions.push_back(VK_KHR_SWAPCHAIN_MUTABLE_FORMAT_EXTENSION_NAME);
  // Robust buffer access keeps stray vertex indices inside the bound buffers.
  VkPhysicalDeviceFeatures enabled{};
  enabled.robustBufferAccess = supported2.features.robustBufferAccess;
  VkDeviceCreateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
  info.pNext = &f12;
  info.pEnabledFeatures = &enabled;
  info.queueCreateInfoCount = 1;
  info.pQueueCreateInfos = &queue_info;
  info.enabledExtensionCount = static_cast<std::uint32_t>(extensions.size());
  info.ppEnabledExtensionNames = extensions.data();

  // Validation messages are routed to this device from its creation on.
  {
    std::weak_ptr<DeviceCore> weak = core;
    auto& instance = *impl_->instance;
    std::lock_guard lock(instance.mutex);
    core->listener_token = ++instance.listener_token;
    instance.listener = [weak, inst = impl_->instance.get()](const std::string& message) {
      if (auto c = weak.lock()) {
        c->raise_error(ErrorType::validation, message);
      } else {
        std::lock_guard l(inst->mutex);
        inst->unclaimed.push_back(message);
      }
    };
  }

  VkResult r = vkCreateDevice(impl_->physical, &info, nullptr, &core->device);
  if (r != VK_SUCCESS) {
    core->device = VK_NULL_HANDLE;
    return make_error(ErrorCode::unsupported, "vkCreateDevice: " + detail::vk_result_text(r));
  }
  vkGetDeviceQueue(core->device, core->family, 0, &core->queue);
  core->swapchain_mutable_format = mutable_swapchain;
  core->allocator = std::make_unique<detail::MemoryAllocator>(impl_->physical, core->device);

  VkSemaphoreTypeCreateInfo type_info{};
  type_info.sType = VK_STRUCTURE_TYPE_SEMAPHORE_TYPE_CREATE_INFO;
  type_info.semaphoreType = VK_SEMAPHORE_TYPE_TIMELINE;
  type_info.initialValue = 0;
  VkSemaphoreCreateInfo sem_info{};
  sem_info.sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO;
  sem_info.pNext = &type_info;
  r = vkCreateSemaphore(core->device, &sem_info, nullptr, &core->timeline);
  if (r != VK_SUCCESS) {
    core->timeline = VK_NULL_HANDLE;
    return make_error(ErrorCode::unsupported, "vkCreateSemaphore: " + detail::vk_result_text(r));
  }
  auto owner = std::make_shared<detail::DeviceOwner>();
  owner->core = std::move(core);
  return Device(std::move(owner));
}

const Limits& Device::limits() const { return owner_->core->limits; }
bool Device::surface_view_formats_supported() const { return owner_ && owner_->core->swapchain_mutable_format; }
const AdapterInfo& Device::adapter_info() const { return owner_->core->adapter->info; }

Status Device::poll(PollType type, std::chrono::nanoseconds timeout) {
  DeviceCore& core = *owner_->core;
  Status status;
  if (!core.lost.load()) {
    // Queue writes with no submission after them still have to land, or a map
    // of their buffer would see old bytes.
    {
      std::lock_guard lock(core.queue_mutex);
      if (core.preamble != VK_NULL_HANDLE) core.submit_locked({});
    }
    if (type == PollType::wait && !core.lost.load()) {
      const std::uint64_t target = core.last_submitted.load();
      VkSemaphoreWaitInfo wait{};
      wait.sType = VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO;
      wait.semaphoreCount = 1;
      wait.pSemaphores = &core.timeline;
      wait.pValues = &target;
      const auto ns = static_cast<std::uint64_t>(std::max<std::int64_t>(0, timeout.count()));
      const VkResult r = vkWaitSemaphores(core.device, &wait, ns);
      if (r == VK_TIMEOUT) {
        status = make_error(ErrorCode::timeout, "device poll timed out");
      } else if (r != VK_SUCCESS) {
        core.report_vk_failure(r, "vkWaitSemaphores");
      }
    }
  }
  auto ready = core.retire();
  for (auto& [callback, map_status] : ready) {
    if (callback) callback(map_status);
  }
  if (core.lost.load()) return make_error(ErrorCode::disconnected, "device lost");
  return status;
}

SubmissionIndex Device::last_submission() const { return owner_->core->last_submitted.load(); }
SubmissionIndex Device::completed_submission() const { return owner_->core->completed(); }
bool Device::is_lost() const { return owner_->core->lost.load(); }

void Device::set_uncaptured_error_callback(UncapturedErrorCallback callback) {
  std::lock_guard lock(owner_->core->callback_mutex);
  owner_->core->on_error = std::move(callback);
}

void Device::set_device_lost_callback(DeviceLostCallback callback) {
  std::lock_guard lock(owner_->core->callback_mutex);
  owner_->core->on_lost = std::move(callback);
}

namespace {
std::atomic<std::int64_t> tile_wait_limit_ns{std::chrono::nanoseconds(kDefaultPollTimeout).count()};
}  // namespace

std::chrono::nanoseconds tile_wait_limit() { return std::chrono::nanoseconds(tile_wait_limit_ns.load()); }

void set_tile_wait_limit(std::chrono::nanoseconds limit) { tile_wait_limit_ns.store(limit.count()); }

void Device::inject_fault(InjectedFault fault) {
  DeviceCore& core = *owner_->core;
  switch (fault) {
    case InjectedFault::device_lost:
      core.mark_lost(DeviceLostReason::unknown, "injected device loss");
      break;
    case InjectedFault::out_of_memory:
      core.injected_oom.store(1);
      break;
    case InjectedFault::validation:
      core.raise_error(ErrorType::validation, "injected validation error");
      break;
  }
}

Device::Stats Device::stats() const {
  DeviceCore& core = *owner_->core;
  Stats s;
  s.memory_blocks = core.allocator->block_count();
  s.dedicated_allocations = core.allocator->dedicated_count();
  s.bytes_in_use = core.allocator->bytes_in_use();
  {
    std::lock_guard lock(core.deletion_mutex);
    s.pending_destructions = core.deletions.size();
  }
  {
    std::lock_guard lock(core.queue_mutex);
    s.staging_chunks = core.staging_free.size() + core.staging_used.size() + (core.staging_current ? 1 : 0);
    for (const auto& f : core.in_flight) s.staging_chunks += f.chunks.size();
  }
  return s;
}

}  // namespace tamsel::gpu
