#include <algorithm>
#include <cmath>

#include "gpu/command_encoder.h"
#include "gpu/device_core.h"

namespace tamsel::gpu {

using detail::CommandEncoderImpl;
using detail::PassState;

namespace {

constexpr std::uint32_t kMaxVertexBuffers = 8;

// The open pass of `e`, or null (reported) when none is open.
PassState* open_pass(CommandEncoderImpl& e, const char* what) {
  if (e.state != CommandEncoderImpl::State::in_pass || !e.pass) {
    e.refuse(std::string(what) + " outside an open render pass");
    return nullptr;
  }
  return e.pass.get();
}

bool levels_overlap(const detail::TextureViewImpl& a, const detail::TextureViewImpl& b) {
  return a.texture == b.texture && a.base_mip_level < b.base_mip_level + b.mip_level_count &&
         b.base_mip_level < a.base_mip_level + a.mip_level_count;
}

}  // namespace

RenderPassEncoder CommandEncoder::begin_render_pass(const RenderPassDescriptor& descriptor) {
  auto& e = *impl_;
  if (e.state == CommandEncoderImpl::State::in_pass) {
    e.refuse("begin_render_pass inside a render pass");
    return RenderPassEncoder(impl_);
  }
  if (e.state != CommandEncoderImpl::State::recording) {
    e.refuse("begin_render_pass after finish");
    return RenderPassEncoder();
  }
  e.state = CommandEncoderImpl::State::in_pass;
  e.pass = std::make_unique<PassState>();
  PassState& p = *e.pass;
  const auto& attachments = descriptor.color_attachments;
  if (attachments.empty()) {
    e.refuse("begin_render_pass: no colour attachment");
    return RenderPassEncoder(impl_);
  }
  for (std::size_t i = 0; i < attachments.size(); ++i) {
    const auto& v = attachments[i].view.impl();
    if (!v || !v->valid) {
      e.refuse("begin_render_pass: an attachment view is invalid");
      return RenderPassEncoder(impl_);
    }
    if (!has(v->texture->desc.usage, TextureUsage::render_attachment)) {
      e.refuse("begin_render_pass: attachment texture lacks render_attachment usage");
      return RenderPassEncoder(impl_);
    }
    if (v->mip_level_count != 1 || v->texture->desc.dimension != TextureDimension::d2) {
      e.refuse("begin_render_pass: an attachment view must be one level of a 2-D texture");
      return RenderPassEncoder(impl_);
    }
    for (const auto& other : p.attachments) {
      if (levels_overlap(*other, *v)) {
        e.refuse("begin_render_pass: the same texture level is attached twice");
        return RenderPassEncoder(impl_);
      }
    }
    const Extent3d level = v->texture->mip_size(v->base_mip_level);
    if (i == 0) {
      p.extent = level;
    } else if (level.width != p.extent.width || level.height != p.extent.height) {
      e.refuse("begin_render_pass: attachments differ in size");
      return RenderPassEncoder(impl_);
    }
    const Color& c = attachments[i].clear_value;
    if (!std::isfinite(c.r) || !std::isfinite(c.g) || !std::isfinite(c.b) || !std::isfinite(c.a)) {
      e.refuse("begin_render_pass: clear colour is not finite");
      return RenderPassEncoder(impl_);
    }
    VkRenderingAttachmentInfo info{};
    info.sType = VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO;
    info.imageView = v->view;
    info.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    info.loadOp = attachments[i].load_op == LoadOp::clear ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
    info.storeOp =
        attachments[i].store_op == StoreOp::store ? VK_ATTACHMENT_STORE_OP_STORE : VK_ATTACHMENT_STORE_OP_DONT_CARE;
    info.clearValue.color.float32[0] = static_cast<float>(c.r);
    info.clearValue.color.float32[1] = static_cast<float>(c.g);
    info.clearValue.color.float32[2] = static_cast<float>(c.b);
    info.clearValue.color.float32[3] = static_cast<float>(c.a);
    p.infos.push_back(info);
    p.attachments.push_back(v);
  }
  p.groups.resize(e.core->limits.max_bind_groups);
  p.group_offsets.resize(e.core->limits.max_bind_groups);
  p.vertex_buffers.resize(kMaxVertexBuffers);
  p.immediates.assign(e.core->limits.max_immediate_size, 0);
  return RenderPassEncoder(impl_);
}

void RenderPassEncoder::set_pipeline(const RenderPipeline& pipeline) {
  if (!impl_) return;
  PassState* p = open_pass(*impl_, "set_pipeline");
  if (!p) return;
  if (!pipeline.is_valid()) return impl_->refuse("set_pipeline: the pipeline is invalid");
  p->pipeline = pipeline.impl();
  impl_->others.push_back(pipeline.impl());
}

void RenderPassEncoder::set_bind_group(std::uint32_t index, const BindGroup& group,
                                       std::span<const std::uint32_t> dynamic_offsets) {
  if (!impl_) return;
  auto& e = *impl_;
  PassState* p = open_pass(e, "set_bind_group");
  if (!p) return;
  if (index >= p->groups.size()) return e.refuse("set_bind_group: index is above the device limit");
  const auto& g = group.impl();
  if (!g || !g->valid) return e.refuse("set_bind_group: the bind group is invalid");
  if (dynamic_offsets.size() != g->dynamics.size()) {
    return e.refuse("set_bind_group: " + std::to_string(g->dynamics.size()) + " dynamic offsets expected, " +
                    std::to_string(dynamic_offsets.size()) + " given");
  }
  const std::uint32_t align = std::max(1u, e.core->limits.min_uniform_buffer_offset_alignment);
  for (std::size_t i = 0; i < dynamic_offsets.size(); ++i) {
    const auto& d = g->dynamics[i];
    if (dynamic_offsets[i] % align != 0) return e.refuse("set_bind_group: a dynamic offset is not aligned");
    const std::uint64_t end = d.offset + dynamic_offsets[i];
    if (end > d.buffer->desc.size || d.size > d.buffer->desc.size - end) {
      return e.refuse("set_bind_group: a dynamic offset reaches past the buffer");
    }
  }
  p->groups[index] = g;
  p->group_offsets[index].assign(dynamic_offsets.begin(), dynamic_offsets.end());
  for (const auto& v : g->views) p->sampled.push_back(v);
  for (const auto& b : g->buffers) e.buffers.push_back(b);
  e.others.push_back(g);
}

void RenderPassEncoder::set_immediates(std::uint32_t offset, std::span<const std::uint8_t> data) {
  if (!impl_) return;
  PassState* p = open_pass(*impl_, "set_immediates");
  if (!p) return;
  if (offset % 4 != 0 || data.size() % 4 != 0) return impl_->refuse("set_immediates: offset and size must be multiples of 4");
  if (offset > p->immediates.size() || data.size() > p->immediates.size() - offset) {
    return impl_->refuse("set_immediates: range is above the device's immediate size");
  }
  std::copy(data.begin(), data.end(), p->immediates.begin() + offset);
}

void RenderPassEncoder::set_vertex_buffer(std::uint32_t slot, const Buffer& buffer, std::uint64_t offset,
                                          std::uint64_t size) {
  if (!impl_) return;
  PassState* p = open_pass(*impl_, "set_vertex_buffer");
  if (!p) return;
  const auto& b = buffer.impl();
  if (slot >= p->vertex_buffers.size()) return impl_->refuse("set_vertex_buffer: slot out of range");
  if (!b || !b->valid) return impl_->refuse("set_vertex_buffer: the buffer is invalid");
  if (!has(b->desc.usage, BufferUsage::vertex)) return impl_->refuse("set_vertex_buffer: the buffer lacks vertex usage");
  if (offset > b->desc.size || size > b->desc.size - offset) return impl_->refuse("set_vertex_buffer: range is outside the buffer");
  p->vertex_buffers[slot] = {b, offset, size == 0 ? b->desc.size - offset : size};
  impl_->buffers.push_back(b);
}

void RenderPassEncoder::set_index_buffer(const Buffer& buffer, IndexFormat format, std::uint64_t offset,
                                         std::uint64_t size) {
  if (!impl_) return;
  PassState* p = open_pass(*impl_, "set_index_buffer");
  if (!p) return;
  const auto& b = buffer.impl();
  if (!b || !b->valid) return impl_->refuse("set_index_buffer: the buffer is invalid");
  if (!has(b->desc.usage, BufferUsage::index)) return impl_->refuse("set_index_buffer: the buffer lacks index usage");
  const std::uint64_t index_size = format == IndexFormat::uint16 ? 2 : 4;
  if (offset % index_size != 0) return impl_->refuse("set_index_buffer: offset is not aligned to the index size");
  if (offset > b->desc.size || size > b->desc.size - offset) return impl_->refuse("set_index_buffer: range is outside the buffer");
  p->index_buffer = {b, offset, size == 0 ? b->desc.size - offset : size};
  p->index_format = format;
  impl_->buffers.push_back(b);
}

void RenderPassEncoder::set_viewport(float x, float y, float width, float height, float min_depth, float max_depth) {
  if (!impl_) return;
  PassState* p = open_pass(*impl_, "set_viewport");
  if (!p) return;
  for (float v : {x, y, width, height, min_depth, max_depth}) {
    if (!std::isfinite(v)) return impl_->refuse("set_viewport: a value is not finite");
  }
  if (width <= 0.0f || height <= 0.0f || min_depth < 0.0f || max_depth > 1.0f || min_depth > max_depth) {
    return impl_->refuse("set_viewport: empty size or depth range outside 0..1");
  }
  // A negative height flips Vulkan's y-down clip space to y-up.
  const VkViewport viewport{x, y + height, width, -height, min_depth, max_depth};
  p->commands.push_back([viewport](VkCommandBuffer cb) { vkCmdSetViewport(cb, 0, 1, &viewport); });
}

void RenderPassEncoder::set_scissor_rect(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height) {
  if (!impl_) return;
  PassState* p = open_pass(*impl_, "set_scissor_rect");
  if (!p) return;
  if (x > p->extent.width || width > p->extent.width - x || y > p->extent.height || height > p->extent.height - y) {
    return impl_->refuse("set_scissor_rect: rectangle is outside the attachments");
  }
  const VkRect2D rect{{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)}, {width, height}};
  p->commands.push_back([rect](VkCommandBuffer cb) { vkCmdSetScissor(cb, 0, 1, &rect); });
}

namespace {

// Checks the state a draw needs; empty text when it is complete.
std::string check_draw_state(const PassState& p, std::uint64_t vertex_end, std::uint64_t instance_end,
                             bool check_vertices) {
  if (!p.pipeline) return "no pipeline is set";
  const auto& pl = *p.pipeline;
  if (pl.target_formats.size() != p.attachments.size()) return "the pipeline's targets do not match the attachments";
  for (std::size_t i = 0; i < p.attachments.size(); ++i) {
    if (pl.target_formats[i] != p.attachments[i]->format) {
      return std::string("target ") + std::to_string(i) + " is " + format_name(pl.target_formats[i]) +
             " but the attachment is " + format_name(p.attachments[i]->format);
    }
  }
  for (std::size_t i = 0; i < pl.layout->groups.size(); ++i) {
    if (!p.groups[i]) return "bind group " + std::to_string(i) + " is not set";
    if (!detail::same_entries(*p.groups[i]->layout, *pl.layout->groups[i])) {
      return "bind group " + std::to_string(i) + " does not match the pipeline layout";
    }
  }
  for (std::size_t slot = 0; slot < pl.vertex_strides.size(); ++slot) {
    const auto& vb = p.vertex_buffers[slot];
    if (!vb.buffer) return "vertex buffer " + std::to_string(slot) + " is not set";
    const std::uint64_t stride = pl.vertex_strides[slot];
    const std::uint64_t end = pl.vertex_per_instance[slot] ? instance_end : vertex_end;
    if (!check_vertices && !pl.vertex_per_instance[slot]) continue;
    if (stride != 0 && end > vb.size / stride) return "vertex buffer " + std::to_string(slot) + " is too small for the draw";
  }
  return {};
}

void record_draw(CommandEncoderImpl& e, PassState& p, std::function<void(VkCommandBuffer)> draw) {
  const auto& pl = *p.pipeline;
  std::vector<VkDescriptorSet> sets;
  std::vector<std::uint32_t> offsets;
  for (std::size_t i = 0; i < pl.layout->groups.size(); ++i) {
    sets.push_back(p.groups[i]->set);
    offsets.insert(offsets.end(), p.group_offsets[i].begin(), p.group_offsets[i].end());
  }
  std::vector<VkBuffer> vbs;
  std::vector<VkDeviceSize> vb_offsets;
  for (std::size_t slot = 0; slot < pl.vertex_strides.size(); ++slot) {
    vbs.push_back(p.vertex_buffers[slot].buffer->buffer);
    vb_offsets.push_back(p.vertex_buffers[slot].offset);
  }
  std::vector<std::uint8_t> immediates(p.immediates.begin(), p.immediates.begin() + pl.layout->immediate_size);
  p.commands.push_back([pipeline = pl.pipeline, layout = pl.layout->layout, sets = std::move(sets),
                        offsets = std::move(offsets), vbs = std::move(vbs), vb_offsets = std::move(vb_offsets),
                        immediates = std::move(immediates), draw = std::move(draw)](VkCommandBuffer cb) {
    vkCmdBindPipeline(cb, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
    if (!sets.empty()) {
      vkCmdBindDescriptorSets(cb, VK_PIPELINE_BIND_POINT_GRAPHICS, layout, 0, static_cast<std::uint32_t>(sets.size()),
                              sets.data(), static_cast<std::uint32_t>(offsets.size()), offsets.data());
    }
    if (!immediates.empty()) {
      vkCmdPushConstants(cb, layout, VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, 0,
                         static_cast<std::uint32_t>(immediates.size()), immediates.data());
    }
    if (!vbs.empty()) {
      vkCmdBindVertexBuffers(cb, 0, static_cast<std::uint32_t>(vbs.size()), vbs.data(), vb_offsets.data());
    }
    draw(cb);
  });
  (void)e;
}

}  // namespace

void RenderPassEncoder::draw(std::uint32_t vertex_count, std::uint32_t instance_count, std::uint32_t first_vertex,
                             std::uint32_t first_instance) {
  if (!impl_) return;
  PassState* p = open_pass(*impl_, "draw");
  if (!p) return;
  const std::string why = check_draw_state(*p, std::uint64_t{first_vertex} + vertex_count,
                                           std::uint64_t{first_instance} + instance_count, true);
  if (!why.empty()) return impl_->refuse("draw: " + why);
  record_draw(*impl_, *p, [=](VkCommandBuffer cb) { vkCmdDraw(cb, vertex_count, instance_count, first_vertex, first_instance); });
}

void RenderPassEncoder::draw_indexed(std::uint32_t index_count, std::uint32_t instance_count,
                                     std::uint32_t first_index, std::int32_t base_vertex,
                                     std::uint32_t first_instance) {
  if (!impl_) return;
  PassState* p = open_pass(*impl_, "draw_indexed");
  if (!p) return;
  // Vertex ranges of indexed draws depend on the index values; robust buffer
  // access keeps stray indices inside the bound buffers.
  std::string why = check_draw_state(*p, 0, std::uint64_t{first_instance} + instance_count, false);
  if (why.empty() && !p->index_buffer.buffer) why = "no index buffer is set";
  if (why.empty()) {
    const std::uint64_t index_size = p->index_format == IndexFormat::uint16 ? 2 : 4;
    if (std::uint64_t{first_index} + index_count > p->index_buffer.size / index_size) {
      why = "the index buffer is too small for the draw";
    }
  }
  if (!why.empty()) return impl_->refuse("draw_indexed: " + why);
  const VkBuffer index = p->index_buffer.buffer->buffer;
  const VkDeviceSize index_offset = p->index_buffer.offset;
  const VkIndexType type = p->index_format == IndexFormat::uint16 ? VK_INDEX_TYPE_UINT16 : VK_INDEX_TYPE_UINT32;
  record_draw(*impl_, *p, [=](VkCommandBuffer cb) {
    vkCmdBindIndexBuffer(cb, index, index_offset, type);
    vkCmdDrawIndexed(cb, index_count, instance_count, first_index, base_vertex, first_instance);
  });
}

void RenderPassEncoder::end() {
  if (!impl_) return;
  auto& e = *impl_;
  PassState* p = open_pass(e, "end");
  if (!p) return;
  std::unique_ptr<PassState> pass = std::move(e.pass);
  e.state = CommandEncoderImpl::State::recording;
  if (!e.valid || e.core->lost.load()) return;
  // A texture level cannot be drawn into and sampled in the same pass.
  for (const auto& s : pass->sampled) {
    for (const auto& a : pass->attachments) {
      if (levels_overlap(*s, *a)) return e.refuse("a texture level is both sampled and drawn into in one pass");
    }
  }
  detail::full_barrier(e.cb);
  for (const auto& a : pass->attachments) {
    e.use(a->texture, a->base_mip_level, 1, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    e.others.push_back(a);
  }
  for (const auto& s : pass->sampled) {
    e.use(s->texture, s->base_mip_level, s->mip_level_count, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
  }
  VkRenderingInfo rendering{};
  rendering.sType = VK_STRUCTURE_TYPE_RENDERING_INFO;
  rendering.renderArea = {{0, 0}, {pass->extent.width, pass->extent.height}};
  rendering.layerCount = 1;
  rendering.colorAttachmentCount = static_cast<std::uint32_t>(pass->infos.size());
  rendering.pColorAttachments = pass->infos.data();
  vkCmdBeginRendering(e.cb, &rendering);
  const float w = static_cast<float>(pass->extent.width);
  const float h = static_cast<float>(pass->extent.height);
  const VkViewport viewport{0.0f, h, w, -h, 0.0f, 1.0f};
  vkCmdSetViewport(e.cb, 0, 1, &viewport);
  const VkRect2D scissor{{0, 0}, {pass->extent.width, pass->extent.height}};
  vkCmdSetScissor(e.cb, 0, 1, &scissor);
  for (const auto& command : pass->commands) command(e.cb);
  vkCmdEndRendering(e.cb);
}

}  // namespace tamsel::gpu
