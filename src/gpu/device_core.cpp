#include "gpu/device_core.h"

#include <algorithm>

namespace tamsel::gpu::detail {

void full_barrier(VkCommandBuffer cb) {
  VkMemoryBarrier2 barrier{};
  barrier.sType = VK_STRUCTURE_TYPE_MEMORY_BARRIER_2;
  barrier.srcStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
  barrier.srcAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT;
  barrier.dstStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
  barrier.dstAccessMask = VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT;
  VkDependencyInfo dep{};
  dep.sType = VK_STRUCTURE_TYPE_DEPENDENCY_INFO;
  dep.memoryBarrierCount = 1;
  dep.pMemoryBarriers = &barrier;
  vkCmdPipelineBarrier2(cb, &dep);
}


void transition(VkCommandBuffer cb, VkImage image, std::uint32_t mip, std::uint32_t count, VkImageLayout from,
                VkImageLayout to) {
  VkImageMemoryBarrier2 barrier{};
  barrier.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2;
  barrier.srcStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
  barrier.srcAccessMask = from == VK_IMAGE_LAYOUT_UNDEFINED ? VK_ACCESS_2_NONE : VK_ACCESS_2_MEMORY_WRITE_BIT;
  barrier.dstStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
  barrier.dstAccessMask = VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT;
  barrier.oldLayout = from;
  barrier.newLayout = to;
  barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  barrier.image = image;
  barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, mip, count, 0, 1};
  VkDependencyInfo dep{};
  dep.sType = VK_STRUCTURE_TYPE_DEPENDENCY_INFO;
  dep.imageMemoryBarrierCount = 1;
  dep.pImageMemoryBarriers = &barrier;
  vkCmdPipelineBarrier2(cb, &dep);
}

void DeviceCore::raise_error(ErrorType type, const std::string& message) {
  UncapturedErrorCallback callback;
  {
    std::lock_guard lock(callback_mutex);
    callback = on_error;
  }
  if (callback) {
    callback(type, message);
  } else {
    // Nobody listens: keep it where tests and diagnostics can still find it.
    adapter->instance->deliver(std::string(error_type_name(type)) + ": " + message);
  }
}

void DeviceCore::mark_lost(DeviceLostReason reason, const std::string& message) {
  if (lost.exchange(true)) return;  // reported once
  DeviceLostCallback callback;
  {
    std::lock_guard lock(callback_mutex);
    callback = on_lost;
  }
  if (callback) callback(reason, message);
}

void DeviceCore::report_vk_failure(VkResult result, const std::string& what) {
  if (result == VK_ERROR_DEVICE_LOST) {
    mark_lost(DeviceLostReason::unknown, what + ": " + vk_result_text(result));
  } else if (result == VK_ERROR_OUT_OF_DEVICE_MEMORY || result == VK_ERROR_OUT_OF_HOST_MEMORY) {
    raise_error(ErrorType::out_of_memory, "Out of Memory");
  } else {
    raise_error(ErrorType::internal, what + ": " + vk_result_text(result));
  }
}

void DeviceCore::defer(std::function<void()> destroy) {
  if (shut_down.load()) {
    // The GPU is idle for good: nothing can still use the object.
    destroy();
    return;
  }
  std::lock_guard lock(deletion_mutex);
  deletions.emplace_back(last_submitted.load(), std::move(destroy));
}

VkCommandPool DeviceCore::acquire_pool() {
  {
    std::lock_guard lock(pool_mutex);
    if (!free_pools.empty()) {
      VkCommandPool pool = free_pools.back();
      free_pools.pop_back();
      vkResetCommandPool(device, pool, 0);
      return pool;
    }
  }
  VkCommandPoolCreateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
  info.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
  info.queueFamilyIndex = family;
  VkCommandPool pool = VK_NULL_HANDLE;
  const VkResult r = vkCreateCommandPool(device, &info, nullptr, &pool);
  if (r != VK_SUCCESS) {
    report_vk_failure(r, "vkCreateCommandPool");
    return VK_NULL_HANDLE;
  }
  return pool;
}

void DeviceCore::release_pool(VkCommandPool pool) {
  if (pool == VK_NULL_HANDLE) return;
  std::lock_guard lock(pool_mutex);
  free_pools.push_back(pool);
}

bool DeviceCore::open_preamble_locked() {
  if (preamble != VK_NULL_HANDLE) return true;
  preamble_pool = acquire_pool();
  if (preamble_pool == VK_NULL_HANDLE) return false;
  VkCommandBufferAllocateInfo alloc{};
  alloc.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
  alloc.commandPool = preamble_pool;
  alloc.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  alloc.commandBufferCount = 1;
  VkResult r = vkAllocateCommandBuffers(device, &alloc, &preamble);
  if (r == VK_SUCCESS) {
    VkCommandBufferBeginInfo begin{};
    begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    r = vkBeginCommandBuffer(preamble, &begin);
  }
  if (r != VK_SUCCESS) {
    preamble = VK_NULL_HANDLE;
    release_pool(std::exchange(preamble_pool, VK_NULL_HANDLE));
    report_vk_failure(r, "preamble command buffer");
    return false;
  }
  return true;
}

void DeviceCore::destroy_chunk(std::unique_ptr<StagingChunk> chunk) {
  if (!chunk) return;
  vkDestroyBuffer(device, chunk->buffer, nullptr);
  allocator->free(chunk->memory);
}

StagingChunk* DeviceCore::staging_locked(VkDeviceSize size, VkDeviceSize* offset) {
  constexpr VkDeviceSize kAlign = 16;
  auto fits = [&](const StagingChunk& c) { return (c.cursor + kAlign - 1) / kAlign * kAlign + size <= c.size; };
  if (staging_current && !fits(*staging_current)) staging_used.push_back(std::move(staging_current));
  if (!staging_current && size <= kStagingChunkSize && !staging_free.empty()) {
    staging_current = std::move(staging_free.back());
    staging_free.pop_back();
  }
  if (!staging_current) {
    auto chunk = std::make_unique<StagingChunk>();
    chunk->size = std::max(size, kStagingChunkSize);
    chunk->oversize = size > kStagingChunkSize;
    VkBufferCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
    info.size = chunk->size;
    info.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    VkResult r = vkCreateBuffer(device, &info, nullptr, &chunk->buffer);
    if (r != VK_SUCCESS) {
      report_vk_failure(r, "staging buffer");
      return nullptr;
    }
    VkMemoryRequirements req{};
    vkGetBufferMemoryRequirements(device, chunk->buffer, &req);
    auto memory = allocator->allocate(req, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT, VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
                                      ResourceTiling::linear);
    if (!memory.ok()) {
      vkDestroyBuffer(device, chunk->buffer, nullptr);
      raise_error(ErrorType::out_of_memory, "Out of Memory");
      return nullptr;
    }
    chunk->memory = *memory;
    vkBindBufferMemory(device, chunk->buffer, chunk->memory.memory, chunk->memory.offset);
    staging_current = std::move(chunk);
  }
  StagingChunk* c = staging_current.get();
  c->cursor = (c->cursor + kAlign - 1) / kAlign * kAlign;
  *offset = c->cursor;
  c->cursor += size;
  return c;
}

bool DeviceCore::submit_locked(const std::vector<std::shared_ptr<CommandEncoderImpl>>& encoders,
                               VkSemaphore extra_signal) {
  std::vector<VkCommandBufferSubmitInfo> cbs;
  if (preamble != VK_NULL_HANDLE) {
    VkCommandBufferSubmitInfo info{};
    info.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_SUBMIT_INFO;
    info.commandBuffer = preamble;
    full_barrier(preamble);
    vkEndCommandBuffer(preamble);
    cbs.push_back(info);
  }
  for (const auto& e : encoders) {
    VkCommandBufferSubmitInfo info{};
    info.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_SUBMIT_INFO;
    info.commandBuffer = e->cb;
    cbs.push_back(info);
  }
  const std::uint64_t serial = last_submitted.load() + 1;
  VkSemaphoreSubmitInfo signals[2]{};
  signals[0].sType = VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO;
  signals[0].semaphore = timeline;
  signals[0].value = serial;
  signals[0].stageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
  signals[1] = signals[0];
  signals[1].semaphore = extra_signal;
  signals[1].value = 0;
  std::vector<VkSemaphoreSubmitInfo> waits;
  for (VkSemaphore w : pending_waits) {
    VkSemaphoreSubmitInfo info{};
    info.sType = VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO;
    info.semaphore = w;
    info.stageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    waits.push_back(info);
  }
  pending_waits.clear();
  VkSubmitInfo2 submit{};
  submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO_2;
  submit.waitSemaphoreInfoCount = static_cast<std::uint32_t>(waits.size());
  submit.pWaitSemaphoreInfos = waits.data();
  submit.commandBufferInfoCount = static_cast<std::uint32_t>(cbs.size());
  submit.pCommandBufferInfos = cbs.data();
  submit.signalSemaphoreInfoCount = extra_signal != VK_NULL_HANDLE ? 2 : 1;
  submit.pSignalSemaphoreInfos = signals;
  const VkResult r = vkQueueSubmit2(queue, 1, &submit, VK_NULL_HANDLE);

  InFlight flight;
  flight.serial = serial;
  flight.preamble_pool = std::exchange(preamble_pool, VK_NULL_HANDLE);
  preamble = VK_NULL_HANDLE;
  for (auto& b : preamble_buffers) b->last_use.store(serial);
  for (auto& t : preamble_textures) t->last_use.store(serial);
  for (auto& b : preamble_buffers) flight.keep.push_back(std::move(b));
  for (auto& t : preamble_textures) flight.keep.push_back(std::move(t));
  for (auto& k : preamble_keep) flight.keep.push_back(std::move(k));
  preamble_buffers.clear();
  preamble_textures.clear();
  preamble_keep.clear();
  for (const auto& e : encoders) {
    for (auto& b : e->buffers) b->last_use.store(serial);
    for (auto& t : e->textures) t->last_use.store(serial);
    e->state = CommandEncoderImpl::State::submitted;
    flight.keep.push_back(e);
  }
  for (auto& c : staging_used) flight.chunks.push_back(std::move(c));
  staging_used.clear();
  if (staging_current) flight.chunks.push_back(std::move(staging_current));

  if (r != VK_SUCCESS) {
    // Nothing was queued: the references drop at once (the GPU never saw them).
    report_vk_failure(r, "vkQueueSubmit2");
    if (flight.preamble_pool != VK_NULL_HANDLE) release_pool(flight.preamble_pool);
    for (auto& c : flight.chunks) destroy_chunk(std::move(c));
    return false;
  }
  last_submitted.store(serial);
  in_flight.push_back(std::move(flight));
  return true;
}

std::uint64_t DeviceCore::completed() {
  std::uint64_t value = 0;
  if (timeline == VK_NULL_HANDLE) return 0;
  const VkResult r = vkGetSemaphoreCounterValue(device, timeline, &value);
  if (r != VK_SUCCESS) {
    report_vk_failure(r, "vkGetSemaphoreCounterValue");
    return 0;
  }
  return value;
}

std::vector<std::pair<std::function<void(MapStatus)>, MapStatus>> DeviceCore::retire() {
  const std::uint64_t done = lost.load() ? last_submitted.load() : completed();

  std::vector<InFlight> finished;
  {
    std::lock_guard lock(queue_mutex);
    while (!in_flight.empty() && (in_flight.front().serial <= done || lost.load())) {
      finished.push_back(std::move(in_flight.front()));
      in_flight.pop_front();
    }
    for (auto& f : finished) {
      for (auto& c : f.chunks) {
        if (c->oversize || staging_free.size() >= kMaxFreeStagingChunks) {
          destroy_chunk(std::move(c));
        } else {
          c->cursor = 0;
          staging_free.push_back(std::move(c));
        }
      }
      f.chunks.clear();
    }
  }
  for (auto& f : finished) {
    release_pool(f.preamble_pool);
    f.keep.clear();  // may run resource destructors, which defer
  }
  finished.clear();

  std::vector<std::function<void()>> due;
  {
    std::lock_guard lock(deletion_mutex);
    auto split = std::stable_partition(deletions.begin(), deletions.end(),
                                       [&](const auto& d) { return d.first > done && !lost.load(); });
    for (auto it = split; it != deletions.end(); ++it) due.push_back(std::move(it->second));
    deletions.erase(split, deletions.end());
  }
  for (auto& d : due) d();

  std::vector<std::pair<std::function<void(MapStatus)>, MapStatus>> ready;
  {
    std::lock_guard lock(map_mutex);
    auto keep = pending_maps.begin();
    for (auto it = pending_maps.begin(); it != pending_maps.end(); ++it) {
      PendingMap& m = *it;
      MapStatus status;
      if (m.forced) {
        status = *m.forced;
      } else if (lost.load()) {
        status = MapStatus::device_lost;
        m.buffer->map_state = BufferImpl::MapState::unmapped;
      } else if (m.buffer->last_use.load() <= done) {
        status = MapStatus::success;
        m.buffer->map_state = BufferImpl::MapState::mapped;
        allocator->invalidate(m.buffer->memory, m.buffer->map_offset, m.buffer->map_size);
      } else {
        if (keep != it) *keep = std::move(m);
        ++keep;
        continue;
      }
      ready.emplace_back(std::move(m.callback), status);
    }
    pending_maps.erase(keep, pending_maps.end());
  }
  return ready;
}

void DeviceCore::shutdown() {
  if (shut_down.load()) return;
  {
    std::lock_guard lock(callback_mutex);
    on_error = nullptr;
    on_lost = nullptr;
  }
  if (device != VK_NULL_HANDLE) vkDeviceWaitIdle(device);
  std::vector<PendingMap> maps;
  {
    std::lock_guard lock(map_mutex);
    maps.swap(pending_maps);
  }
  for (auto& m : maps) {
    m.buffer->map_state = BufferImpl::MapState::unmapped;
    if (m.callback) m.callback(MapStatus::aborted);
  }
  maps.clear();
  std::vector<InFlight> flights;
  std::vector<std::shared_ptr<void>> preamble_refs;
  {
    std::lock_guard lock(queue_mutex);
    for (auto& f : in_flight) flights.push_back(std::move(f));
    in_flight.clear();
    if (preamble != VK_NULL_HANDLE) {
      vkEndCommandBuffer(preamble);
      preamble = VK_NULL_HANDLE;
      release_pool(std::exchange(preamble_pool, VK_NULL_HANDLE));
    }
    for (auto& b : preamble_buffers) preamble_refs.push_back(std::move(b));
    for (auto& t : preamble_textures) preamble_refs.push_back(std::move(t));
    for (auto& k : preamble_keep) preamble_refs.push_back(std::move(k));
    preamble_buffers.clear();
    preamble_textures.clear();
    preamble_keep.clear();
    pending_waits.clear();
    for (auto& f : flights) {
      release_pool(f.preamble_pool);
      for (auto& c : f.chunks) destroy_chunk(std::move(c));
    }
    destroy_chunk(std::move(staging_current));
    for (auto& c : staging_used) destroy_chunk(std::move(c));
    for (auto& c : staging_free) destroy_chunk(std::move(c));
    staging_used.clear();
    staging_free.clear();
  }
  shut_down.store(true);
  flights.clear();
  preamble_refs.clear();
  std::vector<std::pair<std::uint64_t, std::function<void()>>> due;
  {
    std::lock_guard lock(deletion_mutex);
    due.swap(deletions);
  }
  for (auto& d : due) d.second();
}

DeviceCore::~DeviceCore() {
  shutdown();
  {
    std::lock_guard lock(pool_mutex);
    for (VkCommandPool p : free_pools) vkDestroyCommandPool(device, p, nullptr);
    free_pools.clear();
  }
  for (VkDescriptorPool p : descriptor_pools) vkDestroyDescriptorPool(device, p, nullptr);
  descriptor_pools.clear();
  if (timeline != VK_NULL_HANDLE) vkDestroySemaphore(device, timeline, nullptr);
  allocator.reset();
  if (device != VK_NULL_HANDLE) vkDestroyDevice(device, nullptr);
  auto& instance = adapter->instance;
  std::lock_guard lock(instance->mutex);
  if (instance->listener_token == listener_token) instance->listener = nullptr;
}

}  // namespace tamsel::gpu::detail
