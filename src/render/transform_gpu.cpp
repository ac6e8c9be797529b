#include "render/transform_gpu.h"

#include <algorithm>
#include <cstring>

#include "render/pipelines.h"

namespace tamsel::render {

namespace {

using gpu::TextureFormat;
using gpu::TextureUsage;

std::span<const std::uint8_t> transform_block_bytes(const TransformUniformBlock& block) {
  return {reinterpret_cast<const std::uint8_t*>(&block), sizeof(block)};
}

// A canvas-sized RGBA8 sRGB texture with a plain twin view.
gpu::Texture make_transform_texture(gpu::Device& device, const char* label, std::uint32_t width,
                                    std::uint32_t height, TextureUsage usage) {
  return device.create_texture({label,
                                {std::max(width, 1u), std::max(height, 1u), 1},
                                1,
                                gpu::TextureDimension::d2,
                                TextureFormat::rgba8_unorm_srgb,
                                usage,
                                {TextureFormat::rgba8_unorm}});
}

gpu::TextureView plain_view_of(const gpu::Texture& texture, const char* label) {
  gpu::TextureViewDescriptor d;
  d.label = label;
  d.format = TextureFormat::rgba8_unorm;
  return texture.create_view(d);
}

void clear_target(gpu::CommandEncoder& encoder, const gpu::TextureView& view) {
  gpu::RenderPassEncoder pass =
      encoder.begin_render_pass({"transform clear", {{view, gpu::LoadOp::clear, gpu::StoreOp::store, {0, 0, 0, 0}}}});
  pass.end();
}

bool scissor_fits(const document::PixelRect& r, std::uint32_t width, std::uint32_t height) {
  return r.min_x <= r.max_x && r.min_y <= r.max_y && r.max_x < width && r.max_y < height;
}

}  // namespace

TransformUniformBlock transform_uniform_block(const document::TransformGeometry& g, std::uint32_t canvas_width,
                                              std::uint32_t canvas_height) {
  TransformUniformBlock b;
  b.pivot[0] = g.pivot[0];
  b.pivot[1] = g.pivot[1];
  b.offset[0] = g.offset[0];
  b.offset[1] = g.offset[1];
  b.scale[0] = g.scale[0];
  b.scale[1] = g.scale[1];
  b.rotation = g.rotation;
  b.canvas_size[0] = static_cast<float>(canvas_width);
  b.canvas_size[1] = static_cast<float>(canvas_height);
  if (const auto m = document::destination_to_box_projective(g)) {
    b.projective = 1.0f;
    for (std::size_t column = 0; column < 3; ++column) {
      for (std::size_t row = 0; row < 3; ++row) b.destination_to_box[column * 4 + row] = (*m)[row * 3 + column];
    }
  }
  std::copy(g.source_rect.begin(), g.source_rect.end(), b.source_rect);
  return b;
}

CanvasRenderTarget create_canvas_render_target(gpu::Device& device, std::uint32_t width, std::uint32_t height) {
  CanvasRenderTarget t;
  t.width = std::max(width, 1u);
  t.height = std::max(height, 1u);
  t.texture = make_transform_texture(device, "canvas render target", t.width, t.height,
                                     TextureUsage::copy_src | TextureUsage::copy_dst | TextureUsage::texture_binding |
                                         TextureUsage::render_attachment);
  t.view = t.texture.create_view();
  t.plain_view = plain_view_of(t.texture, "canvas render target plain");
  t.uniform = device.create_buffer({"canvas render target values", 32,
                                    gpu::BufferUsage::uniform | gpu::BufferUsage::copy_dst});
  return t;
}

TransformGpuShared create_transform_gpu_shared(gpu::Device& device, gpu::Queue& queue, std::uint32_t width,
                                               std::uint32_t height) {
  TransformGpuShared s;
  s.width = std::max(width, 1u);
  s.height = std::max(height, 1u);
  gpu::SamplerDescriptor sd;
  sd.label = "transform sampler";
  sd.mag_filter = gpu::FilterMode::linear;
  sd.min_filter = gpu::FilterMode::linear;
  s.sampler = device.create_sampler(sd);
  s.resample_layout =
      device.create_bind_group_layout({"transform resample", {texture_entry(0), sampler_entry(1), uniform_entry(2)}});
  s.compose_layout = device.create_bind_group_layout(
      {"transform compose", {unfilterable_texture_entry(0), unfilterable_texture_entry(1)}});
  s.resample = create_render_pipeline(device, {"transform resample", s.resample_layout, 0, ShaderId::fullscreen_vert,
                                               ShaderId::transform_resample_frag, false,
                                               TextureFormat::rgba8_unorm_srgb, std::nullopt});
  s.compose = create_render_pipeline(device, {"transform compose", s.compose_layout, 0, ShaderId::fullscreen_vert,
                                              ShaderId::transform_compose_frag, false, TextureFormat::rgba8_unorm,
                                              std::nullopt});
  s.uniform = device.create_buffer({"transform placement", sizeof(TransformUniformBlock),
                                    gpu::BufferUsage::uniform | gpu::BufferUsage::copy_dst});
  s.result = create_canvas_render_target(device, s.width, s.height);
  s.transparent = make_transform_texture(device, "transparent canvas", s.width, s.height,
                                         TextureUsage::texture_binding | TextureUsage::render_attachment |
                                             TextureUsage::copy_src);
  s.transparent_plain_view = plain_view_of(s.transparent, "transparent canvas plain");
  gpu::CommandEncoder encoder = device.create_command_encoder("transform shared clear");
  clear_target(encoder, s.transparent_plain_view);
  clear_target(encoder, s.result.plain_view);
  queue.submit({encoder.finish()});
  return s;
}

TransformLayerGpu prepare_transform_layer_gpu(gpu::Device& device, gpu::Queue& queue, const TransformGpuShared& shared,
                                              std::uint32_t width, std::uint32_t height,
                                              std::span<const std::uint8_t> pixels,
                                              std::optional<std::span<const std::uint8_t>> base_rgba) {
  TransformLayerGpu l;
  const std::uint32_t w = std::max(width, 1u), h = std::max(height, 1u);
  l.source_texture = device.create_texture({"transform source",
                                            {w, h, 1},
                                            1,
                                            gpu::TextureDimension::d2,
                                            TextureFormat::rgba8_unorm_srgb,
                                            TextureUsage::copy_dst | TextureUsage::texture_binding,
                                            {}});
  if (width > 0 && height > 0 && pixels.size() >= std::size_t{width} * height * 4) {
    queue.write_texture({l.source_texture, 0, {0, 0, 0}}, pixels, {0, width * 4, height}, {width, height, 1});
  }
  l.source_view = l.source_texture.create_view();
  gpu::BindGroupDescriptor d;
  d.label = "transform resample";
  d.layout = shared.resample_layout;
  d.entries.resize(3);
  d.entries[0].binding = 0;
  d.entries[0].texture_view = l.source_view;
  d.entries[1].binding = 1;
  d.entries[1].sampler = shared.sampler;
  d.entries[2].binding = 2;
  d.entries[2].buffer = shared.uniform;
  l.resample_group = device.create_bind_group(d);
  l.preview_target = create_canvas_render_target(device, shared.width, shared.height);
  gpu::CommandEncoder encoder = device.create_command_encoder("transform layer source");
  const std::size_t canvas_bytes = std::size_t{shared.width} * shared.height * 4;
  if (base_rgba && base_rgba->size() >= canvas_bytes) {
    l.base_texture = make_transform_texture(device, "transform base", shared.width, shared.height,
                                            TextureUsage::copy_src | TextureUsage::copy_dst |
                                                TextureUsage::texture_binding | TextureUsage::render_attachment);
    queue.write_texture({l.base_texture, 0, {0, 0, 0}}, base_rgba->first(canvas_bytes),
                        {0, shared.width * 4, shared.height}, {shared.width, shared.height, 1});
    encoder.copy_texture_to_texture({l.base_texture, 0, {0, 0, 0}}, {l.preview_target.texture, 0, {0, 0, 0}},
                                    {shared.width, shared.height, 1});
  } else {
    l.base_texture = shared.transparent;
    clear_target(encoder, l.preview_target.plain_view);
  }
  l.base_plain_view = plain_view_of(l.base_texture, "transform base plain");
  queue.submit({encoder.finish()});
  return l;
}

void write_transform_uniform(gpu::Queue& queue, const TransformGpuShared& shared, const TransformUniformBlock& block) {
  queue.write_buffer(shared.uniform, 0, transform_block_bytes(block));
}

void encode_transform_resample(gpu::CommandEncoder& encoder, const TransformGpuShared& shared,
                               const TransformLayerGpu& layer, const std::optional<document::PixelRect>& scissor) {
  gpu::RenderPassEncoder pass = encoder.begin_render_pass(
      {"transform resample", {{shared.result.view, gpu::LoadOp::clear, gpu::StoreOp::store, {0, 0, 0, 0}}}});
  if (!scissor || scissor_fits(*scissor, shared.width, shared.height)) {
    if (scissor) {
      pass.set_scissor_rect(static_cast<std::uint32_t>(scissor->min_x), static_cast<std::uint32_t>(scissor->min_y),
                            static_cast<std::uint32_t>(scissor->max_x - scissor->min_x + 1),
                            static_cast<std::uint32_t>(scissor->max_y - scissor->min_y + 1));
    }
    pass.set_pipeline(shared.resample);
    pass.set_bind_group(0, layer.resample_group);
    pass.draw(3, 1);
  }
  pass.end();
}

void encode_transform_compose(gpu::Device& device, gpu::CommandEncoder& encoder, const TransformGpuShared& shared,
                              const TransformLayerGpu& layer, const document::PixelRect& scissor) {
  if (!scissor_fits(scissor, shared.width, shared.height)) return;
  gpu::BindGroupDescriptor d;
  d.label = "transform compose";
  d.layout = shared.compose_layout;
  d.entries.resize(2);
  d.entries[0].binding = 0;
  d.entries[0].texture_view = layer.base_plain_view;
  d.entries[1].binding = 1;
  d.entries[1].texture_view = shared.result.view;
  const gpu::BindGroup group = device.create_bind_group(d);
  gpu::RenderPassEncoder pass = encoder.begin_render_pass(
      {"transform compose", {{layer.preview_target.plain_view, gpu::LoadOp::load, gpu::StoreOp::store, {}}}});
  pass.set_scissor_rect(static_cast<std::uint32_t>(scissor.min_x), static_cast<std::uint32_t>(scissor.min_y),
                        static_cast<std::uint32_t>(scissor.max_x - scissor.min_x + 1),
                        static_cast<std::uint32_t>(scissor.max_y - scissor.min_y + 1));
  pass.set_pipeline(shared.compose);
  pass.set_bind_group(0, group);
  pass.draw(3, 1);
  pass.end();
}

}  // namespace tamsel::render
