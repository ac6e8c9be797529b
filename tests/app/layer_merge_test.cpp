// Merge Down and Merge Visible on lavapipe: the document's picture, as the
// canvas renderer composes it, is the same (within one step) before and after
// a merge with blend modes, layer masks, opacity and a folder with its own
// mask, Multiply blending and opacity; the folder keeps its attributes; one
// undo brings back the layers and their pixels; and the refusals that keep
// the picture from changing show their notices and change nothing.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/app_state.h"
#include "app/app_test_document.h"
#include "app/layer_merge.h"
#include "document/composite_order.h"
#include "gpu/gpu_test_support.h"
#include "i18n/language.h"
#include "render/isolated_render.h"
#include "render/pipeline_test_support.h"
#include "render/pipelines.h"
#include "render/startup_resources.h"

namespace tamsel::app {
namespace {

constexpr std::uint32_t kMergeW = 300, kMergeH = 200;  // two tiles, the second partial

class LayerMergeTest : public gpu::testing::GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    if (HasFatalFailure()) return;
    app = std::make_unique<AppState>();
    open_bare_test_document(*app, device_, kMergeW, kMergeH);
    app->gpu.emplace(gpu::GpuContext{instance_, {}, adapter_, device_, queue_, {}});
    render::PipelineContext context{device_, queue_, gpu::TextureFormat::bgra8_unorm_srgb};
    render::StartupResourceOptions options;
    options.canvas_width = kMergeW;
    options.canvas_height = kMergeH;
    options.canvas_mip_levels = 1;
    options.window_width = 640;
    options.window_height = 480;
    app->canvas.resources.emplace(render::create_startup_resources(context, options));
  }
  void TearDown() override {
    app.reset();
    GpuTest::TearDown();
  }
  document::Document& doc() { return *app->documents.document; }

  // A new layer at `at` with a premultiplied pattern (every pixel opaque
  // when asked), in `folder`.
  std::size_t add_layer(std::size_t at, std::uint32_t seed, bool opaque = false,
                        std::optional<std::uint64_t> folder = std::nullopt) {
    const std::size_t index = document::insert_new_raster_layer(doc(), at);
    document::Layer& layer = doc().layers[index];
    layer.folder = folder;
    for (std::uint64_t s = 0; s < layer.pixels.slots.size(); ++s) {
      auto pixels = render::testing::premultiplied_pattern(document::kTilePixels, seed * 7 + std::uint32_t(s));
      if (opaque)
        for (auto& p : pixels) p = {p.a > 0 ? p.r / p.a : 0.5f, p.a > 0 ? p.g / p.a : 0.5f, p.a > 0 ? p.b / p.a : 0.5f, 1.0f};
      (void)document::put_grid_tile(layer.pixels, s,
                                    app->canvas.tile_store.device->new_tile_from_raw(render::testing::page_bytes(pixels)));
    }
    return index;
  }

  // A grey ramp mask over the canvas grid.
  document::TileSlots ramp_mask(std::uint8_t low) {
    document::TileSlots slots;
    for (std::uint64_t s = 0; s < doc().grid_tile_count; ++s) {
      std::vector<std::uint8_t> px(document::kTileBytes);
      for (std::size_t i = 0; i < document::kTilePixels; ++i) {
        const auto v = static_cast<std::uint8_t>(low + (i % 256) * (255 - low) / 255);
        px[i * 4] = px[i * 4 + 1] = px[i * 4 + 2] = v;
        px[i * 4 + 3] = 255;
      }
      slots.push_back(app->canvas.tile_store.device->new_tile_from_raw(px));
    }
    return slots;
  }

  // The document as the canvas shows it.
  std::vector<std::uint8_t> picture() {
    render::CanvasRenderInputs inputs;
    inputs.device = device_;
    inputs.queue = queue_;
    inputs.tiles = app->canvas.tile_store.device.get();
    inputs.resources = &*app->canvas.resources;
    inputs.document = &doc();
    inputs.width = kMergeW;
    inputs.height = kMergeH;
    render::IsolationRequest all;
    for (std::size_t i = 0; i < doc().layers.size(); ++i)
      if (doc().layers[i].visible) all.shown.push_back(i);
    all.keep_paper = true;
    auto image = render::render_isolated_layers(inputs, all);
    EXPECT_TRUE(image.ok());
    return image.ok() ? *image : std::vector<std::uint8_t>{};
  }

  static int worst_difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    if (a.size() != b.size() || a.empty()) return 256;
    int worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int{a[i]} - int{b[i]}));
    return worst;
  }

  std::unique_ptr<AppState> app;
};

TEST_F(LayerMergeTest, MergeDownKeepsThePictureAndUndoesInOneStep) {
  const std::size_t lower = add_layer(1, 3, true);
  const std::size_t upper = add_layer(2, 5);
  document::Layer& up = doc().layers[upper];
  up.blend_mode = document::BlendMode::multiply;  // allowed: the lower layer is opaque
  up.opacity = 0.7f;
  up.mask = document::LayerMask{ramp_mask(40), true};
  doc().layers[lower].opacity = 1.0f;
  doc().active_layer = upper;
  const std::vector<std::uint8_t> before = picture();
  const std::vector<std::uint8_t> upper_pixels = test_layer_bytes(*app, upper);
  const std::uint64_t upper_id = up.id, lower_id = doc().layers[lower].id;

  merge_down(*app);
  EXPECT_FALSE(app->notice) << app->notice->title;
  ASSERT_EQ(doc().layers.size(), 2u);
  EXPECT_EQ(doc().layers[1].id, lower_id);
  EXPECT_EQ(doc().active_layer, 1u);
  EXPECT_EQ(doc().layers[1].blend_mode, document::BlendMode::normal);
  EXPECT_LE(worst_difference(before, picture()), 1);
  ASSERT_EQ(app->documents.history.undo.size(), 1u);

  step_test_history(*app, true);
  ASSERT_EQ(doc().layers.size(), 3u);
  EXPECT_EQ(doc().layers[2].id, upper_id);
  EXPECT_TRUE(test_layer_bytes(*app, 2) == upper_pixels);
  EXPECT_EQ(worst_difference(before, picture()), 0);
}

TEST_F(LayerMergeTest, MergeVisibleInsideAFolderKeepsThePictureAndTheFolder) {
  doc().layers[0].visible = false;  // the paper stays out of the folder's merge
  const std::uint64_t folder = document::create_folder(doc());
  document::set_folder_attributes(doc(), folder, "Folder", 0.5f, true, document::BlendMode::multiply);
  (void)document::set_folder_mask(doc(), folder, document::FolderMask{ramp_mask(90), true});
  add_layer(1, 11, false, folder);
  const std::size_t screen = add_layer(2, 13, false, folder);
  const std::size_t faint = add_layer(3, 17, false, folder);
  doc().layers[screen].blend_mode = document::BlendMode::screen;
  doc().layers[screen].mask = document::LayerMask{ramp_mask(0), true};
  doc().layers[faint].opacity = 0.6f;
  doc().layers[faint].blend_mode = document::BlendMode::overlay;
  doc().active_layer = faint;
  const std::vector<std::uint8_t> before = picture();
  const std::uint64_t revision = doc().revision;

  merge_visible(*app);
  EXPECT_FALSE(app->notice) << app->notice->title;
  ASSERT_EQ(doc().layers.size(), 2u);
  EXPECT_EQ(doc().layers[1].folder, folder);
  const document::Folder* f = document::find_folder(doc(), folder);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->opacity, 0.5f);
  EXPECT_EQ(f->blend_mode, document::BlendMode::multiply);
  EXPECT_TRUE(doc().folder_masks.count(folder));
  EXPECT_GT(doc().revision, revision);
  EXPECT_LE(worst_difference(before, picture()), 1);

  step_test_history(*app, true);
  EXPECT_EQ(doc().layers.size(), 4u);
  EXPECT_EQ(worst_difference(before, picture()), 0);
}

TEST_F(LayerMergeTest, RefusalsShowTheirNoticeAndChangeNothing) {
  struct Case {
    const char* what;
    void (*arrange)(document::Document&, std::size_t lower, std::size_t upper);
    const char* title;  // a canvas notice when empty
  };
  const Case cases[] = {
      {"lower not opaque under Multiply",
       [](document::Document& d, std::size_t, std::size_t u) { d.layers[u].blend_mode = document::BlendMode::multiply; },
       "Cannot preserve this merge"},
      {"lower in Screen", [](document::Document& d, std::size_t l, std::size_t) { d.layers[l].blend_mode = document::BlendMode::screen; },
       "Cannot preserve this merge"},
      {"clipped layer above", [](document::Document& d, std::size_t, std::size_t u) { d.layers[u + 1].clipped = true; },
       "Cannot preserve this merge"},
      {"enabled mask below",
       [](document::Document& d, std::size_t l, std::size_t) { d.layers[l].mask = document::LayerMask{{}, true}; },
       "Cannot merge into this layer"},
      {"across a folder", [](document::Document& d, std::size_t, std::size_t u) { d.layers[u].folder = document::create_folder(d); },
       "Cannot merge across a folder boundary"},
      {"locked", [](document::Document& d, std::size_t l, std::size_t) { d.layers[l].locked = true; }, ""},
      {"bottom layer", [](document::Document& d, std::size_t, std::size_t) { d.active_layer = 0; }, ""},
  };
  const std::size_t lower = add_layer(1, 3);
  const std::size_t upper = add_layer(2, 5);
  add_layer(3, 7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    document::Document& d = doc();
    for (auto& l : d.layers) l.blend_mode = document::BlendMode::normal, l.clipped = false, l.locked = false, l.mask.reset(), l.folder.reset();
    d.active_layer = upper;
    c.arrange(d, lower, upper);
    app->notice.reset();
    app->timed_notice.reset();
    merge_down(*app);
    EXPECT_EQ(doc().layers.size(), 4u);
    EXPECT_TRUE(app->documents.history.undo.empty());
    if (*c.title) {
      ASSERT_TRUE(app->notice);
      EXPECT_EQ(app->notice->title, c.title);
    } else {
      EXPECT_TRUE(app->timed_notice);
    }
  }
  // A second animation frame refuses both commands first.
  app->documents.timeline.frame_count = 2;
  app->notice.reset();
  merge_visible(*app);
  ASSERT_TRUE(app->notice);
  EXPECT_EQ(app->notice->title, "Unavailable with a multi-frame animation");
  EXPECT_EQ(doc().layers.size(), 4u);
}

TEST_F(LayerMergeTest, RasterizingAFillLayerKeepsItsPixelsAndUndoesInOneStep) {
  const std::size_t fill = add_layer(1, 23);
  doc().layers[fill].fill = std::make_unique<document::FillLayerSettings>();
  doc().active_layer = fill;
  const std::vector<std::uint8_t> pixels = test_layer_bytes(*app, fill);
  rasterize_layer(*app);
  EXPECT_FALSE(doc().layers[fill].fill);
  EXPECT_TRUE(test_layer_bytes(*app, fill) == pixels);
  ASSERT_EQ(app->documents.history.undo.size(), 1u);
  step_test_history(*app, true);
  EXPECT_TRUE(doc().layers[fill].fill);
  // A plain raster layer is left alone, without history.
  doc().layers[fill].fill.reset();
  app->documents.history.undo.clear();
  rasterize_layer(*app);
  EXPECT_TRUE(app->documents.history.undo.empty());
}

}  // namespace
}  // namespace tamsel::app
