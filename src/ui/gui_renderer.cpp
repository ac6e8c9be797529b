#include "ui/gui_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tamsel::ui {

namespace {

const std::uint32_t kGuiVert[] = {
#include "shaders/gui.vert.spv.inc"
};
const std::uint32_t kGuiFrag[] = {
#include "shaders/gui.frag.spv.inc"
};
const std::uint32_t kGuiLinearFrag[] = {
#include "shaders/gui_linear.frag.spv.inc"
};

struct GuiPushConstants {
  float scale[2];
  float translate[2];
};

gpu::FilterMode gpu_filter(TextureFilter f) {
  return f == TextureFilter::nearest ? gpu::FilterMode::nearest : gpu::FilterMode::linear;
}

}  // namespace

GuiRenderer::GuiRenderer(gpu::Device device, gpu::TextureFormat target_format)
    : device_(std::move(device)), queue_(device_.queue()), target_format_(target_format) {
  bind_layout_ = device_.create_bind_group_layout(
      {"gui", {{0, gpu::ShaderStage::fragment, gpu::BindingType::texture},
               {1, gpu::ShaderStage::fragment, gpu::BindingType::sampler}}});
  const gpu::PipelineLayout layout =
      device_.create_pipeline_layout({"gui", {bind_layout_}, sizeof(GuiPushConstants)});
  gpu::RenderPipelineDescriptor d;
  d.label = "gui";
  d.layout = layout;
  d.vertex_module = device_.create_shader_module("gui.vert", kGuiVert);
  // An sRGB target decodes colours in its own shader, so the common UNORM path has no per-pixel branch.
  d.fragment_module = gpu::is_srgb(target_format) ? device_.create_shader_module("gui_linear.frag", kGuiLinearFrag)
                                                  : device_.create_shader_module("gui.frag", kGuiFrag);
  d.buffers = {{kVertexStride,
                false,
                {{gpu::VertexFormat::float32x2, 0, 0},
                 {gpu::VertexFormat::float32x2, 8, 1},
                 {gpu::VertexFormat::unorm8x4, 16, 2}}}};
  gpu::BlendState blend;
  blend.color = {gpu::BlendFactor::src_alpha, gpu::BlendFactor::one_minus_src_alpha, gpu::BlendOperation::add};
  blend.alpha = {gpu::BlendFactor::one, gpu::BlendFactor::one_minus_src_alpha, gpu::BlendOperation::add};
  d.targets = {{target_format, blend, gpu::ColorWrites::all}};
  pipeline_ = device_.create_render_pipeline(d);
  gpu::SamplerDescriptor s;
  s.label = "gui linear";
  s.mag_filter = gpu::FilterMode::linear;
  s.min_filter = gpu::FilterMode::linear;
  linear_sampler_ = device_.create_sampler(s);
  s.label = "gui nearest";
  s.mag_filter = gpu::FilterMode::nearest;
  s.min_filter = gpu::FilterMode::nearest;
  nearest_sampler_ = device_.create_sampler(s);
}

void GuiRenderer::update_textures(const TexturesDelta& delta) {
  for (TextureId id : delta.free) textures_.erase(id);
  for (const auto& up : delta.set) {
    if (!up.image || !up.image->is_well_formed() || up.image->width == 0 || up.image->height == 0) continue;
    const ColorImage& img = *up.image;
    auto it = textures_.find(up.id);
    if (it == textures_.end() || it->second.width != img.width || it->second.height != img.height ||
        !(it->second.options == up.options)) {
      GpuTexture t;
      t.width = img.width;
      t.height = img.height;
      t.options = up.options;
      gpu::TextureDescriptor td;
      td.label = "gui texture";
      td.size = {img.width, img.height, 1};
      td.format = gpu::TextureFormat::rgba8_unorm;
      td.usage = gpu::TextureUsage::texture_binding | gpu::TextureUsage::copy_dst;
      t.texture = device_.create_texture(td);
      // Magnification decides the sampler: thumbnails and icons keep their pixels sharp when asked.
      const gpu::Sampler& sampler =
          gpu_filter(up.options.magnification) == gpu::FilterMode::nearest ? nearest_sampler_ : linear_sampler_;
      gpu::BindGroupDescriptor bd;
      bd.label = "gui texture";
      bd.layout = bind_layout_;
      bd.entries.resize(2);
      bd.entries[0].binding = 0;
      bd.entries[0].texture_view = t.texture.create_view();
      bd.entries[1].binding = 1;
      bd.entries[1].sampler = sampler;
      t.bind_group = device_.create_bind_group(bd);
      it = textures_.insert_or_assign(up.id, std::move(t)).first;
    }
    queue_.write_texture({it->second.texture, 0, {}}, img.rgba, {0, img.width * 4, img.height},
                         {img.width, img.height, 1});
  }
}

void GuiRenderer::ensure_buffer(gpu::Buffer& buffer, std::uint64_t bytes, gpu::BufferUsage usage, const char* label) {
  if (buffer.is_valid() && buffer.size() >= bytes) return;
  std::uint64_t size = 64 * 1024;
  while (size < bytes) size *= 2;
  buffer = device_.create_buffer({label, size, usage | gpu::BufferUsage::copy_dst});
}

void GuiRenderer::prepare(const DrawData& draw) {
  commands_.clear();
  display_size_ = draw.display_size;
  pixels_per_point_ = draw.pixels_per_point > 0.0f ? draw.pixels_per_point : 1.0f;
  std::vector<std::uint8_t> vertices;
  std::vector<std::uint16_t> indices;
  vertices.reserve(draw.total_vertices * kVertexStride);
  indices.reserve(draw.total_indices + 1);
  for (const DrawList& list : draw.lists) {
    const auto base_vertex = static_cast<std::int32_t>(vertices.size() / kVertexStride);
    const auto base_index = static_cast<std::uint32_t>(indices.size());
    vertices.insert(vertices.end(), list.vertex_bytes.begin(), list.vertex_bytes.end());
    indices.insert(indices.end(), list.indices.begin(), list.indices.end());
    for (const DrawCommand& c : list.commands) {
      if (c.index_offset + c.index_count > list.indices.size()) continue;
      commands_.push_back({c.clip_rect, c.texture, base_index + c.index_offset, c.index_count,
                           base_vertex + static_cast<std::int32_t>(c.vertex_offset)});
    }
  }
  if (indices.size() % 2) indices.push_back(0);  // queue writes take whole 4-byte words
  if (vertices.empty() || indices.empty()) {
    commands_.clear();
    return;
  }
  ensure_buffer(vertex_buffer_, vertices.size(), gpu::BufferUsage::vertex, "gui vertices");
  ensure_buffer(index_buffer_, indices.size() * 2, gpu::BufferUsage::index, "gui indices");
  queue_.write_buffer(vertex_buffer_, 0, vertices);
  queue_.write_buffer(index_buffer_, 0,
                      {reinterpret_cast<const std::uint8_t*>(indices.data()), indices.size() * sizeof(std::uint16_t)});
}

void GuiRenderer::record(gpu::RenderPassEncoder& pass, std::uint32_t width_px, std::uint32_t height_px) const {
  if (commands_.empty() || width_px == 0 || height_px == 0 || !pipeline_.is_valid()) return;
  const float ppp = pixels_per_point_;
  const float w_points = static_cast<float>(width_px) / ppp;
  const float h_points = static_cast<float>(height_px) / ppp;
  GuiPushConstants push{};
  push.scale[0] = 2.0f / w_points;
  push.scale[1] = -2.0f / h_points;
  push.translate[0] = -1.0f;
  push.translate[1] = 1.0f;
  pass.set_pipeline(pipeline_);
  pass.set_immediates(0, {reinterpret_cast<const std::uint8_t*>(&push), sizeof push});
  pass.set_vertex_buffer(0, vertex_buffer_);
  pass.set_index_buffer(index_buffer_, gpu::IndexFormat::uint16);
  pass.set_viewport(0.0f, 0.0f, static_cast<float>(width_px), static_cast<float>(height_px));
  TextureId bound = 0;
  for (const PreparedCommand& c : commands_) {
    auto it = textures_.find(c.texture);
    if (it == textures_.end() || !it->second.bind_group.is_valid()) continue;
    const float x0 = std::clamp(std::floor(c.clip.min.x * ppp), 0.0f, static_cast<float>(width_px));
    const float y0 = std::clamp(std::floor(c.clip.min.y * ppp), 0.0f, static_cast<float>(height_px));
    const float x1 = std::clamp(std::ceil(c.clip.max.x * ppp), 0.0f, static_cast<float>(width_px));
    const float y1 = std::clamp(std::ceil(c.clip.max.y * ppp), 0.0f, static_cast<float>(height_px));
    if (x1 <= x0 || y1 <= y0) continue;
    pass.set_scissor_rect(static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(y0),
                          static_cast<std::uint32_t>(x1 - x0), static_cast<std::uint32_t>(y1 - y0));
    if (c.texture != bound) {
      pass.set_bind_group(0, it->second.bind_group);
      bound = c.texture;
    }
    pass.draw_indexed(c.index_count, 1, c.first_index, c.base_vertex, 0);
  }
}

}  // namespace tamsel::ui
