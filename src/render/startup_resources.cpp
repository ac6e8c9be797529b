#include "render/startup_resources.h"

#include <algorithm>
#include <cmath>

namespace tamsel::render {

namespace {

using gpu::ShaderStage;
using gpu::TextureFormat;

gpu::BlendState blend(gpu::BlendFactor color_src, gpu::BlendFactor color_dst, gpu::BlendFactor alpha_src,
                      gpu::BlendFactor alpha_dst, gpu::BlendOperation op = gpu::BlendOperation::add) {
  return {{color_src, color_dst, op}, {alpha_src, alpha_dst, op}};
}

}  // namespace

StartupLayouts create_startup_layouts(gpu::Device& device) {
  const auto vf = ShaderStage::vertex | ShaderStage::fragment;
  StartupLayouts l;
  l.compose = device.create_bind_group_layout(
      {"compose",
       {texture_entry(0), texture_entry(1), sampler_entry(2), uniform_entry(3), texture_entry(4), texture_entry(5)}});
  l.placement = device.create_bind_group_layout({"placement", {texture_entry(0)}});
  l.filter = create_filter_layout(device);
  l.filter_second = create_filter_layout_with_second_texture(device);
  l.stroke_compose = device.create_bind_group_layout(
      {"stroke compose",
       {texture_entry(0), texture_entry(1), sampler_entry(2), uniform_entry(3, true, 64), texture_entry(4),
        texture_entry(5), texture_entry(6), texture_entry(7), texture_entry(8)}});
  l.tile_draw = device.create_bind_group_layout(
      {"tile draw",
       {texture_entry(0), sampler_entry(1), uniform_entry(2, true, 48, vf), texture_entry(3), sampler_entry(4),
        texture_entry(5), texture_entry(6)}});
  l.overlay = device.create_bind_group_layout({"overlay", {texture_entry(0), sampler_entry(1), uniform_entry(2)}});
  l.rect = device.create_bind_group_layout(
      {"rect", {texture_entry(0), sampler_entry(1), uniform_entry(2, false, 0, vf)}});
  l.sampled = device.create_bind_group_layout({"sampled", {texture_entry(0), sampler_entry(1)}});
  l.layer_transform = device.create_bind_group_layout(
      {"layer transform", {texture_entry(0), texture_entry(1), sampler_entry(2), uniform_entry(3)}});
  l.slot = device.create_bind_group_layout(
      {"slot copy", {texture_entry(0), sampler_entry(1), uniform_entry(2, true, 64)}});
  return l;
}

StartupPipelines create_startup_pipelines(PipelineContext& context, const StartupPipelineInputs& inputs) {
  using F = gpu::BlendFactor;
  gpu::Device& device = context.device;
  StartupPipelines out;
  out.layouts = create_startup_layouts(device);
  const StartupLayouts& l = out.layouts;
  auto& t = out.table;
  const auto build = [&](std::size_t number, PipelineDesc desc) {
    if (!context.is_cancelled()) t.at(number - 1) = create_render_pipeline(device, desc);
  };
  const auto none = std::nullopt;
  const gpu::BlendState over = premultiplied_over_blend();
  const gpu::BlendState erase = blend(F::zero, F::one_minus_src_alpha, F::zero, F::one_minus_src_alpha);
  const gpu::BlendState straight = blend(F::src_alpha, F::one_minus_src_alpha, F::one, F::one_minus_src_alpha);

  // The live filters first (blur by the state itself, then the three of
  // create_pipeline_from_shader), then the display, then the rest.
  build(4, {"blur", l.filter, 0, ShaderId::fullscreen_vert, ShaderId::blur_frag, false, TextureFormat::rgba16_float,
            none});
  if (context.is_cancelled()) return out;
  t[4] = create_pipeline_from_shader(device, l.filter, ShaderId::motion_frag);
  t[5] = create_pipeline_from_shader(device, l.filter, ShaderId::median_frag);
  t[6] = create_pipeline_from_shader(device, l.filter_second, ShaderId::sharpen_frag);
  if (context.is_cancelled()) return out;
  out.display = create_sampled_pipelines(context, inputs.canvas_view, inputs.samplers.linear,
                                         inputs.samplers.nearest, inputs.lut);
  t[11] = out.display.canvas;
  if (context.is_cancelled()) return out;
  out.uniform = create_uniform_pipeline(context);
  out.uniform_alt = create_uniform_pipeline_alt(context);

  build(1, {"compose", l.compose, kComposeImmediateSize, ShaderId::fullscreen_vert, ShaderId::compose_frag, false,
            TextureFormat::rgba16_float, none});
  build(2, {"placement", l.placement, kPlacementImmediateSize, ShaderId::fullscreen_vert, ShaderId::placement_frag, false,
            TextureFormat::rgba8_unorm_srgb, none});
  build(3, {"compose isolated", l.compose, kComposeImmediateSize, ShaderId::fullscreen_vert,
            ShaderId::compose_isolated_frag, false, TextureFormat::rgba16_float, none});
  build(8, {"stroke compose", l.stroke_compose, kComposeImmediateSize, ShaderId::fullscreen_vert,
            ShaderId::compose_stroke_frag, false, TextureFormat::rgba16_float, none});
  build(9, {"tile draw", l.tile_draw, 0, ShaderId::rect_vert, ShaderId::tile_draw_frag, false,
            TextureFormat::rgba8_unorm, none});
  build(10, {"tile erase", l.tile_draw, 0, ShaderId::rect_vert, ShaderId::tile_erase_frag, false,
             TextureFormat::rgba8_unorm_srgb, erase});
  build(11, {"tile erase colour", l.tile_draw, 0, ShaderId::rect_vert, ShaderId::tile_erase_frag, false,
             TextureFormat::rgba8_unorm, blend(F::zero, F::one_minus_src_alpha, F::zero, F::one)});
  build(13, {"selection overlay", l.overlay, 0, ShaderId::quad_vert, ShaderId::selection_overlay_frag, true,
             context.surface_format, straight});
  build(14, {"canvas erase", l.rect, 0, ShaderId::rect_vert, ShaderId::canvas_erase_frag, false,
             TextureFormat::rgba8_unorm_srgb, erase});
  build(15, {"textured rect", l.sampled, kTexturedRectImmediateSize, ShaderId::fullscreen_vert,
             ShaderId::textured_rect_frag, false, TextureFormat::rgba8_unorm, none});
  build(16, {"transform commit", l.overlay, 0, ShaderId::fullscreen_vert, ShaderId::transform_commit_frag, false,
             TextureFormat::rgba8_unorm_srgb, over});
  build(17, {"materialize", l.layer_transform, 0, ShaderId::fullscreen_vert, ShaderId::layer_materialize_frag,
             false, TextureFormat::rgba8_unorm, none});
  build(18, {"resample", l.layer_transform, 0, ShaderId::fullscreen_vert, ShaderId::layer_resample_frag, false,
             TextureFormat::rgba8_unorm, none});
  build(19, {"resample over", l.layer_transform, 0, ShaderId::fullscreen_vert, ShaderId::layer_resample_frag,
             false, TextureFormat::rgba8_unorm, straight});
  build(20, {"merge", l.layer_transform, 0, ShaderId::fullscreen_vert, ShaderId::layer_merge_frag, false,
             TextureFormat::rgba8_unorm, none});
  build(21, {"max stamp", l.sampled, 0, ShaderId::fullscreen_vert, ShaderId::max_stamp_frag, false,
             TextureFormat::rgba8_unorm_srgb,
             blend(F::one, F::one, F::one, F::one, gpu::BlendOperation::max)});
  build(22, {"slot copy", l.slot, 0, ShaderId::fullscreen_vert, ShaderId::slot_copy_frag, false,
             TextureFormat::rgba8_unorm_srgb, none});
  if (context.is_cancelled()) return out;
  out.mipmap = create_render_pipeline(device, {"mipmap", l.placement, 0, ShaderId::fullscreen_vert,
                                               ShaderId::mip_downsample_frag, false, TextureFormat::rgba8_unorm_srgb,
                                               none});
  return out;
}

MipmapViews build_mipmap_views(gpu::Device& device, const gpu::Texture& texture, std::uint32_t level_count,
                               const gpu::BindGroupLayout& layout) {
  MipmapViews m;
  for (std::uint32_t level = 0; level < level_count; ++level) {
    gpu::TextureViewDescriptor d;
    d.label = "mip level";
    d.base_mip_level = level;
    d.mip_level_count = 1;
    m.levels.push_back(texture.create_view(d));
  }
  for (std::uint32_t level = 0; level + 1 < level_count; ++level) {
    gpu::BindGroupDescriptor d;
    d.label = "mip step";
    d.layout = layout;
    d.entries.resize(1);
    d.entries[0].binding = 0;
    d.entries[0].texture_view = m.levels[level];
    m.groups.push_back(device.create_bind_group(d));
  }
  return m;
}

void encode_mip_chain(gpu::CommandEncoder& encoder, const gpu::RenderPipeline& pipeline, const MipmapViews& mips,
                      std::uint32_t first_level) {
  for (std::size_t level = first_level; level < mips.groups.size(); ++level) {
    auto pass = encoder.begin_render_pass(
        {"mip step", {{mips.levels[level + 1], gpu::LoadOp::clear, gpu::StoreOp::store, {}}}});
    pass.set_pipeline(pipeline);
    pass.set_bind_group(0, mips.groups[level]);
    pass.draw(3);
    pass.end();
  }
}

std::vector<std::vector<std::uint8_t>> new_all_set_byte_maps(std::size_t count, std::size_t length) {
  if (count == 0) return {};
  return std::vector<std::vector<std::uint8_t>>(count - 1, std::vector<std::uint8_t>(length, 1));
}

InitialCanvasView initial_canvas_view(std::uint32_t width, std::uint32_t height, double scale) {
  const double s = std::isfinite(scale) && scale > 0.0 ? scale : 1.0;
  const double w = std::max<std::uint32_t>(width, 1);
  const double h = std::max<std::uint32_t>(height, 1);
  InitialCanvasView v;
  const double left = 56.0 * s, right = 304.0 * s, top = 64.0 * s, bottom = 28.0 * s;
  const double area_w = std::max(1.0, w - left - right);
  const double area_h = std::max(1.0, h - top - bottom);
  const double side = 0.96 * std::min(area_w, area_h);
  const double sx = left + (area_w - side) / 2.0;
  const double sy = top + (area_h - side) / 2.0;
  v.area_x = static_cast<float>(left);
  v.area_y = static_cast<float>(top);
  v.area_width = static_cast<float>(area_w);
  v.area_height = static_cast<float>(area_h);
  v.side = static_cast<float>(side);
  v.square_x = static_cast<float>(sx);
  v.square_y = static_cast<float>(sy);
  v.area_rel_width = static_cast<float>(area_w / w);
  v.area_rel_height = static_cast<float>(area_h / h);
  v.square_rel_width = static_cast<float>(side / w);
  v.square_rel_height = static_cast<float>(side / h);
  // NDC: x from -1 (left) to 1, y from 1 (top) to -1.
  const auto ndc_x = [&](double px) { return static_cast<float>(px / w * 2.0 - 1.0); };
  const auto ndc_y = [&](double py) { return static_cast<float>(1.0 - py / h * 2.0); };
  const float x0 = ndc_x(sx), x1 = ndc_x(sx + side), y_top = ndc_y(sy), y_bottom = ndc_y(sy + side);
  v.quad = {{{{x0, y_bottom}, {0.0f, 1.0f}},
             {{x1, y_bottom}, {1.0f, 1.0f}},
             {{x1, y_top}, {1.0f, 0.0f}},
             {{x0, y_top}, {0.0f, 0.0f}}}};
  return v;
}

}  // namespace tamsel::render

namespace tamsel::render {

namespace {

using gpu::TextureUsage;

constexpr TextureUsage kTileUsage = TextureUsage::copy_src | TextureUsage::copy_dst |
                                    TextureUsage::texture_binding | TextureUsage::render_attachment;

TileTexture make_tile_texture(gpu::Device& device, const char* label, std::uint32_t side) {
  TileTexture t;
  t.texture = device.create_texture(
      {label, {side, side, 1}, 1, gpu::TextureDimension::d2, gpu::TextureFormat::rgba16_float, kTileUsage, {}});
  t.view = t.texture.create_view();
  return t;
}

TileTexturePair make_tile_pair(gpu::Device& device, const char* label) {
  return {{make_tile_texture(device, label, 256), make_tile_texture(device, label, 256)}};
}

gpu::Buffer make_buffer(gpu::Device& device, const char* label, std::uint64_t size, gpu::BufferUsage usage) {
  return device.create_buffer({label, size, usage});
}

template <class T, std::size_t N>
std::span<const std::uint8_t> as_bytes(const std::array<T, N>& values) {
  return {reinterpret_cast<const std::uint8_t*>(values.data()), sizeof(T) * N};
}

gpu::TextureView linear_view(const gpu::Texture& texture) {
  gpu::TextureViewDescriptor d;
  d.format = gpu::TextureFormat::rgba8_unorm;
  return texture.create_view(d);
}

// The canvas image with its mip chain and dirty maps, and the canvas mask,
// for a width x height canvas (each side at least 1).
void create_canvas_sized_textures(gpu::Device& device, StartupResources& r, std::uint32_t width_in,
                                  std::uint32_t height_in, std::uint32_t mip_levels) {
  const std::uint32_t width = std::max<std::uint32_t>(width_in, 1);
  const std::uint32_t height = std::max<std::uint32_t>(height_in, 1);
  // No more levels than the canvas has halvings.
  std::uint32_t max_levels = 1;
  while ((std::max(width, height) >> max_levels) > 0 && max_levels < 32) ++max_levels;
  const std::uint32_t levels = std::clamp<std::uint32_t>(mip_levels, 1, max_levels);
  r.canvas = device.create_texture({"canvas image",
                                    {width, height, 1},
                                    levels,
                                    gpu::TextureDimension::d2,
                                    gpu::TextureFormat::rgba8_unorm_srgb,
                                    kTileUsage,
                                    {gpu::TextureFormat::rgba8_unorm}});
  r.canvas_view = r.canvas.create_view();
  // One flag per canvas tile, so every tile of a large canvas has its own.
  const std::uint64_t tiles = ((std::uint64_t{width} + 255) / 256) * ((std::uint64_t{height} + 255) / 256);
  r.canvas_level_dirty = new_all_set_byte_maps(levels, static_cast<std::size_t>(std::max<std::uint64_t>(tiles, 64)));
  r.canvas_mask = device.create_texture({"canvas mask",
                                         {width, height, 1},
                                         1,
                                         gpu::TextureDimension::d2,
                                         gpu::TextureFormat::r8_unorm,
                                         TextureUsage::copy_dst | TextureUsage::texture_binding,
                                         {}});
  r.canvas_mask_view = r.canvas_mask.create_view();
}

// The views and bind groups that read the canvas image or its mask; the
// pipelines and the overlay uniform exist already.
void create_canvas_sized_groups(gpu::Device& device, StartupResources& r) {
  {
    MipmapViews mips = build_mipmap_views(device, r.canvas, r.canvas.mip_level_count(), r.pipelines.layouts.placement);
    r.canvas_level_views = std::move(mips.levels);
    r.canvas_mip_groups = std::move(mips.groups);
  }
  {
    gpu::BindGroupDescriptor d;
    d.label = "selection overlay";
    d.layout = r.pipelines.layouts.overlay;
    d.entries.resize(3);
    for (std::uint32_t i = 0; i < 3; ++i) d.entries[i].binding = i;
    d.entries[0].texture_view = r.canvas_mask_view;
    d.entries[1].sampler = r.samplers.linear;
    d.entries[2].buffer = r.overlay_uniform;
    r.overlay_group = device.create_bind_group(d);
  }
  {
    gpu::BindGroupDescriptor d;
    d.label = "brush preview";
    d.layout = r.pipelines.uniform.layout;
    d.entries.resize(8);
    for (std::uint32_t i = 0; i < 8; ++i) d.entries[i].binding = i;
    d.entries[0].texture_view = r.canvas_level_views.front();
    d.entries[1].sampler = r.samplers.linear;
    d.entries[2].texture_view = r.large_r8_view;
    d.entries[3].buffer = r.pipelines.uniform.uniform;
    d.entries[4].texture_view = r.large_rgba_view;
    d.entries[5].texture_view = r.lut.view;
    d.entries[6].sampler = r.lut.sampler;
    d.entries[7].buffer = r.lut.parameters;
    r.brush_preview_group = device.create_bind_group(d);
  }
}

}  // namespace

StartupResources create_startup_resources(PipelineContext& context, const StartupResourceOptions& options) {
  gpu::Device& device = context.device;
  gpu::Queue& queue = context.queue;
  const auto uniform_usage = gpu::BufferUsage::uniform | gpu::BufferUsage::copy_dst;
  StartupResources r;
  r.samplers = gpu::create_canvas_samplers(device);
  r.lut = gpu::create_display_lut(device);

  r.tile_targets = make_tile_pair(device, "tile target");
  for (auto& pair : r.scratch_pairs) pair = make_tile_pair(device, "scratch tile");
  r.extra_pair = make_tile_pair(device, "extra tile");
  r.single_tile = make_tile_texture(device, "single tile", 256);
  for (auto& w : r.work) w = make_tile_texture(device, "work", 768);

  const auto small = [&](const char* label, TextureUsage usage, bool linear) {
    return device.create_texture({label,
                                  {256, 256, 1},
                                  1,
                                  gpu::TextureDimension::d2,
                                  gpu::TextureFormat::rgba8_unorm_srgb,
                                  usage,
                                  linear ? std::vector<gpu::TextureFormat>{gpu::TextureFormat::rgba8_unorm}
                                         : std::vector<gpu::TextureFormat>{}});
  };
  r.small_work[0] = small("small work copy", TextureUsage::copy_src | TextureUsage::copy_dst, false);
  r.small_work[1] = small("small work", TextureUsage::texture_binding | TextureUsage::render_attachment, true);
  r.small_work[2] = small("small work", TextureUsage::texture_binding | TextureUsage::render_attachment, true);
  r.small_work[3] = small("small work target",
                          TextureUsage::copy_dst | TextureUsage::texture_binding | TextureUsage::render_attachment,
                          true);
  // The first is only copied to and from, so it has no view.
  for (std::size_t i = 1; i < 4; ++i) {
    r.small_work_views[i] = r.small_work[i].create_view();
    r.small_work_linear_views[i] = linear_view(r.small_work[i]);
  }

  r.large_r8 = device.create_texture({"large work r8",
                                      {1024, 1024, 1},
                                      1,
                                      gpu::TextureDimension::d2,
                                      gpu::TextureFormat::r8_unorm,
                                      TextureUsage::copy_dst | TextureUsage::texture_binding,
                                      {}});
  r.large_r8_view = r.large_r8.create_view();
  r.large_rgba = device.create_texture({"large work rgba",
                                        {1024, 1024, 1},
                                        1,
                                        gpu::TextureDimension::d2,
                                        gpu::TextureFormat::rgba8_unorm_srgb,
                                        TextureUsage::copy_dst | TextureUsage::texture_binding,
                                        {}});
  r.large_rgba_view = r.large_rgba.create_view();
  // Buffers. Our buffers are filled through queue writes, so the ones made
  // "with contents" also take copy_dst.
  r.view = initial_canvas_view(options.window_width, options.window_height, options.scale);
  for (auto& b : r.quad_vertices) {
    b = make_buffer(device, "canvas quad", 64, gpu::BufferUsage::vertex | gpu::BufferUsage::copy_dst);
    queue.write_buffer(b, 0, as_bytes(r.view.quad));
  }
  r.quad_indices = make_buffer(device, "canvas quad indices", 12, gpu::BufferUsage::index | gpu::BufferUsage::copy_dst);
  queue.write_buffer(r.quad_indices, 0, as_bytes(kCanvasQuadIndices));
  r.constants = make_buffer(device, "constants", 32, uniform_usage);
  queue.write_buffer(r.constants, 0, as_bytes(std::array<float, 8>{0, 1, 0, 0, 0, 1, 0, 0}));
  for (auto& b : r.uniforms_48) b = make_buffer(device, "uniform 48", 48, uniform_usage);
  for (auto& b : r.uniforms_32) b = make_buffer(device, "uniform 32", 32, uniform_usage);
  r.uniform_16 = make_buffer(device, "uniform 16", 16, uniform_usage);
  r.uniform_112 = make_buffer(device, "uniform 112", 112, uniform_usage);
  for (auto& b : r.dynamic_uniforms) b = make_buffer(device, "dynamic uniform", 16384, uniform_usage);
  r.uniform_64 = make_buffer(device, "uniform 64", 64, uniform_usage);

  create_canvas_sized_textures(device, r, options.canvas_width, options.canvas_height, options.canvas_mip_levels);
  r.pipelines = create_startup_pipelines(context, {r.canvas_view, r.samplers, r.lut});
  // A cancelled build is thrown away: nothing more is made from its gaps.
  if (context.is_cancelled()) return r;
  r.overlay_uniform = make_buffer(device, "selection overlay", 16, uniform_usage);
  create_canvas_sized_groups(device, r);

  // The two small render targets start transparent, each by one pass
  // submitted on its own.
  for (std::size_t i = 1; i <= 2; ++i) {
    gpu::CommandEncoder encoder = device.create_command_encoder("clear small work");
    auto pass = encoder.begin_render_pass(
        {"clear small work", {{r.small_work_views[i], gpu::LoadOp::clear, gpu::StoreOp::store, {}}}});
    pass.end();
    queue.submit({encoder.finish()});
  }
  return r;
}

bool canvas_image_fits(std::uint32_t width, std::uint32_t height, std::uint32_t max_side) {
  return width <= max_side && height <= max_side;
}

bool canvas_image_matches(const StartupResources& r, std::uint32_t width, std::uint32_t height) {
  if (!r.canvas.is_valid()) return false;
  const gpu::Extent3d size = r.canvas.size();
  return size.width == std::max<std::uint32_t>(width, 1) && size.height == std::max<std::uint32_t>(height, 1);
}

void resize_canvas_image(gpu::Device& device, StartupResources& r, std::uint32_t width, std::uint32_t height,
                         std::uint32_t mip_levels) {
  create_canvas_sized_textures(device, r, width, height, mip_levels);
  create_canvas_sized_groups(device, r);
  CanvasDisplayPipelines& display = r.pipelines.display;
  display.linear_group = create_canvas_display_group(device, display.layout, r.canvas_view, r.samplers.linear, r.lut);
  display.nearest_group =
      create_canvas_display_group(device, display.layout, r.canvas_view, r.samplers.nearest, r.lut);
}

TileTexture create_tile_texture(gpu::Device& device) { return make_tile_texture(device, "", 256); }

}  // namespace tamsel::render
