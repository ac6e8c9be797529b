// The canvas image follows the open document on lavapipe: a document larger
// than the image re-creates it (and what is sized with it) and renders like
// the CPU reference; only a size beyond the device's largest image is refused.
// Without a GPU, the program's zoom service keeps the canvas point under the
// pointer.

#include "app/view_canvas.h"

#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/command_executor.h"
#include "app/frame_presenter.h"
#include "app/program_services.h"
#include "app/startup_graphics.h"
#include "render/pipeline_test_support.h"
#include "render/reference_composite.h"
#include "render/view_fit.h"

namespace tamsel::app {
namespace {

class ViewCanvasTest : public gpu::testing::GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    if (HasFatalFailure()) return;
    app_.gpu.emplace();
    app_.gpu->instance = instance_;
    app_.gpu->adapter = adapter_;
    app_.gpu->device = device_;
    app_.gpu->queue = queue_;
    StartupGraphicsInputs inputs{device_, queue_, gpu::TextureFormat::bgra8_unorm_srgb, {}};
    inputs.resources.canvas_width = 256;
    inputs.resources.canvas_height = 256;
    inputs.resources.window_width = 640;
    inputs.resources.window_height = 480;
    create_startup_graphics(app_, inputs);
    backend_.attach(app_);
  }
  void TearDown() override {
    app_ = AppState();
    GpuTest::TearDown();
  }

  // A layer of seeded premultiplied pixels in every tile, over the paper.
  void paint_pattern_layer() {
    document::Document& doc = *app_.documents.document;
    document::Layer layer =
        document::new_raster_layer(doc.next_layer_id++, "pattern", doc.grid_tile_count, doc.grid_columns);
    for (std::uint64_t s = 0; s < doc.grid_tile_count; ++s) {
      const auto pixels = render::testing::premultiplied_pattern(document::kTilePixels, static_cast<std::uint32_t>(s));
      document::put_grid_tile(layer.pixels, s, app_.canvas.tile_store.device->new_tile_from_raw(
                                                   render::testing::page_bytes(pixels)));
    }
    doc.layers.push_back(std::move(layer));
    doc.revision++;
  }

  // The canvas image after a full render, against the CPU reference.
  void expect_render_matches_reference() {
    const std::uint32_t w = app_.documents.canvas_width, h = app_.documents.canvas_height;
    ASSERT_TRUE(backend_.render_canvas_full(app_).ok());
    const auto gpu_pixels = read_texture(app_.canvas.resources->canvas, 0, {w, h, 1});
    const auto expected = render::reference_compose_canvas(*app_.documents.document, w, h, {});
    ASSERT_EQ(gpu_pixels.size(), expected.size());
    int worst = 0;
    std::size_t where = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const int d = std::abs(int{gpu_pixels[i]} - int{expected[i]});
      if (d > worst) worst = d, where = i / 4;
    }
    EXPECT_LE(worst, 1) << "pixel (" << where % w << ", " << where / w << ")";
  }

  AppState app_;
  GpuFrameBackend backend_{nullptr, {}, {}};
};

TEST_F(ViewCanvasTest, ALargerDocumentGetsItsOwnCanvasImage) {
  app_.canvas.canvas_view_rect = {56, 64, 400, 300};
  ASSERT_TRUE(start_new_document(app_, 600, 300, std::nullopt, 72.0f).ok());
  const render::StartupResources& r = *app_.canvas.resources;
  EXPECT_EQ(r.canvas.size().width, 600u);
  EXPECT_EQ(r.canvas.size().height, 300u);
  EXPECT_EQ(r.canvas_level_views.size(), render::kCanvasMipLevels);
  EXPECT_EQ(r.canvas_mip_groups.size(), render::kCanvasMipLevels - 1);
  EXPECT_EQ(r.canvas_mask.size().width, 600u);
  // The new canvas is shown fitted, whatever the view was.
  EXPECT_FLOAT_EQ(render::view_zoom(app_.canvas.view, 600, 300, app_.canvas.canvas_view_rect), 1.0f);
  paint_pattern_layer();
  expect_render_matches_reference();

  // A long strip past the old image's side: every tile along it renders.
  ASSERT_TRUE(start_new_document(app_, 4096, 64, std::nullopt, 72.0f).ok());
  EXPECT_EQ(app_.canvas.resources->canvas.size().width, 4096u);
  paint_pattern_layer();
  expect_render_matches_reference();

  // A smaller one shrinks the image to its size, so the quad's texture
  // coordinates (0..1) show exactly the canvas.
  ASSERT_TRUE(start_new_document(app_, 100, 40, std::nullopt, 72.0f).ok());
  EXPECT_EQ(app_.canvas.resources->canvas.size().width, 100u);
  EXPECT_EQ(app_.canvas.resources->canvas.size().height, 40u);
  expect_render_matches_reference();

  // Another document of the same size keeps the image but nothing cached
  // from the one before (a stale flattened image would be saved or exported).
  app_.canvas.invalidation.flattened_image_cache = std::make_shared<const std::vector<std::uint8_t>>(100 * 40 * 4);
  const gpu::Texture image = app_.canvas.resources->canvas;
  ASSERT_TRUE(start_new_document(app_, 100, 40, std::nullopt, 72.0f).ok());
  EXPECT_EQ(app_.canvas.resources->canvas.id(), image.id());
  EXPECT_FALSE(app_.canvas.invalidation.flattened_image_cache);
}

TEST_F(ViewCanvasTest, OnlyASizeBeyondTheDeviceIsRefused) {
  ASSERT_TRUE(start_new_document(app_, 300, 200, std::nullopt, 72.0f).ok());
  const std::uint32_t max_side = device_.limits().max_texture_dimension_2d;
  ASSERT_GT(max_side, 0u);
  const Status refused = start_new_document(app_, max_side + 1, 16, std::nullopt, 72.0f);
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().message.find(std::to_string(max_side)), std::string::npos) << refused.error().message;
  // The open document and its image are left as they were.
  EXPECT_EQ(app_.documents.canvas_width, 300u);
  EXPECT_EQ(app_.canvas.resources->canvas.size().width, 300u);
}

TEST(ViewZoomService, WheelZoomKeepsThePointerOverTheSameCanvasPixel) {
  AppState app;
  ProgramServices services;
  app.canvas.canvas_view_rect = {56, 64, 920, 508};
  // Without an open document nothing moves.
  const document::CanvasView unchanged = app.canvas.view;
  services.zoom_view_at_point(app, 1.12, 300, 300);
  EXPECT_EQ(app.canvas.view.scale_x, unchanged.scale_x);
  EXPECT_FALSE(app.frame.redraw_requested);

  app.documents.document_open = true;
  app.documents.canvas_width = 800;
  app.documents.canvas_height = 600;
  app.canvas.view = render::fitted_canvas_view(800, 600, app.canvas.canvas_view_rect);
  app.canvas.view.rotation = 0.4f;
  const auto& r = app.canvas.canvas_view_rect;
  const auto under = [&](double x, double y) {
    return document::view_point_to_canvas(app.canvas.view, static_cast<std::uint32_t>(r[2]),
                                          static_cast<std::uint32_t>(r[3]), 800, 600, x - r[0], y - r[1]);
  };
  const auto before = under(610, 333);
  services.zoom_view_at_point(app, 1.12, 610, 333);
  EXPECT_TRUE(app.frame.redraw_requested);
  EXPECT_NEAR(render::view_zoom(app.canvas.view, 800, 600, r), 1.12f, 1e-5);
  const auto after = under(610, 333);
  EXPECT_NEAR(after[0], before[0], 1e-3);
  EXPECT_NEAR(after[1], before[1], 1e-3);
}

}  // namespace
}  // namespace tamsel::app
