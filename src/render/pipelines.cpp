#include "render/pipelines.h"

#include <cmath>

#include "common/panic.h"

namespace tamsel::render {

using gpu::BindGroupLayoutEntry;
using gpu::BindingType;
using gpu::ShaderStage;

gpu::VertexBufferLayout quad_vertex_layout() {
  return {sizeof(QuadVertex),
          false,
          {{gpu::VertexFormat::float32x2, 0, 0}, {gpu::VertexFormat::float32x2, 8, 1}}};
}

gpu::BlendState premultiplied_over_blend() {
  const gpu::BlendComponent over{gpu::BlendFactor::one, gpu::BlendFactor::one_minus_src_alpha,
                                 gpu::BlendOperation::add};
  return {over, over};
}

BindGroupLayoutEntry texture_entry(std::uint32_t binding) {
  BindGroupLayoutEntry e;
  e.binding = binding;
  e.type = BindingType::texture;
  return e;
}

BindGroupLayoutEntry unfilterable_texture_entry(std::uint32_t binding) {
  BindGroupLayoutEntry e = texture_entry(binding);
  e.sample_type = gpu::TextureSampleType::unfilterable_float;
  return e;
}

BindGroupLayoutEntry texture_3d_entry(std::uint32_t binding) {
  BindGroupLayoutEntry e = texture_entry(binding);
  e.view_dimension = gpu::TextureViewDimension::d3;
  return e;
}

BindGroupLayoutEntry sampler_entry(std::uint32_t binding) {
  BindGroupLayoutEntry e;
  e.binding = binding;
  e.type = BindingType::sampler;
  return e;
}

BindGroupLayoutEntry uniform_entry(std::uint32_t binding, bool dynamic_offset, std::uint64_t min_binding_size,
                                   ShaderStage visibility) {
  BindGroupLayoutEntry e;
  e.binding = binding;
  e.visibility = visibility;
  e.type = BindingType::uniform_buffer;
  e.has_dynamic_offset = dynamic_offset;
  e.min_binding_size = min_binding_size;
  return e;
}

gpu::RenderPipeline create_render_pipeline(gpu::Device& device, const PipelineDesc& desc) {
  gpu::PipelineLayout layout = device.create_pipeline_layout({desc.label, {desc.layout}, desc.immediate_size});
  gpu::RenderPipelineDescriptor d;
  d.label = desc.label;
  d.layout = layout;
  d.vertex_module = create_shader_module(device, desc.vertex);
  d.vertex_entry_point = "main";
  if (desc.quad_vertices) d.buffers = {quad_vertex_layout()};
  d.fragment_module = create_shader_module(device, desc.fragment);
  d.fragment_entry_point = "main";
  d.targets = {{desc.target, desc.blend, gpu::ColorWrites::all}};
  return device.create_render_pipeline(d);
}

gpu::RenderPipeline create_pipeline_from_shader(gpu::Device& device, const gpu::BindGroupLayout& layout,
                                                ShaderId fragment) {
  return create_render_pipeline(device, {shader_name(fragment), layout, 0, ShaderId::fullscreen_vert, fragment,
                                         false, gpu::TextureFormat::rgba16_float, std::nullopt});
}

gpu::BindGroupLayout create_filter_layout(gpu::Device& device) {
  return device.create_bind_group_layout({"filter", {unfilterable_texture_entry(0), uniform_entry(1)}});
}

gpu::BindGroupLayout create_filter_layout_with_second_texture(gpu::Device& device) {
  return device.create_bind_group_layout(
      {"filter with second texture",
       {unfilterable_texture_entry(0), uniform_entry(1), unfilterable_texture_entry(2)}});
}

UniformPipeline create_uniform_pipeline(PipelineContext& context) {
  UniformPipeline out;
  out.layout = context.device.create_bind_group_layout(
      {"brush preview",
       {texture_entry(0), sampler_entry(1), texture_entry(2), uniform_entry(3), texture_entry(4),
        texture_3d_entry(5), sampler_entry(6), uniform_entry(7)}});
  out.uniform =
      context.device.create_buffer({"brush preview", 16, gpu::BufferUsage::uniform | gpu::BufferUsage::copy_dst});
  out.pipeline = create_render_pipeline(
      context.device, {"brush preview", out.layout, 0, ShaderId::quad_vert, ShaderId::brush_preview_frag, true,
                       context.surface_format, premultiplied_over_blend()});
  return out;
}

UniformPipelineAlt create_uniform_pipeline_alt(PipelineContext& context) {
  UniformPipelineAlt out;
  out.uniform =
      context.device.create_buffer({"stroke preview", 32, gpu::BufferUsage::uniform | gpu::BufferUsage::copy_dst});
  out.layout = context.device.create_bind_group_layout(
      {"stroke preview",
       {texture_entry(0), texture_entry(1), sampler_entry(2), uniform_entry(3), texture_3d_entry(4),
        sampler_entry(5), uniform_entry(6)}});
  out.pipeline = create_render_pipeline(
      context.device, {"stroke preview", out.layout, 0, ShaderId::quad_vert, ShaderId::stroke_preview_frag, true,
                       context.surface_format, premultiplied_over_blend()});
  return out;
}

gpu::BindGroup create_canvas_display_group(gpu::Device& device, const gpu::BindGroupLayout& layout,
                                           const gpu::TextureView& canvas_view, const gpu::Sampler& sampler,
                                           const gpu::DisplayLut& lut) {
  gpu::BindGroupDescriptor d;
  d.label = "canvas display";
  d.layout = layout;
  d.entries.resize(5);
  d.entries[0].binding = 0;
  d.entries[0].texture_view = canvas_view;
  d.entries[1].binding = 1;
  d.entries[1].sampler = sampler;
  d.entries[2].binding = 2;
  d.entries[2].texture_view = lut.view;
  d.entries[3].binding = 3;
  d.entries[3].sampler = lut.sampler;
  d.entries[4].binding = 4;
  d.entries[4].buffer = lut.parameters;
  return device.create_bind_group(d);
}

CanvasDisplayPipelines create_sampled_pipelines(PipelineContext& context, const gpu::TextureView& canvas_view,
                                                const gpu::Sampler& canvas_sampler_linear,
                                                const gpu::Sampler& canvas_sampler_nearest,
                                                const gpu::DisplayLut& lut) {
  gpu::Device& device = context.device;
  CanvasDisplayPipelines out;
  out.layout = device.create_bind_group_layout(
      {"canvas display",
       {texture_entry(0), sampler_entry(1), texture_3d_entry(2), sampler_entry(3), uniform_entry(4)}});
  out.display_uniform =
      device.create_buffer({"canvas display", 96, gpu::BufferUsage::uniform | gpu::BufferUsage::copy_dst});
  gpu::BindGroupLayout background_layout =
      device.create_bind_group_layout({"background", {uniform_entry(0)}});
  gpu::BindGroupDescriptor background;
  background.label = "background";
  background.layout = background_layout;
  background.entries.resize(1);
  background.entries[0].buffer = out.display_uniform;
  out.background_group = device.create_bind_group(background);
  out.background = create_render_pipeline(device, {"background", background_layout, 0, ShaderId::fullscreen_vert,
                                                   ShaderId::background_frag, false, context.surface_format,
                                                   std::nullopt});
  out.canvas = create_render_pipeline(device, {"canvas display", out.layout, 0, ShaderId::quad_vert,
                                               ShaderId::canvas_display_frag, true, context.surface_format,
                                               premultiplied_over_blend()});
  out.linear_group = create_canvas_display_group(device, out.layout, canvas_view, canvas_sampler_linear, lut);
  out.nearest_group = create_canvas_display_group(device, out.layout, canvas_view, canvas_sampler_nearest, lut);
  return out;
}

bool canvas_display_uses_nearest(double zoom) { return zoom >= 2.0; }

StrokePreviewTargets create_stroke_preview_targets(gpu::Device& device, std::uint32_t side) {
  StrokePreviewTargets out;
  for (int i = 0; i < 3; ++i) {
    out.texture[i] = device.create_texture(
        {"stroke preview target",
         {side, side, 1},
         1,
         gpu::TextureDimension::d2,
         gpu::TextureFormat::rgba8_unorm,
         gpu::TextureUsage::render_attachment | gpu::TextureUsage::texture_binding | gpu::TextureUsage::copy_src |
             gpu::TextureUsage::copy_dst,
         {}});
    out.view[i] = out.texture[i].create_view();
  }
  return out;
}

gpu::BindGroup create_stroke_preview_second_group(gpu::Device& device, const StrokePreviewInputs& inputs,
                                                  const StrokePreviewTargets& targets, const gpu::Sampler& sampler) {
  gpu::BindGroupDescriptor d;
  d.label = "stroke preview 2";
  d.layout = inputs.second_layout;
  d.entries.resize(7);
  for (std::uint32_t i = 0; i < 7; ++i) d.entries[i].binding = i;
  d.entries[0].texture_view = targets.view[1];
  d.entries[1].sampler = sampler;
  d.entries[2].buffer = inputs.second_uniform;
  d.entries[2].size = 256;
  d.entries[3].texture_view = inputs.record_view;
  d.entries[4].sampler = sampler;
  d.entries[5].texture_view = inputs.extra_view;
  d.entries[6].texture_view = targets.view[2];
  return device.create_bind_group(d);
}

StrokePreviewResources create_stroke_preview_resources(PipelineContext& context, const StrokePreviewInputs& inputs) {
  gpu::Device& device = context.device;
  StrokePreviewResources out;
  out.targets = create_stroke_preview_targets(device);
  gpu::BindGroupDescriptor first;
  first.label = "stroke preview 1";
  first.layout = inputs.alt_layout;
  first.entries.resize(7);
  for (std::uint32_t i = 0; i < 7; ++i) first.entries[i].binding = i;
  first.entries[0].texture_view = inputs.canvas_view;
  first.entries[1].texture_view = out.targets.view[0];
  first.entries[2].sampler = inputs.canvas_sampler_linear;
  first.entries[3].buffer = inputs.alt_uniform;
  first.entries[4].texture_view = inputs.lut.view;
  first.entries[5].sampler = inputs.lut.sampler;
  first.entries[6].buffer = inputs.lut.parameters;
  out.first_group = device.create_bind_group(first);
  out.second_group = create_stroke_preview_second_group(device, inputs, out.targets, inputs.second_sampler);
  return out;
}

void rebuild_canvas_bind_groups(gpu::Device& device, const CanvasBindGroupInputs& inputs, CanvasBindGroups& groups) {
  if (inputs.level_views.empty()) panic("the canvas texture has no level views");
  const gpu::TextureView& level0 = inputs.level_views.front();
  // A fresh view over every level; the groups keep it alive.
  const gpu::TextureView all_levels = inputs.canvas.create_view();
  const gpu::DisplayLut& lut = inputs.lut;

  groups.display_linear =
      create_canvas_display_group(device, inputs.display_layout, all_levels, inputs.samplers.linear, lut);
  groups.display_nearest =
      create_canvas_display_group(device, inputs.display_layout, all_levels, inputs.samplers.nearest, lut);

  const auto numbered = [](std::size_t n) {
    std::vector<gpu::BindGroupEntry> entries(n);
    for (std::uint32_t i = 0; i < n; ++i) entries[i].binding = i;
    return entries;
  };
  gpu::BindGroupDescriptor uniform{"canvas brush preview", inputs.uniform_layout, numbered(8)};
  uniform.entries[0].texture_view = level0;
  uniform.entries[1].sampler = inputs.samplers.linear;
  uniform.entries[2].texture_view = inputs.uniform_texture_2;
  uniform.entries[3].buffer = inputs.uniform_buffer;
  uniform.entries[4].texture_view = inputs.uniform_texture_4;
  uniform.entries[5].texture_view = lut.view;
  uniform.entries[6].sampler = lut.sampler;
  uniform.entries[7].buffer = lut.parameters;
  groups.uniform_group = device.create_bind_group(uniform);

  gpu::BindGroupDescriptor alt{"canvas stroke preview", inputs.alt_layout, numbered(7)};
  alt.entries[0].texture_view = level0;
  alt.entries[1].texture_view = inputs.stroke_targets.view[0];
  alt.entries[2].sampler = inputs.samplers.linear;
  alt.entries[3].buffer = inputs.alt_buffer;
  alt.entries[4].texture_view = lut.view;
  alt.entries[5].sampler = lut.sampler;
  alt.entries[6].buffer = lut.parameters;
  groups.alt_group = device.create_bind_group(alt);

  const auto canvas_sized = [&](const gpu::Buffer& buffer) {
    gpu::BindGroupDescriptor d{"canvas sized", inputs.sampled_uniform_layout, numbered(3)};
    d.entries[0].texture_view = inputs.canvas_sized_view;
    d.entries[1].sampler = inputs.samplers.linear;
    d.entries[2].buffer = buffer;
    return device.create_bind_group(d);
  };
  groups.canvas_sized_first = canvas_sized(inputs.group5_buffer);
  groups.stroke_preview_second =
      create_stroke_preview_second_group(device, inputs.stroke, inputs.stroke_targets, inputs.samplers.nearest);
  groups.canvas_sized_second = canvas_sized(inputs.group7_buffer);
}

}  // namespace tamsel::render
