#include "gpu/command_encoder.h"

#include <algorithm>
#include <cmath>

#include "gpu/device.h"
#include "gpu/device_core.h"

namespace tamsel::gpu {

using detail::BufferImpl;
using detail::CommandEncoderImpl;
using detail::DeviceCore;
using detail::TextureImpl;

namespace detail {

void CommandEncoderImpl::refuse(const std::string& message) {
  if (valid && !core->lost.load()) {
    core->raise_error(ErrorType::validation,
                      (label.empty() ? std::string() : "encoder \"" + label + "\": ") + message);
  }
  valid = false;
}

void CommandEncoderImpl::use(const std::shared_ptr<TextureImpl>& texture, std::uint32_t mip, std::uint32_t count,
                             VkImageLayout layout) {
  for (std::uint32_t level = mip; level < mip + count; ++level) {
    auto it = std::find_if(moved.begin(), moved.end(),
                           [&](const Level& l) { return l.texture == texture.get() && l.mip == level; });
    const VkImageLayout current = it == moved.end() ? texture->resting_layout() : it->layout;
    if (current == layout) continue;
    transition(cb, texture->image, level, 1, current, layout);
    if (it == moved.end()) {
      moved.push_back({texture.get(), level, layout});
    } else {
      it->layout = layout;
    }
  }
  textures.push_back(texture);
}

void CommandEncoderImpl::rest_all() {
  for (const Level& l : moved) {
    if (l.layout != l.texture->resting_layout()) {
      transition(cb, l.texture->image, l.mip, 1, l.layout, l.texture->resting_layout());
    }
  }
  moved.clear();
}

CommandEncoderImpl::~CommandEncoderImpl() {
  if (pool != VK_NULL_HANDLE) core->release_pool(pool);
}

// Size in bytes of `rows` rows of `row_bytes` laid out with `bytes_per_row`
// over `images` images of `rows_per_image` rows; false on overflow.
bool texel_copy_bytes(std::uint64_t row_bytes, std::uint64_t bytes_per_row, std::uint64_t rows_per_image,
                      std::uint64_t rows, std::uint64_t images, std::uint64_t* out) {
  if (rows == 0 || images == 0) {
    *out = 0;
    return true;
  }
  const std::uint64_t limit = UINT64_MAX / 4;
  if (bytes_per_row > limit || rows_per_image > limit || images > limit) return false;
  const std::uint64_t image_bytes = bytes_per_row * rows_per_image;
  if (rows_per_image != 0 && image_bytes / rows_per_image != bytes_per_row) return false;
  const std::uint64_t full = image_bytes * (images - 1);
  if (images > 1 && full / (images - 1) != image_bytes) return false;
  *out = full + bytes_per_row * (rows - 1) + row_bytes;
  return true;
}

}  // namespace detail

namespace {

// Checks a texture region of a copy; empty text when it is fine.
std::string check_texture_region(const TexelCopyTextureInfo& info, const Extent3d& size, TextureUsage needed,
                                 const char* role) {
  const auto& t = info.texture.impl();
  if (!t || !t->valid) return std::string(role) + " texture is invalid";
  if (!has(t->desc.usage, needed)) {
    return std::string(role) + (needed == TextureUsage::copy_src ? " texture lacks copy_src usage"
                                                                  : " texture lacks copy_dst usage");
  }
  if (info.mip_level >= t->desc.mip_level_count) return std::string(role) + " mip level is outside the texture";
  const Extent3d level = t->mip_size(info.mip_level);
  const auto outside = [](std::uint32_t origin, std::uint32_t extent, std::uint32_t side) {
    return origin > side || extent > side - origin;
  };
  if (outside(info.origin.x, size.width, level.width) || outside(info.origin.y, size.height, level.height) ||
      outside(info.origin.z, size.depth_or_array_layers, level.depth_or_array_layers)) {
    return std::string(role) + " region is outside the texture";
  }
  return {};
}

// Checks the buffer side of a buffer<->texture copy; empty text when fine.
std::string check_buffer_layout(const TexelCopyBufferInfo& info, TextureFormat format, const Extent3d& size,
                                BufferUsage needed, const char* role) {
  const auto& b = info.buffer.impl();
  if (!b || !b->valid) return std::string(role) + " buffer is invalid";
  if (!has(b->desc.usage, needed)) {
    return std::string(role) + (needed == BufferUsage::copy_src ? " buffer lacks copy_src usage"
                                                                : " buffer lacks copy_dst usage");
  }
  const std::uint32_t texel = bytes_per_texel(format);
  const std::uint64_t row_bytes = std::uint64_t{size.width} * texel;
  const auto& layout = info.layout;
  if (layout.bytes_per_row % kCopyBytesPerRowAlignment != 0) return "bytes_per_row must be a multiple of 256";
  if (layout.bytes_per_row < row_bytes) return "bytes_per_row is smaller than a row";
  if (layout.offset % texel != 0) return "buffer offset is not a multiple of the texel size";
  const std::uint32_t rows_per_image = layout.rows_per_image == 0 ? size.height : layout.rows_per_image;
  if (rows_per_image < size.height) return "rows_per_image is smaller than the copy's height";
  std::uint64_t bytes = 0;
  if (!detail::texel_copy_bytes(row_bytes, layout.bytes_per_row, rows_per_image, size.height,
                                size.depth_or_array_layers, &bytes)) {
    return "copy size overflows";
  }
  if (layout.offset > b->desc.size || bytes > b->desc.size - layout.offset) {
    return std::string(role) + " buffer is too small for the copy";
  }
  return {};
}

VkBufferImageCopy to_region(const TexelCopyBufferInfo& buffer, const TexelCopyTextureInfo& texture,
                            const Extent3d& size, TextureFormat format) {
  VkBufferImageCopy region{};
  region.bufferOffset = buffer.layout.offset;
  region.bufferRowLength = buffer.layout.bytes_per_row / bytes_per_texel(format);
  region.bufferImageHeight = buffer.layout.rows_per_image == 0 ? size.height : buffer.layout.rows_per_image;
  region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, texture.mip_level, 0, 1};
  region.imageOffset = {static_cast<std::int32_t>(texture.origin.x), static_cast<std::int32_t>(texture.origin.y),
                        static_cast<std::int32_t>(texture.origin.z)};
  region.imageExtent = {size.width, size.height, size.depth_or_array_layers};
  return region;
}

bool empty_extent(const Extent3d& e) { return e.width == 0 || e.height == 0 || e.depth_or_array_layers == 0; }

// Device writes become visible to host reads once the submission signals.
void host_barrier(VkCommandBuffer cb) {
  VkMemoryBarrier2 barrier{};
  barrier.sType = VK_STRUCTURE_TYPE_MEMORY_BARRIER_2;
  barrier.srcStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
  barrier.srcAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT;
  barrier.dstStageMask = VK_PIPELINE_STAGE_2_HOST_BIT;
  barrier.dstAccessMask = VK_ACCESS_2_HOST_READ_BIT;
  VkDependencyInfo dep{};
  dep.sType = VK_STRUCTURE_TYPE_DEPENDENCY_INFO;
  dep.memoryBarrierCount = 1;
  dep.pMemoryBarriers = &barrier;
  vkCmdPipelineBarrier2(cb, &dep);
}

// True when the encoder can take a command outside a pass.
bool ready_for_command(CommandEncoderImpl& e, const char* what) {
  if (e.state == CommandEncoderImpl::State::in_pass) {
    e.refuse(std::string(what) + " inside a render pass");
    return false;
  }
  if (e.state != CommandEncoderImpl::State::recording) {
    e.refuse(std::string(what) + " after finish");
    return false;
  }
  return e.valid && !e.core->lost.load();
}

}  // namespace

CommandEncoder Device::create_command_encoder(const std::string& label) {
  auto impl = std::make_shared<CommandEncoderImpl>();
  impl->core = owner_->core;
  impl->label = label;
  DeviceCore& core = *owner_->core;
  if (core.lost.load()) {
    impl->valid = false;
    return CommandEncoder(std::move(impl));
  }
  impl->pool = core.acquire_pool();
  if (impl->pool == VK_NULL_HANDLE) {
    impl->valid = false;
    return CommandEncoder(std::move(impl));
  }
  VkCommandBufferAllocateInfo alloc{};
  alloc.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
  alloc.commandPool = impl->pool;
  alloc.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  alloc.commandBufferCount = 1;
  VkResult r = vkAllocateCommandBuffers(core.device, &alloc, &impl->cb);
  if (r == VK_SUCCESS) {
    VkCommandBufferBeginInfo begin{};
    begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    r = vkBeginCommandBuffer(impl->cb, &begin);
  }
  if (r != VK_SUCCESS) {
    core.report_vk_failure(r, "command buffer");
    impl->valid = false;
  }
  return CommandEncoder(std::move(impl));
}

bool CommandEncoder::is_valid() const { return impl_ && impl_->valid; }
bool CommandBuffer::is_valid() const { return impl_ && impl_->valid; }

void CommandEncoder::copy_buffer_to_buffer(const Buffer& source, std::uint64_t source_offset,
                                           const Buffer& destination, std::uint64_t destination_offset,
                                           std::uint64_t size) {
  auto& e = *impl_;
  if (!ready_for_command(e, "copy_buffer_to_buffer")) return;
  const auto& s = source.impl();
  const auto& d = destination.impl();
  if (!s || !s->valid || !d || !d->valid) return e.refuse("copy_buffer_to_buffer: a buffer is invalid");
  if (!has(s->desc.usage, BufferUsage::copy_src)) return e.refuse("copy_buffer_to_buffer: source lacks copy_src usage");
  if (!has(d->desc.usage, BufferUsage::copy_dst)) {
    return e.refuse("copy_buffer_to_buffer: destination lacks copy_dst usage");
  }
  if (source_offset % 4 != 0 || destination_offset % 4 != 0 || size % 4 != 0) {
    return e.refuse("copy_buffer_to_buffer: offsets and size must be multiples of 4");
  }
  if (source_offset > s->desc.size || size > s->desc.size - source_offset || destination_offset > d->desc.size ||
      size > d->desc.size - destination_offset) {
    return e.refuse("copy_buffer_to_buffer: range is outside a buffer");
  }
  if (s == d) return e.refuse("copy_buffer_to_buffer: source and destination are the same buffer");
  if (size == 0) return;
  detail::full_barrier(e.cb);
  VkBufferCopy region{source_offset, destination_offset, size};
  vkCmdCopyBuffer(e.cb, s->buffer, d->buffer, 1, &region);
  e.buffers.push_back(s);
  e.buffers.push_back(d);
}

void CommandEncoder::copy_buffer_to_texture(const TexelCopyBufferInfo& source,
                                            const TexelCopyTextureInfo& destination, const Extent3d& size) {
  auto& e = *impl_;
  if (!ready_for_command(e, "copy_buffer_to_texture")) return;
  std::string why = check_texture_region(destination, size, TextureUsage::copy_dst, "destination");
  if (why.empty()) {
    why = check_buffer_layout(source, destination.texture.format(), size, BufferUsage::copy_src, "source");
  }
  if (!why.empty()) return e.refuse("copy_buffer_to_texture: " + why);
  if (empty_extent(size)) return;
  const auto& t = destination.texture.impl();
  detail::full_barrier(e.cb);
  e.use(t, destination.mip_level, 1, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
  const VkBufferImageCopy region = to_region(source, destination, size, t->desc.format);
  vkCmdCopyBufferToImage(e.cb, source.buffer.impl()->buffer, t->image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1,
                         &region);
  e.buffers.push_back(source.buffer.impl());
}

void CommandEncoder::copy_texture_to_buffer(const TexelCopyTextureInfo& source,
                                            const TexelCopyBufferInfo& destination, const Extent3d& size) {
  auto& e = *impl_;
  if (!ready_for_command(e, "copy_texture_to_buffer")) return;
  std::string why = check_texture_region(source, size, TextureUsage::copy_src, "source");
  if (why.empty()) {
    why = check_buffer_layout(destination, source.texture.format(), size, BufferUsage::copy_dst, "destination");
  }
  if (!why.empty()) return e.refuse("copy_texture_to_buffer: " + why);
  if (empty_extent(size)) return;
  const auto& t = source.texture.impl();
  detail::full_barrier(e.cb);
  e.use(t, source.mip_level, 1, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
  const VkBufferImageCopy region = to_region(destination, source, size, t->desc.format);
  vkCmdCopyImageToBuffer(e.cb, t->image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, destination.buffer.impl()->buffer, 1,
                         &region);
  e.buffers.push_back(destination.buffer.impl());
}

void CommandEncoder::copy_texture_to_texture(const TexelCopyTextureInfo& source,
                                             const TexelCopyTextureInfo& destination, const Extent3d& size) {
  auto& e = *impl_;
  if (!ready_for_command(e, "copy_texture_to_texture")) return;
  std::string why = check_texture_region(source, size, TextureUsage::copy_src, "source");
  if (why.empty()) why = check_texture_region(destination, size, TextureUsage::copy_dst, "destination");
  if (!why.empty()) return e.refuse("copy_texture_to_texture: " + why);
  const auto& s = source.texture.impl();
  const auto& d = destination.texture.impl();
  if (s->desc.format != d->desc.format && srgb_twin(s->desc.format) != d->desc.format) {
    return e.refuse("copy_texture_to_texture: formats differ");
  }
  if (s == d && source.mip_level == destination.mip_level) {
    return e.refuse("copy_texture_to_texture: source and destination are the same subresource");
  }
  if (empty_extent(size)) return;
  detail::full_barrier(e.cb);
  e.use(s, source.mip_level, 1, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
  e.use(d, destination.mip_level, 1, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
  VkImageCopy region{};
  region.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, source.mip_level, 0, 1};
  region.srcOffset = {static_cast<std::int32_t>(source.origin.x), static_cast<std::int32_t>(source.origin.y),
                      static_cast<std::int32_t>(source.origin.z)};
  region.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, destination.mip_level, 0, 1};
  region.dstOffset = {static_cast<std::int32_t>(destination.origin.x),
                      static_cast<std::int32_t>(destination.origin.y),
                      static_cast<std::int32_t>(destination.origin.z)};
  region.extent = {size.width, size.height, size.depth_or_array_layers};
  vkCmdCopyImage(e.cb, s->image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, d->image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1,
                 &region);
}

CommandBuffer CommandEncoder::finish() {
  auto& e = *impl_;
  if (e.state == CommandEncoderImpl::State::in_pass) {
    e.refuse("finish with a render pass still open");
    e.pass.reset();
  } else if (e.state != CommandEncoderImpl::State::recording) {
    e.refuse("finish called twice");
    return CommandBuffer(impl_);
  }
  e.state = CommandEncoderImpl::State::finished;
  if (e.cb != VK_NULL_HANDLE) {
    e.rest_all();
    host_barrier(e.cb);
    const VkResult r = vkEndCommandBuffer(e.cb);
    if (r != VK_SUCCESS) {
      e.core->report_vk_failure(r, "vkEndCommandBuffer");
      e.valid = false;
    }
  }
  return CommandBuffer(impl_);
}

}  // namespace tamsel::gpu
