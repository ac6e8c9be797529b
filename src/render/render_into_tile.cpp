#include "render/render_into_tile.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "common/panic.h"
#include "render/blend.h"
#include "render/pipelines.h"
#include "render/shader_library.h"
#include "render/tile_grid_cell.h"

namespace tamsel::render {

std::uint32_t blend_code_of_mode(std::uint8_t mode) {
  if (mode <= 25) return mode;
  if (mode == 26) return 0;
  if (mode <= 30) return std::uint32_t(mode) - 1;
  return 0;
}

TileCompositeUniform tile_composite_uniform(const TileRenderCanvas& canvas, const TileRenderTarget& target,
                                            const TileRenderOptions& options) {
  if (canvas.width == 0) panic("render into tile on a canvas of width 0");
  const TileGridCell cell =
      render_tile_grid_cell(target.tile_index, (std::uint64_t(canvas.width) + 255) / 256, 256, 256);
  const float w = float(canvas.width);
  const float h = float(canvas.height);
  TileCompositeUniform u;
  u.tile_origin[0] = float(cell.x) / w;
  u.tile_origin[1] = float(cell.y) / h;
  u.tile_size[0] = 256.0f / w;
  u.tile_size[1] = 256.0f / h;
  u.selection_clip = options.selection_clip && canvas.selection_active ? 1.0f : 0.0f;
  // NaN counts as 0, like a negative opacity.
  u.opacity = options.opacity > 0.0f ? std::min(options.opacity, 1.0f) : 0.0f;
  u.preserve_transparency = options.preserve_transparency ? 1.0f : 0.0f;
  u.blend_code = options.blend_code;
  u.smudge = options.mode == 0 && canvas.smudge_gpu ? 1.0f : 0.0f;
  u.slot_origin[0] = float(target.slot_x);
  u.slot_origin[1] = float(target.slot_y);
  u.mask_target = options.mode == 0 && options.mask_target ? 1.0f : 0.0f;
  return u;
}

TileRenderResources create_tile_render_resources(gpu::Device& device) {
  TileRenderResources r;
  const gpu::ShaderStage vertex_and_fragment = gpu::ShaderStage::vertex | gpu::ShaderStage::fragment;
  r.layout = device.create_bind_group_layout(
      {"tile commit",
       {texture_entry(0), sampler_entry(1), uniform_entry(2, true, 48, vertex_and_fragment), texture_entry(3),
        sampler_entry(4), texture_entry(5), texture_entry(6), uniform_entry(7)}});
  // The shaders decode stored bytes through this table rather than a constant
  // array: a CPU driver turns a dynamically indexed constant array into code
  // so large that building the pipeline's machine code at its first draw took
  // minutes.
  r.srgb_decode_table = device.create_buffer(
      {"tile commit srgb decode table", sizeof(float) * 256, gpu::BufferUsage::uniform | gpu::BufferUsage::copy_dst});
  std::array<float, 256> table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = srgb_byte_to_linear(static_cast<std::uint8_t>(i));
  device.queue().write_buffer(r.srgb_decode_table, 0,
                              {reinterpret_cast<const std::uint8_t*>(table.data()), sizeof(float) * table.size()});
  r.tile_composite_uniforms = device.create_buffer({"tile composite uniforms",
                                                    kTileCompositeSlots * kTileCompositeSlotBytes,
                                                    gpu::BufferUsage::uniform | gpu::BufferUsage::copy_dst});
  r.dest_copy_texture = device.create_texture({"tile destination copy",
                                               {256, 256, 1},
                                               1,
                                               gpu::TextureDimension::d2,
                                               gpu::TextureFormat::rgba8_unorm_srgb,
                                               gpu::TextureUsage::copy_dst | gpu::TextureUsage::texture_binding,
                                               {gpu::TextureFormat::rgba8_unorm}});
  gpu::TextureViewDescriptor plain;
  plain.format = gpu::TextureFormat::rgba8_unorm;
  r.dest_copy_view = r.dest_copy_texture.create_view(plain);
  r.sampler = device.create_sampler({"tile commit"});
  const auto build = [&](const char* label, ShaderId fragment) {
    return create_render_pipeline(device, {label, r.layout, 0, ShaderId::fullscreen_vert, fragment, false,
                                           gpu::TextureFormat::rgba8_unorm_srgb, std::nullopt});
  };
  r.tile_blend_pipeline = build("tile blend", ShaderId::tile_commit_blend_frag);
  r.tile_write_pipeline = build("tile write", ShaderId::tile_commit_write_frag);
  r.tile_mask_write_pipeline = build("tile mask write", ShaderId::tile_commit_mask_write_frag);
  return r;
}

gpu::BindGroup create_tile_source_group(gpu::Device& device, const TileRenderResources& resources,
                                        const gpu::TextureView& source, const gpu::TextureView& selection) {
  gpu::BindGroupDescriptor d;
  d.label = "tile source";
  d.layout = resources.layout;
  d.entries.resize(8);
  for (std::uint32_t i = 0; i < 8; ++i) d.entries[i].binding = i;
  d.entries[0].texture_view = source;
  d.entries[1].sampler = resources.sampler;
  d.entries[2].buffer = resources.tile_composite_uniforms;
  d.entries[2].size = kTileCompositeSlotBytes;
  d.entries[3].texture_view = resources.dest_copy_view;
  d.entries[4].sampler = resources.sampler;
  d.entries[5].texture_view = resources.dest_copy_view;  // the mask binding is not read
  d.entries[6].texture_view = selection;
  d.entries[7].buffer = resources.srgb_decode_table;
  d.entries[7].size = sizeof(float) * 256;
  return device.create_bind_group(d);
}

void render_into_tile(gpu::Queue& queue, const TileRenderResources& resources, const TileRenderCanvas& canvas,
                      gpu::CommandEncoder& encoder, const gpu::BindGroup& bind_group, const TileRenderTarget& target,
                      const TileRenderOptions& options) {
  const TileCompositeUniform u = tile_composite_uniform(canvas, target, options);
  const std::uint32_t offset = std::uint32_t((options.uniform_slot % kTileCompositeSlots) * kTileCompositeSlotBytes);
  std::uint8_t bytes[sizeof(TileCompositeUniform)];
  std::memcpy(bytes, &u, sizeof u);
  queue.write_buffer(resources.tile_composite_uniforms, offset, bytes);

  if (options.mode == 0) {
    encoder.copy_texture_to_texture({target.page_texture, 0, {target.slot_x, target.slot_y, 0}},
                                    {resources.dest_copy_texture, 0, {0, 0, 0}}, {256, 256, 1});
  }
  const gpu::RenderPipeline* pipeline = &resources.tile_blend_pipeline;
  const gpu::TextureView* view = &target.target;
  if (options.mode != 0 && options.mask_target) {
    pipeline = &resources.tile_mask_write_pipeline;
  } else if (options.mode != 0) {
    pipeline = &resources.tile_write_pipeline;
    view = &target.alternative_target;
  }
  gpu::RenderPassDescriptor pass_desc;
  pass_desc.label = "render into tile";
  pass_desc.color_attachments.push_back({*view, gpu::LoadOp::load, gpu::StoreOp::store, {}});
  gpu::RenderPassEncoder pass = encoder.begin_render_pass(pass_desc);
  pass.set_viewport(float(target.slot_x), float(target.slot_y), 256.0f, 256.0f, 0.0f, 1.0f);
  pass.set_scissor_rect(target.slot_x, target.slot_y, 256, 256);
  pass.set_pipeline(*pipeline);
  const std::uint32_t offsets[1] = {offset};
  pass.set_bind_group(0, bind_group, offsets);
  pass.draw(3, 1);
  pass.end();
}

}  // namespace tamsel::render
