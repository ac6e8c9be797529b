#include "gpu/resources.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "gpu/device.h"
#include "gpu/device_core.h"

namespace tamsel::gpu {

using detail::BufferImpl;
using detail::DeviceCore;
using detail::SamplerImpl;
using detail::TextureImpl;
using detail::TextureViewImpl;

namespace detail {

BufferImpl::~BufferImpl() {
  if (buffer == VK_NULL_HANDLE) return;
  core->defer([c = core, b = buffer, m = memory] {
    vkDestroyBuffer(c->device, b, nullptr);
    c->allocator->free(m);
  });
}

Extent3d TextureImpl::mip_size(std::uint32_t level) const {
  Extent3d e = desc.size;
  e.width = std::max(1u, e.width >> level);
  e.height = std::max(1u, e.height >> level);
  if (desc.dimension == TextureDimension::d3) e.depth_or_array_layers = std::max(1u, e.depth_or_array_layers >> level);
  return e;
}

VkImageLayout TextureImpl::resting_layout() const {
  if (swapchain_image) return VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
  if (has(desc.usage, TextureUsage::texture_binding)) return VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
  if (has(desc.usage, TextureUsage::render_attachment)) return VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
  if (has(desc.usage, TextureUsage::copy_src)) return VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
  return VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
}

TextureImpl::~TextureImpl() {
  if (image == VK_NULL_HANDLE || swapchain_image) return;
  core->defer([c = core, i = image, m = memory] {
    vkDestroyImage(c->device, i, nullptr);
    c->allocator->free(m);
  });
}

TextureViewImpl::~TextureViewImpl() {
  if (view == VK_NULL_HANDLE) return;
  core->defer([c = core, v = view] { vkDestroyImageView(c->device, v, nullptr); });
}

SamplerImpl::~SamplerImpl() {
  if (sampler == VK_NULL_HANDLE) return;
  core->defer([c = core, s = sampler] { vkDestroySampler(c->device, s, nullptr); });
}

}  // namespace detail

namespace {

// An injected out-of-memory fault takes the place of the next allocation.
bool take_injected_oom(DeviceCore& core) {
  int expected = 1;
  return core.injected_oom.compare_exchange_strong(expected, 0);
}

VkSamplerAddressMode to_vk(AddressMode mode) {
  switch (mode) {
    case AddressMode::repeat: return VK_SAMPLER_ADDRESS_MODE_REPEAT;
    case AddressMode::mirror_repeat: return VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT;
    case AddressMode::clamp_to_edge: break;
  }
  return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
}

VkFilter to_vk(FilterMode mode) { return mode == FilterMode::linear ? VK_FILTER_LINEAR : VK_FILTER_NEAREST; }

}  // namespace

Buffer Device::create_buffer(const BufferDescriptor& descriptor) {
  DeviceCore& core = *owner_->core;
  auto impl = std::make_shared<BufferImpl>();
  impl->core = owner_->core;
  impl->id = core.new_id();
  impl->desc = descriptor;
  if (core.lost.load()) return Buffer(std::move(impl));

  const BufferUsage usage = descriptor.usage;
  const auto fail = [&](const std::string& why) {
    core.raise_error(ErrorType::validation, "create_buffer \"" + descriptor.label + "\": " + why);
    return Buffer(std::move(impl));
  };
  if (usage == BufferUsage::none) return fail("usage is empty");
  if (has(usage, BufferUsage::map_read) && has(usage, BufferUsage::map_write)) {
    return fail("map_read and map_write together");
  }
  if (has(usage, BufferUsage::map_read) && (usage & ~(BufferUsage::map_read | BufferUsage::copy_dst)) != BufferUsage::none) {
    return fail("map_read goes only with copy_dst");
  }
  if (has(usage, BufferUsage::map_write) &&
      (usage & ~(BufferUsage::map_write | BufferUsage::copy_src)) != BufferUsage::none) {
    return fail("map_write goes only with copy_src");
  }
  if (descriptor.size > core.limits.max_buffer_size) {
    return fail("size " + std::to_string(descriptor.size) + " is above the device limit");
  }
  if (take_injected_oom(core)) {
    core.raise_error(ErrorType::out_of_memory, "Out of Memory");
    return Buffer(std::move(impl));
  }

  VkBufferCreateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
  // Vulkan has no empty buffers; a zero-sized one still gets a few bytes.
  info.size = std::max<std::uint64_t>(descriptor.size, 4);
  if (has(usage, BufferUsage::copy_src) || has(usage, BufferUsage::map_write)) info.usage |= VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
  if (has(usage, BufferUsage::copy_dst) || has(usage, BufferUsage::map_read)) info.usage |= VK_BUFFER_USAGE_TRANSFER_DST_BIT;
  if (has(usage, BufferUsage::index)) info.usage |= VK_BUFFER_USAGE_INDEX_BUFFER_BIT;
  if (has(usage, BufferUsage::vertex)) info.usage |= VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
  if (has(usage, BufferUsage::uniform)) info.usage |= VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
  // Queue writes copy into the buffer.
  info.usage |= VK_BUFFER_USAGE_TRANSFER_DST_BIT;
  info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  VkBuffer buffer = VK_NULL_HANDLE;
  VkResult r = vkCreateBuffer(core.device, &info, nullptr, &buffer);
  if (r != VK_SUCCESS) {
    core.report_vk_failure(r, "vkCreateBuffer");
    return Buffer(std::move(impl));
  }
  VkMemoryRequirements req{};
  vkGetBufferMemoryRequirements(core.device, buffer, &req);
  const bool mappable = has(usage, BufferUsage::map_read) || has(usage, BufferUsage::map_write);
  const VkMemoryPropertyFlags required = mappable ? VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT : 0;
  const VkMemoryPropertyFlags preferred =
      has(usage, BufferUsage::map_read)
          ? VK_MEMORY_PROPERTY_HOST_CACHED_BIT
          : (mappable ? VK_MEMORY_PROPERTY_HOST_COHERENT_BIT : VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
  auto memory = core.allocator->allocate(req, required, preferred, detail::ResourceTiling::linear);
  if (!memory.ok()) {
    vkDestroyBuffer(core.device, buffer, nullptr);
    core.raise_error(ErrorType::out_of_memory, "Out of Memory");
    return Buffer(std::move(impl));
  }
  r = vkBindBufferMemory(core.device, buffer, memory->memory, memory->offset);
  if (r != VK_SUCCESS) {
    vkDestroyBuffer(core.device, buffer, nullptr);
    core.allocator->free(*memory);
    core.report_vk_failure(r, "vkBindBufferMemory");
    return Buffer(std::move(impl));
  }
  impl->buffer = buffer;
  impl->memory = *memory;
  impl->valid = true;
  return Buffer(std::move(impl));
}

Texture Device::create_texture(const TextureDescriptor& descriptor) {
  DeviceCore& core = *owner_->core;
  auto impl = std::make_shared<TextureImpl>();
  impl->core = owner_->core;
  impl->id = core.new_id();
  impl->desc = descriptor;
  if (core.lost.load()) return Texture(std::move(impl));

  const auto fail = [&](const std::string& why) {
    core.raise_error(ErrorType::validation, "create_texture \"" + descriptor.label + "\": " + why);
    return Texture(std::move(impl));
  };
  const Extent3d& size = descriptor.size;
  const bool is3d = descriptor.dimension == TextureDimension::d3;
  if (descriptor.format == TextureFormat::undefined) return fail("format is undefined");
  if (descriptor.usage == TextureUsage::none) return fail("usage is empty");
  if (size.width == 0 || size.height == 0 || size.depth_or_array_layers == 0) return fail("a side is zero");
  const std::uint32_t max_side = is3d ? core.limits.max_texture_dimension_3d : core.limits.max_texture_dimension_2d;
  if (size.width > max_side || size.height > max_side || (is3d && size.depth_or_array_layers > max_side)) {
    return fail("size is above the device limit");
  }
  if (!is3d && size.depth_or_array_layers != 1) return fail("array textures are not supported");
  const std::uint32_t largest = std::max({size.width, size.height, is3d ? size.depth_or_array_layers : 1u});
  const std::uint32_t max_mips = static_cast<std::uint32_t>(std::bit_width(largest));
  if (descriptor.mip_level_count == 0 || descriptor.mip_level_count > max_mips) return fail("mip level count out of range");
  for (TextureFormat f : descriptor.view_formats) {
    if (f != descriptor.format && f != srgb_twin(descriptor.format)) {
      return fail(std::string("view format ") + format_name(f) + " is not compatible");
    }
  }
  if (take_injected_oom(core)) {
    core.raise_error(ErrorType::out_of_memory, "Out of Memory");
    return Texture(std::move(impl));
  }

  VkImageCreateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
  info.imageType = is3d ? VK_IMAGE_TYPE_3D : VK_IMAGE_TYPE_2D;
  info.format = detail::to_vk_format(descriptor.format);
  info.extent = {size.width, size.height, is3d ? size.depth_or_array_layers : 1u};
  info.mipLevels = descriptor.mip_level_count;
  info.arrayLayers = 1;
  info.samples = VK_SAMPLE_COUNT_1_BIT;
  info.tiling = VK_IMAGE_TILING_OPTIMAL;
  info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  // Queue writes copy into every texture.
  info.usage = VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  if (has(descriptor.usage, TextureUsage::copy_src)) info.usage |= VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
  if (has(descriptor.usage, TextureUsage::texture_binding)) info.usage |= VK_IMAGE_USAGE_SAMPLED_BIT;
  if (has(descriptor.usage, TextureUsage::render_attachment)) info.usage |= VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
  std::vector<VkFormat> formats{info.format};
  for (TextureFormat f : descriptor.view_formats) {
    if (f != descriptor.format) formats.push_back(detail::to_vk_format(f));
  }
  VkImageFormatListCreateInfo list{};
  list.sType = VK_STRUCTURE_TYPE_IMAGE_FORMAT_LIST_CREATE_INFO;
  if (formats.size() > 1) {
    info.flags |= VK_IMAGE_CREATE_MUTABLE_FORMAT_BIT;
    list.viewFormatCount = static_cast<std::uint32_t>(formats.size());
    list.pViewFormats = formats.data();
    info.pNext = &list;
  }
  VkImageFormatProperties props{};
  if (vkGetPhysicalDeviceImageFormatProperties(core.adapter->physical, info.format, info.imageType, info.tiling,
                                               info.usage, info.flags, &props) != VK_SUCCESS) {
    return fail(std::string("format ") + format_name(descriptor.format) + " does not support this usage");
  }

  VkImage image = VK_NULL_HANDLE;
  VkResult r = vkCreateImage(core.device, &info, nullptr, &image);
  if (r != VK_SUCCESS) {
    core.report_vk_failure(r, "vkCreateImage");
    return Texture(std::move(impl));
  }
  VkMemoryRequirements req{};
  vkGetImageMemoryRequirements(core.device, image, &req);
  auto memory = core.allocator->allocate(req, 0, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, detail::ResourceTiling::optimal);
  if (!memory.ok()) {
    vkDestroyImage(core.device, image, nullptr);
    core.raise_error(ErrorType::out_of_memory, "Out of Memory");
    return Texture(std::move(impl));
  }
  r = vkBindImageMemory(core.device, image, memory->memory, memory->offset);
  if (r != VK_SUCCESS) {
    vkDestroyImage(core.device, image, nullptr);
    core.allocator->free(*memory);
    core.report_vk_failure(r, "vkBindImageMemory");
    return Texture(std::move(impl));
  }
  impl->image = image;
  impl->memory = *memory;

  // The one transition out of UNDEFINED runs ahead of the next submission.
  {
    std::lock_guard lock(core.queue_mutex);
    if (!core.open_preamble_locked()) return Texture(std::move(impl));
    detail::transition(core.preamble, image, 0, descriptor.mip_level_count, VK_IMAGE_LAYOUT_UNDEFINED,
                       impl->resting_layout());
    impl->valid = true;
    core.preamble_textures.push_back(impl);
  }
  return Texture(std::move(impl));
}

Sampler Device::create_sampler(const SamplerDescriptor& descriptor) {
  DeviceCore& core = *owner_->core;
  auto impl = std::make_shared<SamplerImpl>();
  impl->core = owner_->core;
  impl->id = core.new_id();
  if (core.lost.load()) return Sampler(std::move(impl));
  const bool finite = std::isfinite(descriptor.lod_min_clamp) && std::isfinite(descriptor.lod_max_clamp);
  if (!finite || descriptor.lod_min_clamp < 0.0f || descriptor.lod_max_clamp < descriptor.lod_min_clamp) {
    core.raise_error(ErrorType::validation, "create_sampler \"" + descriptor.label + "\": level-of-detail range is invalid");
    return Sampler(std::move(impl));
  }
  VkSamplerCreateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO;
  info.magFilter = to_vk(descriptor.mag_filter);
  info.minFilter = to_vk(descriptor.min_filter);
  info.mipmapMode = descriptor.mipmap_filter == FilterMode::linear ? VK_SAMPLER_MIPMAP_MODE_LINEAR
                                                                   : VK_SAMPLER_MIPMAP_MODE_NEAREST;
  info.addressModeU = to_vk(descriptor.address_mode_u);
  info.addressModeV = to_vk(descriptor.address_mode_v);
  info.addressModeW = to_vk(descriptor.address_mode_w);
  info.minLod = descriptor.lod_min_clamp;
  info.maxLod = descriptor.lod_max_clamp;
  info.borderColor = VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
  const VkResult r = vkCreateSampler(core.device, &info, nullptr, &impl->sampler);
  if (r != VK_SUCCESS) {
    impl->sampler = VK_NULL_HANDLE;
    core.report_vk_failure(r, "vkCreateSampler");
    return Sampler(std::move(impl));
  }
  impl->valid = true;
  return Sampler(std::move(impl));
}

TextureView Texture::create_view(const TextureViewDescriptor& descriptor) const {
  const auto& tex = impl_;
  DeviceCore& core = *tex->core;
  auto impl = std::make_shared<TextureViewImpl>();
  impl->core = tex->core;
  impl->id = core.new_id();
  impl->texture = tex;
  impl->format = descriptor.format == TextureFormat::undefined ? tex->desc.format : descriptor.format;
  impl->base_mip_level = descriptor.base_mip_level;
  const std::uint32_t levels = tex->desc.mip_level_count;
  impl->mip_level_count =
      descriptor.mip_level_count == 0 ? (descriptor.base_mip_level < levels ? levels - descriptor.base_mip_level : 0)
                                      : descriptor.mip_level_count;
  if (core.lost.load()) return TextureView(std::move(impl));
  const auto fail = [&](const std::string& why) {
    core.raise_error(ErrorType::validation, "create_view \"" + descriptor.label + "\": " + why);
    return TextureView(std::move(impl));
  };
  if (!tex->valid) return fail("the texture is invalid");
  if (impl->format != tex->desc.format &&
      std::find(tex->desc.view_formats.begin(), tex->desc.view_formats.end(), impl->format) ==
          tex->desc.view_formats.end()) {
    return fail(std::string("format ") + format_name(impl->format) + " is not among the texture's view formats");
  }
  if (impl->mip_level_count == 0 || descriptor.base_mip_level >= levels ||
      impl->mip_level_count > levels - descriptor.base_mip_level) {
    return fail("mip range is outside the texture");
  }
  VkImageViewCreateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
  info.image = tex->image;
  info.viewType = tex->desc.dimension == TextureDimension::d3 ? VK_IMAGE_VIEW_TYPE_3D : VK_IMAGE_VIEW_TYPE_2D;
  info.format = detail::to_vk_format(impl->format);
  info.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, impl->base_mip_level, impl->mip_level_count, 0, 1};
  const VkResult r = vkCreateImageView(core.device, &info, nullptr, &impl->view);
  if (r != VK_SUCCESS) {
    impl->view = VK_NULL_HANDLE;
    core.report_vk_failure(r, "vkCreateImageView");
    return TextureView(std::move(impl));
  }
  impl->valid = true;
  return TextureView(std::move(impl));
}

// ---- handle accessors ----

bool Buffer::is_valid() const { return impl_ && impl_->valid; }
std::uint64_t Buffer::size() const { return impl_ ? impl_->desc.size : 0; }
BufferUsage Buffer::usage() const { return impl_ ? impl_->desc.usage : BufferUsage::none; }
std::uint64_t Buffer::id() const { return impl_ ? impl_->id : 0; }

bool Texture::is_valid() const { return impl_ && impl_->valid; }
std::uint64_t Texture::id() const { return impl_ ? impl_->id : 0; }
Extent3d Texture::size() const { return impl_ ? impl_->desc.size : Extent3d{0, 0, 0}; }
TextureFormat Texture::format() const { return impl_ ? impl_->desc.format : TextureFormat::undefined; }
TextureUsage Texture::usage() const { return impl_ ? impl_->desc.usage : TextureUsage::none; }
std::uint32_t Texture::mip_level_count() const { return impl_ ? impl_->desc.mip_level_count : 0; }
TextureDimension Texture::dimension() const { return impl_ ? impl_->desc.dimension : TextureDimension::d2; }

bool TextureView::is_valid() const { return impl_ && impl_->valid; }
std::uint64_t TextureView::id() const { return impl_ ? impl_->id : 0; }
TextureFormat TextureView::format() const { return impl_ ? impl_->format : TextureFormat::undefined; }
Texture TextureView::texture() const { return impl_ ? Texture(impl_->texture) : Texture(); }
std::uint32_t TextureView::base_mip_level() const { return impl_ ? impl_->base_mip_level : 0; }
std::uint32_t TextureView::mip_level_count() const { return impl_ ? impl_->mip_level_count : 0; }

bool Sampler::is_valid() const { return impl_ && impl_->valid; }
std::uint64_t Sampler::id() const { return impl_ ? impl_->id : 0; }

// ---- mapping ----

void Buffer::map_async(MapMode mode, std::uint64_t offset, std::uint64_t size, std::function<void(MapStatus)> callback) {
  if (!impl_) {
    if (callback) callback(MapStatus::validation_error);
    return;
  }
  DeviceCore& core = *impl_->core;
  std::string refusal;
  {
    std::lock_guard lock(core.map_mutex);
    const BufferUsage needed = mode == MapMode::read ? BufferUsage::map_read : BufferUsage::map_write;
    detail::PendingMap pending{impl_, std::move(callback), std::nullopt};
    if (!impl_->valid) {
      refusal = "the buffer is invalid";
    } else if (!has(impl_->desc.usage, needed)) {
      refusal = mode == MapMode::read ? "the buffer lacks map_read usage" : "the buffer lacks map_write usage";
    } else if (impl_->map_state != BufferImpl::MapState::unmapped) {
      refusal = "the buffer is already mapped or pending";
    } else if (offset % 8 != 0 || size % 4 != 0) {
      refusal = "offset must be a multiple of 8 and size a multiple of 4";
    } else if (offset > impl_->desc.size || size > impl_->desc.size - offset) {
      refusal = "range is outside the buffer";
    }
    if (refusal.empty()) {
      impl_->map_state = BufferImpl::MapState::pending;
      impl_->map_mode = mode;
      impl_->map_offset = offset;
      impl_->map_size = size;
    } else {
      pending.forced = MapStatus::validation_error;
    }
    core.pending_maps.push_back(std::move(pending));
  }
  if (!refusal.empty() && !core.lost.load()) core.raise_error(ErrorType::validation, "map_async: " + refusal);
}

std::span<const std::uint8_t> Buffer::get_mapped_range(std::uint64_t offset, std::uint64_t size) const {
  if (!impl_) return {};
  std::lock_guard lock(impl_->core->map_mutex);
  if (impl_->map_state != BufferImpl::MapState::mapped || impl_->memory.mapped == nullptr) return {};
  if (offset < impl_->map_offset || offset - impl_->map_offset > impl_->map_size ||
      size > impl_->map_size - (offset - impl_->map_offset)) {
    return {};
  }
  return {impl_->memory.mapped + offset, static_cast<std::size_t>(size)};
}

std::span<std::uint8_t> Buffer::get_mapped_range_mut(std::uint64_t offset, std::uint64_t size) {
  if (!impl_) return {};
  {
    std::lock_guard lock(impl_->core->map_mutex);
    if (impl_->map_mode != MapMode::write) return {};
  }
  auto range = get_mapped_range(offset, size);
  return {const_cast<std::uint8_t*>(range.data()), range.size()};
}

void Buffer::unmap() {
  if (!impl_) return;
  DeviceCore& core = *impl_->core;
  std::lock_guard lock(core.map_mutex);
  if (impl_->map_state == BufferImpl::MapState::mapped) {
    if (impl_->map_mode == MapMode::write) core.allocator->flush(impl_->memory, impl_->map_offset, impl_->map_size);
  } else if (impl_->map_state == BufferImpl::MapState::pending) {
    for (auto& m : core.pending_maps) {
      if (m.buffer == impl_ && !m.forced) m.forced = MapStatus::aborted;
    }
  }
  impl_->map_state = BufferImpl::MapState::unmapped;
}

}  // namespace tamsel::gpu
