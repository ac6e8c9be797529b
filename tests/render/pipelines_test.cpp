// The live-filter pipelines on small neighbourhoods.

#include "render/pipelines.h"

#include <cstring>

#include "render/bind_cache.h"
#include "render/pipeline_test_support.h"

namespace tamsel::render {
namespace {

using testing::RenderGpuTest;

class LiveFilterTest : public RenderGpuTest {
 protected:
  static constexpr std::uint32_t kSide = 8;

  gpu::Texture upload(const std::vector<Rgba>& image) {
    gpu::Texture t = make_texture("neighbourhood", kSide, kSide, gpu::TextureFormat::rgba16_float,
                                  gpu::TextureUsage::texture_binding | gpu::TextureUsage::copy_dst);
    queue_.write_texture({t, 0, {}}, testing::to_half_texels(image), {0, kSide * 8, 0}, {kSide, kSide, 1});
    return t;
  }

  // Runs one filter over the whole target and reads it back.
  std::vector<Rgba> run(const gpu::RenderPipeline& pipeline, const gpu::BindGroupLayout& layout,
                        const gpu::Texture& image, std::array<float, 4> params,
                        const gpu::Texture* second = nullptr) {
    gpu::Buffer uniform = device_.create_buffer({"filter", 32, gpu::BufferUsage::uniform | gpu::BufferUsage::copy_dst});
    float block[8] = {params[0], params[1], params[2], params[3], 0, 0, 0, 0};
    std::vector<std::uint8_t> bytes(32);
    std::memcpy(bytes.data(), block, 32);
    queue_.write_buffer(uniform, 0, bytes);
    gpu::BindGroupDescriptor d;
    d.label = "filter";
    d.layout = layout;
    d.entries.resize(second ? 3 : 2);
    for (std::uint32_t i = 0; i < d.entries.size(); ++i) d.entries[i].binding = i;
    d.entries[0].texture_view = image.create_view();
    d.entries[1].buffer = uniform;
    if (second) d.entries[2].texture_view = second->create_view();
    gpu::Texture target = make_texture("target", kSide, kSide, gpu::TextureFormat::rgba16_float,
                                       gpu::TextureUsage::render_attachment | gpu::TextureUsage::copy_src);
    gpu::CommandEncoder encoder = device_.create_command_encoder("filter");
    run_filter_pass(encoder, pipeline, device_.create_bind_group(d), target.create_view(), {0, 0, kSide, kSide});
    queue_.submit({encoder.finish()});
    return read_rgba16f(target, kSide, kSide);
  }
};

TEST_F(LiveFilterTest, MedianRemovesALoneSpeckAndBlursOfRadiusZeroKeepTheImage) {
  const StartupPipelines p = build_startup_pipelines();
  std::vector<Rgba> image(kSide * kSide, Rgba{0.25f, 0.125f, 0.0f, 0.5f});
  image[4 * kSide + 4] = {1.0f, 1.0f, 1.0f, 1.0f};
  const gpu::Texture t = upload(image);

  const auto median = run(p.pipeline(6), p.layouts.filter, t, {0, 0, 0, 0});
  for (const Rgba& px : median) {
    EXPECT_EQ(px.r, 0.25f);
    EXPECT_EQ(px.a, 0.5f);
  }
  for (const std::size_t n : {std::size_t{4}, std::size_t{5}}) {  // box and motion blur of length 0
    const auto same = run(p.pipeline(n), p.layouts.filter, t, {0, 0, 0, 0});
    EXPECT_EQ(same[4 * kSide + 4].g, 1.0f) << "pipeline " << n;
    EXPECT_EQ(same[0].g, 0.125f) << "pipeline " << n;
  }
  // A horizontal box blur of radius 1 spreads the speck over three pixels.
  const auto blurred = run(p.pipeline(4), p.layouts.filter, t, {1, 0, 0, 0});
  EXPECT_NEAR(blurred[4 * kSide + 3].a, (0.5f + 0.5f + 1.0f) / 3.0f, 1e-3f);
  EXPECT_NEAR(blurred[3 * kSide + 4].a, 0.5f, 1e-3f);
}

TEST_F(LiveFilterTest, SharpenAgainstItselfIsTheIdentityAndStaysPremultiplied) {
  const StartupPipelines p = build_startup_pipelines();
  const auto image = testing::from_half_texels(testing::to_half_texels(testing::premultiplied_pattern(kSide * kSide, 4)));
  const gpu::Texture t = upload(image);
  const auto same = run(p.pipeline(7), p.layouts.filter_second, t, {2, 0, 0, 0}, &t);
  for (std::size_t i = 0; i < image.size(); ++i) {
    EXPECT_EQ(same[i].r, image[i].r);
    EXPECT_EQ(same[i].a, image[i].a);
  }
  // Against a flat grey the differences grow but colour never exceeds alpha.
  const gpu::Texture flat = upload(std::vector<Rgba>(kSide * kSide, Rgba{0.2f, 0.2f, 0.2f, 0.4f}));
  const auto sharp = run(p.pipeline(7), p.layouts.filter_second, t, {3, 0, 0, 0}, &flat);
  for (const Rgba& px : sharp) {
    EXPECT_GE(px.a, 0.0f);
    EXPECT_LE(px.a, 1.0f);
    EXPECT_LE(px.r, px.a);
    EXPECT_GE(px.r, 0.0f);
  }
}

}  // namespace
}  // namespace tamsel::render
