#include <cstring>

#include "gpu/device.h"
#include "gpu/device_core.h"

namespace tamsel::gpu {

using detail::BufferImpl;
using detail::CommandEncoderImpl;
using detail::DeviceCore;

SubmissionIndex Queue::submit(std::span<const CommandBuffer> buffers) {
  DeviceCore& core = *owner_->core;
  if (core.lost.load()) return core.last_submitted.load();

  std::vector<std::shared_ptr<CommandEncoderImpl>> encoders;
  std::string refusal;
  for (const auto& b : buffers) {
    const auto& e = b.impl();
    if (!e) {
      refusal = "an empty command buffer";
    } else if (e->core.get() != &core) {
      refusal = "a command buffer of another device";
    } else if (e->state == CommandEncoderImpl::State::submitted) {
      refusal = "a command buffer submitted before";
    } else if (e->state != CommandEncoderImpl::State::finished) {
      refusal = "a command buffer that is not finished";
    } else if (!e->valid) {
      refusal = "an invalid command buffer";
    }
    if (!refusal.empty()) break;
    encoders.push_back(e);
  }
  if (refusal.empty()) {
    // A mapped buffer belongs to the host until it is unmapped.
    std::lock_guard lock(core.map_mutex);
    for (const auto& e : encoders) {
      for (const auto& b : e->buffers) {
        if (b->map_state != BufferImpl::MapState::unmapped) refusal = "a buffer that is mapped or pending a map";
      }
    }
  }
  if (!refusal.empty()) {
    core.raise_error(ErrorType::validation, "submit refused: it holds " + refusal);
    // A refused command buffer cannot be submitted later either.
    for (const auto& e : encoders) e->valid = false;
    return core.last_submitted.load();
  }
  {
    std::lock_guard lock(core.queue_mutex);
    core.submit_locked(encoders);
  }
  // Opportunistic clean-up; map callbacks wait for poll.
  auto ready = core.retire();
  if (!ready.empty()) {
    // Maps that became ready stay reported through the next poll.
    std::lock_guard lock(core.map_mutex);
    for (auto& [callback, status] : ready) {
      detail::PendingMap m;
      m.callback = std::move(callback);
      m.forced = status;
      core.pending_maps.push_back(std::move(m));
    }
  }
  return core.last_submitted.load();
}

void Queue::write_buffer(const Buffer& buffer, std::uint64_t offset, std::span<const std::uint8_t> data) {
  DeviceCore& core = *owner_->core;
  if (core.lost.load()) return;
  const auto& b = buffer.impl();
  std::string refusal;
  if (!b || !b->valid) {
    refusal = "the buffer is invalid";
  } else if (!has(b->desc.usage, BufferUsage::copy_dst)) {
    refusal = "the buffer lacks copy_dst usage";
  } else if (offset % 4 != 0 || data.size() % 4 != 0) {
    refusal = "offset and size must be multiples of 4";
  } else if (offset > b->desc.size || data.size() > b->desc.size - offset) {
    refusal = "range is outside the buffer";
  } else {
    std::lock_guard lock(core.map_mutex);
    if (b->map_state != BufferImpl::MapState::unmapped) refusal = "the buffer is mapped or pending a map";
  }
  if (!refusal.empty()) {
    core.raise_error(ErrorType::validation, "write_buffer: " + refusal);
    return;
  }
  if (data.empty()) return;
  std::lock_guard lock(core.queue_mutex);
  if (!core.open_preamble_locked()) return;
  VkDeviceSize staging_offset = 0;
  detail::StagingChunk* chunk = core.staging_locked(data.size(), &staging_offset);
  if (chunk == nullptr) return;
  std::memcpy(chunk->memory.mapped + staging_offset, data.data(), data.size());
  core.allocator->flush(chunk->memory, staging_offset, data.size());
  detail::full_barrier(core.preamble);
  VkBufferCopy region{staging_offset, offset, data.size()};
  vkCmdCopyBuffer(core.preamble, chunk->buffer, b->buffer, 1, &region);
  core.preamble_buffers.push_back(b);
}

void Queue::write_texture(const TexelCopyTextureInfo& destination, std::span<const std::uint8_t> data,
                          const TexelCopyBufferLayout& layout, const Extent3d& size) {
  DeviceCore& core = *owner_->core;
  if (core.lost.load()) return;
  const auto& t = destination.texture.impl();
  std::string refusal;
  const std::uint32_t texel = t ? bytes_per_texel(t->desc.format) : 0;
  const std::uint64_t row_bytes = std::uint64_t{size.width} * texel;
  const std::uint32_t rows_per_image = layout.rows_per_image == 0 ? size.height : layout.rows_per_image;
  std::uint64_t needed = 0;
  if (!t || !t->valid) {
    refusal = "the texture is invalid";
  } else if (!has(t->desc.usage, TextureUsage::copy_dst)) {
    refusal = "the texture lacks copy_dst usage";
  } else if (destination.mip_level >= t->desc.mip_level_count) {
    refusal = "mip level is outside the texture";
  } else {
    const Extent3d level = t->mip_size(destination.mip_level);
    const auto outside = [](std::uint32_t o, std::uint32_t e, std::uint32_t side) { return o > side || e > side - o; };
    if (outside(destination.origin.x, size.width, level.width) ||
        outside(destination.origin.y, size.height, level.height) ||
        outside(destination.origin.z, size.depth_or_array_layers, level.depth_or_array_layers)) {
      refusal = "region is outside the texture";
    } else if (layout.bytes_per_row < row_bytes && size.height > 1) {
      refusal = "bytes_per_row is smaller than a row";
    } else if (rows_per_image < size.height) {
      refusal = "rows_per_image is smaller than the write's height";
    } else if (!detail::texel_copy_bytes(row_bytes, std::max<std::uint64_t>(layout.bytes_per_row, row_bytes),
                                         rows_per_image, size.height, size.depth_or_array_layers, &needed) ||
               layout.offset > data.size() || needed > data.size() - layout.offset) {
      refusal = "data is too small for the write";
    }
  }
  if (!refusal.empty()) {
    core.raise_error(ErrorType::validation, "write_texture: " + refusal);
    return;
  }
  if (size.width == 0 || size.height == 0 || size.depth_or_array_layers == 0) return;

  // Rows are packed tightly in staging: the caller's stride has no alignment rule.
  const std::uint64_t tight = row_bytes * size.height * size.depth_or_array_layers;
  std::lock_guard lock(core.queue_mutex);
  if (!core.open_preamble_locked()) return;
  VkDeviceSize staging_offset = 0;
  detail::StagingChunk* chunk = core.staging_locked(tight, &staging_offset);
  if (chunk == nullptr) return;
  std::uint8_t* out = chunk->memory.mapped + staging_offset;
  const std::uint64_t stride = std::max<std::uint64_t>(layout.bytes_per_row, row_bytes);
  for (std::uint32_t z = 0; z < size.depth_or_array_layers; ++z) {
    for (std::uint32_t y = 0; y < size.height; ++y) {
      const std::uint64_t from = layout.offset + (std::uint64_t{z} * rows_per_image + y) * stride;
      std::memcpy(out, data.data() + from, row_bytes);
      out += row_bytes;
    }
  }
  core.allocator->flush(chunk->memory, staging_offset, tight);
  detail::full_barrier(core.preamble);
  VkBufferImageCopy region{};
  region.bufferOffset = staging_offset;
  region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, destination.mip_level, 0, 1};
  region.imageOffset = {static_cast<std::int32_t>(destination.origin.x), static_cast<std::int32_t>(destination.origin.y),
                        static_cast<std::int32_t>(destination.origin.z)};
  region.imageExtent = {size.width, size.height, size.depth_or_array_layers};
  detail::transition(core.preamble, t->image, destination.mip_level, 1, t->resting_layout(),
                     VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
  vkCmdCopyBufferToImage(core.preamble, chunk->buffer, t->image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
  if (t->resting_layout() != VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL) {
    detail::transition(core.preamble, t->image, destination.mip_level, 1, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                       t->resting_layout());
  }
  core.preamble_textures.push_back(t);
}

}  // namespace tamsel::gpu
