#include "render/selection_erase.h"

#include <cstring>

#include "common/panic.h"
#include "render/pipelines.h"
#include "render/shader_library.h"

namespace tamsel::render {

SelectionEraseUniform selection_erase_uniform(std::uint64_t tile_index, std::uint32_t canvas_width,
                                              std::uint32_t canvas_height, bool outside) {
  if (canvas_width == 0 || canvas_height == 0) panic("selection erase on an empty canvas");
  const std::uint64_t tiles_x = (std::uint64_t{canvas_width} + 255) / 256;
  const float w = float(canvas_width);
  const float h = float(canvas_height);
  SelectionEraseUniform u;
  u.tile_origin[0] = float((tile_index % tiles_x) * 256) / w;
  u.tile_origin[1] = float((tile_index / tiles_x) * 256) / h;
  u.tile_extent[0] = 256.0f / w;
  u.tile_extent[1] = 256.0f / h;
  u.outside = outside ? 1.0f : 0.0f;
  return u;
}

SelectionEraseResources create_selection_erase_resources(gpu::Device& device) {
  SelectionEraseResources r;
  r.layout = device.create_bind_group_layout(
      {"selection erase", {unfilterable_texture_entry(0), uniform_entry(1, true, sizeof(SelectionEraseUniform))}});
  r.uniforms = device.create_buffer({"selection erase uniforms", kTileCompositeSlots * kTileCompositeSlotBytes,
                                     gpu::BufferUsage::uniform | gpu::BufferUsage::copy_dst});
  // Every channel keeps (1 - amount) of itself.
  const gpu::BlendComponent keep{gpu::BlendFactor::zero, gpu::BlendFactor::one_minus_src_alpha,
                                 gpu::BlendOperation::add};
  const gpu::BlendState erase{keep, keep};
  r.pipeline = create_render_pipeline(device, {"selection erase", r.layout, 0, ShaderId::fullscreen_vert,
                                               ShaderId::selection_erase_frag, false,
                                               gpu::TextureFormat::rgba8_unorm_srgb, erase});
  return r;
}

gpu::BindGroup create_selection_erase_group(gpu::Device& device, const SelectionEraseResources& resources,
                                            const gpu::TextureView& selection) {
  gpu::BindGroupDescriptor d;
  d.label = "selection erase";
  d.layout = resources.layout;
  d.entries.resize(2);
  d.entries[0].binding = 0;
  d.entries[0].texture_view = selection;
  d.entries[1].binding = 1;
  d.entries[1].buffer = resources.uniforms;
  d.entries[1].size = sizeof(SelectionEraseUniform);
  return device.create_bind_group(d);
}

void record_selection_erase(gpu::Queue& queue, const SelectionEraseResources& resources,
                            const gpu::BindGroup& group, std::uint32_t canvas_width, std::uint32_t canvas_height,
                            gpu::CommandEncoder& encoder, const TileRenderTarget& target, bool outside,
                            std::size_t uniform_slot) {
  const SelectionEraseUniform u = selection_erase_uniform(target.tile_index, canvas_width, canvas_height, outside);
  const auto offset = std::uint32_t((uniform_slot % kTileCompositeSlots) * kTileCompositeSlotBytes);
  std::uint8_t bytes[sizeof u];
  std::memcpy(bytes, &u, sizeof u);
  queue.write_buffer(resources.uniforms, offset, bytes);

  gpu::RenderPassDescriptor pass_desc;
  pass_desc.label = "selection erase";
  pass_desc.color_attachments.push_back({target.target, gpu::LoadOp::load, gpu::StoreOp::store, {}});
  gpu::RenderPassEncoder pass = encoder.begin_render_pass(pass_desc);
  pass.set_viewport(float(target.slot_x), float(target.slot_y), 256.0f, 256.0f, 0.0f, 1.0f);
  pass.set_scissor_rect(target.slot_x, target.slot_y, 256, 256);
  pass.set_pipeline(resources.pipeline);
  const std::uint32_t offsets[1] = {offset};
  pass.set_bind_group(0, group, offsets);
  pass.draw(3, 1);
  pass.end();
}

}  // namespace tamsel::render
