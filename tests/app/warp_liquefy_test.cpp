// Liquefy strokes on a small document on lavapipe, through the tool's pointer
// samples and the per-frame pass: the release writes exactly what the copies
// showed into both selected layers as one undo step, a stroke that draws
// nothing (or is cancelled) leaves the document byte-identical with no undo
// step, and the start checks refuse with their notices.

#include "app/warp_liquefy.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/app_state.h"
#include "app/app_test_document.h"
#include "app/operation_handlers.h"
#include "document/tile_grid.h"
#include "gpu/gpu_test_support.h"

namespace tamsel::app {
namespace {

constexpr std::uint32_t kLqW = 300, kLqH = 200;  // 2 x 1 tiles

class LiquefyStrokeTest : public gpu::testing::GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    app = std::make_unique<AppState>();
    open_test_gpu_document(*app, instance_, adapter_, device_, queue_, kLqW, kLqH);
    document::Document& doc = *app->documents.document;
    // Two painted layers over the Paper: vertical stripes of two colours,
    // in both tiles, each layer its own pair.
    for (std::size_t layer = 1; layer <= 2; ++layer) {
      document::insert_new_raster_layer(doc, layer);
      for (std::uint64_t slot = 0; slot < 2; ++slot) {
        std::vector<std::uint8_t> rgba(document::kTileBytes, 0);
        for (std::size_t i = 0; i < rgba.size(); i += 4) {
          const bool band = (i / 4 % 256) / 8 % 2 == 0;
          rgba[i] = band ? 200 : std::uint8_t(40 * layer);
          rgba[i + 1] = std::uint8_t(slot * 90);
          rgba[i + 2] = band ? 0 : 180;
          rgba[i + 3] = 255;
        }
        (void)document::put_grid_tile(doc.layers[layer].pixels, slot,
                                      app->canvas.tile_store.device->new_tile_from_raw(rgba));
      }
    }
    doc.active_layer = 2;
    doc.selected_layers = {1, 2};
    app->tools.active_tool = commands::kToolLiquefy;
    app->cmd.tool_options.liquefy = {static_cast<std::uint8_t>(paint::LiquefyMode::push), 60.0f, 1.0f, false};
  }
  void TearDown() override {
    app.reset();
    GpuTest::TearDown();
  }

  std::vector<std::vector<std::uint8_t>> layers() {
    std::vector<std::vector<std::uint8_t>> out;
    for (std::size_t i = 0; i < app->documents.document->layers.size(); ++i) out.push_back(test_layer_bytes(*app, i));
    return out;
  }

  // A pointer sample through the tool's entry in the warp list.
  void sample(platform::PointerPhase phase, double x, double y) {
    platform::CanvasPointerSample s;
    s.x = x;
    s.y = y;
    s.pressure = 1.0f;
    s.phase = phase;
    find_tool_event_body(commands::kToolLiquefy)(*app, commands::kToolLiquefy, s);
  }

  // Press, moves (one frame step after each) to x1 along y = 100, no release.
  void drag(double x0, double x1, int steps) {
    sample(platform::PointerPhase::press, x0, 100);
    for (int i = 1; i <= steps; ++i) {
      sample(platform::PointerPhase::move, x0 + (x1 - x0) * i / steps, 100);
      rerender_pending_canvas_session(*app);
    }
  }

  std::unique_ptr<AppState> app;
};

TEST_F(LiquefyStrokeTest, TheReleaseWritesWhatTheCopiesShowedAsOneUndoStep) {
  const auto before = layers();
  drag(200, 300, 10);  // across the tile edge at x = 256
  ASSERT_TRUE(app->warp.liquefy);
  EXPECT_EQ(layers(), before) << "nothing in a layer changes before the release";
  EXPECT_EQ(app->warp.preview_layers.size(), 2u) << "the canvas shows both copies";
  // The preview: each copy as the canvas shows it once the last partial step
  // is drawn.
  flush_liquefy_pending_sample(*app);
  rerender_pending_canvas_session(*app);
  std::vector<std::vector<std::uint8_t>> shown;
  for (const LiquefyTarget& t : app->warp.liquefy->targets) {
    shown.push_back(read_texture(t.copy.texture, 0, {kLqW, kLqH, 1}));
  }
  const std::size_t entries = app->documents.history.undo.size();
  sample(platform::PointerPhase::release, 300, 100);
  ASSERT_FALSE(app->warp.liquefy);
  EXPECT_TRUE(app->warp.preview_layers.empty());

  const auto after = layers();
  EXPECT_EQ(after[0], before[0]) << "the Paper is not a target";
  for (std::size_t k = 0; k < 2; ++k) {
    EXPECT_NE(after[k + 1], before[k + 1]) << "layer " << k + 1 << " was pushed";
    EXPECT_EQ(after[k + 1], shown[k]) << "layer " << k + 1 << " holds what its copy showed";
  }
  ASSERT_EQ(app->documents.history.undo.size(), entries + 1) << "one undo step for both layers";
  step_test_history(*app, true);
  EXPECT_EQ(layers(), before);
  step_test_history(*app, false);
  EXPECT_EQ(layers(), after);
  EXPECT_TRUE(take_errors().empty());
}

TEST_F(LiquefyStrokeTest, StrokesThatDrawNothingLeaveTheDocumentAsItWas) {
  const auto before = layers();
  const std::size_t entries = app->documents.history.undo.size();
  struct Case {
    const char* what;
    float strength;
    double x1;
    bool cancel;
  };
  const Case cases[] = {
      {"a Push click without motion", 1.0f, 200, false},
      {"strength 0", 0.0f, 260, false},
      {"a cancelled stroke", 1.0f, 260, true},
  };
  for (const Case& c : cases) {
    app->cmd.tool_options.liquefy.strength = c.strength;
    drag(200, c.x1, 6);
    ASSERT_TRUE(app->warp.liquefy) << c.what;
    if (c.cancel) {
      cancel_liquefy_session(*app);
    } else {
      sample(platform::PointerPhase::release, c.x1, 100);
    }
    EXPECT_FALSE(app->warp.liquefy) << c.what;
    EXPECT_TRUE(app->warp.preview_layers.empty()) << c.what;
    EXPECT_EQ(layers(), before) << c.what;
    EXPECT_EQ(app->documents.history.undo.size(), entries) << c.what;
  }
  // The copies of ended strokes are kept for the next press.
  EXPECT_EQ(app->warp.liquefy_pool.size(), 2u);
  EXPECT_TRUE(take_errors().empty());
}

TEST_F(LiquefyStrokeTest, StartChecksRefuseWithTheirNotices) {
  document::Document& doc = *app->documents.document;
  struct Case {
    const char* title;
    std::function<void()> set_up;
  };
  const Case cases[] = {
      {"Liquefy selection", [&] { app->documents.selection.has_selection = true; }},
      {"Liquefy locked layer", [&] { doc.layers[1].locked = true; }},
      {"Liquefy raster layer",
       [&] {
         doc.active_layer = 0;
         doc.selected_layers = {0};
       }},
      {"Liquefy painted layers",
       [&] {
         doc.active_layer = 3;
         doc.selected_layers = {3};
       }},
  };
  document::insert_new_raster_layer(doc, 3);  // an empty layer on top
  doc.active_layer = 2;
  doc.selected_layers = {1, 2};
  for (const Case& c : cases) {
    const std::size_t active = doc.active_layer;
    const std::vector<std::size_t> selected = doc.selected_layers;
    c.set_up();
    app->notice.reset();
    sample(platform::PointerPhase::press, 100, 100);
    EXPECT_FALSE(app->warp.liquefy) << c.title;
    ASSERT_TRUE(app->notice) << c.title;
    EXPECT_EQ(app->notice->title, c.title);
    app->documents.selection.has_selection = false;
    doc.layers[1].locked = false;
    doc.active_layer = active;
    doc.selected_layers = selected;
  }
  // Settings do not change during a stroke.
  sample(platform::PointerPhase::press, 100, 100);
  ASSERT_TRUE(app->warp.liquefy);
  EXPECT_EQ(liquefy_target_layers(*app), (std::vector<std::uint64_t>{doc.layers[1].id, doc.layers[2].id}));
  cancel_liquefy_session(*app);
}

}  // namespace
}  // namespace tamsel::app
