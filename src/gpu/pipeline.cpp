#include "gpu/pipeline.h"

#include <algorithm>
#include <cstring>

#include "gpu/device.h"
#include "gpu/device_core.h"

namespace tamsel::gpu {

using detail::BindGroupImpl;
using detail::BindGroupLayoutImpl;
using detail::DeviceCore;
using detail::PipelineLayoutImpl;
using detail::RenderPipelineImpl;
using detail::ShaderModuleImpl;

namespace detail {

ShaderModuleImpl::~ShaderModuleImpl() {
  if (module == VK_NULL_HANDLE) return;
  core->defer([c = core, m = module] { vkDestroyShaderModule(c->device, m, nullptr); });
}

BindGroupLayoutImpl::~BindGroupLayoutImpl() {
  if (layout == VK_NULL_HANDLE) return;
  core->defer([c = core, l = layout] { vkDestroyDescriptorSetLayout(c->device, l, nullptr); });
}

BindGroupImpl::~BindGroupImpl() {
  if (set == VK_NULL_HANDLE) return;
  core->defer([c = core, p = pool, s = set] {
    std::lock_guard lock(c->descriptor_mutex);
    vkFreeDescriptorSets(c->device, p, 1, &s);
  });
}

PipelineLayoutImpl::~PipelineLayoutImpl() {
  if (layout == VK_NULL_HANDLE) return;
  core->defer([c = core, l = layout] { vkDestroyPipelineLayout(c->device, l, nullptr); });
}

RenderPipelineImpl::~RenderPipelineImpl() {
  if (pipeline == VK_NULL_HANDLE) return;
  core->defer([c = core, p = pipeline] { vkDestroyPipeline(c->device, p, nullptr); });
}

bool same_entries(const BindGroupLayoutImpl& a, const BindGroupLayoutImpl& b) {
  if (&a == &b) return true;
  if (a.entries.size() != b.entries.size()) return false;
  for (std::size_t i = 0; i < a.entries.size(); ++i) {
    const auto& x = a.entries[i];
    const auto& y = b.entries[i];
    if (x.binding != y.binding || x.visibility != y.visibility || x.type != y.type ||
        x.has_dynamic_offset != y.has_dynamic_offset || x.min_binding_size != y.min_binding_size ||
        x.sample_type != y.sample_type || x.view_dimension != y.view_dimension) {
      return false;
    }
  }
  return true;
}

VkDescriptorSet DeviceCore::allocate_set(VkDescriptorSetLayout layout, VkDescriptorPool* pool_out) {
  std::lock_guard lock(descriptor_mutex);
  VkDescriptorSetAllocateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
  info.descriptorSetCount = 1;
  info.pSetLayouts = &layout;
  for (auto it = descriptor_pools.rbegin(); it != descriptor_pools.rend(); ++it) {
    info.descriptorPool = *it;
    VkDescriptorSet set = VK_NULL_HANDLE;
    if (vkAllocateDescriptorSets(device, &info, &set) == VK_SUCCESS) {
      *pool_out = *it;
      return set;
    }
  }
  // Every pool is full: add one.
  constexpr std::uint32_t kSets = 256;
  const VkDescriptorPoolSize sizes[] = {
      {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, kSets * 2},
      {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC, kSets},
      {VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, kSets * 4},
      {VK_DESCRIPTOR_TYPE_SAMPLER, kSets * 2},
  };
  VkDescriptorPoolCreateInfo pool_info{};
  pool_info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
  pool_info.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
  pool_info.maxSets = kSets;
  pool_info.poolSizeCount = static_cast<std::uint32_t>(std::size(sizes));
  pool_info.pPoolSizes = sizes;
  VkDescriptorPool pool = VK_NULL_HANDLE;
  VkResult r = vkCreateDescriptorPool(device, &pool_info, nullptr, &pool);
  if (r != VK_SUCCESS) {
    report_vk_failure(r, "vkCreateDescriptorPool");
    return VK_NULL_HANDLE;
  }
  descriptor_pools.push_back(pool);
  info.descriptorPool = pool;
  VkDescriptorSet set = VK_NULL_HANDLE;
  r = vkAllocateDescriptorSets(device, &info, &set);
  if (r != VK_SUCCESS) {
    report_vk_failure(r, "vkAllocateDescriptorSets");
    return VK_NULL_HANDLE;
  }
  *pool_out = pool;
  return set;
}

}  // namespace detail

namespace {

VkShaderStageFlags to_vk(ShaderStage stages) {
  VkShaderStageFlags out = 0;
  if (has(stages, ShaderStage::vertex)) out |= VK_SHADER_STAGE_VERTEX_BIT;
  if (has(stages, ShaderStage::fragment)) out |= VK_SHADER_STAGE_FRAGMENT_BIT;
  return out;
}

VkBlendFactor to_vk(BlendFactor f) {
  switch (f) {
    case BlendFactor::zero: return VK_BLEND_FACTOR_ZERO;
    case BlendFactor::one: return VK_BLEND_FACTOR_ONE;
    case BlendFactor::src: return VK_BLEND_FACTOR_SRC_COLOR;
    case BlendFactor::one_minus_src: return VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR;
    case BlendFactor::src_alpha: return VK_BLEND_FACTOR_SRC_ALPHA;
    case BlendFactor::one_minus_src_alpha: return VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::dst: return VK_BLEND_FACTOR_DST_COLOR;
    case BlendFactor::one_minus_dst: return VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR;
    case BlendFactor::dst_alpha: return VK_BLEND_FACTOR_DST_ALPHA;
    case BlendFactor::one_minus_dst_alpha: return VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA;
  }
  return VK_BLEND_FACTOR_ZERO;
}

VkBlendOp to_vk(BlendOperation op) {
  switch (op) {
    case BlendOperation::add: return VK_BLEND_OP_ADD;
    case BlendOperation::subtract: return VK_BLEND_OP_SUBTRACT;
    case BlendOperation::reverse_subtract: return VK_BLEND_OP_REVERSE_SUBTRACT;
    case BlendOperation::min: return VK_BLEND_OP_MIN;
    case BlendOperation::max: return VK_BLEND_OP_MAX;
  }
  return VK_BLEND_OP_ADD;
}

VkFormat to_vk(VertexFormat f) {
  switch (f) {
    case VertexFormat::float32x2: return VK_FORMAT_R32G32_SFLOAT;
    case VertexFormat::float32x4: return VK_FORMAT_R32G32B32A32_SFLOAT;
    case VertexFormat::unorm8x4: return VK_FORMAT_R8G8B8A8_UNORM;
  }
  return VK_FORMAT_UNDEFINED;
}

std::uint64_t vertex_format_size(VertexFormat f) {
  switch (f) {
    case VertexFormat::float32x2: return 8;
    case VertexFormat::float32x4: return 16;
    case VertexFormat::unorm8x4: return 4;
  }
  return 0;
}

// The entry points of a SPIR-V module: (name, execution model). Empty when the
// words are not a well-formed module header and instruction stream.
bool read_entry_points(std::span<const std::uint32_t> words, std::vector<std::pair<std::string, std::uint32_t>>* out) {
  constexpr std::uint32_t kMagic = 0x07230203;
  constexpr std::uint32_t kOpEntryPoint = 15;
  if (words.size() < 5 || words[0] != kMagic) return false;
  std::size_t at = 5;
  while (at < words.size()) {
    const std::uint32_t count = words[at] >> 16;
    const std::uint32_t opcode = words[at] & 0xFFFF;
    if (count == 0 || count > words.size() - at) return false;
    if (opcode == kOpEntryPoint && count >= 4) {
      const char* text = reinterpret_cast<const char*>(&words[at + 3]);
      const std::size_t max_len = (count - 3) * 4;
      const std::size_t len = strnlen(text, max_len);
      if (len == max_len) return false;  // unterminated name
      out->emplace_back(std::string(text, len), words[at + 1]);
    }
    at += count;
  }
  return true;
}

}  // namespace

bool ShaderModule::is_valid() const { return impl_ && impl_->valid; }
bool BindGroupLayout::is_valid() const { return impl_ && impl_->valid; }
std::uint64_t BindGroupLayout::id() const { return impl_ ? impl_->id : 0; }
bool BindGroup::is_valid() const { return impl_ && impl_->valid; }
std::uint64_t BindGroup::id() const { return impl_ ? impl_->id : 0; }
bool PipelineLayout::is_valid() const { return impl_ && impl_->valid; }
bool RenderPipeline::is_valid() const { return impl_ && impl_->valid; }

ShaderModule Device::create_shader_module(const std::string& label, std::span<const std::uint32_t> spirv) {
  DeviceCore& core = *owner_->core;
  auto impl = std::make_shared<ShaderModuleImpl>();
  impl->core = owner_->core;
  if (core.lost.load()) return ShaderModule(std::move(impl));
  if (!read_entry_points(spirv, &impl->entry_points)) {
    core.raise_error(ErrorType::validation, "create_shader_module \"" + label + "\": not a SPIR-V module");
    return ShaderModule(std::move(impl));
  }
  VkShaderModuleCreateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
  info.codeSize = spirv.size_bytes();
  info.pCode = spirv.data();
  const VkResult r = vkCreateShaderModule(core.device, &info, nullptr, &impl->module);
  if (r != VK_SUCCESS) {
    impl->module = VK_NULL_HANDLE;
    core.report_vk_failure(r, "vkCreateShaderModule");
    return ShaderModule(std::move(impl));
  }
  impl->valid = true;
  return ShaderModule(std::move(impl));
}

BindGroupLayout Device::create_bind_group_layout(const BindGroupLayoutDescriptor& descriptor) {
  DeviceCore& core = *owner_->core;
  auto impl = std::make_shared<BindGroupLayoutImpl>();
  impl->core = owner_->core;
  impl->id = core.new_id();
  impl->entries = descriptor.entries;
  std::sort(impl->entries.begin(), impl->entries.end(),
            [](const BindGroupLayoutEntry& a, const BindGroupLayoutEntry& b) { return a.binding < b.binding; });
  if (core.lost.load()) return BindGroupLayout(std::move(impl));
  std::vector<VkDescriptorSetLayoutBinding> bindings;
  for (std::size_t i = 0; i < impl->entries.size(); ++i) {
    const auto& e = impl->entries[i];
    if (i > 0 && impl->entries[i - 1].binding == e.binding) {
      core.raise_error(ErrorType::validation, "create_bind_group_layout \"" + descriptor.label + "\": binding " +
                                                  std::to_string(e.binding) + " appears twice");
      return BindGroupLayout(std::move(impl));
    }
    if (e.visibility == ShaderStage::none) {
      core.raise_error(ErrorType::validation, "create_bind_group_layout \"" + descriptor.label +
                                                  "\": an entry is visible to no stage");
      return BindGroupLayout(std::move(impl));
    }
    VkDescriptorSetLayoutBinding b{};
    b.binding = e.binding;
    b.descriptorCount = 1;
    b.stageFlags = to_vk(e.visibility);
    switch (e.type) {
      case BindingType::uniform_buffer:
        b.descriptorType = e.has_dynamic_offset ? VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC
                                                : VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
        if (e.has_dynamic_offset) ++impl->dynamic_count;
        break;
      case BindingType::texture: b.descriptorType = VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE; break;
      case BindingType::sampler: b.descriptorType = VK_DESCRIPTOR_TYPE_SAMPLER; break;
    }
    bindings.push_back(b);
  }
  VkDescriptorSetLayoutCreateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
  info.bindingCount = static_cast<std::uint32_t>(bindings.size());
  info.pBindings = bindings.data();
  const VkResult r = vkCreateDescriptorSetLayout(core.device, &info, nullptr, &impl->layout);
  if (r != VK_SUCCESS) {
    impl->layout = VK_NULL_HANDLE;
    core.report_vk_failure(r, "vkCreateDescriptorSetLayout");
    return BindGroupLayout(std::move(impl));
  }
  impl->valid = true;
  return BindGroupLayout(std::move(impl));
}

BindGroup Device::create_bind_group(const BindGroupDescriptor& descriptor) {
  DeviceCore& core = *owner_->core;
  auto impl = std::make_shared<BindGroupImpl>();
  impl->core = owner_->core;
  impl->id = core.new_id();
  impl->layout = descriptor.layout.impl();
  if (core.lost.load()) return BindGroup(std::move(impl));
  const auto fail = [&](const std::string& why) {
    core.raise_error(ErrorType::validation, "create_bind_group \"" + descriptor.label + "\": " + why);
    return BindGroup(std::move(impl));
  };
  if (!impl->layout || !impl->layout->valid) return fail("the layout is invalid");
  const auto& entries = impl->layout->entries;
  if (descriptor.entries.size() != entries.size()) return fail("entry count differs from the layout");

  std::vector<VkDescriptorBufferInfo> buffer_infos(entries.size());
  std::vector<VkDescriptorImageInfo> image_infos(entries.size());
  std::vector<VkWriteDescriptorSet> writes;
  std::string key = std::to_string(impl->layout->id);
  const std::uint32_t align = std::max(1u, core.limits.min_uniform_buffer_offset_alignment);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const BindGroupLayoutEntry& le = entries[i];
    auto found = std::find_if(descriptor.entries.begin(), descriptor.entries.end(),
                              [&](const BindGroupEntry& e) { return e.binding == le.binding; });
    if (found == descriptor.entries.end()) return fail("binding " + std::to_string(le.binding) + " has no resource");
    const BindGroupEntry& e = *found;
    const std::string at = "binding " + std::to_string(le.binding) + ": ";
    VkWriteDescriptorSet w{};
    w.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
    w.dstBinding = le.binding;
    w.descriptorCount = 1;
    switch (le.type) {
      case BindingType::uniform_buffer: {
        const auto& b = e.buffer.impl();
        if (!b || !b->valid) return fail(at + "the buffer is invalid");
        if (!has(b->desc.usage, BufferUsage::uniform)) return fail(at + "the buffer lacks uniform usage");
        if (e.offset % align != 0) return fail(at + "offset is not aligned");
        if (e.offset > b->desc.size) return fail(at + "offset is outside the buffer");
        const std::uint64_t size = e.size == 0 ? b->desc.size - e.offset : e.size;
        if (size > b->desc.size - e.offset) return fail(at + "range is outside the buffer");
        if (size == 0 || size < le.min_binding_size) return fail(at + "range is smaller than the layout's minimum");
        if (size > core.limits.max_uniform_buffer_binding_size) return fail(at + "range is above the device limit");
        buffer_infos[i] = {b->buffer, e.offset, size};
        w.descriptorType = le.has_dynamic_offset ? VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC
                                                 : VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
        w.pBufferInfo = &buffer_infos[i];
        impl->buffers.push_back(b);
        key += "|u" + std::to_string(b->id) + ":" + std::to_string(e.offset) + ":" + std::to_string(size);
        if (le.has_dynamic_offset) impl->dynamics.push_back({b, e.offset, size});
        break;
      }
      case BindingType::texture: {
        const auto& v = e.texture_view.impl();
        if (!v || !v->valid) return fail(at + "the texture view is invalid");
        if (!has(v->texture->desc.usage, TextureUsage::texture_binding)) {
          return fail(at + "the texture lacks texture_binding usage");
        }
        const bool is3d = v->texture->desc.dimension == TextureDimension::d3;
        if (is3d != (le.view_dimension == TextureViewDimension::d3)) return fail(at + "view dimension differs");
        image_infos[i] = {VK_NULL_HANDLE, v->view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
        w.descriptorType = VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
        w.pImageInfo = &image_infos[i];
        impl->views.push_back(v);
        key += "|v" + std::to_string(v->id);
        break;
      }
      case BindingType::sampler: {
        const auto& s = e.sampler.impl();
        if (!s || !s->valid) return fail(at + "the sampler is invalid");
        image_infos[i] = {s->sampler, VK_NULL_HANDLE, VK_IMAGE_LAYOUT_UNDEFINED};
        w.descriptorType = VK_DESCRIPTOR_TYPE_SAMPLER;
        w.pImageInfo = &image_infos[i];
        impl->samplers.push_back(s);
        key += "|s" + std::to_string(s->id);
        break;
      }
    }
    writes.push_back(w);
  }
  // The same resources under the same layout share one descriptor set.
  std::lock_guard cache_lock(core.bind_cache_mutex);
  if (auto it = core.bind_cache.find(key); it != core.bind_cache.end()) {
    if (auto existing = it->second.lock()) return BindGroup(std::move(existing));
  }
  impl->set = core.allocate_set(impl->layout->layout, &impl->pool);
  if (impl->set == VK_NULL_HANDLE) return BindGroup(std::move(impl));
  for (auto& w : writes) w.dstSet = impl->set;
  vkUpdateDescriptorSets(core.device, static_cast<std::uint32_t>(writes.size()), writes.data(), 0, nullptr);
  impl->valid = true;
  // Expired entries are swept each time the cache doubles, so it stays
  // proportional to the number of live groups.
  if (core.bind_cache.size() >= core.bind_cache_sweep_at) {
    std::erase_if(core.bind_cache, [](const auto& e) { return e.second.expired(); });
    core.bind_cache_sweep_at = std::max<std::size_t>(64, core.bind_cache.size() * 2);
  }
  core.bind_cache[key] = impl;
  return BindGroup(std::move(impl));
}

PipelineLayout Device::create_pipeline_layout(const PipelineLayoutDescriptor& descriptor) {
  DeviceCore& core = *owner_->core;
  auto impl = std::make_shared<PipelineLayoutImpl>();
  impl->core = owner_->core;
  impl->immediate_size = descriptor.immediate_size;
  if (core.lost.load()) return PipelineLayout(std::move(impl));
  const auto fail = [&](const std::string& why) {
    core.raise_error(ErrorType::validation, "create_pipeline_layout \"" + descriptor.label + "\": " + why);
    return PipelineLayout(std::move(impl));
  };
  if (descriptor.immediate_size % 4 != 0 || descriptor.immediate_size > core.limits.max_immediate_size) {
    return fail("immediate size must be a multiple of 4 within the device limit");
  }
  if (descriptor.bind_group_layouts.size() > core.limits.max_bind_groups) return fail("too many bind groups");
  std::vector<VkDescriptorSetLayout> sets;
  for (const auto& g : descriptor.bind_group_layouts) {
    if (!g.is_valid()) return fail("a bind group layout is invalid");
    sets.push_back(g.impl()->layout);
    impl->groups.push_back(g.impl());
  }
  VkPushConstantRange range{VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, 0, descriptor.immediate_size};
  VkPipelineLayoutCreateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
  info.setLayoutCount = static_cast<std::uint32_t>(sets.size());
  info.pSetLayouts = sets.data();
  info.pushConstantRangeCount = descriptor.immediate_size > 0 ? 1 : 0;
  info.pPushConstantRanges = &range;
  const VkResult r = vkCreatePipelineLayout(core.device, &info, nullptr, &impl->layout);
  if (r != VK_SUCCESS) {
    impl->layout = VK_NULL_HANDLE;
    core.report_vk_failure(r, "vkCreatePipelineLayout");
    return PipelineLayout(std::move(impl));
  }
  impl->valid = true;
  return PipelineLayout(std::move(impl));
}

RenderPipeline Device::create_render_pipeline(const RenderPipelineDescriptor& descriptor) {
  DeviceCore& core = *owner_->core;
  auto impl = std::make_shared<RenderPipelineImpl>();
  impl->core = owner_->core;
  impl->layout = descriptor.layout.impl();
  if (core.lost.load()) return RenderPipeline(std::move(impl));
  const auto fail = [&](const std::string& why) {
    core.raise_error(ErrorType::validation, "create_render_pipeline \"" + descriptor.label + "\": " + why);
    return RenderPipeline(std::move(impl));
  };
  if (!descriptor.layout.is_valid()) return fail("the layout is invalid");
  if (!descriptor.vertex_module.is_valid() || !descriptor.fragment_module.is_valid()) {
    return fail("a shader module is invalid");
  }
  const auto has_entry = [](const ShaderModule& m, const std::string& name, std::uint32_t model) {
    const auto& eps = m.impl()->entry_points;
    return std::find(eps.begin(), eps.end(), std::make_pair(name, model)) != eps.end();
  };
  if (!has_entry(descriptor.vertex_module, descriptor.vertex_entry_point, 0)) {
    return fail("vertex entry point \"" + descriptor.vertex_entry_point + "\" is not in the module");
  }
  if (!has_entry(descriptor.fragment_module, descriptor.fragment_entry_point, 4)) {
    return fail("fragment entry point \"" + descriptor.fragment_entry_point + "\" is not in the module");
  }
  if (descriptor.targets.empty()) return fail("no colour target");
  if (descriptor.buffers.size() > 8) return fail("too many vertex buffers");

  std::vector<VkVertexInputBindingDescription> bindings;
  std::vector<VkVertexInputAttributeDescription> attributes;
  for (std::size_t slot = 0; slot < descriptor.buffers.size(); ++slot) {
    const auto& b = descriptor.buffers[slot];
    if (b.array_stride % 4 != 0 || b.array_stride > 2048) return fail("vertex stride must be a multiple of 4, at most 2048");
    bindings.push_back({static_cast<std::uint32_t>(slot), static_cast<std::uint32_t>(b.array_stride),
                        b.per_instance ? VK_VERTEX_INPUT_RATE_INSTANCE : VK_VERTEX_INPUT_RATE_VERTEX});
    for (const auto& a : b.attributes) {
      if (a.offset % 4 != 0 || (b.array_stride != 0 && a.offset + vertex_format_size(a.format) > b.array_stride)) {
        return fail("a vertex attribute lies outside its stride");
      }
      attributes.push_back({a.shader_location, static_cast<std::uint32_t>(slot), to_vk(a.format),
                            static_cast<std::uint32_t>(a.offset)});
    }
    impl->vertex_strides.push_back(b.array_stride);
    impl->vertex_per_instance.push_back(b.per_instance);
  }

  std::vector<VkFormat> formats;
  std::vector<VkPipelineColorBlendAttachmentState> blends;
  for (const auto& t : descriptor.targets) {
    if (t.format == TextureFormat::undefined) return fail("a target format is undefined");
    formats.push_back(detail::to_vk_format(t.format));
    impl->target_formats.push_back(t.format);
    VkPipelineColorBlendAttachmentState s{};
    s.colorWriteMask = static_cast<VkColorComponentFlags>(t.write_mask);
    if (t.blend) {
      s.blendEnable = VK_TRUE;
      s.srcColorBlendFactor = to_vk(t.blend->color.src_factor);
      s.dstColorBlendFactor = to_vk(t.blend->color.dst_factor);
      s.colorBlendOp = to_vk(t.blend->color.operation);
      s.srcAlphaBlendFactor = to_vk(t.blend->alpha.src_factor);
      s.dstAlphaBlendFactor = to_vk(t.blend->alpha.dst_factor);
      s.alphaBlendOp = to_vk(t.blend->alpha.operation);
    }
    blends.push_back(s);
  }

  std::vector<VkSpecializationMapEntry> constant_entries;
  std::vector<std::uint32_t> constant_values;
  for (const PipelineConstant& c : descriptor.fragment_constants) {
    for (const VkSpecializationMapEntry& seen : constant_entries) {
      if (seen.constantID == c.id) return fail("a fragment constant id is given twice");
    }
    constant_entries.push_back({c.id, static_cast<std::uint32_t>(constant_values.size() * sizeof(std::uint32_t)),
                                sizeof(std::uint32_t)});
    constant_values.push_back(c.value);
  }
  VkSpecializationInfo specialization{};
  specialization.mapEntryCount = static_cast<std::uint32_t>(constant_entries.size());
  specialization.pMapEntries = constant_entries.data();
  specialization.dataSize = constant_values.size() * sizeof(std::uint32_t);
  specialization.pData = constant_values.data();
  const VkPipelineShaderStageCreateInfo stages[2] = {
      {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO, nullptr, 0, VK_SHADER_STAGE_VERTEX_BIT,
       descriptor.vertex_module.impl()->module, descriptor.vertex_entry_point.c_str(), nullptr},
      {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO, nullptr, 0, VK_SHADER_STAGE_FRAGMENT_BIT,
       descriptor.fragment_module.impl()->module, descriptor.fragment_entry_point.c_str(),
       constant_entries.empty() ? nullptr : &specialization},
  };
  VkPipelineVertexInputStateCreateInfo vertex_input{};
  vertex_input.sType = VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO;
  vertex_input.vertexBindingDescriptionCount = static_cast<std::uint32_t>(bindings.size());
  vertex_input.pVertexBindingDescriptions = bindings.data();
  vertex_input.vertexAttributeDescriptionCount = static_cast<std::uint32_t>(attributes.size());
  vertex_input.pVertexAttributeDescriptions = attributes.data();
  VkPipelineInputAssemblyStateCreateInfo assembly{};
  assembly.sType = VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO;
  assembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
  VkPipelineViewportStateCreateInfo viewport{};
  viewport.sType = VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO;
  viewport.viewportCount = 1;
  viewport.scissorCount = 1;
  VkPipelineRasterizationStateCreateInfo raster{};
  raster.sType = VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO;
  raster.polygonMode = VK_POLYGON_MODE_FILL;
  raster.cullMode = VK_CULL_MODE_NONE;
  raster.frontFace = VK_FRONT_FACE_COUNTER_CLOCKWISE;
  raster.lineWidth = 1.0f;
  VkPipelineMultisampleStateCreateInfo multisample{};
  multisample.sType = VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO;
  multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
  VkPipelineColorBlendStateCreateInfo blend{};
  blend.sType = VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO;
  blend.attachmentCount = static_cast<std::uint32_t>(blends.size());
  blend.pAttachments = blends.data();
  const VkDynamicState dynamic_states[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
  VkPipelineDynamicStateCreateInfo dynamic{};
  dynamic.sType = VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO;
  dynamic.dynamicStateCount = 2;
  dynamic.pDynamicStates = dynamic_states;
  VkPipelineRenderingCreateInfo rendering{};
  rendering.sType = VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO;
  rendering.colorAttachmentCount = static_cast<std::uint32_t>(formats.size());
  rendering.pColorAttachmentFormats = formats.data();
  VkGraphicsPipelineCreateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO;
  info.pNext = &rendering;
  info.stageCount = 2;
  info.pStages = stages;
  info.pVertexInputState = &vertex_input;
  info.pInputAssemblyState = &assembly;
  info.pViewportState = &viewport;
  info.pRasterizationState = &raster;
  info.pMultisampleState = &multisample;
  info.pColorBlendState = &blend;
  info.pDynamicState = &dynamic;
  info.layout = impl->layout->layout;
  const VkResult r = vkCreateGraphicsPipelines(core.device, VK_NULL_HANDLE, 1, &info, nullptr, &impl->pipeline);
  if (r != VK_SUCCESS) {
    impl->pipeline = VK_NULL_HANDLE;
    core.report_vk_failure(r, "vkCreateGraphicsPipelines");
    return RenderPipeline(std::move(impl));
  }
  impl->valid = true;
  return RenderPipeline(std::move(impl));
}

}  // namespace tamsel::gpu
