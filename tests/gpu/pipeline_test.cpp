#include <cmath>
#include <cstring>

#include "gpu_test_support.h"

namespace tamsel::gpu {
namespace {

using testing::GpuTest;
using testing::pattern;

const std::uint32_t kFullscreenVert[] = {
#include "shaders/fullscreen.vert.spv.inc"
};
const std::uint32_t kTexturedFrag[] = {
#include "shaders/textured.frag.spv.inc"
};
const std::uint32_t kQuadVert[] = {
#include "shaders/quad.vert.spv.inc"
};
const std::uint32_t kSolidFrag[] = {
#include "shaders/solid.frag.spv.inc"
};

float half_to_float(std::uint16_t h) {
  const int exponent = (h >> 10) & 0x1F;
  const int mantissa = h & 0x3FF;
  float value;
  if (exponent == 0) {
    value = std::ldexp(static_cast<float>(mantissa), -24);
  } else if (exponent == 31) {
    value = mantissa ? NAN : INFINITY;
  } else {
    value = std::ldexp(static_cast<float>(mantissa + 1024), exponent - 25);
  }
  return (h & 0x8000) ? -value : value;
}

std::vector<std::uint8_t> floats_as_bytes(std::initializer_list<float> values) {
  std::vector<std::uint8_t> out(values.size() * 4);
  std::memcpy(out.data(), values.begin(), out.size());
  return out;
}

class PipelineTest : public GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    if (HasFatalFailure()) return;
    textured_layout_ = device_.create_bind_group_layout(
        {"textured",
         {{0, ShaderStage::fragment, BindingType::texture},
          {1, ShaderStage::fragment, BindingType::sampler},
          {2, ShaderStage::fragment, BindingType::uniform_buffer, true, 16}}});
    textured_pipeline_layout_ = device_.create_pipeline_layout({"textured", {textured_layout_}, 64});
    fullscreen_ = device_.create_shader_module("fullscreen", kFullscreenVert);
    textured_ = device_.create_shader_module("textured", kTexturedFrag);
    ASSERT_TRUE(textured_pipeline_layout_.is_valid());
    ASSERT_TRUE(fullscreen_.is_valid());
    ASSERT_TRUE(textured_.is_valid());
  }

  RenderPipeline textured_pipeline(TextureFormat target) {
    RenderPipelineDescriptor d;
    d.label = "textured";
    d.layout = textured_pipeline_layout_;
    d.vertex_module = fullscreen_;
    d.fragment_module = textured_;
    d.targets = {{target, std::nullopt, ColorWrites::all}};
    return device_.create_render_pipeline(d);
  }

  BindGroupLayout textured_layout_;
  PipelineLayout textured_pipeline_layout_;
  ShaderModule fullscreen_;
  ShaderModule textured_;
};

// A sampled texture times 64 bytes of immediate data times a uniform read at a
// dynamic offset, drawn into an RGBA16F target: every pixel matches the CPU
// product, and texel (x, y) lands on pixel (x, y) (y is not flipped).
TEST_F(PipelineTest, TexturedDrawWithImmediatesAndDynamicOffsetMatchesTheCpu) {
  constexpr std::uint32_t kSide = 64;
  Texture source = device_.create_texture({"source",
                                           {kSide, kSide, 1},
                                           1,
                                           TextureDimension::d2,
                                           TextureFormat::rgba8_unorm,
                                           TextureUsage::texture_binding | TextureUsage::copy_dst,
                                           {}});
  const auto texels = pattern(kSide * kSide * 4, 21);
  queue_.write_texture({source, 0, {}}, texels, {0, kSide * 4, 0}, {kSide, kSide, 1});
  Texture target = device_.create_texture({"target",
                                           {kSide, kSide, 1},
                                           1,
                                           TextureDimension::d2,
                                           TextureFormat::rgba16_float,
                                           TextureUsage::render_attachment | TextureUsage::copy_src,
                                           {}});
  // Two tint slots 256 bytes apart; the draw reads the second.
  Buffer tints = device_.create_buffer({"tints", 512, BufferUsage::uniform | BufferUsage::copy_dst});
  queue_.write_buffer(tints, 0, floats_as_bytes({9, 9, 9, 9}));
  queue_.write_buffer(tints, 256, floats_as_bytes({1.0f, 1.0f, 0.5f, 1.0f}));
  Sampler nearest = device_.create_sampler({});
  BindGroup group = device_.create_bind_group({"textured",
                                               textured_layout_,
                                               {{0, {}, 0, 0, source.create_view(), {}},
                                                {1, {}, 0, 0, {}, nearest},
                                                {2, tints, 0, 16, {}, {}}}});
  ASSERT_TRUE(group.is_valid());
  RenderPipeline pipeline = textured_pipeline(TextureFormat::rgba16_float);
  ASSERT_TRUE(pipeline.is_valid());

  auto immediates = floats_as_bytes({1.0f, 0.5f, 1.0f, 1.0f});
  immediates.resize(64, 0);
  CommandEncoder encoder = device_.create_command_encoder("draw");
  RenderPassEncoder pass =
      encoder.begin_render_pass({"draw", {{target.create_view(), LoadOp::clear, StoreOp::store, {}}}});
  pass.set_pipeline(pipeline);
  const std::uint32_t offsets[] = {256};
  pass.set_bind_group(0, group, offsets);
  pass.set_immediates(0, immediates);
  pass.draw(3);
  pass.end();
  queue_.submit({encoder.finish()});

  const auto pixels = read_texture(target, 0, {kSide, kSide, 1});
  ASSERT_EQ(pixels.size(), std::size_t{kSide} * kSide * 8);
  const float factors[4] = {1.0f, 0.5f, 0.5f, 1.0f};
  int mismatches = 0;
  for (std::size_t i = 0; i < std::size_t{kSide} * kSide * 4; ++i) {
    std::uint16_t h;
    std::memcpy(&h, &pixels[i * 2], 2);
    const float expected = texels[i] / 255.0f * factors[i % 4];
    if (std::fabs(half_to_float(h) - expected) > 1.0f / 255.0f && ++mismatches < 5) {
      ADD_FAILURE() << "channel " << i << ": " << half_to_float(h) << " vs " << expected;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// Vertex and index buffers, premultiplied blending and a scissor: only the
// quad's half inside the scissor changes, blended over the clear colour.
TEST_F(PipelineTest, IndexedQuadBlendsInsideTheScissorOnly) {
  constexpr std::uint32_t kSide = 32;
  Texture target = device_.create_texture({"target",
                                           {kSide, kSide, 1},
                                           1,
                                           TextureDimension::d2,
                                           TextureFormat::rgba8_unorm,
                                           TextureUsage::render_attachment | TextureUsage::copy_src,
                                           {}});
  // The left half of the target in NDC (y up), as two triangles.
  const auto vertices = floats_as_bytes({-1, -1, 0, 1, 0, -1, 1, 1, 0, 1, 1, 0, -1, 1, 0, 0});
  Buffer vbuf = device_.create_buffer({"quad", 64, BufferUsage::vertex | BufferUsage::copy_dst});
  queue_.write_buffer(vbuf, 0, vertices);
  const std::uint16_t indices[] = {0, 1, 2, 0, 2, 3};
  Buffer ibuf = device_.create_buffer({"indices", 12, BufferUsage::index | BufferUsage::copy_dst});
  queue_.write_buffer(ibuf, 0, std::span(reinterpret_cast<const std::uint8_t*>(indices), 12));

  PipelineLayout layout = device_.create_pipeline_layout({"solid", {}, 16});
  RenderPipelineDescriptor d;
  d.label = "premultiplied";
  d.layout = layout;
  d.vertex_module = device_.create_shader_module("quad", kQuadVert);
  d.fragment_module = device_.create_shader_module("solid", kSolidFrag);
  d.buffers = {{16, false, {{VertexFormat::float32x2, 0, 0}, {VertexFormat::float32x2, 8, 1}}}};
  const BlendComponent over{BlendFactor::one, BlendFactor::one_minus_src_alpha, BlendOperation::add};
  d.targets = {{TextureFormat::rgba8_unorm, BlendState{over, over}, ColorWrites::all}};
  RenderPipeline pipeline = device_.create_render_pipeline(d);
  ASSERT_TRUE(pipeline.is_valid());

  CommandEncoder encoder = device_.create_command_encoder("quad");
  RenderPassEncoder pass = encoder.begin_render_pass(
      {"quad", {{target.create_view(), LoadOp::clear, StoreOp::store, {0.0, 0.0, 1.0, 1.0}}}});
  pass.set_pipeline(pipeline);
  pass.set_vertex_buffer(0, vbuf);
  pass.set_index_buffer(ibuf, IndexFormat::uint16);
  pass.set_immediates(0, floats_as_bytes({0.5f, 0.0f, 0.0f, 0.5f}));
  pass.set_scissor_rect(0, 0, kSide, 16);
  pass.draw_indexed(6);
  pass.end();
  queue_.submit({encoder.finish()});

  const auto pixels = read_texture(target, 0, {kSide, kSide, 1});
  const auto at = [&](std::uint32_t x, std::uint32_t y) {
    const std::size_t i = (std::size_t{y} * kSide + x) * 4;
    return std::vector<int>{pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
  };
  const std::vector<int> blended{128, 0, 128, 255};
  const std::vector<int> clear{0, 0, 255, 255};
  for (auto [x, y, expected] : {std::tuple{0u, 0u, blended}, std::tuple{15u, 15u, blended},
                                std::tuple{16u, 0u, clear}, std::tuple{0u, 16u, clear}, std::tuple{31u, 31u, clear}}) {
    const auto got = at(x, y);
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(got[c], expected[c], 1) << x << "," << y << " channel " << c;
  }
}

// Bind groups that bind the same resources under the same layout share one
// descriptor set; any different resource or range makes a new one.
TEST_F(PipelineTest, IdenticalBindGroupsShareOneDescriptorSet) {
  Texture t = device_.create_texture({"t", {4, 4, 1}, 1, TextureDimension::d2, TextureFormat::rgba8_unorm,
                                      TextureUsage::texture_binding, {}});
  TextureView view = t.create_view();
  Buffer tints = device_.create_buffer({"tints", 512, BufferUsage::uniform});
  Sampler a = device_.create_sampler({});
  Sampler b = device_.create_sampler({});
  const auto make = [&](const Sampler& s, std::uint64_t offset) {
    return device_.create_bind_group(
        {"g", textured_layout_, {{0, {}, 0, 0, view, {}}, {1, {}, 0, 0, {}, s}, {2, tints, offset, 16, {}, {}}}});
  };
  BindGroup first = make(a, 0);
  ASSERT_TRUE(first.is_valid());
  EXPECT_EQ(make(a, 0).id(), first.id());
  EXPECT_NE(make(b, 0).id(), first.id());
  EXPECT_NE(make(a, 256).id(), first.id());
  const std::uint64_t old_id = first.id();
  first = BindGroup();
  EXPECT_NE(make(a, 0).id(), old_id);  // the old group is gone: a fresh one
}

TEST_F(PipelineTest, RefusedPipelinesGroupsAndDrawsAreReported) {
  Texture sampled = device_.create_texture({"sampled",
                                            {16, 16, 1},
                                            1,
                                            TextureDimension::d2,
                                            TextureFormat::rgba8_unorm,
                                            TextureUsage::texture_binding | TextureUsage::render_attachment,
                                            {}});
  Texture unsampled = device_.create_texture({"unsampled",
                                              {16, 16, 1},
                                              1,
                                              TextureDimension::d2,
                                              TextureFormat::rgba8_unorm,
                                              TextureUsage::render_attachment,
                                              {}});
  Buffer tints = device_.create_buffer({"tints", 512, BufferUsage::uniform});
  Sampler sampler = device_.create_sampler({});
  const auto group_for = [&](const Texture& t) {
    return device_.create_bind_group({"g",
                                      textured_layout_,
                                      {{0, {}, 0, 0, t.create_view(), {}},
                                       {1, {}, 0, 0, {}, sampler},
                                       {2, tints, 0, 16, {}, {}}}});
  };

  // Creation-time refusals.
  const std::uint32_t garbage[] = {1, 2, 3, 4, 5, 6};
  EXPECT_FALSE(device_.create_shader_module("garbage", garbage).is_valid());
  expect_one_error(ErrorType::validation, "not a SPIR-V module");
  RenderPipelineDescriptor wrong_entry;
  wrong_entry.layout = textured_pipeline_layout_;
  wrong_entry.vertex_module = fullscreen_;
  wrong_entry.vertex_entry_point = "vs_main";
  wrong_entry.fragment_module = textured_;
  wrong_entry.targets = {{TextureFormat::rgba8_unorm, std::nullopt, ColorWrites::all}};
  EXPECT_FALSE(device_.create_render_pipeline(wrong_entry).is_valid());
  expect_one_error(ErrorType::validation, "\"vs_main\" is not in the module");
  RenderPipelineDescriptor twice_constant = wrong_entry;
  twice_constant.vertex_entry_point = "main";
  twice_constant.fragment_constants = {{0, 1}, {0, 2}};
  EXPECT_FALSE(device_.create_render_pipeline(twice_constant).is_valid());
  expect_one_error(ErrorType::validation, "constant id is given twice");
  EXPECT_FALSE(group_for(unsampled).is_valid());
  expect_one_error(ErrorType::validation, "lacks texture_binding");
  EXPECT_FALSE(device_.create_pipeline_layout({"big", {}, 132}).is_valid());
  expect_one_error(ErrorType::validation, "immediate size");

  RenderPipeline to_rgba8 = textured_pipeline(TextureFormat::rgba8_unorm);
  RenderPipeline to_half = textured_pipeline(TextureFormat::rgba16_float);
  BindGroup group = group_for(sampled);
  ASSERT_TRUE(group.is_valid());
  const std::uint32_t aligned[] = {256};
  const std::uint32_t misaligned[] = {8};
  const std::uint32_t too_far[] = {512};
  struct Case {
    const char* name;
    std::function<void(RenderPassEncoder&)> record;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"no pipeline", [&](RenderPassEncoder& p) { p.draw(3); }, "no pipeline"},
      {"target format", [&](RenderPassEncoder& p) {
         p.set_pipeline(to_half);
         p.set_bind_group(0, group, aligned);
         p.draw(3);
       }, "the attachment is Rgba8Unorm"},
      {"missing group", [&](RenderPassEncoder& p) {
         p.set_pipeline(to_rgba8);
         p.draw(3);
       }, "bind group 0 is not set"},
      {"offset count", [&](RenderPassEncoder& p) { p.set_bind_group(0, group, {}); }, "1 dynamic offsets expected"},
      {"offset alignment", [&](RenderPassEncoder& p) { p.set_bind_group(0, group, misaligned); }, "not aligned"},
      {"offset past the buffer", [&](RenderPassEncoder& p) { p.set_bind_group(0, group, too_far); }, "past the buffer"},
      {"immediates too long", [&](RenderPassEncoder& p) {
         p.set_immediates(0, std::vector<std::uint8_t>(device_.limits().max_immediate_size + 4));
       }, "immediate size"},
      {"scissor outside", [&](RenderPassEncoder& p) { p.set_scissor_rect(8, 8, 9, 1); }, "outside the attachments"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CommandEncoder encoder = device_.create_command_encoder();
    RenderPassEncoder pass =
        encoder.begin_render_pass({"p", {{unsampled.create_view(), LoadOp::clear, StoreOp::store, {}}}});
    c.record(pass);
    pass.end();
    EXPECT_FALSE(encoder.finish().is_valid());
    expect_one_error(ErrorType::validation, c.message);
  }

  // Drawing into the texture the pass also samples is a feedback loop.
  CommandEncoder encoder = device_.create_command_encoder();
  RenderPassEncoder pass =
      encoder.begin_render_pass({"loop", {{sampled.create_view(), LoadOp::clear, StoreOp::store, {}}}});
  pass.set_pipeline(to_rgba8);
  pass.set_bind_group(0, group, aligned);
  pass.draw(3);
  pass.end();
  EXPECT_FALSE(encoder.finish().is_valid());
  expect_one_error(ErrorType::validation, "both sampled and drawn into");
}

}  // namespace
}  // namespace tamsel::gpu
