#pragma once
// Device-memory sub-allocator of the GPU layer. Memory is taken from the driver
// in blocks of exactly 4 MiB per memory type and handed out in aligned ranges;
// a request larger than a block gets a dedicated allocation of its own.
// Host-visible blocks are mapped once, for their whole life.
//
// Buffers (linear) and images (optimal tiling) never share a block, so the
// buffer-image granularity rule cannot be broken by neighbours.
//
// Thread-safe: every member may be called from any thread.

#include <vulkan/vulkan.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "common/result.h"

namespace tamsel::gpu::detail {

inline constexpr VkDeviceSize kMemoryBlockSize = 4 * 1024 * 1024;

struct MemoryBlock;

struct Allocation {
  VkDeviceMemory memory = VK_NULL_HANDLE;
  VkDeviceSize offset = 0;
  VkDeviceSize size = 0;
  std::uint8_t* mapped = nullptr;  // host address of `offset`, when host-visible
  bool coherent = true;
  MemoryBlock* block = nullptr;    // null for a dedicated allocation

  bool valid() const { return memory != VK_NULL_HANDLE; }
};

enum class ResourceTiling : std::uint8_t { linear, optimal };

struct MemoryBlock {
  VkDeviceMemory memory = VK_NULL_HANDLE;
  std::uint32_t type_index = 0;
  ResourceTiling tiling = ResourceTiling::linear;
  std::uint8_t* mapped = nullptr;
  // Free ranges sorted by offset, never adjacent (merged on free).
  struct Range {
    VkDeviceSize offset;
    VkDeviceSize size;
  };
  std::vector<Range> free;
  VkDeviceSize used = 0;
};

class MemoryAllocator {
 public:
  MemoryAllocator(VkPhysicalDevice physical, VkDevice device);
  ~MemoryAllocator();
  MemoryAllocator(const MemoryAllocator&) = delete;
  MemoryAllocator& operator=(const MemoryAllocator&) = delete;

  // Memory for `requirements` with all `required` property flags, preferring a
  // type that also has `preferred`. ErrorCode::limit means out of device memory.
  Result<Allocation> allocate(const VkMemoryRequirements& requirements, VkMemoryPropertyFlags required,
                              VkMemoryPropertyFlags preferred, ResourceTiling tiling);
  void free(const Allocation& allocation);

  // Makes host writes visible to the device / device writes visible to the host
  // for non-coherent memory; no-ops on coherent memory.
  void flush(const Allocation& allocation, VkDeviceSize offset, VkDeviceSize size);
  void invalidate(const Allocation& allocation, VkDeviceSize offset, VkDeviceSize size);

  std::size_t block_count() const;
  std::size_t dedicated_count() const;
  VkDeviceSize bytes_in_use() const;

 private:
  int find_type(std::uint32_t type_bits, VkMemoryPropertyFlags required, VkMemoryPropertyFlags preferred) const;
  Result<Allocation> allocate_dedicated(VkDeviceSize size, std::uint32_t type_index);
  VkMappedMemoryRange atom_range(const Allocation& allocation, VkDeviceSize offset, VkDeviceSize size) const;

  VkDevice device_;
  VkPhysicalDeviceMemoryProperties properties_{};
  VkDeviceSize atom_size_ = 1;
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<MemoryBlock>> blocks_;
  std::size_t dedicated_ = 0;
  VkDeviceSize in_use_ = 0;
};

}  // namespace tamsel::gpu::detail
