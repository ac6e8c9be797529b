#include <vulkan/vulkan.h>

#include "gpu/device_core.h"
#include "gpu_test_support.h"

namespace tamsel::gpu {
namespace {

using testing::GpuTest;

TEST_F(GpuTest, AdapterIsAcceptedEvenWhenItIsACpuDevice) {
  const AdapterInfo& info = adapter_.info();
  EXPECT_FALSE(info.name.empty());
  EXPECT_EQ(info.backend, "Vulkan");
  EXPECT_TRUE(adapter_.supports_immediate_data());
  EXPECT_GE(device_.limits().max_immediate_size, 128u);
  EXPECT_GE(device_.limits().max_texture_dimension_2d, 2048u);
  // Both preferences still find an adapter when the only one is a CPU device.
  auto low = instance_.request_adapter({.power_preference = PowerPreference::low_power});
  ASSERT_TRUE(low.ok());
  EXPECT_FALSE(instance_.enumerate_adapters().empty());
}

TEST_F(GpuTest, DeviceAskingForMoreImmediateDataThanOfferedIsRefused) {
  DeviceDescriptor descriptor;
  descriptor.required_immediate_size = adapter_.limits().max_immediate_size + 4;
  auto device = adapter_.request_device(descriptor);
  ASSERT_FALSE(device.ok());
  EXPECT_EQ(device.error().code, ErrorCode::unsupported);
  EXPECT_NE(device.error().message.find("immediate data"), std::string::npos);
}

// A driver-level misuse (here made on purpose through the backend handle) is
// reported by the validation layer as a validation error of the device, which
// is what makes every GPU test fail on any validation message.
TEST_F(GpuTest, ValidationLayerMessagesReachTheUncapturedErrorCallback) {
  VkDevice raw = device_.owner()->core->device;
  VkBufferCreateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
  info.size = 0;  // invalid: a buffer must have a size
  info.usage = VK_BUFFER_USAGE_TRANSFER_DST_BIT;
  VkBuffer buffer = VK_NULL_HANDLE;
  const VkResult r = vkCreateBuffer(raw, &info, nullptr, &buffer);
  if (r == VK_SUCCESS && buffer != VK_NULL_HANDLE) vkDestroyBuffer(raw, buffer, nullptr);
  const auto errors = take_errors();
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors[0].type, ErrorType::validation);
  EXPECT_NE(errors[0].message.find("VUID-VkBufferCreateInfo-size"), std::string::npos) << errors[0].message;
}

TEST(GpuEnvironment, ValidationIsRequestedOnlyByExactlyOne) {
  const char* saved = std::getenv("TAMSEL_VALIDATION");
  const std::string keep = saved ? saved : "";
  struct Case {
    const char* value;
    bool expected;
  };
  for (const Case& c : {Case{"1", true}, Case{"0", false}, Case{"", false}, Case{" 1", false}, Case{"yes", false}}) {
    setenv("TAMSEL_VALIDATION", c.value, 1);
    EXPECT_EQ(validation_requested_by_environment(), c.expected) << "\"" << c.value << "\"";
  }
  unsetenv("TAMSEL_VALIDATION");
  EXPECT_FALSE(validation_requested_by_environment());
  if (saved) setenv("TAMSEL_VALIDATION", keep.c_str(), 1);
}

}  // namespace
}  // namespace tamsel::gpu
