#include "render/canvas_compose.h"

#include <algorithm>
#include <cstring>

#include "render/tile_grid_cell.h"

namespace tamsel::render {

namespace {

constexpr std::uint32_t kComposeTile = 256;

std::vector<std::uint8_t> canvas_origin_bytes(std::uint32_t x, std::uint32_t y) {
  const std::int32_t origin[16] = {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
  std::vector<std::uint8_t> bytes(sizeof(origin));
  std::memcpy(bytes.data(), origin, sizeof(origin));
  return bytes;
}

}  // namespace

void CanvasComposer::ensure_targets(gpu::Device& device, const StartupResources& resources,
                                    std::size_t tile_count) {
  if (!targets_) {
    targets_ = create_tile_target_pair(device, kComposeTile);
    for (int i = 0; i < 2; ++i) {
      gpu::BindGroupDescriptor d;
      d.label = "canvas placement";
      d.layout = resources.pipelines.layouts.placement;
      d.entries.resize(1);
      d.entries[0].binding = 0;
      d.entries[0].texture_view = targets_->view[i];
      placement_groups_.push_back(device.create_bind_group(d));
    }
    blank_ = device.create_texture({"compose blank",
                                    {kComposeTile, kComposeTile, 1},
                                    1,
                                    gpu::TextureDimension::d2,
                                    gpu::TextureFormat::rgba8_unorm,
                                    gpu::TextureUsage::texture_binding,
                                    {}});
    blank_view_ = blank_.create_view();
  }
  while (tile_uniforms_.size() < tile_count) {
    tile_uniforms_.push_back(
        device.create_buffer({"compose tile", 64, gpu::BufferUsage::uniform | gpu::BufferUsage::copy_dst}));
  }
}

Status CanvasComposer::render_canvas(gpu::Device& device, gpu::Queue& queue, GpuTileDevice& tiles,
                                     const StartupResources& resources, const document::Document& document,
                                     std::uint32_t width, std::uint32_t height) {
  if (resources.canvas_level_views.empty() || width == 0 || height == 0) return {};
  const document::GridSize grid = document::canvas_grid_size(width, height);
  const std::uint64_t columns = grid.columns;
  const std::uint64_t count = std::min<std::uint64_t>(grid.tile_count, document::kMaxGridTileCount);
  ensure_targets(device, resources, count);
  const StartupPipelines& pipelines = resources.pipelines;

  gpu::CommandEncoder encoder = device.create_command_encoder("canvas compose");
  for (std::uint64_t t = 0; t < count; ++t) {
    const TileGridCell cell = render_tile_grid_cell(t, columns, kComposeTile, kComposeTile);
    const auto x = static_cast<std::uint32_t>(cell.x), y = static_cast<std::uint32_t>(cell.y);
    queue.write_buffer(tile_uniforms_[t], 0, canvas_origin_bytes(x, y));

    encoder.begin_render_pass({"compose clear", {{targets_->view[0], gpu::LoadOp::clear, gpu::StoreOp::store, {}}}})
        .end();
    std::uint32_t slot = 0;
    for (std::size_t i = 0; i < document.layers.size(); ++i) {
      const document::Layer& layer = document.layers[i];
      if (!document::is_layer_effectively_visible(document, i)) continue;
      Result<std::optional<ResidentTile>> found = render_optional_layer_tile(tiles, layer.pixels.slots, t);
      if (!found.ok()) return found.error();
      if (!*found) continue;
      const ResidentTile& resident = **found;
      TileDrawImmediates immediates;
      immediates.source_origin[0] = static_cast<std::int32_t>(resident.column * kComposeTile);
      immediates.source_origin[1] = static_cast<std::int32_t>(resident.row * kComposeTile);
      immediates.mode = static_cast<std::int32_t>(layer.blend_mode);
      immediates.opacity = layer.opacity;
      slot = draw_layer_tile_with_bind_cache(encoder, device, pipelines.pipeline(1), pipelines.layouts.compose,
                                             resources.samplers.nearest, cache_, {i, t, 0, slot}, *targets_, slot,
                                             resident.page.plain_view, blank_view_, blank_view_,
                                             tile_uniforms_[t], immediates);
    }

    gpu::RenderPassEncoder pass = encoder.begin_render_pass(
        {"canvas placement", {{resources.canvas_level_views[0], gpu::LoadOp::load, gpu::StoreOp::store, {}}}});
    pass.set_pipeline(pipelines.pipeline(2));
    pass.set_bind_group(0, placement_groups_[slot]);
    pass.set_viewport(static_cast<float>(x), static_cast<float>(y), kComposeTile, kComposeTile);
    pass.set_scissor_rect(x, y, std::min(kComposeTile, width - x), std::min(kComposeTile, height - y));
    pass.draw(3);
    pass.end();
  }

  MipmapViews mips;
  mips.levels = resources.canvas_level_views;
  mips.groups = resources.canvas_mip_groups;
  encode_mip_chain(encoder, pipelines.mipmap, mips);
  queue.submit({encoder.finish()});
  return {};
}

}  // namespace tamsel::render
