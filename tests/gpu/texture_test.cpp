#include "gpu_test_support.h"

namespace tamsel::gpu {
namespace {

using testing::GpuTest;
using testing::pattern;

constexpr TextureUsage kAll = TextureUsage::copy_src | TextureUsage::copy_dst | TextureUsage::texture_binding |
                              TextureUsage::render_attachment;

// write_texture takes any row stride that holds a row; the bytes come back
// exactly, for a sub-rectangle of a non-zero mip level too.
TEST_F(GpuTest, TextureWritesRoundTripWithFreeStrideAndMipLevels) {
  Texture texture = device_.create_texture(
      {"t", {64, 48, 1}, 3, TextureDimension::d2, TextureFormat::rgba8_unorm, kAll, {}});
  ASSERT_TRUE(texture.is_valid());
  const std::uint32_t stride = 3 * 4 + 5;  // 3 texels plus padding, not aligned
  auto data = pattern(stride * 4, 3);
  queue_.write_texture({texture, 1, {5, 7, 0}}, data, {0, stride, 0}, {3, 4, 1});
  const auto back = read_texture(texture, 1, {3, 4, 1}, {5, 7, 0});
  ASSERT_EQ(back.size(), 3u * 4u * 4u);
  for (std::uint32_t y = 0; y < 4; ++y) {
    for (std::uint32_t i = 0; i < 12; ++i) EXPECT_EQ(back[y * 12 + i], data[y * stride + i]) << y << "," << i;
  }
}

TEST_F(GpuTest, ThreeDimensionalTextureRoundTrips) {
  Texture lut = device_.create_texture({"lut",
                                        {5, 5, 5},
                                        1,
                                        TextureDimension::d3,
                                        TextureFormat::rgba8_unorm,
                                        TextureUsage::copy_dst | TextureUsage::copy_src | TextureUsage::texture_binding,
                                        {}});
  ASSERT_TRUE(lut.is_valid());
  const auto data = pattern(5 * 5 * 5 * 4, 11);
  queue_.write_texture({lut, 0, {}}, data, {0, 20, 5}, {5, 5, 5});
  EXPECT_EQ(read_texture(lut, 0, {5, 5, 5}), data);
  EXPECT_TRUE(lut.create_view().is_valid());
}

// An sRGB texture viewed as unorm stores the clear value as raw bytes; viewed
// as sRGB it encodes the linear value. A copy between the two formats keeps
// the bytes.
TEST_F(GpuTest, SrgbTextureClearedThroughUnormAndSrgbViews) {
  Texture page = device_.create_texture({"page",
                                         {256, 256, 1},
                                         1,
                                         TextureDimension::d2,
                                         TextureFormat::rgba8_unorm_srgb,
                                         kAll,
                                         {TextureFormat::rgba8_unorm}});
  ASSERT_TRUE(page.is_valid());
  TextureView unorm = page.create_view({"unorm", TextureFormat::rgba8_unorm, 0, 0});
  TextureView srgb = page.create_view();
  ASSERT_TRUE(unorm.is_valid());
  ASSERT_EQ(srgb.format(), TextureFormat::rgba8_unorm_srgb);

  const auto clear = [&](const TextureView& view) {
    CommandEncoder encoder = device_.create_command_encoder("clear");
    RenderPassEncoder pass =
        encoder.begin_render_pass({"clear", {{view, LoadOp::clear, StoreOp::store, {0.5, 0.25, 1.0, 0.5}}}});
    pass.end();
    queue_.submit({encoder.finish()});
  };
  clear(unorm);
  auto raw = read_texture(page, 0, {2, 1, 1}, {100, 200, 0});
  ASSERT_EQ(raw.size(), 8u);
  EXPECT_NEAR(raw[0], 128, 1);
  EXPECT_NEAR(raw[1], 64, 1);
  EXPECT_EQ(raw[2], 255);
  EXPECT_NEAR(raw[3], 128, 1);

  clear(srgb);
  raw = read_texture(page, 0, {1, 1, 1});
  EXPECT_NEAR(raw[0], 188, 1);  // linear 0.5 encoded
  EXPECT_NEAR(raw[1], 137, 1);  // linear 0.25 encoded
  EXPECT_EQ(raw[2], 255);
  EXPECT_NEAR(raw[3], 128, 1);  // alpha is never encoded

  Texture linear = device_.create_texture(
      {"linear", {256, 256, 1}, 1, TextureDimension::d2, TextureFormat::rgba8_unorm, kAll, {}});
  CommandEncoder encoder = device_.create_command_encoder("copy");
  encoder.copy_texture_to_texture({page, 0, {0, 0, 0}}, {linear, 0, {10, 10, 0}}, {16, 16, 1});
  queue_.submit({encoder.finish()});
  EXPECT_EQ(read_texture(linear, 0, {1, 1, 1}, {12, 12, 0}), read_texture(page, 0, {1, 1, 1}));
}

// A load pass keeps what was there; clearing one mip level leaves the others.
TEST_F(GpuTest, RenderPassLoadKeepsContentsAndTouchesOnlyItsLevel) {
  Texture t = device_.create_texture(
      {"t", {32, 32, 1}, 2, TextureDimension::d2, TextureFormat::rgba16_float, kAll, {}});
  const auto level0 = pattern(32 * 32 * 8, 5);
  queue_.write_texture({t, 0, {}}, level0, {0, 32 * 8, 0}, {32, 32, 1});
  TextureView mip1 = t.create_view({"mip1", TextureFormat::undefined, 1, 1});
  TextureView mip0 = t.create_view({"mip0", TextureFormat::undefined, 0, 1});
  CommandEncoder encoder = device_.create_command_encoder();
  encoder.begin_render_pass({"clear1", {{mip1, LoadOp::clear, StoreOp::store, {1.0, 0.0, 0.0, 1.0}}}}).end();
  encoder.begin_render_pass({"load0", {{mip0, LoadOp::load, StoreOp::store, {}}}}).end();
  queue_.submit({encoder.finish()});
  EXPECT_EQ(read_texture(t, 0, {32, 32, 1}), level0);
  const auto one = read_texture(t, 1, {1, 1, 1}, {15, 15, 0});
  // Half-float 1.0 is 0x3C00, 0.0 is 0.
  const std::vector<std::uint8_t> red{0x00, 0x3C, 0, 0, 0, 0, 0x00, 0x3C};
  EXPECT_EQ(one, red);
}

TEST_F(GpuTest, InvalidTexturesAndViewsAreReported) {
  struct Case {
    const char* name;
    TextureDescriptor descriptor;
    const char* message;
  };
  const Case cases[] = {
      {"zero side", {"t", {0, 4, 1}, 1, TextureDimension::d2, TextureFormat::rgba8_unorm, kAll, {}}, "side is zero"},
      {"too many mips", {"t", {8, 8, 1}, 5, TextureDimension::d2, TextureFormat::rgba8_unorm, kAll, {}},
       "mip level count"},
      {"over the limit", {"t", {device_.limits().max_texture_dimension_2d + 1, 1, 1}, 1, TextureDimension::d2,
                          TextureFormat::rgba8_unorm, kAll, {}}, "above the device limit"},
      {"foreign view format",
       {"t", {8, 8, 1}, 1, TextureDimension::d2, TextureFormat::rgba8_unorm, kAll, {TextureFormat::rgba16_float}},
       "not compatible"},
      {"no usage", {"t", {8, 8, 1}, 1, TextureDimension::d2, TextureFormat::rgba8_unorm, TextureUsage::none, {}},
       "usage is empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(device_.create_texture(c.descriptor).is_valid());
    expect_one_error(ErrorType::validation, c.message);
  }

  Texture plain = device_.create_texture(
      {"plain", {8, 8, 1}, 2, TextureDimension::d2, TextureFormat::rgba8_unorm, kAll, {}});
  EXPECT_FALSE(plain.create_view({"v", TextureFormat::rgba8_unorm_srgb, 0, 0}).is_valid());
  expect_one_error(ErrorType::validation, "not among the texture's view formats");
  EXPECT_FALSE(plain.create_view({"v", TextureFormat::undefined, 1, 2}).is_valid());
  expect_one_error(ErrorType::validation, "mip range");
}

TEST_F(GpuTest, RefusedTextureCopiesAndPassesReportValidationErrors) {
  Texture t = device_.create_texture(
      {"t", {16, 16, 1}, 1, TextureDimension::d2, TextureFormat::rgba8_unorm, kAll, {}});
  Texture sampled_only = device_.create_texture({"s",
                                                 {16, 16, 1},
                                                 1,
                                                 TextureDimension::d2,
                                                 TextureFormat::rgba8_unorm,
                                                 TextureUsage::texture_binding | TextureUsage::copy_dst,
                                                 {}});
  Texture wide = device_.create_texture(
      {"w", {16, 16, 1}, 1, TextureDimension::d2, TextureFormat::rgba16_float, kAll, {}});
  Buffer buffer = device_.create_buffer({"b", 4096, BufferUsage::copy_src | BufferUsage::copy_dst});
  struct Case {
    const char* name;
    std::function<void(CommandEncoder&)> record;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"row not aligned to 256",
       [&](CommandEncoder& e) { e.copy_texture_to_buffer({t, 0, {}}, {buffer, {0, 64, 0}}, {16, 16, 1}); }, "multiple of 256"},
      {"buffer too small",
       [&](CommandEncoder& e) { e.copy_texture_to_buffer({t, 0, {}}, {buffer, {512, 256, 0}}, {16, 16, 1}); }, "too small"},
      {"region outside",
       [&](CommandEncoder& e) { e.copy_buffer_to_texture({buffer, {0, 256, 0}}, {t, 0, {8, 0, 0}}, {9, 1, 1}); },
       "outside the texture"},
      {"no copy_src",
       [&](CommandEncoder& e) { e.copy_texture_to_buffer({sampled_only, 0, {}}, {buffer, {0, 256, 0}}, {1, 1, 1}); },
       "lacks copy_src"},
      {"formats differ",
       [&](CommandEncoder& e) { e.copy_texture_to_texture({t, 0, {}}, {wide, 0, {}}, {1, 1, 1}); }, "formats differ"},
      {"no render_attachment",
       [&](CommandEncoder& e) {
         e.begin_render_pass({"p", {{sampled_only.create_view(), LoadOp::clear, StoreOp::store, {}}}}).end();
       },
       "lacks render_attachment"},
      {"pass left open", [&](CommandEncoder& e) { e.begin_render_pass({"p", {{t.create_view(), LoadOp::clear, StoreOp::store, {}}}}); },
       "render pass still open"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CommandEncoder encoder = device_.create_command_encoder();
    c.record(encoder);
    CommandBuffer commands = encoder.finish();
    expect_one_error(ErrorType::validation, c.message);
    EXPECT_FALSE(commands.is_valid());
    queue_.submit({commands});
    expect_one_error(ErrorType::validation, "invalid command buffer");
  }
  const auto bad = pattern(10, 1);
  queue_.write_texture({t, 0, {}}, bad, {0, 64, 0}, {16, 16, 1});
  expect_one_error(ErrorType::validation, "too small");
}

}  // namespace
}  // namespace tamsel::gpu
