// The compose shaders on lavapipe against the CPU reference compositor: both
// come from one blend table, and every stored value must agree within one
// 8-bit step.

#include <array>
#include <cstring>

#include "render/bind_cache.h"
#include "render/compose_variants.h"
#include "render/pipeline_test_support.h"

namespace tamsel::render {
namespace {

using testing::bytes_of;
using testing::RenderGpuTest;

class CompositorTest : public RenderGpuTest {
 protected:
  gpu::BindGroupEntry view_entry(std::uint32_t binding, const gpu::TextureView& view) {
    gpu::BindGroupEntry e;
    e.binding = binding;
    e.texture_view = view;
    return e;
  }
};

// The path of a layer tile from the page to the tile target: a 2048 x 2048
// sRGB page cleared through its unorm view, one tile written into slot 9,
// composed with a mask over a varied backdrop by the stroke-compose pipeline
// (64 bytes of immediate data, tile uniform at a dynamic offset), read back.
TEST_F(CompositorTest, PageTileComposedIntoAnRgba16fTargetMatchesTheCpuReference) {
  StartupPipelines pipelines = build_startup_pipelines();
  constexpr std::uint32_t kPage = 2048, kTile = 256;
  constexpr std::uint32_t kSlotX = 256, kSlotY = 256;  // slot 9 of 64
  gpu::Texture page = make_texture("page", kPage, kPage, gpu::TextureFormat::rgba8_unorm_srgb,
                                   gpu::TextureUsage::render_attachment | gpu::TextureUsage::texture_binding |
                                       gpu::TextureUsage::copy_dst | gpu::TextureUsage::copy_src,
                                   {gpu::TextureFormat::rgba8_unorm});
  gpu::TextureViewDescriptor unorm;
  unorm.format = gpu::TextureFormat::rgba8_unorm;
  gpu::TextureView page_unorm = page.create_view(unorm);
  {
    gpu::CommandEncoder encoder = device_.create_command_encoder("clear page");
    auto pass = encoder.begin_render_pass(
        {"clear page", {{page_unorm, gpu::LoadOp::clear, gpu::StoreOp::store, {0.0, 0.0, 0.0, 0.0}}}});
    pass.end();
    queue_.submit({encoder.finish()});
  }
  const auto tile_pixels = testing::premultiplied_pattern(kTile * kTile, 7);
  const auto tile_bytes = testing::page_bytes(tile_pixels);
  queue_.write_texture({page, 0, {kSlotX, kSlotY, 0}}, tile_bytes, {0, kTile * 4, 0}, {kTile, kTile, 1});

  DestinationPair targets = create_tile_target_pair(device_);
  const auto backdrop = testing::premultiplied_pattern(kTile * kTile, 8);
  queue_.write_texture({targets.texture[0], 0, {}}, testing::to_half_texels(backdrop), {0, kTile * 8, 0},
                       {kTile, kTile, 1});
  gpu::Texture mask = make_texture("mask", kTile, kTile, gpu::TextureFormat::r8_unorm,
                                   gpu::TextureUsage::texture_binding | gpu::TextureUsage::copy_dst);
  const auto mask_bytes = gpu::testing::pattern(kTile * kTile, 9);
  queue_.write_texture({mask, 0, {}}, mask_bytes, {0, kTile, 0}, {kTile, kTile, 1});
  gpu::Texture spare = make_texture("spare", kTile, kTile, gpu::TextureFormat::rgba8_unorm,
                                    gpu::TextureUsage::texture_binding | gpu::TextureUsage::copy_dst);
  gpu::TextureView spare_view = spare.create_view();

  // Two 256-byte uniform slots; the draw reads the second, whose tile sits
  // at canvas (512, 768).
  gpu::Buffer uniform =
      device_.create_buffer({"tile uniforms", 512, gpu::BufferUsage::uniform | gpu::BufferUsage::copy_dst});
  const std::int32_t wrong[4] = {-1, -1, -1, -1};
  const std::int32_t origin[4] = {512, 768, 0, 0};
  queue_.write_buffer(uniform, 0, bytes_of(wrong));
  queue_.write_buffer(uniform, 256, bytes_of(origin));

  gpu::BindGroupDescriptor d;
  d.label = "stroke compose";
  d.layout = pipelines.layouts.stroke_compose;
  d.entries = {view_entry(0, targets.view[0]), view_entry(1, page_unorm), {}, {},
               view_entry(4, spare_view),      view_entry(5, mask.create_view()), view_entry(6, spare_view),
               view_entry(7, spare_view),      view_entry(8, spare_view)};
  d.entries[2].binding = 2;
  d.entries[2].sampler = samplers_.nearest;
  d.entries[3].binding = 3;
  d.entries[3].buffer = uniform;
  d.entries[3].size = 64;
  gpu::BindGroup group = device_.create_bind_group(d);
  ASSERT_TRUE(group.is_valid());

  TileDrawImmediates immediates;
  immediates.source_origin[0] = kSlotX;
  immediates.source_origin[1] = kSlotY;
  immediates.mode = static_cast<std::int32_t>(BlendMode::overlay);
  immediates.flags = kTileDrawMask;
  immediates.opacity = 0.8f;
  {
    gpu::CommandEncoder encoder = device_.create_command_encoder("compose");
    auto pass = encoder.begin_render_pass(
        {"compose", {{targets.view[1], gpu::LoadOp::load, gpu::StoreOp::store, {}}}});
    pass.set_pipeline(pipelines.pipeline(8));
    const std::uint32_t offsets[] = {256};
    pass.set_bind_group(0, group, offsets);
    const auto imm = bytes_of(immediates);
    pass.set_immediates(0, imm);
    pass.draw(3, 1);
    pass.end();
    queue_.submit({encoder.finish()});
  }
  const auto gpu_result = read_rgba16f(targets.texture[1], kTile, kTile);

  // The backdrop as the target holds it (half precision).
  auto expected = testing::from_half_texels(testing::to_half_texels(backdrop));
  ReferenceCompose compose;
  compose.page = tile_bytes;
  compose.page_width = kTile;
  compose.mask = mask_bytes;
  compose.opacity = 0.8f;
  compose.mode = BlendMode::overlay;
  compose.canvas_x = 512;
  compose.canvas_y = 768;
  compose_tile_reference(expected, kTile, kTile, compose);
  std::size_t where = 0;
  EXPECT_LE(testing::max_byte_difference(gpu_result, expected, &where), 1) << "pixel " << where;

  // The rest of the page stayed clear: the neighbouring slot reads as zero.
  const auto neighbour = read_texture(page, 0, {kTile, 1, 1}, {kSlotX + kTile, kSlotY, 0});
  EXPECT_EQ(neighbour, std::vector<std::uint8_t>(kTile * 4, 0));
}

// Every blend mode, drawn through the bind cache with the layer-tile compose
// pipeline on a small canvas, against the CPU reference: by the generic
// pipeline, and by the mode's own form, given a wrong mode in its immediates
// (its fixed mode must win, or the form was not built with its constants).
TEST_F(CompositorTest, EveryBlendModeMatchesTheCpuReferenceOnASmallCanvas) {
  StartupPipelines pipelines = build_startup_pipelines();
  constexpr std::uint32_t kSide = 48;
  const auto source_pixels = testing::premultiplied_pattern(kSide * kSide, 31);
  const auto source_bytes = testing::page_bytes(source_pixels);
  gpu::Texture source = make_texture("source", kSide, kSide, gpu::TextureFormat::rgba8_unorm_srgb,
                                     gpu::TextureUsage::texture_binding | gpu::TextureUsage::copy_dst,
                                     {gpu::TextureFormat::rgba8_unorm});
  queue_.write_texture({source, 0, {}}, source_bytes, {0, kSide * 4, 0}, {kSide, kSide, 1});
  gpu::TextureViewDescriptor unorm;
  unorm.format = gpu::TextureFormat::rgba8_unorm;
  gpu::TextureView source_view = source.create_view(unorm);
  const auto backdrop = testing::from_half_texels(
      testing::to_half_texels(testing::premultiplied_pattern(kSide * kSide, 32)));
  const auto backdrop_texels = testing::to_half_texels(backdrop);
  gpu::Texture blank = make_texture("blank", kSide, kSide, gpu::TextureFormat::rgba8_unorm,
                                    gpu::TextureUsage::texture_binding | gpu::TextureUsage::copy_dst);
  // Binding 3: the sRGB decoding table of the stored bytes.
  std::array<float, 256> table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = srgb_byte_to_linear(static_cast<std::uint8_t>(i));
  gpu::Buffer uniform =
      device_.create_buffer({"srgb table", sizeof(table), gpu::BufferUsage::uniform | gpu::BufferUsage::copy_dst});
  queue_.write_buffer(uniform, 0, bytes_of(table));
  DestinationPair targets = create_tile_target_pair(device_, kSide);
  BindCache cache;
  ComposeVariants variants(device_, pipelines.layouts.compose, pipelines.layouts.stroke_compose);

  for (const bool fixed : {false, true})
  for (int code = 0; code < kBlendModeCount; ++code) {
    const BlendMode mode = *blend_mode_from_code(code);
    SCOPED_TRACE(std::string(blend_mode_name(mode)) + (fixed ? " (own form)" : " (generic)"));
    const gpu::RenderPipeline& pipeline =
        fixed ? variants.pipeline(nullptr, code, 0, pipelines.pipeline(1)) : pipelines.pipeline(1);
    queue_.write_texture({targets.texture[0], 0, {}}, backdrop_texels, {0, kSide * 8, 0}, {kSide, kSide, 1});
    TileDrawImmediates immediates;
    immediates.mode = fixed ? (code + 1) % kBlendModeCount : code;
    immediates.opacity = code % 2 == 0 ? 1.0f : 0.7f;
    immediates.canvas_origin[0] = 96;
    immediates.canvas_origin[1] = 32;
    gpu::CommandEncoder encoder = device_.create_command_encoder("mode");
    const std::uint32_t slot = draw_layer_tile_with_bind_cache(
        encoder, device_, pipeline, pipelines.layouts.compose, samplers_.nearest, cache,
        {0, 0, 0, 0}, targets, 0, source_view, blank.create_view(), blank.create_view(), uniform, immediates);
    ASSERT_EQ(slot, 1u);
    queue_.submit({encoder.finish()});
    const auto gpu_result = read_rgba16f(targets.texture[1], kSide, kSide);

    auto expected = backdrop;
    ReferenceCompose compose;
    compose.page = source_bytes;
    compose.page_width = kSide;
    compose.opacity = immediates.opacity;
    compose.mode = mode;
    compose.canvas_x = 96;
    compose.canvas_y = 32;
    compose_tile_reference(expected, kSide, kSide, compose);
    std::size_t where = 0;
    EXPECT_LE(testing::max_byte_difference(gpu_result, expected, &where), 1)
        << "pixel " << where << ": gpu " << gpu_result[where].r << " " << gpu_result[where].g << " "
        << gpu_result[where].b << " " << gpu_result[where].a << ", cpu " << expected[where].r << " "
        << expected[where].g << " " << expected[where].b << " " << expected[where].a << ", backdrop "
        << backdrop[where].r << " " << backdrop[where].g << " " << backdrop[where].b << " " << backdrop[where].a
        << ", source " << int{source_bytes[where * 4]} << " " << int{source_bytes[where * 4 + 1]} << " "
        << int{source_bytes[where * 4 + 2]} << " " << int{source_bytes[where * 4 + 3]};
  }
  EXPECT_EQ(variants.size(), std::size_t(kBlendModeCount));
}

}  // namespace
}  // namespace tamsel::render
