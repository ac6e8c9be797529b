#include "gpu/memory_allocator.h"

#include <algorithm>
#include <string>

namespace tamsel::gpu::detail {

namespace {

VkDeviceSize align_up(VkDeviceSize value, VkDeviceSize alignment) {
  return alignment <= 1 ? value : (value + alignment - 1) / alignment * alignment;
}

bool is_out_of_memory(VkResult r) {
  return r == VK_ERROR_OUT_OF_DEVICE_MEMORY || r == VK_ERROR_OUT_OF_HOST_MEMORY;
}

}  // namespace

MemoryAllocator::MemoryAllocator(VkPhysicalDevice physical, VkDevice device) : device_(device) {
  vkGetPhysicalDeviceMemoryProperties(physical, &properties_);
  VkPhysicalDeviceProperties props{};
  vkGetPhysicalDeviceProperties(physical, &props);
  atom_size_ = std::max<VkDeviceSize>(1, props.limits.nonCoherentAtomSize);
}

MemoryAllocator::~MemoryAllocator() {
  for (auto& block : blocks_) {
    if (block->mapped) vkUnmapMemory(device_, block->memory);
    vkFreeMemory(device_, block->memory, nullptr);
  }
}

int MemoryAllocator::find_type(std::uint32_t type_bits, VkMemoryPropertyFlags required,
                               VkMemoryPropertyFlags preferred) const {
  int fallback = -1;
  for (std::uint32_t i = 0; i < properties_.memoryTypeCount; ++i) {
    if (!(type_bits & (1u << i))) continue;
    const VkMemoryPropertyFlags flags = properties_.memoryTypes[i].propertyFlags;
    if ((flags & required) != required) continue;
    if ((flags & preferred) == preferred) return static_cast<int>(i);
    if (fallback < 0) fallback = static_cast<int>(i);
  }
  return fallback;
}

Result<Allocation> MemoryAllocator::allocate_dedicated(VkDeviceSize size, std::uint32_t type_index) {
  VkMemoryAllocateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
  info.allocationSize = size;
  info.memoryTypeIndex = type_index;
  Allocation a;
  const VkResult r = vkAllocateMemory(device_, &info, nullptr, &a.memory);
  if (r != VK_SUCCESS) {
    return make_error(is_out_of_memory(r) ? ErrorCode::limit : ErrorCode::io,
                      "vkAllocateMemory failed (" + std::to_string(static_cast<int>(r)) + ")");
  }
  a.size = size;
  const VkMemoryPropertyFlags flags = properties_.memoryTypes[type_index].propertyFlags;
  a.coherent = (flags & VK_MEMORY_PROPERTY_HOST_COHERENT_BIT) != 0;
  if (flags & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT) {
    void* p = nullptr;
    if (vkMapMemory(device_, a.memory, 0, VK_WHOLE_SIZE, 0, &p) != VK_SUCCESS) {
      vkFreeMemory(device_, a.memory, nullptr);
      return make_error(ErrorCode::io, "vkMapMemory failed");
    }
    a.mapped = static_cast<std::uint8_t*>(p);
  }
  return a;
}

Result<Allocation> MemoryAllocator::allocate(const VkMemoryRequirements& requirements,
                                             VkMemoryPropertyFlags required, VkMemoryPropertyFlags preferred,
                                             ResourceTiling tiling) {
  const int type = find_type(requirements.memoryTypeBits, required, required | preferred);
  if (type < 0) return make_error(ErrorCode::unsupported, "no memory type fits the resource");
  const auto type_index = static_cast<std::uint32_t>(type);

  std::lock_guard lock(mutex_);
  if (requirements.size > kMemoryBlockSize) {
    auto a = allocate_dedicated(requirements.size, type_index);
    if (a.ok()) {
      ++dedicated_;
      in_use_ += requirements.size;
    }
    return a;
  }

  auto carve = [&](MemoryBlock& block) -> Result<Allocation> {
    for (std::size_t i = 0; i < block.free.size(); ++i) {
      auto& range = block.free[i];
      const VkDeviceSize start = align_up(range.offset, requirements.alignment);
      const VkDeviceSize end = range.offset + range.size;
      if (start + requirements.size > end) continue;
      // Split the range into what lies before and after the allocation.
      const MemoryBlock::Range before{range.offset, start - range.offset};
      const MemoryBlock::Range after{start + requirements.size, end - start - requirements.size};
      block.free.erase(block.free.begin() + static_cast<std::ptrdiff_t>(i));
      auto at = block.free.begin() + static_cast<std::ptrdiff_t>(i);
      if (after.size > 0) at = block.free.insert(at, after);
      if (before.size > 0) block.free.insert(at, before);
      Allocation a;
      a.memory = block.memory;
      a.offset = start;
      a.size = requirements.size;
      a.mapped = block.mapped ? block.mapped + start : nullptr;
      a.coherent = (properties_.memoryTypes[block.type_index].propertyFlags &
                    VK_MEMORY_PROPERTY_HOST_COHERENT_BIT) != 0;
      a.block = &block;
      block.used += requirements.size;
      in_use_ += requirements.size;
      return a;
    }
    return make_error(ErrorCode::limit, "block full");
  };

  for (auto& block : blocks_) {
    if (block->type_index != type_index || block->tiling != tiling) continue;
    auto a = carve(*block);
    if (a.ok()) return a;
  }
  auto fresh = allocate_dedicated(kMemoryBlockSize, type_index);
  if (!fresh.ok()) return std::move(fresh).error();
  auto block = std::make_unique<MemoryBlock>();
  block->memory = fresh->memory;
  block->type_index = type_index;
  block->tiling = tiling;
  block->mapped = fresh->mapped;
  block->free.push_back({0, kMemoryBlockSize});
  blocks_.push_back(std::move(block));
  return carve(*blocks_.back());
}

void MemoryAllocator::free(const Allocation& allocation) {
  if (!allocation.valid()) return;
  std::lock_guard lock(mutex_);
  in_use_ -= allocation.size;
  if (allocation.block == nullptr) {
    if (allocation.mapped) vkUnmapMemory(device_, allocation.memory);
    vkFreeMemory(device_, allocation.memory, nullptr);
    --dedicated_;
    return;
  }
  MemoryBlock& block = *allocation.block;
  block.used -= allocation.size;
  auto& ranges = block.free;
  auto it = std::lower_bound(ranges.begin(), ranges.end(), allocation.offset,
                             [](const MemoryBlock::Range& r, VkDeviceSize off) { return r.offset < off; });
  it = ranges.insert(it, {allocation.offset, allocation.size});
  // Merge with the following and the preceding free range.
  if (auto next = it + 1; next != ranges.end() && it->offset + it->size == next->offset) {
    it->size += next->size;
    ranges.erase(next);
  }
  if (it != ranges.begin()) {
    auto prev = it - 1;
    if (prev->offset + prev->size == it->offset) {
      prev->size += it->size;
      ranges.erase(it);
    }
  }
  // An empty block goes back to the driver unless it is the last of its kind,
  // which stays to absorb the next small allocation.
  if (block.used == 0) {
    const auto same_kind = std::count_if(blocks_.begin(), blocks_.end(), [&](const auto& b) {
      return b->type_index == block.type_index && b->tiling == block.tiling;
    });
    if (same_kind > 1) {
      if (block.mapped) vkUnmapMemory(device_, block.memory);
      vkFreeMemory(device_, block.memory, nullptr);
      blocks_.erase(std::find_if(blocks_.begin(), blocks_.end(), [&](const auto& b) { return b.get() == &block; }));
    }
  }
}

VkMappedMemoryRange MemoryAllocator::atom_range(const Allocation& allocation, VkDeviceSize offset,
                                                VkDeviceSize size) const {
  const VkDeviceSize memory_size = allocation.block ? kMemoryBlockSize : allocation.size;
  VkDeviceSize begin = allocation.offset + offset;
  VkDeviceSize end = std::min(begin + size, allocation.offset + allocation.size);
  begin = begin / atom_size_ * atom_size_;
  end = std::min(align_up(end, atom_size_), memory_size);
  VkMappedMemoryRange range{};
  range.sType = VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE;
  range.memory = allocation.memory;
  range.offset = begin;
  range.size = end - begin;
  return range;
}

void MemoryAllocator::flush(const Allocation& allocation, VkDeviceSize offset, VkDeviceSize size) {
  if (allocation.coherent || !allocation.mapped) return;
  const auto range = atom_range(allocation, offset, size);
  vkFlushMappedMemoryRanges(device_, 1, &range);
}

void MemoryAllocator::invalidate(const Allocation& allocation, VkDeviceSize offset, VkDeviceSize size) {
  if (allocation.coherent || !allocation.mapped) return;
  const auto range = atom_range(allocation, offset, size);
  vkInvalidateMappedMemoryRanges(device_, 1, &range);
}

std::size_t MemoryAllocator::block_count() const {
  std::lock_guard lock(mutex_);
  return blocks_.size();
}

std::size_t MemoryAllocator::dedicated_count() const {
  std::lock_guard lock(mutex_);
  return dedicated_;
}

VkDeviceSize MemoryAllocator::bytes_in_use() const {
  std::lock_guard lock(mutex_);
  return in_use_;
}

}  // namespace tamsel::gpu::detail
