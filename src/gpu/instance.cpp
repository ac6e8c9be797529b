#include "gpu/instance.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "gpu/device_core.h"

namespace tamsel::gpu {

namespace detail {

namespace {

VKAPI_ATTR VkBool32 VKAPI_CALL on_debug_message(VkDebugUtilsMessageSeverityFlagBitsEXT,
                                                VkDebugUtilsMessageTypeFlagsEXT,
                                                const VkDebugUtilsMessengerCallbackDataEXT* data, void* user) {
  static_cast<InstanceImpl*>(user)->deliver(data && data->pMessage ? data->pMessage : "(no message)");
  return VK_FALSE;
}

VkDebugUtilsMessengerCreateInfoEXT messenger_info(InstanceImpl* impl) {
  VkDebugUtilsMessengerCreateInfoEXT info{};
  info.sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT;
  info.messageSeverity =
      VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
  info.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT |
                     VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT;
  info.pfnUserCallback = on_debug_message;
  info.pUserData = impl;
  return info;
}

bool has_layer(const char* name) {
  std::uint32_t count = 0;
  vkEnumerateInstanceLayerProperties(&count, nullptr);
  std::vector<VkLayerProperties> layers(count);
  vkEnumerateInstanceLayerProperties(&count, layers.data());
  return std::any_of(layers.begin(), layers.end(),
                     [&](const VkLayerProperties& l) { return std::strcmp(l.layerName, name) == 0; });
}

int type_rank(AdapterType type, PowerPreference preference) {
  const bool low = preference == PowerPreference::low_power;
  switch (type) {
    case AdapterType::discrete_gpu: return low ? 1 : 0;
    case AdapterType::integrated_gpu: return low ? 0 : 1;
    case AdapterType::virtual_gpu: return 2;
    case AdapterType::cpu: return 3;
    case AdapterType::other: return 4;
  }
  return 4;
}

AdapterType adapter_type(VkPhysicalDeviceType type) {
  switch (type) {
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU: return AdapterType::discrete_gpu;
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU: return AdapterType::integrated_gpu;
    case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU: return AdapterType::virtual_gpu;
    case VK_PHYSICAL_DEVICE_TYPE_CPU: return AdapterType::cpu;
    default: return AdapterType::other;
  }
}

// An adapter the layer can drive: Vulkan 1.3 with a graphics queue and the
// features the layer relies on (dynamic rendering, synchronization2, timeline
// semaphores).
std::shared_ptr<AdapterImpl> describe(const std::shared_ptr<InstanceImpl>& instance, VkPhysicalDevice physical) {
  VkPhysicalDeviceVulkan13Properties props13{};
  props13.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_PROPERTIES;
  VkPhysicalDeviceVulkan12Properties props12{};
  props12.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_PROPERTIES;
  props12.pNext = &props13;
  VkPhysicalDeviceProperties2 props{};
  props.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2;
  props.pNext = &props12;
  vkGetPhysicalDeviceProperties2(physical, &props);
  if (props.properties.apiVersion < VK_API_VERSION_1_3) return nullptr;

  VkPhysicalDeviceVulkan13Features f13{};
  f13.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES;
  VkPhysicalDeviceVulkan12Features f12{};
  f12.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES;
  f12.pNext = &f13;
  VkPhysicalDeviceFeatures2 features{};
  features.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2;
  features.pNext = &f12;
  vkGetPhysicalDeviceFeatures2(physical, &features);
  if (!f13.dynamicRendering || !f13.synchronization2 || !f12.timelineSemaphore) return nullptr;

  std::uint32_t family_count = 0;
  vkGetPhysicalDeviceQueueFamilyProperties(physical, &family_count, nullptr);
  std::vector<VkQueueFamilyProperties> families(family_count);
  vkGetPhysicalDeviceQueueFamilyProperties(physical, &family_count, families.data());
  auto graphics = std::find_if(families.begin(), families.end(),
                               [](const VkQueueFamilyProperties& f) { return f.queueFlags & VK_QUEUE_GRAPHICS_BIT; });
  if (graphics == families.end()) return nullptr;

  auto impl = std::make_shared<AdapterImpl>();
  impl->instance = instance;
  impl->physical = physical;
  impl->queue_family = static_cast<std::uint32_t>(graphics - families.begin());
  const auto& p = props.properties;
  impl->info.name = p.deviceName;
  impl->info.type = adapter_type(p.deviceType);
  impl->info.vendor_id = p.vendorID;
  impl->info.device_id = p.deviceID;
  impl->info.driver = props12.driverName;
  impl->limits.max_texture_dimension_2d = p.limits.maxImageDimension2D;
  impl->limits.max_texture_dimension_3d = p.limits.maxImageDimension3D;
  impl->limits.max_immediate_size = p.limits.maxPushConstantsSize;
  impl->limits.min_uniform_buffer_offset_alignment =
      static_cast<std::uint32_t>(p.limits.minUniformBufferOffsetAlignment);
  impl->limits.max_uniform_buffer_binding_size = p.limits.maxUniformBufferRange;
  impl->limits.max_buffer_size = props13.maxBufferSize;
  impl->limits.max_bind_groups = p.limits.maxBoundDescriptorSets;

  std::uint32_t ext_count = 0;
  vkEnumerateDeviceExtensionProperties(physical, nullptr, &ext_count, nullptr);
  std::vector<VkExtensionProperties> exts(ext_count);
  vkEnumerateDeviceExtensionProperties(physical, nullptr, &ext_count, exts.data());
  impl->has_swapchain = std::any_of(exts.begin(), exts.end(), [](const VkExtensionProperties& e) {
    return std::strcmp(e.extensionName, VK_KHR_SWAPCHAIN_EXTENSION_NAME) == 0;
  });
  impl->has_swapchain_mutable_format = std::any_of(exts.begin(), exts.end(), [](const VkExtensionProperties& e) {
    return std::strcmp(e.extensionName, VK_KHR_SWAPCHAIN_MUTABLE_FORMAT_EXTENSION_NAME) == 0;
  });
  return impl;
}

}  // namespace

void InstanceImpl::deliver(const std::string& message) {
  std::function<void(const std::string&)> target;
  {
    std::lock_guard lock(mutex);
    target = listener;
    if (!target) {
      unclaimed.push_back(message);
      return;
    }
  }
  target(message);
}

InstanceImpl::~InstanceImpl() {
  if (messenger != VK_NULL_HANDLE) {
    auto destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
        vkGetInstanceProcAddr(instance, "vkDestroyDebugUtilsMessengerEXT"));
    if (destroy) destroy(instance, messenger, nullptr);
  }
  if (instance != VK_NULL_HANDLE) vkDestroyInstance(instance, nullptr);
}

}  // namespace detail

bool validation_requested_by_environment() {
  const char* v = std::getenv("TAMSEL_VALIDATION");
  return v != nullptr && std::strcmp(v, "1") == 0;
}

Result<Instance> Instance::create(const InstanceDescriptor& descriptor) {
  static constexpr const char* kValidationLayer = "VK_LAYER_KHRONOS_validation";
  auto impl = std::make_shared<detail::InstanceImpl>();
  impl->validation = descriptor.validation;
  if (descriptor.validation && !detail::has_layer(kValidationLayer)) {
    return make_error(ErrorCode::unsupported, "the Vulkan validation layer is not installed");
  }

  std::vector<const char*> extensions;
  for (const auto& e : descriptor.extensions) {
    extensions.push_back(e.c_str());
    if (e == VK_KHR_SURFACE_EXTENSION_NAME) impl->surface_extension = true;
  }
  if (descriptor.validation) extensions.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);

  VkApplicationInfo app{};
  app.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
  app.pApplicationName = "Tamsel";
  app.pEngineName = "Tamsel";
  app.apiVersion = VK_API_VERSION_1_3;
  auto chained = detail::messenger_info(impl.get());
  VkInstanceCreateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
  info.pNext = descriptor.validation ? &chained : nullptr;
  info.pApplicationInfo = &app;
  info.enabledLayerCount = descriptor.validation ? 1 : 0;
  info.ppEnabledLayerNames = descriptor.validation ? &kValidationLayer : nullptr;
  info.enabledExtensionCount = static_cast<std::uint32_t>(extensions.size());
  info.ppEnabledExtensionNames = extensions.data();
  const VkResult r = vkCreateInstance(&info, nullptr, &impl->instance);
  if (r != VK_SUCCESS) {
    impl->instance = VK_NULL_HANDLE;
    return make_error(ErrorCode::unsupported, "vkCreateInstance: " + detail::vk_result_text(r));
  }
  if (descriptor.validation) {
    auto create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
        vkGetInstanceProcAddr(impl->instance, "vkCreateDebugUtilsMessengerEXT"));
    auto minfo = detail::messenger_info(impl.get());
    if (!create || create(impl->instance, &minfo, nullptr, &impl->messenger) != VK_SUCCESS) {
      return make_error(ErrorCode::unsupported, "vkCreateDebugUtilsMessengerEXT failed");
    }
  }
  Instance instance;
  instance.impl_ = std::move(impl);
  return instance;
}

std::vector<Adapter> Instance::enumerate_adapters() const {
  std::vector<Adapter> out;
  if (!impl_) return out;
  std::uint32_t count = 0;
  vkEnumeratePhysicalDevices(impl_->instance, &count, nullptr);
  std::vector<VkPhysicalDevice> devices(count);
  vkEnumeratePhysicalDevices(impl_->instance, &count, devices.data());
  for (VkPhysicalDevice d : devices) {
    if (auto a = detail::describe(impl_, d)) out.emplace_back(std::move(a));
  }
  std::stable_sort(out.begin(), out.end(), [](const Adapter& a, const Adapter& b) {
    return detail::type_rank(a.info().type, PowerPreference::high_performance) <
           detail::type_rank(b.info().type, PowerPreference::high_performance);
  });
  return out;
}

Result<Adapter> Instance::request_adapter(const RequestAdapterOptions& options) const {
  auto adapters = enumerate_adapters();
  std::stable_sort(adapters.begin(), adapters.end(), [&](const Adapter& a, const Adapter& b) {
    return detail::type_rank(a.info().type, options.power_preference) <
           detail::type_rank(b.info().type, options.power_preference);
  });
  if (adapters.empty()) {
    return make_error(ErrorCode::not_found, "no Vulkan 1.3 adapter with a graphics queue was found");
  }
  return adapters.front();
}

std::vector<std::string> Instance::take_unclaimed_messages() const {
  if (!impl_) return {};
  std::lock_guard lock(impl_->mutex);
  return std::exchange(impl_->unclaimed, {});
}

const AdapterInfo& Adapter::info() const { return impl_->info; }
const Limits& Adapter::limits() const { return impl_->limits; }
bool Adapter::supports_immediate_data() const { return impl_ && impl_->limits.max_immediate_size >= 128; }

}  // namespace tamsel::gpu
