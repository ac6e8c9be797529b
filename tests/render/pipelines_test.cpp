// The live-filter pipelines on small neighbourhoods, with the uniforms the
// live filter pass writes.

#include "render/pipelines.h"

#include <cmath>
#include <cstring>

#include "render/bind_cache.h"
#include "render/live_filter.h"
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
  template <std::size_t N>
  std::vector<Rgba> run(const gpu::RenderPipeline& pipeline, const gpu::BindGroupLayout& layout,
                        const gpu::Texture& image, const std::array<std::uint8_t, N>& bytes,
                        const gpu::Texture* second = nullptr) {
    gpu::Buffer uniform = device_.create_buffer({"filter", N, gpu::BufferUsage::uniform | gpu::BufferUsage::copy_dst});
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

  const LiveFilterBox box{0, 0, kSide - 1.0f, kSide - 1.0f};
  const auto median = run(p.pipeline(6), p.layouts.filter, t, median_uniform_bytes(0, box));  // radius 0 runs as 1
  for (const Rgba& px : median) {
    EXPECT_EQ(px.r, 0.25f);
    EXPECT_EQ(px.a, 0.5f);
  }
  // A blur without taps and a motion blur of distance 0 (run as 1) keep the image.
  for (const auto& same : {run(p.pipeline(4), p.layouts.filter, t, blur_uniform_bytes(1, 0, 1.0f, 0, box)),
                           run(p.pipeline(5), p.layouts.filter, t, motion_uniform_bytes(30.0f, 0, box))}) {
    EXPECT_EQ(same[4 * kSide + 4].g, 1.0f);
    EXPECT_EQ(same[0].g, 0.125f);
  }
  // A horizontal Gaussian pass of radius 1 over three taps each side spreads
  // the speck by the weight exp(-1/2) of its neighbours.
  const auto blurred = run(p.pipeline(4), p.layouts.filter, t, blur_uniform_bytes(1, 0, 1.0f, 3, box));
  float total = 0.0f;
  for (int i = -3; i <= 3; ++i) total += std::exp(-0.5f * float(i * i));
  EXPECT_NEAR(blurred[4 * kSide + 3].a, 0.5f + 0.5f * std::exp(-0.5f) / total, 1e-3f);
  EXPECT_NEAR(blurred[3 * kSide + 4].a, 0.5f, 1e-3f);
  // Reads stay inside the box: a box of the left column alone repeats it.
  const auto clamped = run(p.pipeline(4), p.layouts.filter, t, blur_uniform_bytes(1, 0, 1.0f, 3, {0, 0, 0, 7}));
  EXPECT_NEAR(clamped[4 * kSide + 6].a, 0.5f, 1e-3f);
}

TEST_F(LiveFilterTest, SharpenAgainstItselfIsTheIdentityAndStaysPremultiplied) {
  const StartupPipelines p = build_startup_pipelines();
  const auto image = testing::from_half_texels(testing::to_half_texels(testing::premultiplied_pattern(kSide * kSide, 4)));
  const gpu::Texture t = upload(image);
  // The unfiltered tile at binding 2 sits at the neighbourhood's corner here.
  const auto sharpen_bytes = [](float amount) {
    std::array<std::uint8_t, 32> out{};
    std::memcpy(out.data(), &amount, 4);
    return out;
  };
  const auto same = run(p.pipeline(7), p.layouts.filter_second, t, sharpen_bytes(2), &t);
  for (std::size_t i = 0; i < image.size(); ++i) {
    EXPECT_EQ(same[i].r, image[i].r);
    EXPECT_EQ(same[i].a, image[i].a);
  }
  // Against a flat grey the differences grow but colour never exceeds alpha.
  const gpu::Texture flat = upload(std::vector<Rgba>(kSide * kSide, Rgba{0.2f, 0.2f, 0.2f, 0.4f}));
  const auto sharp = run(p.pipeline(7), p.layouts.filter_second, flat, sharpen_bytes(3), &t);
  for (const Rgba& px : sharp) {
    EXPECT_GE(px.a, 0.0f);
    EXPECT_LE(px.a, 1.0f);
    EXPECT_LE(px.r, px.a);
    EXPECT_GE(px.r, 0.0f);
  }
}

}  // namespace
}  // namespace tamsel::render
