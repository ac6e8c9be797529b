#include "render/transform_gpu.h"

#include <gtest/gtest.h>

#include "render/pipeline_test_support.h"
#include "render/transform_reference.h"

namespace tamsel::render {
namespace {

using document::TransformGeometry;
using document::TransformShape;

constexpr std::uint32_t kWidth = 300;
constexpr std::uint32_t kHeight = 200;
constexpr std::uint32_t kSourceW = 64;
constexpr std::uint32_t kSourceH = 48;

// Floating pixels read from (40, 30); the content is the rectangle inside
// the transparent border.
TransformGeometry floating_box() {
  TransformGeometry g;
  g.source_rect = {40.0f, 30.0f, float(kSourceW), float(kSourceH)};
  g.content_bounds = {41, 31, 40 + kSourceW - 2, 30 + kSourceH - 2};
  g.pivot = {(41.0f + 40 + kSourceW - 1) / 2, (31.0f + 30 + kSourceH - 1) / 2};
  return g;
}

TransformGeometry with_quad(std::uint8_t mode, const std::array<std::array<float, 2>, 4>& moves) {
  TransformGeometry g = floating_box();
  g.shape = TransformShape::quad;
  g.mode = mode;
  g.corners = document::content_box_quad(g);
  for (std::size_t i = 0; i < 4; ++i) {
    g.corners[i][0] += moves[i][0];
    g.corners[i][1] += moves[i][1];
  }
  return g;
}

struct PlacementCase {
  const char* name;
  TransformGeometry geometry;
};

std::vector<PlacementCase> placement_cases() {
  std::vector<PlacementCase> cases;
  TransformGeometry scaled = floating_box();
  scaled.scale = {1.7f, 0.6f};
  scaled.offset = {12.0f, -5.0f};
  cases.push_back({"scale", scaled});
  TransformGeometry rotated = floating_box();
  rotated.rotation = 0.5f;
  rotated.offset = {30.0f, 20.0f};
  cases.push_back({"rotate", rotated});
  TransformGeometry flipped = floating_box();
  flipped.scale = {-1.0f, 1.0f};
  flipped.offset = {100.0f, 0.0f};
  cases.push_back({"flip", flipped});
  TransformGeometry mirrored_both = floating_box();
  mirrored_both.scale = {-0.8f, -1.3f};
  mirrored_both.rotation = -0.3f;
  cases.push_back({"flip both and rotate", mirrored_both});
  cases.push_back({"skew", with_quad(document::kTransformSkew, {{{25, 0}, {25, 0}, {0, 0}, {0, 0}}})});
  cases.push_back(
      {"perspective", with_quad(document::kTransformPerspective, {{{-12, -10}, {12, -10}, {-20, 15}, {20, 15}}})});
  cases.push_back({"distort", with_quad(document::kTransformDistort, {{{5, 8}, {40, -6}, {70, 60}, {-3, 20}}})});
  return cases;
}

class TransformGpuTest : public testing::RenderGpuTest {
 protected:
  std::vector<std::uint8_t> read_rgba8(const gpu::Texture& texture) {
    return read_texture(texture, 0, {kWidth, kHeight, 1});
  }
};

// The resampling pass writes what the tile commit reads: for every placement
// the GPU result is within one step of the CPU reference.
TEST_F(TransformGpuTest, ResamplingMatchesTheCpuReferenceForEveryPlacement) {
  const std::vector<std::uint8_t> source = tamsel::testing::reference_test_source(kSourceW, kSourceH);
  TransformGpuShared shared = create_transform_gpu_shared(device_, queue_, kWidth, kHeight);
  const TransformLayerGpu layer =
      prepare_transform_layer_gpu(device_, queue_, shared, kSourceW, kSourceH, source, std::nullopt);
  for (const PlacementCase& c : placement_cases()) {
    SCOPED_TRACE(c.name);
    write_transform_uniform(queue_, shared, transform_uniform_block(c.geometry, kWidth, kHeight));
    gpu::CommandEncoder encoder = device_.create_command_encoder("test resample");
    encode_transform_resample(encoder, shared, layer, std::nullopt);
    queue_.submit({encoder.finish()});
    const std::vector<std::uint8_t> gpu_result = read_rgba8(shared.result.texture);
    const std::vector<std::uint8_t> cpu_result =
        tamsel::testing::reference_transform_result(source, kSourceW, kSourceH, c.geometry, kWidth, kHeight);
    // Compared as the commit stores them (premultiplied), where a straight
    // colour under a tiny alpha no longer matters.
    const std::vector<std::uint8_t> empty(cpu_result.size(), 0);
    EXPECT_LE(tamsel::testing::largest_stored_difference(tamsel::testing::reference_over_stored(gpu_result, empty),
                                                         tamsel::testing::reference_over_stored(cpu_result, empty)),
              1.0);
    std::size_t covered = 0;
    for (std::size_t i = 3; i < cpu_result.size(); i += 4) covered += cpu_result[i] > 0;
    EXPECT_GT(covered, 1000u);
  }
}

// The preview shows the layer's remaining pixels with the resampled pixels
// over them, only inside the scissor; the rest of the target keeps the base.
TEST_F(TransformGpuTest, PreviewComposesTheResultOverTheBaseInsideTheScissor) {
  const std::vector<std::uint8_t> source = tamsel::testing::reference_test_source(kSourceW, kSourceH);
  std::vector<std::uint8_t> base(std::size_t{kWidth} * kHeight * 4);
  for (std::size_t i = 0; i < base.size(); i += 4) {
    base[i] = 200;
    base[i + 1] = static_cast<std::uint8_t>(i / 4 % 251);
    base[i + 2] = 30;
    base[i + 3] = 255;
  }
  TransformGpuShared shared = create_transform_gpu_shared(device_, queue_, kWidth, kHeight);
  const TransformLayerGpu layer = prepare_transform_layer_gpu(device_, queue_, shared, kSourceW, kSourceH, source,
                                                              std::span<const std::uint8_t>(base));
  EXPECT_EQ(read_rgba8(layer.preview_target.texture), base);

  TransformGeometry g = floating_box();
  g.rotation = 0.4f;
  const auto bounds = document::transform_destination_bounds(kWidth, kHeight, g);
  ASSERT_TRUE(bounds);
  write_transform_uniform(queue_, shared, transform_uniform_block(g, kWidth, kHeight));
  gpu::CommandEncoder encoder = device_.create_command_encoder("test preview");
  encode_transform_resample(encoder, shared, layer, bounds);
  encode_transform_compose(device_, encoder, shared, layer, *bounds);
  queue_.submit({encoder.finish()});
  const std::vector<std::uint8_t> preview = read_rgba8(layer.preview_target.texture);
  const std::vector<std::uint8_t> expected = tamsel::testing::reference_over_stored(
      tamsel::testing::reference_transform_result(source, kSourceW, kSourceH, g, kWidth, kHeight), base);
  EXPECT_LE(tamsel::testing::largest_stored_difference(preview, expected), 1.0);
}

}  // namespace
}  // namespace tamsel::render
