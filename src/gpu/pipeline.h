#pragma once
// Shader modules, bind group layouts, bind groups, pipeline layouts and render
// pipelines. Shaders are SPIR-V compiled from our GLSL at build time; resources
// reach them through bind group 0..n (separate textures and samplers, uniform
// buffers with or without a dynamic offset) and through immediate data (push
// constants, visible to the vertex and fragment stages).
//
// Like every other handle, a failed creation gives an invalid handle and a
// report to the uncaptured-error callback.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "gpu/resources.h"
#include "gpu/types.h"

namespace tamsel::gpu {

namespace detail {
struct ShaderModuleImpl;
struct BindGroupLayoutImpl;
struct BindGroupImpl;
struct PipelineLayoutImpl;
struct RenderPipelineImpl;
}  // namespace detail

enum class ShaderStage : std::uint32_t { none = 0, vertex = 1u << 0, fragment = 1u << 1 };
template <>
struct EnableBitmask<ShaderStage> : std::true_type {};

enum class BindingType : std::uint8_t { uniform_buffer, texture, sampler };
enum class TextureSampleType : std::uint8_t { filterable_float, unfilterable_float };
enum class TextureViewDimension : std::uint8_t { d2, d3 };

struct BindGroupLayoutEntry {
  std::uint32_t binding = 0;
  ShaderStage visibility = ShaderStage::fragment;
  BindingType type = BindingType::texture;
  // Uniform buffers:
  bool has_dynamic_offset = false;
  std::uint64_t min_binding_size = 0;
  // Textures:
  TextureSampleType sample_type = TextureSampleType::filterable_float;
  TextureViewDimension view_dimension = TextureViewDimension::d2;
};

struct BindGroupLayoutDescriptor {
  std::string label;
  std::vector<BindGroupLayoutEntry> entries;
};

class BindGroupLayout {
 public:
  BindGroupLayout() = default;
  explicit BindGroupLayout(std::shared_ptr<detail::BindGroupLayoutImpl> impl) : impl_(std::move(impl)) {}
  bool is_valid() const;
  std::uint64_t id() const;
  const std::shared_ptr<detail::BindGroupLayoutImpl>& impl() const { return impl_; }

 private:
  std::shared_ptr<detail::BindGroupLayoutImpl> impl_;
};

// One resource of a bind group: set the member that matches the layout entry.
struct BindGroupEntry {
  std::uint32_t binding = 0;
  Buffer buffer;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;  // 0: from `offset` to the end of the buffer
  TextureView texture_view;
  Sampler sampler;
};

struct BindGroupDescriptor {
  std::string label;
  BindGroupLayout layout;
  std::vector<BindGroupEntry> entries;
};

class BindGroup {
 public:
  BindGroup() = default;
  explicit BindGroup(std::shared_ptr<detail::BindGroupImpl> impl) : impl_(std::move(impl)) {}
  bool is_valid() const;
  std::uint64_t id() const;
  const std::shared_ptr<detail::BindGroupImpl>& impl() const { return impl_; }

 private:
  std::shared_ptr<detail::BindGroupImpl> impl_;
};

struct PipelineLayoutDescriptor {
  std::string label;
  std::vector<BindGroupLayout> bind_group_layouts;
  std::uint32_t immediate_size = 0;  // bytes of immediate data, a multiple of 4
};

class PipelineLayout {
 public:
  PipelineLayout() = default;
  explicit PipelineLayout(std::shared_ptr<detail::PipelineLayoutImpl> impl) : impl_(std::move(impl)) {}
  bool is_valid() const;
  const std::shared_ptr<detail::PipelineLayoutImpl>& impl() const { return impl_; }

 private:
  std::shared_ptr<detail::PipelineLayoutImpl> impl_;
};

class ShaderModule {
 public:
  ShaderModule() = default;
  explicit ShaderModule(std::shared_ptr<detail::ShaderModuleImpl> impl) : impl_(std::move(impl)) {}
  bool is_valid() const;
  const std::shared_ptr<detail::ShaderModuleImpl>& impl() const { return impl_; }

 private:
  std::shared_ptr<detail::ShaderModuleImpl> impl_;
};

enum class VertexFormat : std::uint8_t { float32x2, float32x4, unorm8x4 };

struct VertexAttribute {
  VertexFormat format = VertexFormat::float32x2;
  std::uint64_t offset = 0;
  std::uint32_t shader_location = 0;
};

struct VertexBufferLayout {
  std::uint64_t array_stride = 0;
  bool per_instance = false;
  std::vector<VertexAttribute> attributes;
};

enum class BlendFactor : std::uint8_t {
  zero,
  one,
  src,
  one_minus_src,
  src_alpha,
  one_minus_src_alpha,
  dst,
  one_minus_dst,
  dst_alpha,
  one_minus_dst_alpha,
};
enum class BlendOperation : std::uint8_t { add, subtract, reverse_subtract, min, max };

struct BlendComponent {
  BlendFactor src_factor = BlendFactor::one;
  BlendFactor dst_factor = BlendFactor::zero;
  BlendOperation operation = BlendOperation::add;
};

struct BlendState {
  BlendComponent color;
  BlendComponent alpha;
};

enum class ColorWrites : std::uint32_t { none = 0, red = 1, green = 2, blue = 4, alpha = 8, all = 15 };
template <>
struct EnableBitmask<ColorWrites> : std::true_type {};

struct ColorTargetState {
  TextureFormat format = TextureFormat::undefined;
  std::optional<BlendState> blend;  // none: the fragment output replaces the target
  ColorWrites write_mask = ColorWrites::all;
};

// A fragment-stage constant fixed when the pipeline is built (a
// specialization constant: `layout(constant_id = id)` in the shader), so the
// driver compiles the shader with the value folded in. 32-bit, read as the
// constant's own type (bool, int or uint).
struct PipelineConstant {
  std::uint32_t id = 0;
  std::uint32_t value = 0;
};

// Triangle lists, no culling, no depth or stencil, one sample.
struct RenderPipelineDescriptor {
  std::string label;
  PipelineLayout layout;
  ShaderModule vertex_module;
  std::string vertex_entry_point = "main";
  std::vector<VertexBufferLayout> buffers;
  ShaderModule fragment_module;
  std::string fragment_entry_point = "main";
  std::vector<PipelineConstant> fragment_constants;  // ids unique
  std::vector<ColorTargetState> targets;
};

class RenderPipeline {
 public:
  RenderPipeline() = default;
  explicit RenderPipeline(std::shared_ptr<detail::RenderPipelineImpl> impl) : impl_(std::move(impl)) {}
  bool is_valid() const;
  const std::shared_ptr<detail::RenderPipelineImpl>& impl() const { return impl_; }

 private:
  std::shared_ptr<detail::RenderPipelineImpl> impl_;
};

enum class IndexFormat : std::uint8_t { uint16, uint32 };

}  // namespace tamsel::gpu
