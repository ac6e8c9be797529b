#include "render/startup_resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "render/pipeline_test_support.h"

namespace tamsel::render {
namespace {

using testing::RenderGpuTest;

class StartupPipelinesTest : public RenderGpuTest {};

// Every pipeline of the start-up table, the display pipelines and the two
// preview pipelines build on the device with no validation message (the
// fixture fails the test on any).
TEST_F(StartupPipelinesTest, EveryPipelineIsCreatedWithoutAValidationMessage) {
  const StartupPipelines p = build_startup_pipelines();
  for (std::size_t n = 1; n <= kStartupPipelineCount; ++n) {
    EXPECT_TRUE(p.pipeline(n).is_valid()) << "pipeline " << n;
  }
  EXPECT_TRUE(p.display.background.is_valid());
  EXPECT_TRUE(p.display.canvas.is_valid());
  EXPECT_TRUE(p.display.background_group.is_valid());
  EXPECT_TRUE(p.display.linear_group.is_valid());
  EXPECT_TRUE(p.display.nearest_group.is_valid());
  EXPECT_EQ(p.display.display_uniform.size(), 96u);
  EXPECT_TRUE(p.uniform.pipeline.is_valid());
  EXPECT_EQ(p.uniform.uniform.size(), 16u);
  EXPECT_TRUE(p.uniform_alt.pipeline.is_valid());
  EXPECT_EQ(p.uniform_alt.uniform.size(), 32u);
  EXPECT_TRUE(p.pipeline(12).impl() == p.display.canvas.impl());
}

// The stroke preview groups bind the preview targets before any stroke.
TEST_F(StartupPipelinesTest, StrokePreviewGroupsExistWithoutAStroke) {
  const StartupPipelines p = build_startup_pipelines();
  StrokePreviewInputs inputs;
  inputs.canvas_view = canvas_.create_view();
  inputs.canvas_sampler_linear = samplers_.linear;
  inputs.alt_uniform = p.uniform_alt.uniform;
  inputs.alt_layout = p.uniform_alt.layout;
  inputs.lut = lut_;
  inputs.second_layout = p.layouts.tile_draw;
  inputs.second_sampler = samplers_.nearest;
  inputs.second_uniform =
      device_.create_buffer({"dirty uniforms", 16384, gpu::BufferUsage::uniform | gpu::BufferUsage::copy_dst});
  inputs.record_view = canvas_.create_view();
  inputs.extra_view = canvas_.create_view();
  const StrokePreviewResources resources = create_stroke_preview_resources(context_, inputs);
  EXPECT_TRUE(resources.first_group.is_valid());
  EXPECT_TRUE(resources.second_group.is_valid());
  for (const auto& view : resources.targets.view) EXPECT_TRUE(view.is_valid());
  EXPECT_EQ(resources.targets.texture[0].size().width, 2048u);
}

TEST(CanvasDisplayGroup, NearestFromZoomTwoOn) {
  EXPECT_FALSE(canvas_display_uses_nearest(1.999));
  EXPECT_TRUE(canvas_display_uses_nearest(2.0));
  EXPECT_TRUE(canvas_display_uses_nearest(8.0));
  EXPECT_FALSE(canvas_display_uses_nearest(std::nan("")));
}

TEST(InitialCanvasView, SquareCentredInTheAreaLeftByThePanels) {
  const InitialCanvasView v = initial_canvas_view(1600, 1000, 1.0);
  // Area: 1600 - 56 - 304 = 1240 wide, 1000 - 64 - 28 = 908 high.
  EXPECT_FLOAT_EQ(v.area_x, 56.0f);
  EXPECT_FLOAT_EQ(v.area_y, 64.0f);
  EXPECT_FLOAT_EQ(v.area_width, 1240.0f);
  EXPECT_FLOAT_EQ(v.area_height, 908.0f);
  EXPECT_FLOAT_EQ(v.side, 0.96f * 908.0f);
  EXPECT_NEAR(v.square_x, 56.0f + (1240.0f - 871.68f) / 2.0f, 1e-3f);
  EXPECT_NEAR(v.square_y, 64.0f + (908.0f - 871.68f) / 2.0f, 1e-3f);
  EXPECT_FLOAT_EQ(v.square_rel_width, 871.68f / 1600.0f);
  EXPECT_FLOAT_EQ(v.area_rel_height, 908.0f / 1000.0f);
  // Lower left, lower right, upper right, upper left; NDC y up.
  EXPECT_EQ(v.quad[0].uv[0], 0.0f);
  EXPECT_EQ(v.quad[0].uv[1], 1.0f);
  EXPECT_EQ(v.quad[2].uv[0], 1.0f);
  EXPECT_EQ(v.quad[2].uv[1], 0.0f);
  EXPECT_LT(v.quad[0].position[1], v.quad[3].position[1]);
  EXPECT_LT(v.quad[0].position[0], v.quad[1].position[0]);
  EXPECT_NEAR(v.quad[0].position[0], v.square_x / 1600.0f * 2.0f - 1.0f, 1e-6f);
  EXPECT_NEAR(v.quad[3].position[1], 1.0f - v.square_y / 1000.0f * 2.0f, 1e-6f);
}

TEST(InitialCanvasView, TinyWindowsAndScaleFactors) {
  const InitialCanvasView tiny = initial_canvas_view(1, 1, 1.0);
  EXPECT_FLOAT_EQ(tiny.area_width, 1.0f);
  EXPECT_FLOAT_EQ(tiny.area_height, 1.0f);
  EXPECT_FLOAT_EQ(tiny.side, 0.96f);
  const InitialCanvasView zero = initial_canvas_view(0, 0, 1.0);
  EXPECT_FLOAT_EQ(zero.side, 0.96f);
  EXPECT_TRUE(std::isfinite(zero.quad[0].position[0]));

  const InitialCanvasView doubled = initial_canvas_view(3000, 2000, 2.0);
  EXPECT_FLOAT_EQ(doubled.area_x, 112.0f);
  EXPECT_FLOAT_EQ(doubled.area_y, 128.0f);
  EXPECT_FLOAT_EQ(doubled.area_width, 3000.0f - 112.0f - 608.0f);
  EXPECT_FLOAT_EQ(doubled.area_height, 2000.0f - 128.0f - 56.0f);
  // A scale factor that is not a positive number counts as 1.
  EXPECT_FLOAT_EQ(initial_canvas_view(1600, 1000, std::nan("")).area_width, 1240.0f);
  EXPECT_EQ(kCanvasQuadIndices, (std::array<std::uint16_t, 6>{0, 1, 2, 0, 2, 3}));
}

}  // namespace
}  // namespace tamsel::render

namespace tamsel::render {
namespace {

// The whole start-up set on a small canvas: every object is valid and
// nothing (the clears and uploads included) draws a validation message.
TEST_F(StartupPipelinesTest, StartupResourcesAreCreatedWithoutAValidationMessage) {
  StartupResourceOptions options;
  options.canvas_width = 256;
  options.canvas_height = 128;
  options.window_width = 1600;
  options.window_height = 1000;
  const StartupResources r = create_startup_resources(context_, options);
  EXPECT_EQ(r.canvas.mip_level_count(), 5u);
  ASSERT_EQ(r.canvas_level_views.size(), 5u);
  EXPECT_EQ(r.canvas_mip_groups.size(), 4u);
  EXPECT_TRUE(r.pipelines.mipmap.is_valid());
  ASSERT_EQ(r.canvas_level_dirty.size(), 4u);
  for (const auto& flags : r.canvas_level_dirty) EXPECT_EQ(flags, std::vector<std::uint8_t>(64, 1));
  for (std::size_t n = 1; n <= kStartupPipelineCount; ++n) EXPECT_TRUE(r.pipelines.pipeline(n).is_valid()) << n;
  EXPECT_TRUE(r.overlay_group.is_valid());
  EXPECT_TRUE(r.brush_preview_group.is_valid());
  EXPECT_EQ(r.work[0].texture.size().width, 768u);
  EXPECT_EQ(r.canvas_mask.size().height, 128u);
  EXPECT_EQ(r.dynamic_uniforms[1].size(), 16384u);

  const TileTexture tile = create_tile_texture(context_.device);
  EXPECT_TRUE(tile.view.is_valid());
  EXPECT_EQ(tile.texture.size().width, 256u);
  EXPECT_EQ(tile.texture.size().height, 256u);
  EXPECT_EQ(tile.texture.format(), gpu::TextureFormat::rgba16_float);
  EXPECT_EQ(tile.texture.usage(), gpu::TextureUsage::copy_src | gpu::TextureUsage::copy_dst |
                                      gpu::TextureUsage::texture_binding | gpu::TextureUsage::render_attachment);

  // A too-deep mip chain for a tiny canvas is cut to what the canvas has.
  StartupResourceOptions tiny = options;
  tiny.canvas_width = 4;
  tiny.canvas_height = 2;
  EXPECT_EQ(create_startup_resources(context_, tiny).canvas.mip_level_count(), 3u);

}

}  // namespace
}  // namespace tamsel::render

namespace tamsel::render {
namespace {

// After a canvas change the seven groups are replaced, and the display group
// samples the new canvas, never the old one.
TEST_F(StartupPipelinesTest, RebuiltCanvasGroupsShowTheNewCanvas) {
  StartupResourceOptions options;
  options.canvas_width = 64;
  options.canvas_height = 64;
  const StartupResources r = create_startup_resources(context_, options);
  CanvasBindGroupInputs inputs;
  inputs.canvas = r.canvas;
  inputs.level_views = r.canvas_level_views;
  inputs.samplers = r.samplers;
  inputs.lut = r.lut;
  inputs.display_layout = r.pipelines.display.layout;
  inputs.uniform_layout = r.pipelines.uniform.layout;
  inputs.uniform_texture_2 = r.large_r8_view;
  inputs.uniform_texture_4 = r.large_rgba_view;
  inputs.uniform_buffer = r.pipelines.uniform.uniform;
  inputs.alt_layout = r.pipelines.uniform_alt.layout;
  inputs.alt_buffer = r.pipelines.uniform_alt.uniform;
  inputs.sampled_uniform_layout = r.pipelines.layouts.overlay;
  inputs.canvas_sized_view = r.canvas_mask_view;
  inputs.group5_buffer = r.uniforms_32[0];
  inputs.group7_buffer = r.uniforms_32[1];
  inputs.stroke.second_layout = r.pipelines.layouts.tile_draw;
  inputs.stroke.second_uniform = r.dynamic_uniforms[1];
  inputs.stroke.record_view = r.small_work_views[3];
  inputs.stroke.extra_view = r.small_work_views[3];
  inputs.stroke_targets = create_stroke_preview_targets(device_, 64);
  CanvasBindGroups groups;
  rebuild_canvas_bind_groups(device_, inputs, groups);
  const std::uint64_t old_linear = groups.display_linear.id();

  // A new canvas of one colour.
  constexpr std::uint32_t kSide = 32;
  gpu::Texture canvas = make_texture("new canvas", kSide, kSide, gpu::TextureFormat::rgba8_unorm_srgb,
                                     gpu::TextureUsage::texture_binding | gpu::TextureUsage::copy_dst);
  std::vector<std::uint8_t> texels(kSide * kSide * 4);
  for (std::size_t i = 0; i < texels.size(); i += 4) {
    texels[i] = 200;
    texels[i + 1] = 100;
    texels[i + 2] = 50;
    texels[i + 3] = 255;
  }
  queue_.write_texture({canvas, 0, {}}, texels, {0, kSide * 4, 0}, {kSide, kSide, 1});
  inputs.canvas = canvas;
  inputs.level_views = {canvas.create_view()};
  rebuild_canvas_bind_groups(device_, inputs, groups);
  for (const auto* g : {&groups.display_linear, &groups.display_nearest, &groups.uniform_group, &groups.alt_group,
                        &groups.canvas_sized_first, &groups.stroke_preview_second, &groups.canvas_sized_second}) {
    EXPECT_TRUE(g->is_valid());
  }
  EXPECT_NE(groups.display_linear.id(), old_linear);

  // The canvas pipeline draws the quad over a whole surface-format target.
  gpu::Texture target = make_texture("surface", kSide, kSide, context_.surface_format,
                                     gpu::TextureUsage::render_attachment | gpu::TextureUsage::copy_src);
  gpu::Buffer quad = device_.create_buffer({"quad", 64, gpu::BufferUsage::vertex | gpu::BufferUsage::copy_dst});
  const std::array<QuadVertex, 4> vertices = {{{{-1, -1}, {0, 1}}, {{1, -1}, {1, 1}}, {{1, 1}, {1, 0}}, {{-1, 1}, {0, 0}}}};
  queue_.write_buffer(quad, 0, {reinterpret_cast<const std::uint8_t*>(vertices.data()), 64});
  gpu::Buffer indices = device_.create_buffer({"indices", 12, gpu::BufferUsage::index | gpu::BufferUsage::copy_dst});
  queue_.write_buffer(indices, 0, {reinterpret_cast<const std::uint8_t*>(kCanvasQuadIndices.data()), 12});
  gpu::CommandEncoder encoder = device_.create_command_encoder("display");
  auto pass = encoder.begin_render_pass(
      {"display", {{target.create_view(), gpu::LoadOp::clear, gpu::StoreOp::store, {0, 0, 0, 0}}}});
  pass.set_pipeline(r.pipelines.pipeline(12));
  pass.set_bind_group(0, groups.display_linear);
  pass.set_vertex_buffer(0, quad);
  pass.set_index_buffer(indices, gpu::IndexFormat::uint16);
  pass.draw_indexed(6);
  pass.end();
  queue_.submit({encoder.finish()});
  const auto out = read_texture(target, 0, {kSide, kSide, 1});
  ASSERT_EQ(out.size(), texels.size());
  int worst = 0;
  for (std::size_t i = 0; i < out.size(); i += 4) {  // BGRA
    worst = std::max({worst, std::abs(out[i] - 50), std::abs(out[i + 1] - 100), std::abs(out[i + 2] - 200),
                      std::abs(out[i + 3] - 255)});
  }
  // Within a few steps: the device's sRGB decoding and the lookup's
  // interpolation both round; the old (empty) canvas would give 0.
  EXPECT_LE(worst, 6);
}

}  // namespace
}  // namespace tamsel::render

namespace tamsel::render {
namespace {

// The canvas mip chain: each level is the 2x2 mean of the level above in
// linear light, so a chain built in sRGB bytes (too dark) or from the wrong
// level shows up here.
TEST_F(StartupPipelinesTest, MipChainAveragesEachLevelInLinearLight) {
  const StartupPipelines p = build_startup_pipelines();
  constexpr std::uint32_t kSide = 16;
  constexpr std::uint32_t kLevels = 3;
  gpu::Texture canvas = device_.create_texture(
      {"mip canvas",
       {kSide, kSide, 1},
       kLevels,
       gpu::TextureDimension::d2,
       gpu::TextureFormat::rgba8_unorm_srgb,
       gpu::TextureUsage::copy_src | gpu::TextureUsage::copy_dst | gpu::TextureUsage::texture_binding |
           gpu::TextureUsage::render_attachment,
       {}});
  const MipmapViews mips = build_mipmap_views(device_, canvas, kLevels, p.layouts.placement);
  ASSERT_EQ(mips.levels.size(), kLevels);
  ASSERT_EQ(mips.groups.size(), kLevels - 1);

  // Opaque texels; black and white side by side give the linear mean 0.5
  // (188 in sRGB), far from the byte mean 128.
  std::vector<std::uint8_t> top = gpu::testing::pattern(kSide * kSide * 4, 7);
  for (std::size_t i = 3; i < top.size(); i += 4) top[i] = 255;
  for (std::size_t c = 0; c < 3; ++c) {
    top[c] = 0;
    top[4 + c] = 255;
    top[kSide * 4 + c] = 0;
    top[kSide * 4 + 4 + c] = 255;
  }
  queue_.write_texture({canvas, 0, {}}, top, {0, kSide * 4, 0}, {kSide, kSide, 1});
  gpu::CommandEncoder encoder = device_.create_command_encoder("mips");
  encode_mip_chain(encoder, p.mipmap, mips);
  queue_.submit({encoder.finish()});

  std::vector<std::uint8_t> above = top;
  for (std::uint32_t level = 1; level < kLevels; ++level) {
    const std::uint32_t side = kSide >> level;
    const std::vector<std::uint8_t> got = read_texture(canvas, level, {side, side, 1});
    ASSERT_EQ(got.size(), std::size_t{side} * side * 4);
    int worst = 0;
    for (std::uint32_t y = 0; y < side; ++y) {
      for (std::uint32_t x = 0; x < side; ++x) {
        for (int c = 0; c < 4; ++c) {
          float sum = 0.0f;
          for (std::uint32_t dy = 0; dy < 2; ++dy) {
            for (std::uint32_t dx = 0; dx < 2; ++dx) {
              const std::uint8_t b = above[((2 * y + dy) * (side * 2) + 2 * x + dx) * 4 + c];
              sum += c == 3 ? b / 255.0f : srgb_to_linear(b / 255.0f);
            }
          }
          const float mean = sum / 4.0f;
          const float want = (c == 3 ? mean : linear_to_srgb(mean)) * 255.0f;
          worst = std::max(worst, static_cast<int>(std::lround(std::fabs(want - got[(y * side + x) * 4 + c]))));
        }
      }
    }
    EXPECT_LE(worst, 1) << "level " << level;
    if (level == 1) {
      EXPECT_NEAR(got[0], 188, 1);
    }
    above = got;
  }
}

}  // namespace
}  // namespace tamsel::render
