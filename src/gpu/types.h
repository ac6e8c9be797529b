#pragma once
// Value types of the GPU layer: formats, usages, descriptors and the error and
// loss kinds reported through the device callbacks. Nothing here names the
// backend; the renderer builds on these nouns only.

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace tamsel::gpu {

// Scoped-enum bitmasks: `a | b`, `a & b`, and `has(a, b)` for "every bit of b is in a".
template <class E>
struct EnableBitmask : std::false_type {};

template <class E>
  requires EnableBitmask<E>::value
constexpr E operator|(E a, E b) {
  using U = std::underlying_type_t<E>;
  return static_cast<E>(static_cast<U>(a) | static_cast<U>(b));
}
template <class E>
  requires EnableBitmask<E>::value
constexpr E operator&(E a, E b) {
  using U = std::underlying_type_t<E>;
  return static_cast<E>(static_cast<U>(a) & static_cast<U>(b));
}
template <class E>
  requires EnableBitmask<E>::value
constexpr E operator~(E a) {
  using U = std::underlying_type_t<E>;
  return static_cast<E>(~static_cast<U>(a));
}
template <class E>
  requires EnableBitmask<E>::value
constexpr bool has(E set, E bits) {
  return (set & bits) == bits;
}

enum class TextureFormat : std::uint8_t {
  undefined,
  r8_unorm,
  rgba8_unorm,
  rgba8_unorm_srgb,
  bgra8_unorm,
  bgra8_unorm_srgb,
  rgba16_float,
};

// Bytes of one texel (0 for undefined).
std::uint32_t bytes_per_texel(TextureFormat format);
// The format's name as the layer shows it in messages, e.g. "Rgba8UnormSrgb".
const char* format_name(TextureFormat format);
// True for the sRGB-encoded formats.
bool is_srgb(TextureFormat format);
// The same bits read as the other colour encoding (sRGB <-> linear); the format
// itself when it has no twin. A texture may be viewed as its twin when the twin
// is listed in its `view_formats`.
TextureFormat srgb_twin(TextureFormat format);

enum class TextureUsage : std::uint32_t {
  none = 0,
  copy_src = 1u << 0,
  copy_dst = 1u << 1,
  texture_binding = 1u << 2,
  render_attachment = 1u << 4,
};
template <>
struct EnableBitmask<TextureUsage> : std::true_type {};

enum class BufferUsage : std::uint32_t {
  none = 0,
  map_read = 1u << 0,
  map_write = 1u << 1,
  copy_src = 1u << 2,
  copy_dst = 1u << 3,
  index = 1u << 4,
  vertex = 1u << 5,
  uniform = 1u << 6,
};
template <>
struct EnableBitmask<BufferUsage> : std::true_type {};

enum class TextureDimension : std::uint8_t { d2, d3 };

struct Extent3d {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  std::uint32_t depth_or_array_layers = 1;
};

struct Origin3d {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t z = 0;
};

struct BufferDescriptor {
  std::string label;
  std::uint64_t size = 0;
  BufferUsage usage = BufferUsage::none;
};

struct TextureDescriptor {
  std::string label;
  Extent3d size;
  std::uint32_t mip_level_count = 1;
  TextureDimension dimension = TextureDimension::d2;
  TextureFormat format = TextureFormat::undefined;
  TextureUsage usage = TextureUsage::none;
  // Other formats views of this texture may use (only the sRGB twin is allowed).
  std::vector<TextureFormat> view_formats;
};

struct TextureViewDescriptor {
  std::string label;
  TextureFormat format = TextureFormat::undefined;  // undefined: the texture's format
  std::uint32_t base_mip_level = 0;
  std::uint32_t mip_level_count = 0;  // 0: every level from the base on
};

enum class AddressMode : std::uint8_t { clamp_to_edge, repeat, mirror_repeat };
enum class FilterMode : std::uint8_t { nearest, linear };

struct SamplerDescriptor {
  std::string label;
  AddressMode address_mode_u = AddressMode::clamp_to_edge;
  AddressMode address_mode_v = AddressMode::clamp_to_edge;
  AddressMode address_mode_w = AddressMode::clamp_to_edge;
  FilterMode mag_filter = FilterMode::nearest;
  FilterMode min_filter = FilterMode::nearest;
  FilterMode mipmap_filter = FilterMode::nearest;
  float lod_min_clamp = 0.0f;
  float lod_max_clamp = 32.0f;
};

// Where buffer bytes of a texel copy lie: rows of `bytes_per_row`, images of
// `rows_per_image` rows (0: the copy's height).
struct TexelCopyBufferLayout {
  std::uint64_t offset = 0;
  std::uint32_t bytes_per_row = 0;
  std::uint32_t rows_per_image = 0;
};

// Copies between buffers and textures need rows aligned to this many bytes.
inline constexpr std::uint32_t kCopyBytesPerRowAlignment = 256;

enum class LoadOp : std::uint8_t { clear, load };
enum class StoreOp : std::uint8_t { store, discard };

struct Color {
  double r = 0.0;
  double g = 0.0;
  double b = 0.0;
  double a = 0.0;
};

enum class PowerPreference : std::uint8_t { low_power, high_performance };
enum class AdapterType : std::uint8_t { discrete_gpu, integrated_gpu, virtual_gpu, cpu, other };

// The classes of errors the uncaptured-error callback receives.
enum class ErrorType : std::uint8_t { validation, out_of_memory, internal };
const char* error_type_name(ErrorType type);

enum class DeviceLostReason : std::uint8_t { unknown, destroyed };
const char* device_lost_reason_name(DeviceLostReason reason);

enum class MapMode : std::uint8_t { read, write };
enum class MapStatus : std::uint8_t { success, validation_error, device_lost, aborted };

// Faults a test can inject into a device (see Device::inject_fault).
enum class InjectedFault : std::uint8_t {
  device_lost,    // the device is lost at once, as if the driver had reported it
  out_of_memory,  // the next resource creation fails as out of memory
  validation,     // one validation error is reported
};

}  // namespace tamsel::gpu
