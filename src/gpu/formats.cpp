#include <string>

#include "gpu/device_core.h"
#include "gpu/types.h"

namespace tamsel::gpu {

std::uint32_t bytes_per_texel(TextureFormat format) {
  switch (format) {
    case TextureFormat::r8_unorm: return 1;
    case TextureFormat::rgba8_unorm:
    case TextureFormat::rgba8_unorm_srgb:
    case TextureFormat::bgra8_unorm:
    case TextureFormat::bgra8_unorm_srgb: return 4;
    case TextureFormat::rgba16_float: return 8;
    case TextureFormat::undefined: break;
  }
  return 0;
}

const char* format_name(TextureFormat format) {
  switch (format) {
    case TextureFormat::r8_unorm: return "R8Unorm";
    case TextureFormat::rgba8_unorm: return "Rgba8Unorm";
    case TextureFormat::rgba8_unorm_srgb: return "Rgba8UnormSrgb";
    case TextureFormat::bgra8_unorm: return "Bgra8Unorm";
    case TextureFormat::bgra8_unorm_srgb: return "Bgra8UnormSrgb";
    case TextureFormat::rgba16_float: return "Rgba16Float";
    case TextureFormat::undefined: break;
  }
  return "Undefined";
}

bool is_srgb(TextureFormat format) {
  return format == TextureFormat::rgba8_unorm_srgb || format == TextureFormat::bgra8_unorm_srgb;
}

TextureFormat srgb_twin(TextureFormat format) {
  switch (format) {
    case TextureFormat::rgba8_unorm: return TextureFormat::rgba8_unorm_srgb;
    case TextureFormat::rgba8_unorm_srgb: return TextureFormat::rgba8_unorm;
    case TextureFormat::bgra8_unorm: return TextureFormat::bgra8_unorm_srgb;
    case TextureFormat::bgra8_unorm_srgb: return TextureFormat::bgra8_unorm;
    default: return format;
  }
}

const char* error_type_name(ErrorType type) {
  switch (type) {
    case ErrorType::validation: return "Validation";
    case ErrorType::out_of_memory: return "OutOfMemory";
    case ErrorType::internal: return "Internal";
  }
  return "Internal";
}

const char* device_lost_reason_name(DeviceLostReason reason) {
  return reason == DeviceLostReason::destroyed ? "Destroyed" : "Unknown";
}

namespace detail {

VkFormat to_vk_format(TextureFormat format) {
  switch (format) {
    case TextureFormat::r8_unorm: return VK_FORMAT_R8_UNORM;
    case TextureFormat::rgba8_unorm: return VK_FORMAT_R8G8B8A8_UNORM;
    case TextureFormat::rgba8_unorm_srgb: return VK_FORMAT_R8G8B8A8_SRGB;
    case TextureFormat::bgra8_unorm: return VK_FORMAT_B8G8R8A8_UNORM;
    case TextureFormat::bgra8_unorm_srgb: return VK_FORMAT_B8G8R8A8_SRGB;
    case TextureFormat::rgba16_float: return VK_FORMAT_R16G16B16A16_SFLOAT;
    case TextureFormat::undefined: break;
  }
  return VK_FORMAT_UNDEFINED;
}

std::string vk_result_text(VkResult result) {
  switch (result) {
    case VK_ERROR_OUT_OF_HOST_MEMORY: return "VK_ERROR_OUT_OF_HOST_MEMORY";
    case VK_ERROR_OUT_OF_DEVICE_MEMORY: return "VK_ERROR_OUT_OF_DEVICE_MEMORY";
    case VK_ERROR_INITIALIZATION_FAILED: return "VK_ERROR_INITIALIZATION_FAILED";
    case VK_ERROR_DEVICE_LOST: return "VK_ERROR_DEVICE_LOST";
    case VK_ERROR_LAYER_NOT_PRESENT: return "VK_ERROR_LAYER_NOT_PRESENT";
    case VK_ERROR_EXTENSION_NOT_PRESENT: return "VK_ERROR_EXTENSION_NOT_PRESENT";
    case VK_ERROR_FEATURE_NOT_PRESENT: return "VK_ERROR_FEATURE_NOT_PRESENT";
    case VK_ERROR_INCOMPATIBLE_DRIVER: return "VK_ERROR_INCOMPATIBLE_DRIVER";
    case VK_ERROR_FORMAT_NOT_SUPPORTED: return "VK_ERROR_FORMAT_NOT_SUPPORTED";
    case VK_TIMEOUT: return "VK_TIMEOUT";
    default: return "VkResult " + std::to_string(static_cast<int>(result));
  }
}

}  // namespace detail
}  // namespace tamsel::gpu
