#include "gpu/surface.h"

#include <algorithm>
#include <mutex>

#include "gpu/device.h"
#include "gpu/device_core.h"

namespace tamsel::gpu {

namespace detail {

struct SurfaceImpl {
  std::shared_ptr<InstanceImpl> instance;
  VkSurfaceKHR surface = VK_NULL_HANDLE;

  std::shared_ptr<DeviceCore> core;
  VkSwapchainKHR swapchain = VK_NULL_HANDLE;
  SurfaceConfiguration config;
  std::vector<std::shared_ptr<TextureImpl>> images;
  // One acquire semaphore per frame slot, reused once the submission that
  // waited for it has finished; one present semaphore per image.
  std::vector<VkSemaphore> acquire_semaphores;
  std::vector<std::uint64_t> acquire_serials;
  std::size_t next_acquire = 0;
  std::vector<VkSemaphore> present_semaphores;
  std::optional<std::uint32_t> current;

  void destroy_swapchain();
  ~SurfaceImpl();
};

void SurfaceImpl::destroy_swapchain() {
  if (!core) return;
  {
    // An acquired image may still have its acquire wait and first transition
    // queued: run them while the swapchain exists.
    std::lock_guard lock(core->queue_mutex);
    if (core->shut_down.load() || core->lost.load()) {
      core->pending_waits.clear();
    } else if (core->preamble != VK_NULL_HANDLE || !core->pending_waits.empty()) {
      core->submit_locked({});
    }
  }
  vkDeviceWaitIdle(core->device);
  for (VkSemaphore s : acquire_semaphores) vkDestroySemaphore(core->device, s, nullptr);
  for (VkSemaphore s : present_semaphores) vkDestroySemaphore(core->device, s, nullptr);
  acquire_semaphores.clear();
  acquire_serials.clear();
  present_semaphores.clear();
  images.clear();
  current.reset();
  if (swapchain != VK_NULL_HANDLE) vkDestroySwapchainKHR(core->device, swapchain, nullptr);
  swapchain = VK_NULL_HANDLE;
}

SurfaceImpl::~SurfaceImpl() {
  destroy_swapchain();
  if (surface != VK_NULL_HANDLE) vkDestroySurfaceKHR(instance->instance, surface, nullptr);
}

}  // namespace detail

namespace {

TextureFormat from_vk(VkFormat f) {
  switch (f) {
    case VK_FORMAT_R8G8B8A8_UNORM: return TextureFormat::rgba8_unorm;
    case VK_FORMAT_R8G8B8A8_SRGB: return TextureFormat::rgba8_unorm_srgb;
    case VK_FORMAT_B8G8R8A8_UNORM: return TextureFormat::bgra8_unorm;
    case VK_FORMAT_B8G8R8A8_SRGB: return TextureFormat::bgra8_unorm_srgb;
    case VK_FORMAT_R16G16B16A16_SFLOAT: return TextureFormat::rgba16_float;
    default: return TextureFormat::undefined;
  }
}

VkCompositeAlphaFlagBitsKHR to_vk(CompositeAlphaMode mode) {
  switch (mode) {
    case CompositeAlphaMode::pre_multiplied: return VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR;
    case CompositeAlphaMode::post_multiplied: return VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR;
    case CompositeAlphaMode::inherit: return VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR;
    default: return VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
  }
}

std::vector<VkPresentModeKHR> vk_present_modes(VkPhysicalDevice physical, VkSurfaceKHR surface) {
  std::uint32_t count = 0;
  vkGetPhysicalDeviceSurfacePresentModesKHR(physical, surface, &count, nullptr);
  std::vector<VkPresentModeKHR> modes(count);
  vkGetPhysicalDeviceSurfacePresentModesKHR(physical, surface, &count, modes.data());
  return modes;
}

}  // namespace

Result<Surface> Surface::create(const Instance& instance, const SurfaceFactory& factory) {
  if (!instance.is_valid()) return make_error(ErrorCode::invalid, "the instance is invalid");
  auto made = factory(static_cast<void*>(instance.impl()->instance));
  if (!made.ok()) return std::move(made).error();
  if (*made == 0) return make_error(ErrorCode::unknown, "no surface was created");
  Surface surface;
  surface.impl_ = std::make_shared<detail::SurfaceImpl>();
  surface.impl_->instance = instance.impl();
  surface.impl_->surface = reinterpret_cast<VkSurfaceKHR>(static_cast<std::uintptr_t>(*made));
  return surface;
}

bool Surface::is_supported_by(const Adapter& adapter) const {
  if (!impl_ || !adapter.is_valid()) return false;
  VkBool32 supported = VK_FALSE;
  const VkResult r = vkGetPhysicalDeviceSurfaceSupportKHR(adapter.impl()->physical, adapter.impl()->queue_family,
                                                          impl_->surface, &supported);
  return r == VK_SUCCESS && supported == VK_TRUE;
}

SurfaceCapabilities Surface::get_capabilities(const Adapter& adapter) const {
  SurfaceCapabilities out;
  if (!impl_ || !adapter.is_valid()) return out;
  VkPhysicalDevice physical = adapter.impl()->physical;
  std::uint32_t count = 0;
  vkGetPhysicalDeviceSurfaceFormatsKHR(physical, impl_->surface, &count, nullptr);
  std::vector<VkSurfaceFormatKHR> formats(count);
  vkGetPhysicalDeviceSurfaceFormatsKHR(physical, impl_->surface, &count, formats.data());
  for (const auto& f : formats) {
    const TextureFormat t = from_vk(f.format);
    if (t != TextureFormat::undefined && f.colorSpace == VK_COLOR_SPACE_SRGB_NONLINEAR_KHR &&
        std::find(out.formats.begin(), out.formats.end(), t) == out.formats.end()) {
      out.formats.push_back(t);
    }
  }
  for (VkPresentModeKHR m : vk_present_modes(physical, impl_->surface)) {
    switch (m) {
      case VK_PRESENT_MODE_FIFO_KHR: out.present_modes.push_back(PresentMode::fifo); break;
      case VK_PRESENT_MODE_FIFO_RELAXED_KHR: out.present_modes.push_back(PresentMode::fifo_relaxed); break;
      case VK_PRESENT_MODE_IMMEDIATE_KHR: out.present_modes.push_back(PresentMode::immediate); break;
      case VK_PRESENT_MODE_MAILBOX_KHR: out.present_modes.push_back(PresentMode::mailbox); break;
      default: break;
    }
  }
  VkSurfaceCapabilitiesKHR caps{};
  if (vkGetPhysicalDeviceSurfaceCapabilitiesKHR(physical, impl_->surface, &caps) == VK_SUCCESS) {
    const std::pair<VkCompositeAlphaFlagBitsKHR, CompositeAlphaMode> alphas[] = {
        {VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR, CompositeAlphaMode::opaque},
        {VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR, CompositeAlphaMode::pre_multiplied},
        {VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR, CompositeAlphaMode::post_multiplied},
        {VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR, CompositeAlphaMode::inherit},
    };
    for (const auto& [bit, mode] : alphas) {
      if (caps.supportedCompositeAlpha & bit) out.alpha_modes.push_back(mode);
    }
    if (caps.supportedUsageFlags & VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT) out.usages = out.usages | TextureUsage::render_attachment;
    if (caps.supportedUsageFlags & VK_IMAGE_USAGE_TRANSFER_SRC_BIT) out.usages = out.usages | TextureUsage::copy_src;
    if (caps.supportedUsageFlags & VK_IMAGE_USAGE_TRANSFER_DST_BIT) out.usages = out.usages | TextureUsage::copy_dst;
  }
  return out;
}

void Surface::configure(const Device& device, const SurfaceConfiguration& config) {
  if (!impl_ || !device.is_valid()) return;
  auto& core = device.owner()->core;
  if (core->lost.load()) return;
  const auto fail = [&](const std::string& why) { core->raise_error(ErrorType::validation, "configure surface: " + why); };
  VkSurfaceCapabilitiesKHR caps{};
  VkResult r = vkGetPhysicalDeviceSurfaceCapabilitiesKHR(core->adapter->physical, impl_->surface, &caps);
  if (r != VK_SUCCESS) return core->report_vk_failure(r, "vkGetPhysicalDeviceSurfaceCapabilitiesKHR");
  if (config.width == 0 || config.height == 0) return fail("a side is zero");
  if (config.width > caps.maxImageExtent.width || config.height > caps.maxImageExtent.height ||
      config.width < caps.minImageExtent.width || config.height < caps.minImageExtent.height) {
    return fail("size " + std::to_string(config.width) + "x" + std::to_string(config.height) +
                " is outside the surface's range");
  }
  const SurfaceCapabilities offered = get_capabilities(Adapter(core->adapter));
  if (std::find(offered.formats.begin(), offered.formats.end(), config.format) == offered.formats.end()) {
    return fail(std::string("format ") + format_name(config.format) + " is not offered");
  }
  if (!has(offered.usages, config.usage)) return fail("usage is not offered");

  const auto modes = vk_present_modes(core->adapter->physical, impl_->surface);
  const auto offers = [&](VkPresentModeKHR m) { return std::find(modes.begin(), modes.end(), m) != modes.end(); };
  VkPresentModeKHR mode = VK_PRESENT_MODE_FIFO_KHR;
  switch (config.present_mode) {
    case PresentMode::fifo:
    case PresentMode::auto_vsync: mode = VK_PRESENT_MODE_FIFO_KHR; break;
    case PresentMode::fifo_relaxed: mode = VK_PRESENT_MODE_FIFO_RELAXED_KHR; break;
    case PresentMode::immediate: mode = VK_PRESENT_MODE_IMMEDIATE_KHR; break;
    case PresentMode::mailbox: mode = VK_PRESENT_MODE_MAILBOX_KHR; break;
    case PresentMode::auto_no_vsync:
      mode = offers(VK_PRESENT_MODE_MAILBOX_KHR)     ? VK_PRESENT_MODE_MAILBOX_KHR
             : offers(VK_PRESENT_MODE_IMMEDIATE_KHR) ? VK_PRESENT_MODE_IMMEDIATE_KHR
                                                     : VK_PRESENT_MODE_FIFO_KHR;
      break;
  }
  if (!offers(mode)) return fail("present mode is not offered");
  VkCompositeAlphaFlagBitsKHR alpha = to_vk(config.alpha_mode);
  if (config.alpha_mode == CompositeAlphaMode::auto_mode && !(caps.supportedCompositeAlpha & alpha)) {
    alpha = static_cast<VkCompositeAlphaFlagBitsKHR>(caps.supportedCompositeAlpha & -caps.supportedCompositeAlpha);
  }
  if (!(caps.supportedCompositeAlpha & alpha)) return fail("alpha mode is not offered");
  if (!config.view_formats.empty() && !core->swapchain_mutable_format) {
    return fail("the device cannot view surface textures in other formats");
  }

  VkSwapchainKHR old = impl_->swapchain;
  std::uint32_t image_count = std::max(caps.minImageCount, config.desired_maximum_frame_latency + 1);
  if (caps.maxImageCount != 0) image_count = std::min(image_count, caps.maxImageCount);
  VkSwapchainCreateInfoKHR info{};
  info.sType = VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR;
  info.surface = impl_->surface;
  info.minImageCount = image_count;
  info.imageFormat = detail::to_vk_format(config.format);
  info.imageColorSpace = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
  info.imageExtent = {config.width, config.height};
  info.imageArrayLayers = 1;
  info.imageUsage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
  if (has(config.usage, TextureUsage::copy_src)) info.imageUsage |= VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
  if (has(config.usage, TextureUsage::copy_dst)) info.imageUsage |= VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
  info.preTransform = caps.currentTransform;
  info.compositeAlpha = alpha;
  info.presentMode = mode;
  info.clipped = VK_TRUE;
  info.oldSwapchain = old;
  // Views in the listed formats (the sRGB twin) need a mutable-format swapchain.
  std::vector<VkFormat> view_formats;
  VkImageFormatListCreateInfo format_list{};
  if (!config.view_formats.empty()) {
    view_formats.push_back(info.imageFormat);
    for (TextureFormat f : config.view_formats) view_formats.push_back(detail::to_vk_format(f));
    format_list.sType = VK_STRUCTURE_TYPE_IMAGE_FORMAT_LIST_CREATE_INFO;
    format_list.viewFormatCount = static_cast<std::uint32_t>(view_formats.size());
    format_list.pViewFormats = view_formats.data();
    info.flags |= VK_SWAPCHAIN_CREATE_MUTABLE_FORMAT_BIT_KHR;
    info.pNext = &format_list;
  }
  // The old swapchain's images may still be in use: wait for the queue first.
  if (impl_->core && impl_->core.get() != core.get()) impl_->destroy_swapchain();
  if (impl_->core) vkDeviceWaitIdle(impl_->core->device);
  VkSwapchainKHR swapchain = VK_NULL_HANDLE;
  r = vkCreateSwapchainKHR(core->device, &info, nullptr, &swapchain);
  // The old one goes whether or not the new one came up.
  impl_->destroy_swapchain();
  if (r != VK_SUCCESS) return core->report_vk_failure(r, "vkCreateSwapchainKHR");
  impl_->core = core;
  impl_->swapchain = swapchain;
  impl_->config = config;

  std::uint32_t count = 0;
  vkGetSwapchainImagesKHR(core->device, swapchain, &count, nullptr);
  std::vector<VkImage> images(count);
  vkGetSwapchainImagesKHR(core->device, swapchain, &count, images.data());
  VkSemaphoreCreateInfo sem{};
  sem.sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO;
  for (VkImage image : images) {
    auto t = std::make_shared<detail::TextureImpl>();
    t->core = core;
    t->id = core->new_id();
    t->desc = {"surface", {config.width, config.height, 1}, 1, TextureDimension::d2, config.format,
               config.usage | TextureUsage::render_attachment, config.view_formats};
    t->image = image;
    t->swapchain_image = true;
    t->valid = true;
    impl_->images.push_back(std::move(t));
    VkSemaphore s = VK_NULL_HANDLE;
    vkCreateSemaphore(core->device, &sem, nullptr, &s);
    impl_->present_semaphores.push_back(s);
  }
  for (std::uint32_t i = 0; i <= count; ++i) {
    VkSemaphore s = VK_NULL_HANDLE;
    vkCreateSemaphore(core->device, &sem, nullptr, &s);
    impl_->acquire_semaphores.push_back(s);
    impl_->acquire_serials.push_back(0);
  }
}

SurfaceTexture Surface::get_current_texture() {
  SurfaceTexture out;
  if (!impl_ || impl_->swapchain == VK_NULL_HANDLE) return out;
  auto& core = impl_->core;
  if (core->lost.load()) {
    out.status = SurfaceTexture::Status::lost;
    return out;
  }
  if (impl_->current) {
    core->raise_error(ErrorType::validation, "get_current_texture: the previous texture was not presented");
    return out;
  }
  // The slot's semaphore is free once the submission that waited for it ended.
  const std::size_t slot = impl_->next_acquire;
  if (impl_->acquire_serials[slot] != 0) {
    VkSemaphoreWaitInfo wait{};
    wait.sType = VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO;
    wait.semaphoreCount = 1;
    wait.pSemaphores = &core->timeline;
    wait.pValues = &impl_->acquire_serials[slot];
    const VkResult r = vkWaitSemaphores(core->device, &wait, kDefaultPollTimeout.count() * 1'000'000ull);
    if (r == VK_TIMEOUT) {
      out.status = SurfaceTexture::Status::timeout;
      return out;
    }
  }
  VkSemaphore acquired = impl_->acquire_semaphores[slot];
  std::uint32_t index = 0;
  const VkResult r = vkAcquireNextImageKHR(core->device, impl_->swapchain,
                                           static_cast<std::uint64_t>(kDefaultPollTimeout.count()) * 1'000'000ull,
                                           acquired, VK_NULL_HANDLE, &index);
  switch (r) {
    case VK_SUCCESS: out.status = SurfaceTexture::Status::success; break;
    case VK_SUBOPTIMAL_KHR: out.status = SurfaceTexture::Status::suboptimal; break;
    case VK_TIMEOUT:
    case VK_NOT_READY: out.status = SurfaceTexture::Status::timeout; return out;
    case VK_ERROR_OUT_OF_DATE_KHR: out.status = SurfaceTexture::Status::outdated; return out;
    case VK_ERROR_SURFACE_LOST_KHR: out.status = SurfaceTexture::Status::lost; return out;
    default:
      core->report_vk_failure(r, "vkAcquireNextImageKHR");
      out.status = r == VK_ERROR_DEVICE_LOST ? SurfaceTexture::Status::lost : SurfaceTexture::Status::error;
      return out;
  }
  impl_->next_acquire = (slot + 1) % impl_->acquire_semaphores.size();
  impl_->current = index;
  const auto& texture = impl_->images[index];
  {
    // The next submission waits for the acquire and starts the image afresh
    // (its old contents are not kept between frames).
    std::lock_guard lock(core->queue_mutex);
    core->pending_waits.push_back(acquired);
    impl_->acquire_serials[slot] = core->last_submitted.load() + 1;
    if (core->open_preamble_locked()) {
      detail::transition(core->preamble, texture->image, 0, 1, VK_IMAGE_LAYOUT_UNDEFINED,
                         VK_IMAGE_LAYOUT_PRESENT_SRC_KHR);
      core->preamble_textures.push_back(texture);
    }
  }
  out.texture = Texture(texture);
  return out;
}

void Surface::present() {
  if (!impl_ || !impl_->current) {
    if (impl_ && impl_->core) impl_->core->raise_error(ErrorType::validation, "present: no texture was acquired");
    return;
  }
  auto& core = impl_->core;
  const std::uint32_t index = *impl_->current;
  impl_->current.reset();
  if (core->lost.load()) return;
  VkSemaphore ready = impl_->present_semaphores[index];
  VkResult r = VK_SUCCESS;
  {
    std::lock_guard lock(core->queue_mutex);
    // A submission after all earlier work signals the present semaphore.
    if (!core->submit_locked({}, ready)) return;
    VkPresentInfoKHR info{};
    info.sType = VK_STRUCTURE_TYPE_PRESENT_INFO_KHR;
    info.waitSemaphoreCount = 1;
    info.pWaitSemaphores = &ready;
    info.swapchainCount = 1;
    info.pSwapchains = &impl_->swapchain;
    info.pImageIndices = &index;
    r = vkQueuePresentKHR(core->queue, &info);
  }
  if (r != VK_SUCCESS && r != VK_SUBOPTIMAL_KHR && r != VK_ERROR_OUT_OF_DATE_KHR && r != VK_ERROR_SURFACE_LOST_KHR) {
    core->report_vk_failure(r, "vkQueuePresentKHR");
  }
}

}  // namespace tamsel::gpu
