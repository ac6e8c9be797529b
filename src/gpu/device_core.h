#pragma once
// Internals of the GPU layer shared by its source files; nothing outside
// src/gpu includes this header (it is the only place Vulkan types appear).
//
// Ownership: every resource holds its DeviceCore; submissions in flight hold
// the encoders (and so the resources) they use until the device has finished
// them. The public Device/Queue handles hold a DeviceOwner whose destruction
// shuts the core down (waits for the GPU, drops the in-flight references), so
// no reference cycle outlives the last Device handle.
//
// Locks, in the order they may nest: queue_mutex, then map_mutex, then
// deletion_mutex / pool_mutex / callback_mutex / the allocator's own lock.
// User callbacks run with no lock of ours held, except the uncaptured-error
// callback, which may run under queue_mutex (it must only record).

#include <vulkan/vulkan.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "gpu/device.h"
#include "gpu/memory_allocator.h"

namespace tamsel::gpu::detail {

VkFormat to_vk_format(TextureFormat format);
std::string vk_result_text(VkResult result);

struct InstanceImpl {
  VkInstance instance = VK_NULL_HANDLE;
  VkDebugUtilsMessengerEXT messenger = VK_NULL_HANDLE;
  bool validation = false;
  bool surface_extension = false;  // VK_KHR_surface enabled: devices may present

  std::mutex mutex;
  std::uint64_t listener_token = 0;
  std::function<void(const std::string&)> listener;
  std::vector<std::string> unclaimed;

  // A validation or loader message: to the listening device, else kept.
  void deliver(const std::string& message);
  ~InstanceImpl();
};

struct AdapterImpl {
  std::shared_ptr<InstanceImpl> instance;
  VkPhysicalDevice physical = VK_NULL_HANDLE;
  std::uint32_t queue_family = 0;
  AdapterInfo info;
  Limits limits;
  bool has_swapchain = false;
  // Swapchain images may be viewed in their sRGB twin format.
  bool has_swapchain_mutable_format = false;
};

struct DeviceCore;

struct BufferImpl {
  std::shared_ptr<DeviceCore> core;
  std::uint64_t id = 0;
  BufferDescriptor desc;
  VkBuffer buffer = VK_NULL_HANDLE;
  Allocation memory;
  bool valid = false;
  std::atomic<std::uint64_t> last_use{0};  // submission index of the last use

  // Guarded by core->map_mutex.
  enum class MapState : std::uint8_t { unmapped, pending, mapped };
  MapState map_state = MapState::unmapped;
  MapMode map_mode = MapMode::read;
  std::uint64_t map_offset = 0;
  std::uint64_t map_size = 0;

  ~BufferImpl();
};

struct TextureImpl {
  std::shared_ptr<DeviceCore> core;
  std::uint64_t id = 0;
  TextureDescriptor desc;
  VkImage image = VK_NULL_HANDLE;
  Allocation memory;
  bool valid = false;
  bool swapchain_image = false;  // owned by a swapchain: rests in PRESENT_SRC, never destroyed here
  std::atomic<std::uint64_t> last_use{0};

  Extent3d mip_size(std::uint32_t level) const;
  // The layout the texture is in between submissions (and between the
  // commands of an encoder that do not use it).
  VkImageLayout resting_layout() const;
  ~TextureImpl();
};

struct TextureViewImpl {
  std::shared_ptr<DeviceCore> core;
  std::uint64_t id = 0;
  std::shared_ptr<TextureImpl> texture;
  VkImageView view = VK_NULL_HANDLE;
  TextureFormat format = TextureFormat::undefined;
  std::uint32_t base_mip_level = 0;
  std::uint32_t mip_level_count = 0;
  bool valid = false;
  ~TextureViewImpl();
};

struct SamplerImpl {
  std::shared_ptr<DeviceCore> core;
  std::uint64_t id = 0;
  VkSampler sampler = VK_NULL_HANDLE;
  bool valid = false;
  ~SamplerImpl();
};

struct ShaderModuleImpl {
  std::shared_ptr<DeviceCore> core;
  VkShaderModule module = VK_NULL_HANDLE;
  // Entry points by name and stage (execution model 0 vertex, 4 fragment).
  std::vector<std::pair<std::string, std::uint32_t>> entry_points;
  bool valid = false;
  ~ShaderModuleImpl();
};

struct BindGroupLayoutImpl {
  std::shared_ptr<DeviceCore> core;
  std::uint64_t id = 0;
  std::vector<BindGroupLayoutEntry> entries;  // sorted by binding
  VkDescriptorSetLayout layout = VK_NULL_HANDLE;
  std::uint32_t dynamic_count = 0;
  bool valid = false;
  ~BindGroupLayoutImpl();
};

struct BindGroupImpl {
  std::shared_ptr<DeviceCore> core;
  std::uint64_t id = 0;
  std::shared_ptr<BindGroupLayoutImpl> layout;
  VkDescriptorPool pool = VK_NULL_HANDLE;
  VkDescriptorSet set = VK_NULL_HANDLE;
  // What the set refers to, kept alive with it; per dynamic entry (binding
  // order) the bound buffer and range for the dynamic-offset checks.
  std::vector<std::shared_ptr<BufferImpl>> buffers;
  std::vector<std::shared_ptr<TextureViewImpl>> views;
  std::vector<std::shared_ptr<SamplerImpl>> samplers;
  struct Dynamic {
    std::shared_ptr<BufferImpl> buffer;
    std::uint64_t offset;
    std::uint64_t size;
  };
  std::vector<Dynamic> dynamics;
  bool valid = false;
  ~BindGroupImpl();
};

struct PipelineLayoutImpl {
  std::shared_ptr<DeviceCore> core;
  std::vector<std::shared_ptr<BindGroupLayoutImpl>> groups;
  std::uint32_t immediate_size = 0;
  VkPipelineLayout layout = VK_NULL_HANDLE;
  bool valid = false;
  ~PipelineLayoutImpl();
};

struct RenderPipelineImpl {
  std::shared_ptr<DeviceCore> core;
  std::shared_ptr<PipelineLayoutImpl> layout;
  std::vector<TextureFormat> target_formats;
  std::vector<std::uint64_t> vertex_strides;
  std::vector<bool> vertex_per_instance;
  VkPipeline pipeline = VK_NULL_HANDLE;
  bool valid = false;
  ~RenderPipelineImpl();
};

// Two bind group layouts are interchangeable when their entries are equal.
bool same_entries(const BindGroupLayoutImpl& a, const BindGroupLayoutImpl& b);

// The commands of an open render pass, checked as they come and recorded into
// the command buffer at its end (after the layout transitions it needs).
struct PassState {
  std::vector<std::shared_ptr<TextureViewImpl>> attachments;
  std::vector<VkRenderingAttachmentInfo> infos;
  Extent3d extent;
  std::vector<std::function<void(VkCommandBuffer)>> commands;
  std::shared_ptr<RenderPipelineImpl> pipeline;
  std::vector<std::shared_ptr<BindGroupImpl>> groups;
  std::vector<std::vector<std::uint32_t>> group_offsets;
  struct VertexBinding {
    std::shared_ptr<BufferImpl> buffer;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
  };
  std::vector<VertexBinding> vertex_buffers;
  VertexBinding index_buffer;
  IndexFormat index_format = IndexFormat::uint16;
  std::vector<std::uint8_t> immediates;
  std::vector<std::shared_ptr<TextureViewImpl>> sampled;  // views read by the pass
};

struct CommandEncoderImpl {
  std::shared_ptr<DeviceCore> core;
  std::string label;
  VkCommandPool pool = VK_NULL_HANDLE;
  VkCommandBuffer cb = VK_NULL_HANDLE;
  enum class State : std::uint8_t { recording, in_pass, finished, submitted };
  State state = State::recording;
  bool valid = true;
  std::unique_ptr<PassState> pass;  // while a render pass is open
  std::vector<std::shared_ptr<BufferImpl>> buffers;
  std::vector<std::shared_ptr<TextureImpl>> textures;
  std::vector<std::shared_ptr<void>> others;
  // Levels this encoder moved out of their resting layout; `finish` moves them
  // back, so every encoder starts and ends with textures at rest.
  struct Level {
    TextureImpl* texture;
    std::uint32_t mip;
    VkImageLayout layout;
  };
  std::vector<Level> moved;

  // Puts mip levels [mip, mip + count) of `texture` into `layout` (recording
  // the transitions) and keeps the texture alive for the submission.
  void use(const std::shared_ptr<TextureImpl>& texture, std::uint32_t mip, std::uint32_t count, VkImageLayout layout);
  // Returns every moved level to its resting layout.
  void rest_all();

  // Reports a refused command and poisons the encoder.
  void refuse(const std::string& message);
  ~CommandEncoderImpl();
};

// Host-visible upload space for queue writes. Chunks are reused once the
// submission that read them has finished.
// Bytes of a texel copy: `images` images of `rows_per_image` rows of
// `bytes_per_row`, the last row `row_bytes` long; false on overflow.
bool texel_copy_bytes(std::uint64_t row_bytes, std::uint64_t bytes_per_row, std::uint64_t rows_per_image,
                      std::uint64_t rows, std::uint64_t images, std::uint64_t* out);

struct StagingChunk {
  VkBuffer buffer = VK_NULL_HANDLE;
  Allocation memory;
  VkDeviceSize size = 0;
  VkDeviceSize cursor = 0;
  bool oversize = false;  // made for one large write, destroyed after use
};

inline constexpr VkDeviceSize kStagingChunkSize = 1024 * 1024;
inline constexpr std::size_t kMaxFreeStagingChunks = 16;  // 16 MiB, one page of tiles

struct InFlight {
  std::uint64_t serial = 0;
  std::vector<std::shared_ptr<void>> keep;
  std::vector<std::unique_ptr<StagingChunk>> chunks;
  VkCommandPool preamble_pool = VK_NULL_HANDLE;
};

struct PendingMap {
  std::shared_ptr<BufferImpl> buffer;
  std::function<void(MapStatus)> callback;
  std::optional<MapStatus> forced;  // decided already (refused or aborted)
};

struct DeviceCore : std::enable_shared_from_this<DeviceCore> {
  std::shared_ptr<AdapterImpl> adapter;
  VkDevice device = VK_NULL_HANDLE;
  VkQueue queue = VK_NULL_HANDLE;
  std::uint32_t family = 0;
  std::unique_ptr<MemoryAllocator> allocator;
  VkSemaphore timeline = VK_NULL_HANDLE;
  Limits limits;
  std::uint64_t listener_token = 0;
  bool swapchain_mutable_format = false;

  std::atomic<std::uint64_t> next_id{1};
  std::atomic<bool> lost{false};
  std::atomic<bool> shut_down{false};
  std::atomic<std::uint64_t> last_submitted{0};
  std::atomic<int> injected_oom{0};

  std::mutex callback_mutex;
  UncapturedErrorCallback on_error;
  DeviceLostCallback on_lost;

  // Guarded by queue_mutex: the queue itself, the preamble of queue writes and
  // first-use transitions, the staging chunks and the work in flight.
  std::mutex queue_mutex;
  VkCommandPool preamble_pool = VK_NULL_HANDLE;
  VkCommandBuffer preamble = VK_NULL_HANDLE;
  std::vector<std::shared_ptr<void>> preamble_keep;
  std::vector<std::shared_ptr<BufferImpl>> preamble_buffers;
  std::vector<std::shared_ptr<TextureImpl>> preamble_textures;
  std::unique_ptr<StagingChunk> staging_current;
  std::vector<std::unique_ptr<StagingChunk>> staging_used;
  std::vector<std::unique_ptr<StagingChunk>> staging_free;
  std::deque<InFlight> in_flight;

  std::mutex pool_mutex;
  std::vector<VkCommandPool> free_pools;

  std::mutex deletion_mutex;
  std::vector<std::pair<std::uint64_t, std::function<void()>>> deletions;

  std::mutex map_mutex;
  std::vector<PendingMap> pending_maps;

  // Descriptor pools for bind groups; a set goes back to its pool when its
  // bind group is destroyed.
  std::mutex descriptor_mutex;
  std::vector<VkDescriptorPool> descriptor_pools;
  // Live bind groups by what they bind (layout and resource ids, ranges), so
  // an identical request shares the descriptor set. Guarded by bind_cache_mutex.
  std::mutex bind_cache_mutex;
  std::unordered_map<std::string, std::weak_ptr<BindGroupImpl>> bind_cache;
  std::size_t bind_cache_sweep_at = 64;
  VkDescriptorSet allocate_set(VkDescriptorSetLayout layout, VkDescriptorPool* pool);

  std::uint64_t new_id() { return next_id.fetch_add(1, std::memory_order_relaxed); }

  void raise_error(ErrorType type, const std::string& message);
  void mark_lost(DeviceLostReason reason, const std::string& message);
  // Classifies a failed Vulkan call: device loss, out of memory, or internal.
  void report_vk_failure(VkResult result, const std::string& what);
  // Runs `destroy` once every submission made so far has finished.
  void defer(std::function<void()> destroy);

  VkCommandPool acquire_pool();
  void release_pool(VkCommandPool pool);

  // Under queue_mutex: opens the preamble command buffer when needed.
  bool open_preamble_locked();
  // Under queue_mutex: staging space of `size` bytes aligned to 16.
  StagingChunk* staging_locked(VkDeviceSize size, VkDeviceSize* offset);
  // Under queue_mutex: submits the preamble and `encoders`, waiting for the
  // pending acquire semaphores and signalling `extra_signal` too when given;
  // false on failure.
  bool submit_locked(const std::vector<std::shared_ptr<CommandEncoderImpl>>& encoders,
                     VkSemaphore extra_signal = VK_NULL_HANDLE);
  // Binary semaphores the next submission waits for (swapchain acquires).
  std::vector<VkSemaphore> pending_waits;
  void destroy_chunk(std::unique_ptr<StagingChunk> chunk);

  std::uint64_t completed();
  // Releases finished work and runs due destructions; returns the map
  // callbacks that are ready, for the caller to run without locks.
  std::vector<std::pair<std::function<void(MapStatus)>, MapStatus>> retire();

  void shutdown();
  ~DeviceCore();
};

struct DeviceOwner {
  std::shared_ptr<DeviceCore> core;
  ~DeviceOwner() {
    if (core) core->shutdown();
  }
};

// A barrier between every earlier and every later command of the queue; the
// layer orders its commands with it instead of tracking each hazard.
void full_barrier(VkCommandBuffer cb);
// A layout transition of mip levels [mip, mip + count), ordered after every
// earlier command and before every later one.
void transition(VkCommandBuffer cb, VkImage image, std::uint32_t mip, std::uint32_t count, VkImageLayout from,
                VkImageLayout to);

}  // namespace tamsel::gpu::detail
