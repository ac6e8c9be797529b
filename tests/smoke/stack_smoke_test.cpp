// Proves the platform stack the application is built on: an SDL2 window with a
// Vulkan surface under X, a Vulkan 1.3 instance and device with the validation
// layer (a CPU device such as lavapipe is accepted; any validation warning or
// error fails), and one Dear ImGui frame built with our configuration.

#include <dlfcn.h>
#include <link.h>

#include <SDL.h>
#include <SDL_vulkan.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <vulkan/vulkan.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr const char* kValidationLayer = "VK_LAYER_KHRONOS_validation";

// Collects every warning and error that the loader or the validation layer
// reports; the callback may run on any thread.
struct MessageLog {
  std::mutex mutex;
  std::vector<std::string> messages;

  std::vector<std::string> take() {
    std::lock_guard lock(mutex);
    return std::move(messages);
  }
};

VKAPI_ATTR VkBool32 VKAPI_CALL record_message(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                              VkDebugUtilsMessageTypeFlagsEXT,
                                              const VkDebugUtilsMessengerCallbackDataEXT* data,
                                              void* user) {
  auto* log = static_cast<MessageLog*>(user);
  std::string text = (severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT) ? "error: " : "warning: ";
  text += data && data->pMessage ? data->pMessage : "(no message)";
  std::lock_guard lock(log->mutex);
  log->messages.push_back(std::move(text));
  return VK_FALSE;
}

VkDebugUtilsMessengerCreateInfoEXT messenger_info(MessageLog* log) {
  VkDebugUtilsMessengerCreateInfoEXT info{};
  info.sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT;
  info.messageSeverity =
      VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
  info.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT |
                     VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT |
                     VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT;
  info.pfnUserCallback = record_message;
  info.pUserData = log;
  return info;
}

// The Vulkan loader unloads the driver and layers when the last instance goes;
// a leak they made is then reported from an "unknown module" that no
// suppression can name. Pinning them keeps their own leaks attributable (and
// suppressed by tests/lsan.supp) without hiding any of ours.
void pin_vulkan_driver_libraries() {
  std::vector<std::string> names;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        std::string name = info->dlpi_name ? info->dlpi_name : "";
        const auto slash = name.rfind('/');
        const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
        if (base.starts_with("libvulkan_") || base.starts_with("libVkLayer_")) {
          static_cast<std::vector<std::string>*>(out)->push_back(name);
        }
        return 0;
      },
      &names);
  for (const auto& name : names) dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

bool layer_available(const char* name) {
  uint32_t count = 0;
  vkEnumerateInstanceLayerProperties(&count, nullptr);
  std::vector<VkLayerProperties> layers(count);
  vkEnumerateInstanceLayerProperties(&count, layers.data());
  for (const auto& l : layers) {
    if (std::strcmp(l.layerName, name) == 0) return true;
  }
  return false;
}

// An instance with validation and a messenger that is live from creation to
// destruction (the messenger info is chained into the create info so messages
// from vkCreateInstance/vkDestroyInstance are recorded too).
class ValidatedInstance {
 public:
  explicit ValidatedInstance(std::vector<const char*> extensions) {
    extensions.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
    VkApplicationInfo app{};
    app.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    app.pApplicationName = "tamsel-smoke";
    app.apiVersion = VK_API_VERSION_1_3;
    auto chained = messenger_info(&log_);
    VkInstanceCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    info.pNext = &chained;
    info.pApplicationInfo = &app;
    info.enabledLayerCount = 1;
    info.ppEnabledLayerNames = &kValidationLayer;
    info.enabledExtensionCount = static_cast<uint32_t>(extensions.size());
    info.ppEnabledExtensionNames = extensions.data();
    result_ = vkCreateInstance(&info, nullptr, &instance_);
    if (result_ != VK_SUCCESS) return;
    pin_vulkan_driver_libraries();
    auto create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
        vkGetInstanceProcAddr(instance_, "vkCreateDebugUtilsMessengerEXT"));
    auto minfo = messenger_info(&log_);
    if (!create || create(instance_, &minfo, nullptr, &messenger_) != VK_SUCCESS) {
      result_ = VK_ERROR_INITIALIZATION_FAILED;
    }
  }
  ~ValidatedInstance() {
    if (messenger_ != VK_NULL_HANDLE) {
      auto destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
          vkGetInstanceProcAddr(instance_, "vkDestroyDebugUtilsMessengerEXT"));
      destroy(instance_, messenger_, nullptr);
    }
    if (instance_ != VK_NULL_HANDLE) vkDestroyInstance(instance_, nullptr);
  }
  ValidatedInstance(const ValidatedInstance&) = delete;
  ValidatedInstance& operator=(const ValidatedInstance&) = delete;

  VkResult result() const { return result_; }
  VkInstance get() const { return instance_; }
  MessageLog& log() { return log_; }

  // The first device that speaks Vulkan 1.3 and has a graphics queue; CPU
  // devices count (CI has only lavapipe).
  bool pick_device(VkPhysicalDevice* device, uint32_t* graphics_family) const {
    uint32_t count = 0;
    vkEnumeratePhysicalDevices(instance_, &count, nullptr);
    std::vector<VkPhysicalDevice> devices(count);
    vkEnumeratePhysicalDevices(instance_, &count, devices.data());
    for (VkPhysicalDevice d : devices) {
      VkPhysicalDeviceProperties props{};
      vkGetPhysicalDeviceProperties(d, &props);
      if (props.apiVersion < VK_API_VERSION_1_3) continue;
      uint32_t qcount = 0;
      vkGetPhysicalDeviceQueueFamilyProperties(d, &qcount, nullptr);
      std::vector<VkQueueFamilyProperties> families(qcount);
      vkGetPhysicalDeviceQueueFamilyProperties(d, &qcount, families.data());
      for (uint32_t i = 0; i < qcount; ++i) {
        if (families[i].queueFlags & VK_QUEUE_GRAPHICS_BIT) {
          *device = d;
          *graphics_family = i;
          return true;
        }
      }
    }
    return false;
  }

 private:
  MessageLog log_;
  VkInstance instance_ = VK_NULL_HANDLE;
  VkDebugUtilsMessengerEXT messenger_ = VK_NULL_HANDLE;
  VkResult result_ = VK_ERROR_INITIALIZATION_FAILED;
};

void expect_no_messages(MessageLog& log) {
  for (const auto& m : log.take()) ADD_FAILURE() << "Vulkan reported " << m;
}

TEST(StackSmoke, VulkanDeviceComesUpWithValidationAndRunsASubmit) {
  ASSERT_TRUE(layer_available(kValidationLayer)) << "install vulkan-validationlayers";
  {
    ValidatedInstance instance({});
    ASSERT_EQ(instance.result(), VK_SUCCESS);

    VkPhysicalDevice physical = VK_NULL_HANDLE;
    uint32_t family = 0;
    ASSERT_TRUE(instance.pick_device(&physical, &family)) << "no Vulkan 1.3 device with a graphics queue";

    VkPhysicalDeviceVulkan13Features supported13{};
    supported13.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES;
    VkPhysicalDeviceFeatures2 supported{};
    supported.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2;
    supported.pNext = &supported13;
    vkGetPhysicalDeviceFeatures2(physical, &supported);
    ASSERT_TRUE(supported13.dynamicRendering);
    ASSERT_TRUE(supported13.synchronization2);

    VkPhysicalDeviceProperties props{};
    vkGetPhysicalDeviceProperties(physical, &props);
    EXPECT_GE(props.limits.maxPushConstantsSize, 128u);

    VkPhysicalDeviceVulkan13Features enable13{};
    enable13.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES;
    enable13.dynamicRendering = VK_TRUE;
    enable13.synchronization2 = VK_TRUE;
    float priority = 1.0f;
    VkDeviceQueueCreateInfo queue_info{};
    queue_info.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
    queue_info.queueFamilyIndex = family;
    queue_info.queueCount = 1;
    queue_info.pQueuePriorities = &priority;
    VkDeviceCreateInfo device_info{};
    device_info.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
    device_info.pNext = &enable13;
    device_info.queueCreateInfoCount = 1;
    device_info.pQueueCreateInfos = &queue_info;
    VkDevice device = VK_NULL_HANDLE;
    ASSERT_EQ(vkCreateDevice(physical, &device_info, nullptr, &device), VK_SUCCESS);

    VkQueue queue = VK_NULL_HANDLE;
    vkGetDeviceQueue(device, family, 0, &queue);

    // One recorded, submitted and fenced command buffer proves the queue works.
    VkCommandPoolCreateInfo pool_info{};
    pool_info.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
    pool_info.queueFamilyIndex = family;
    VkCommandPool pool = VK_NULL_HANDLE;
    ASSERT_EQ(vkCreateCommandPool(device, &pool_info, nullptr, &pool), VK_SUCCESS);
    VkCommandBufferAllocateInfo alloc{};
    alloc.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
    alloc.commandPool = pool;
    alloc.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    alloc.commandBufferCount = 1;
    VkCommandBuffer cmd = VK_NULL_HANDLE;
    ASSERT_EQ(vkAllocateCommandBuffers(device, &alloc, &cmd), VK_SUCCESS);
    VkCommandBufferBeginInfo begin{};
    begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    ASSERT_EQ(vkBeginCommandBuffer(cmd, &begin), VK_SUCCESS);
    VkMemoryBarrier2 barrier{};
    barrier.sType = VK_STRUCTURE_TYPE_MEMORY_BARRIER_2;
    barrier.srcStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    barrier.srcAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT;
    barrier.dstStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    barrier.dstAccessMask = VK_ACCESS_2_MEMORY_READ_BIT;
    VkDependencyInfo dep{};
    dep.sType = VK_STRUCTURE_TYPE_DEPENDENCY_INFO;
    dep.memoryBarrierCount = 1;
    dep.pMemoryBarriers = &barrier;
    vkCmdPipelineBarrier2(cmd, &dep);
    ASSERT_EQ(vkEndCommandBuffer(cmd), VK_SUCCESS);

    VkFenceCreateInfo fence_info{};
    fence_info.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
    VkFence fence = VK_NULL_HANDLE;
    ASSERT_EQ(vkCreateFence(device, &fence_info, nullptr, &fence), VK_SUCCESS);
    VkCommandBufferSubmitInfo cmd_submit{};
    cmd_submit.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_SUBMIT_INFO;
    cmd_submit.commandBuffer = cmd;
    VkSubmitInfo2 submit{};
    submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO_2;
    submit.commandBufferInfoCount = 1;
    submit.pCommandBufferInfos = &cmd_submit;
    ASSERT_EQ(vkQueueSubmit2(queue, 1, &submit, fence), VK_SUCCESS);
    EXPECT_EQ(vkWaitForFences(device, 1, &fence, VK_TRUE, 10'000'000'000ull), VK_SUCCESS);

    vkDestroyFence(device, fence, nullptr);
    vkDestroyCommandPool(device, pool, nullptr);
    vkDestroyDevice(device, nullptr);
    expect_no_messages(instance.log());
  }
}

TEST(StackSmoke, SdlWindowGetsAVulkanSurfaceUnderX) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    GTEST_SKIP() << "no DISPLAY: run under xvfb-run (scripts/test.sh does)";
  }
  ASSERT_TRUE(layer_available(kValidationLayer)) << "install vulkan-validationlayers";
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  EXPECT_STREQ(SDL_GetCurrentVideoDriver(), "x11");

  SDL_Window* window = SDL_CreateWindow("Tamsel smoke", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                        320, 240, SDL_WINDOW_VULKAN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  {
    unsigned count = 0;
    ASSERT_TRUE(SDL_Vulkan_GetInstanceExtensions(window, &count, nullptr)) << SDL_GetError();
    std::vector<const char*> extensions(count);
    ASSERT_TRUE(SDL_Vulkan_GetInstanceExtensions(window, &count, extensions.data())) << SDL_GetError();

    ValidatedInstance instance(extensions);
    ASSERT_EQ(instance.result(), VK_SUCCESS);
    VkSurfaceKHR surface = VK_NULL_HANDLE;
    ASSERT_TRUE(SDL_Vulkan_CreateSurface(window, instance.get(), &surface)) << SDL_GetError();
    ASSERT_TRUE(surface != VK_NULL_HANDLE);

    // The device the renderer would use can present to this surface.
    VkPhysicalDevice physical = VK_NULL_HANDLE;
    uint32_t family = 0;
    ASSERT_TRUE(instance.pick_device(&physical, &family));
    VkBool32 supported = VK_FALSE;
    ASSERT_EQ(vkGetPhysicalDeviceSurfaceSupportKHR(physical, family, surface, &supported), VK_SUCCESS);
    EXPECT_TRUE(supported);
    VkSurfaceCapabilitiesKHR caps{};
    ASSERT_EQ(vkGetPhysicalDeviceSurfaceCapabilitiesKHR(physical, surface, &caps), VK_SUCCESS);
    EXPECT_EQ(caps.currentExtent.width, 320u);
    EXPECT_EQ(caps.currentExtent.height, 240u);

    vkDestroySurfaceKHR(instance.get(), surface, nullptr);
    expect_no_messages(instance.log());
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
}

TEST(StackSmoke, ImGuiRunsOneFrameWithWideCharacters) {
  static_assert(sizeof(ImWchar) == 4, "imconfig_tamsel.h must select IMGUI_USE_WCHAR32");
  ASSERT_TRUE(IMGUI_CHECKVERSION());
  ImGuiContext* context = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();

  // Typed text beyond the Basic Multilingual Plane reaches ImGui whole instead
  // of turning into U+FFFD.
  io.AddInputCharactersUTF8("\xF0\x9F\x98\x80");  // U+1F600
  ASSERT_EQ(io.InputQueueCharacters.Size, 1);
  EXPECT_EQ(static_cast<unsigned>(io.InputQueueCharacters[0]), 0x1F600u);

  io.IniFilename = nullptr;  // no file next to the test binary
  io.DisplaySize = ImVec2(640.0f, 480.0f);
  io.DeltaTime = 1.0f / 60.0f;
  unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  ASSERT_NE(pixels, nullptr);
  EXPECT_GT(width, 0);
  EXPECT_GT(height, 0);
  EXPECT_TRUE(io.Fonts->IsBuilt());

  ImGui::NewFrame();
  ImGui::SetNextWindowPos(ImVec2(10.0f, 10.0f));
  ImGui::SetNextWindowSize(ImVec2(200.0f, 100.0f));
  ImGui::Begin("Smoke");
  ImGui::TextUnformatted("Hello from the stack smoke test");
  ImGui::End();
  ImGui::Render();

  ImDrawData* draw = ImGui::GetDrawData();
  ASSERT_NE(draw, nullptr);
  EXPECT_TRUE(draw->Valid);
  EXPECT_GE(draw->CmdListsCount, 1);
  EXPECT_GT(draw->TotalVtxCount, 0);
  EXPECT_GT(draw->TotalIdxCount, 0);
  ImGui::DestroyContext(context);
}

}  // namespace
