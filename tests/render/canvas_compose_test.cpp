// The open document composed into the canvas image on lavapipe: visible
// layers in order with their opacity, hidden ones left out, partial edge
// tiles placed without spilling.

#include "render/canvas_compose.h"

#include <gtest/gtest.h>

#include "render/pipeline_test_support.h"

namespace tamsel::render {
namespace {

using testing::RenderGpuTest;

class CanvasComposeTest : public RenderGpuTest {};

TEST_F(CanvasComposeTest, VisibleLayersAreComposedOverThePaperTileByTile) {
  constexpr std::uint32_t kWidth = 300, kHeight = 260;  // a 2 x 2 grid with partial edge tiles
  const StartupResources resources = create_canvas_resources(kWidth, kHeight, 3);
  auto tiles = GpuTileDevice::create(device_, 4);

  auto made = document::create_document_with_paper(*tiles, kWidth, kHeight, document::LinearRgba{1, 1, 1, 1});
  ASSERT_TRUE(made.ok());
  document::Document doc = std::move(made).value();
  // Black at half opacity over the first tile only.
  const std::size_t shade = document::insert_new_raster_layer(doc, 1);
  doc.layers[shade].pixels.slots[0] = tiles->solid_color_tile({0, 0, 0, 1});
  doc.layers[shade].opacity = 0.5f;
  // A hidden red layer everywhere.
  const std::size_t hidden = document::insert_new_raster_layer(doc, 2);
  for (auto& slot : doc.layers[hidden].pixels.slots) slot = tiles->solid_color_tile({1, 0, 0, 1});
  doc.layers[hidden].visible = false;

  CanvasComposer composer;
  ASSERT_TRUE(composer.render_canvas(device_, queue_, *tiles, resources, doc, kWidth, kHeight).ok());
  const auto pixels = read_texture(resources.canvas, 0, {kWidth, kHeight, 1});
  const auto at = [&](std::uint32_t x, std::uint32_t y) {
    const std::size_t i = (std::size_t{y} * kWidth + x) * 4;
    return std::array<int, 4>{pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
  };
  // Half of linear white is sRGB 188.
  for (const auto& [x, y] : {std::pair{10u, 10u}, std::pair{255u, 255u}}) {
    const auto p = at(x, y);
    EXPECT_NEAR(p[0], 188, 1) << x << "," << y;
    EXPECT_EQ(p[0], p[1]);
    EXPECT_EQ(p[3], 255);
  }
  for (const auto& [x, y] : {std::pair{256u, 0u}, std::pair{299u, 259u}, std::pair{0u, 256u}}) {
    EXPECT_EQ(at(x, y), (std::array<int, 4>{255, 255, 255, 255})) << x << "," << y;
  }
  // The mip chain follows the new image.
  const auto level1 = read_texture(resources.canvas, 1, {1, 1, 1});
  EXPECT_NEAR(level1[0], 188, 2);
}

}  // namespace
}  // namespace tamsel::render
