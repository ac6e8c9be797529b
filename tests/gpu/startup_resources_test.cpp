#include "gpu/startup_resources.h"

#include <cstring>

#include "gpu_test_support.h"

namespace tamsel::gpu {
namespace {

using testing::GpuTest;

TEST(StartupResources, IdentityLutValuesAndParameters) {
  const auto texels = identity_lut_texels();
  ASSERT_EQ(texels.size(), 33u * 33u * 33u * 4u);
  // v(n) = (n * 255 + 16) / 32: 0, 8, 16, ... 247, 255.
  const std::uint8_t expected_v[] = {0, 8, 16};
  for (std::uint32_t r = 0; r < 3; ++r) EXPECT_EQ(texels[r * 4], expected_v[r]);
  EXPECT_EQ(texels[31 * 4], 247);
  EXPECT_EQ(texels[32 * 4], 255);
  // Texel (r=1, g=2, b=3): b is the layer, g the row.
  const std::size_t at = ((3u * 33u + 2u) * 33u + 1u) * 4u;
  EXPECT_EQ(texels[at], 8);
  EXPECT_EQ(texels[at + 1], 16);
  EXPECT_EQ(texels[at + 2], 24);
  EXPECT_EQ(texels[at + 3], 255);
  const auto p = identity_lut_parameters();
  EXPECT_EQ(p[0], 0.0f);
  EXPECT_FLOAT_EQ(p[1], 32.0f / 33.0f);
  EXPECT_FLOAT_EQ(p[2], 1.0f / 66.0f);
  EXPECT_EQ(p[3], 0.0f);
}

// The lookup reaches the GPU in one upload, and a shader stage can bind it.
TEST_F(GpuTest, DisplayLutAndCanvasSamplersAreCreated) {
  DisplayLut lut = create_display_lut(device_);
  ASSERT_TRUE(lut.texture.is_valid());
  ASSERT_TRUE(lut.view.is_valid());
  ASSERT_TRUE(lut.sampler.is_valid());
  ASSERT_TRUE(lut.parameters.is_valid());
  CanvasSamplers samplers = create_canvas_samplers(device_);
  EXPECT_TRUE(samplers.linear.is_valid());
  EXPECT_TRUE(samplers.nearest.is_valid());

  BindGroupLayout layout = device_.create_bind_group_layout(
      {"lut",
       {{0, ShaderStage::fragment, BindingType::texture, false, 0, TextureSampleType::filterable_float,
         TextureViewDimension::d3},
        {1, ShaderStage::fragment, BindingType::sampler},
        {2, ShaderStage::fragment, BindingType::uniform_buffer}}});
  EXPECT_TRUE(device_
                  .create_bind_group({"lut",
                                      layout,
                                      {{0, {}, 0, 0, lut.view, {}},
                                       {1, {}, 0, 0, {}, lut.sampler},
                                       {2, lut.parameters, 0, 0, {}, {}}}})
                  .is_valid());

  // Sample layer 5 at texel centres into a 33x33 target: the identity values.
  const std::uint32_t vert[] = {
#include "shaders/fullscreen.vert.spv.inc"
  };
  const std::uint32_t frag[] = {
#include "shaders/lut_probe.frag.spv.inc"
  };
  BindGroupLayout probe_layout = device_.create_bind_group_layout(
      {"probe",
       {{0, ShaderStage::fragment, BindingType::texture, false, 0, TextureSampleType::filterable_float,
         TextureViewDimension::d3},
        {1, ShaderStage::fragment, BindingType::sampler}}});
  RenderPipelineDescriptor d;
  d.layout = device_.create_pipeline_layout({"probe", {probe_layout}, 4});
  d.vertex_module = device_.create_shader_module("fullscreen", vert);
  d.fragment_module = device_.create_shader_module("probe", frag);
  d.targets = {{TextureFormat::rgba8_unorm, std::nullopt, ColorWrites::all}};
  RenderPipeline pipeline = device_.create_render_pipeline(d);
  ASSERT_TRUE(pipeline.is_valid());
  Texture target = device_.create_texture({"target",
                                           {33, 33, 1},
                                           1,
                                           TextureDimension::d2,
                                           TextureFormat::rgba8_unorm,
                                           TextureUsage::render_attachment | TextureUsage::copy_src,
                                           {}});
  CommandEncoder encoder = device_.create_command_encoder("probe");
  RenderPassEncoder pass =
      encoder.begin_render_pass({"probe", {{target.create_view(), LoadOp::clear, StoreOp::store, {}}}});
  pass.set_pipeline(pipeline);
  pass.set_bind_group(0, device_.create_bind_group(
                             {"probe", probe_layout, {{0, {}, 0, 0, lut.view, {}}, {1, {}, 0, 0, {}, lut.sampler}}}));
  const float layer = 5.0f;
  std::uint8_t layer_bytes[4];
  std::memcpy(layer_bytes, &layer, 4);
  pass.set_immediates(0, layer_bytes);
  pass.draw(3);
  pass.end();
  queue_.submit({encoder.finish()});
  const auto texels = identity_lut_texels();
  const std::vector<std::uint8_t> expected(texels.begin() + 5 * 33 * 33 * 4, texels.begin() + 6 * 33 * 33 * 4);
  EXPECT_EQ(read_texture(target, 0, {33, 33, 1}), expected);
}

}  // namespace
}  // namespace tamsel::gpu
