// The Smudge tool's "Sample all layers" option on lavapipe: on a document
// whose colour lies on another layer than the one being smudged, the stroke
// carries that colour onto the active layer only with the option on; with
// it off the active (empty) layer has nothing to pick up.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "app/app_state.h"
#include "app/app_test_document.h"
#include "app/tool_cpu_stroke.h"
#include "app/tool_press.h"
#include "app/tool_smudge.h"
#include "gpu/gpu_test_support.h"

namespace tamsel::app {
namespace {

using platform::PointerPhase;

constexpr std::uint32_t kSmudgeW = 300, kSmudgeH = 200;

class SmudgeAllLayersTest : public gpu::testing::GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    app = std::make_unique<AppState>();
    open_test_gpu_document(*app, instance_, adapter_, device_, queue_, kSmudgeW, kSmudgeH);
    document::Document& doc = *app->documents.document;
    // Layer 1 holds opaque red left of x = 140; layer 2, empty, is the one smudged.
    document::insert_new_raster_layer(doc, 1);
    document::insert_new_raster_layer(doc, 2);
    doc.active_layer = 2;
    for (std::uint64_t t = 0; t < 2; ++t) {
      std::vector<std::uint8_t> px(document::kTileBytes, 0);
      for (std::size_t i = 0; i < px.size(); i += 4) {
        if (t * 256 + (i / 4) % 256 < 140) px[i] = 255, px[i + 3] = 255;
      }
      document::put_grid_tile(doc.layers[1].pixels, t, app->canvas.tile_store.device->tile_from_rgba_bytes(px));
    }
    paint::BrushData smudge = paint::default_mixing_tool_brush("Smudge");
    smudge.mix_amount = 0, smudge.mix_density = 0, smudge.mix_stretch = 0, smudge.size = 30;
    app->brush.smudge_brush = smudge;
  }
  void TearDown() override {
    app.reset();
    GpuTest::TearDown();
  }

  void smudge_drag(double x0, double x1) { cpu_tool_test_drag(*app, kToolSmudge, x0, x1); }

  std::array<std::uint8_t, 4> active_pixel(std::uint32_t x, std::uint32_t y) {
    const std::vector<std::uint8_t> bytes = test_layer_bytes(*app, 2);
    const std::size_t at = (std::size_t(y) * kSmudgeW + x) * 4;
    if (bytes.size() < at + 4) return {};
    return {bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]};
  }

  std::unique_ptr<AppState> app;
};

TEST_F(SmudgeAllLayersTest, PicksUpColourFromOtherLayersOnlyWhenOn) {
  app->cmd.tool_options.smudge_sample_all_layers = false;
  smudge_drag(110, 230);
  EXPECT_FALSE(app->notice);
  EXPECT_EQ(active_pixel(180, 100)[3], 0) << "the empty active layer has no colour to carry";

  app->cmd.tool_options.smudge_sample_all_layers = true;
  smudge_drag(110, 230);
  EXPECT_FALSE(app->notice);
  const auto carried = active_pixel(180, 100);
  EXPECT_GT(carried[3], 0) << "the composite's red is carried onto the active layer";
  EXPECT_GT(carried[0], carried[1]);
  EXPECT_EQ(active_pixel(180, 20)[3], 0) << "away from the stroke nothing is painted";
  EXPECT_FALSE(app->cpu_tools.smudge.composite) << "the snapshot ends with the stroke";
}

}  // namespace
}  // namespace tamsel::app
