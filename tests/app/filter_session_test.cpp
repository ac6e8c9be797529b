// The filter preview session on a small document (the tile store on a bare
// lavapipe device; the tiles stay CPU copies): a preview and its apply leave
// the same bytes as applying directly, applying is one undo step that undo
// reverses byte for byte, cancelling leaves the layer byte-identical, an
// identity request records nothing, the target checks refuse with their
// texts, Lock Transparency keeps alpha, a session stays on the layer it began
// on, and a mask is filtered as a grey image with its own undo step.

#include <algorithm>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/app_state.h"
#include "app/cmd_undo.h"
#include "app/filter_session.h"
#include "app/app_test_document.h"
#include "document/adjustment_compile.h"
#include "gpu/gpu_test_support.h"
#include "render/layer_readback.h"

namespace tamsel::app {
namespace {

using paint::FilterRequest;

constexpr std::uint32_t kFilterW = 300, kFilterH = 200;  // 2 x 1 tiles, the second past the edge

FilterRequest filter_req(std::uint8_t kind, paint::FilterParams params) {
  FilterRequest r = *paint::default_filter_request(kind);
  r.params = std::move(params);
  return r;
}

class FilterSessionTest : public gpu::testing::GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    app = std::make_unique<AppState>();
    open_bare_test_document(*app, device_, kFilterW, kFilterH);
    painted = add_painted_layer();
  }
  void TearDown() override {
    app.reset();
    GpuTest::TearDown();
  }

  document::Document& doc() { return *app->documents.document; }

  // A new layer above the others with a pattern of colours and alphas; the
  // right tile's last rows are left empty.
  std::size_t add_painted_layer() {
    const std::size_t at = document::insert_new_raster_layer(doc(), doc().layers.size());
    doc().active_layer = at;
    document::Layer& layer = doc().layers[at];
    for (std::uint64_t t = 0; t < 2; ++t) {
      std::vector<std::uint8_t> px(document::kTileBytes);
      for (std::size_t i = 0; i < document::kTilePixels; ++i) {
        const std::size_t x = i % 256, y = i / 256;
        const std::uint8_t a = (x + y) % 7 == 0 ? 0 : (y < 128 ? 255 : 90);
        px[i * 4 + 0] = static_cast<std::uint8_t>(std::min<std::size_t>(a, (x * 3 + t * 40) % 256));
        px[i * 4 + 1] = static_cast<std::uint8_t>(std::min<std::size_t>(a, (y * 5) % 256));
        px[i * 4 + 2] = static_cast<std::uint8_t>(std::min<std::size_t>(a, (x ^ y) % 256));
        px[i * 4 + 3] = a;
      }
      (void)document::put_grid_tile(layer.pixels, t, app->canvas.tile_store.device->tile_from_rgba_bytes(px));
    }
    return at;
  }

  std::vector<std::uint8_t> layer_bytes(std::size_t index) { return test_layer_bytes(*app, index); }

  std::size_t undo_count() { return app->documents.history.undo.size(); }

  std::unique_ptr<AppState> app;
  std::size_t painted = 0;
};

const FilterRequest kSessionKinds[] = {
    *paint::default_filter_request(paint::kFilterInvert),
    filter_req(paint::kFilterGaussianBlur, paint::GaussianBlurFilter{2.5f}),
    filter_req(paint::kFilterMedian, paint::MedianFilter{2, 50}),
    filter_req(paint::kFilterHueSaturation, paint::HueSaturationFilter{90, 0.3f, 0}),
};

TEST_F(FilterSessionTest, PreviewAndApplyAgreeWithApplyingDirectlyAndUndoRestoresBytes) {
  const std::vector<std::uint8_t> before = layer_bytes(painted);
  for (const FilterRequest& request : kSessionKinds) {
    SCOPED_TRACE(int(request.kind));
    // Directly, as Repeat Last Filter applies.
    apply_filter(*app, request);
    ASSERT_EQ(undo_count(), 1u);
    const std::vector<std::uint8_t> direct = layer_bytes(painted);
    ASSERT_NE(direct, before);
    undo_last_edit(*app);
    ASSERT_EQ(layer_bytes(painted), before);

    // Through the dialog: the preview shows what Apply then commits.
    open_filter_preview(*app, request);
    EXPECT_TRUE(app->shell.filter_preview_open);
    EXPECT_EQ(layer_bytes(painted), direct);
    EXPECT_EQ(undo_count(), 0u) << "a preview records nothing";
    apply_filter(*app, request);
    EXPECT_FALSE(app->shell.filter_preview_open);
    EXPECT_EQ(layer_bytes(painted), direct);
    ASSERT_EQ(undo_count(), 1u);
    EXPECT_EQ(app->filters.last_filter, request);

    undo_last_edit(*app);
    EXPECT_EQ(layer_bytes(painted), before);
    redo_last_edit(*app);
    EXPECT_EQ(layer_bytes(painted), direct);
    undo_last_edit(*app);
    app->documents.history.redo.clear();
  }
}

TEST_F(FilterSessionTest, CancelAndIdentityLeaveTheLayerAsItWas) {
  const std::vector<std::uint8_t> before = layer_bytes(painted);
  // Refreshes recompute from the source: a second preview does not blur the first.
  const FilterRequest blur = filter_req(paint::kFilterGaussianBlur, paint::GaussianBlurFilter{3});
  open_filter_preview(*app, filter_req(paint::kFilterGaussianBlur, paint::GaussianBlurFilter{1}));
  open_filter_preview(*app, blur);
  const std::vector<std::uint8_t> previewed = layer_bytes(painted);
  apply_filter(*app, blur);
  EXPECT_EQ(layer_bytes(painted), previewed);
  undo_last_edit(*app);
  app->documents.history.redo.clear();

  open_filter_preview(*app, blur);
  cancel_filter_preview(*app);
  EXPECT_EQ(layer_bytes(painted), before);
  EXPECT_EQ(undo_count(), 0u);
  EXPECT_FALSE(app->shell.filter_preview_open);

  // A Gaussian Blur of radius 0.4 is the identity: the saved tiles come back,
  // nothing is recorded and the last filter stays.
  app->filters.last_filter.reset();
  open_filter_preview(*app, blur);
  apply_filter(*app, filter_req(paint::kFilterGaussianBlur, paint::GaussianBlurFilter{0.4f}));
  EXPECT_EQ(layer_bytes(painted), before);
  EXPECT_EQ(undo_count(), 0u);
  EXPECT_FALSE(app->filters.last_filter.has_value());
}

TEST_F(FilterSessionTest, SessionStaysOnTheLayerItBeganOn) {
  const std::size_t other = add_painted_layer();
  doc().active_layer = painted;
  const std::vector<std::uint8_t> first = layer_bytes(painted), second = layer_bytes(other);
  const FilterRequest invert = *paint::default_filter_request(paint::kFilterInvert);
  open_filter_preview(*app, invert);
  doc().active_layer = other;
  open_filter_preview(*app, invert);  // refreshes the open session
  apply_filter(*app, invert);
  EXPECT_NE(layer_bytes(painted), first);
  EXPECT_EQ(layer_bytes(other), second);
}

TEST_F(FilterSessionTest, RepeatLastFilterNeedsALastFilterAndNoOpenDialog) {
  const FilterRequest invert = *paint::default_filter_request(paint::kFilterInvert);
  repeat_last_filter(*app);
  EXPECT_EQ(undo_count(), 0u);
  apply_filter(*app, invert);
  app->shell.open_filter_dialog = paint::kFilterInvert;
  repeat_last_filter(*app);
  EXPECT_EQ(undo_count(), 1u);
  app->shell.open_filter_dialog = ui::kNoFilterDialog;
  repeat_last_filter(*app);
  EXPECT_EQ(undo_count(), 2u);
}

TEST_F(FilterSessionTest, LockTransparencyKeepsEveryAlpha) {
  doc().layers[painted].alpha_locked = true;
  const std::vector<std::uint8_t> before = layer_bytes(painted);
  apply_filter(*app, filter_req(paint::kFilterGaussianBlur, paint::GaussianBlurFilter{4}));
  const std::vector<std::uint8_t> after = layer_bytes(painted);
  ASSERT_NE(after, before);
  for (std::size_t i = 3; i < after.size(); i += 4) ASSERT_EQ(after[i], before[i]) << i / 4;
}

TEST_F(FilterSessionTest, TargetChecksRefuseWithTheirTexts) {
  struct Case {
    const char* what;
    std::function<void(document::Layer&)> setup;
    std::uint8_t kind;
    std::string title;  // the notice's, or the canvas notice's
    std::string body_end;
  };
  const Case cases[] = {
      {"locked, before anything else", [](document::Layer& l) { l.locked = true; l.text = document::TextSettings{}; },
       paint::kFilterInvert, "Layer is locked", "Unlock the layer to filter it."},
      {"text layer", [](document::Layer& l) { l.text = document::TextSettings{}; }, paint::kFilterInvert,
       "Rasterize text first", "or select its mask to filter the mask."},
      {"adjustment layer", [](document::Layer& l) { l.adjustment = std::make_unique<document::AdjustmentState>(); },
       paint::kFilterInvert, "Filtering is not available on an adjustment layer", "Filter a layer below it instead."},
      {"Colorize layer with a mask",
       [](document::Layer& l) {
         l.colorize = std::make_unique<document::ColorizeSettings>();
         l.mask = document::LayerMask{document::TileSlots(2), true};
       },
       paint::kFilterInvert, "Filtering is not available on a Colorize color layer",
       "Use Layer > Rasterize > Rasterize Layer first. Or select its mask to filter the mask."},
      {"fill layer", [](document::Layer& l) { l.fill = std::make_unique<document::FillLayerSettings>(); },
       paint::kFilterInvert, "Filtering is not available on a fill layer", "Rasterize Layer first."},
      {"vector layer", [](document::Layer& l) { l.vector_content = document::VectorContent{}; }, paint::kFilterInvert,
       "Filtering is not available on a vector layer. Rasterize the layer to use it.", ""},
      {"clone layer names its source", [](document::Layer& l) { l.clone_link = document::CloneSource{0, 0, 0}; },
       paint::kFilterInvert, "Filtering is not available on a clone layer",
       "This layer shows 'Paper'. Paint on the source layer, or break the link (Layer > Break Link) to edit this copy "
       "directly."},
      {"Lock Transparency and Color to Alpha", [](document::Layer& l) { l.alpha_locked = true; },
       paint::kFilterColorToAlpha, "Transparency is locked", "Turn off Lock Transparency for this layer to use it."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    document::Layer& layer = doc().layers[painted];
    c.setup(layer);
    app->shell.open_filter_dialog = c.kind;
    open_filter_preview(*app, *paint::default_filter_request(c.kind));
    EXPECT_FALSE(app->filters.preview.has_value());
    EXPECT_EQ(app->shell.open_filter_dialog, ui::kNoFilterDialog) << "a refusal closes the dialog";
    std::string title, body;
    if (app->notice) {
      title = app->notice->title, body = app->notice->body;
    } else if (app->shell.canvas_notice) {
      title = app->shell.canvas_notice->title, body = app->shell.canvas_notice->body.value_or("");
    }
    EXPECT_EQ(title, c.title);
    EXPECT_TRUE(body.ends_with(c.body_end)) << body;
    app->notice.reset();
    app->shell.canvas_notice.reset();
    layer.locked = layer.alpha_locked = false;
    layer.text.reset();
    layer.adjustment.reset();
    layer.colorize.reset();
    layer.fill.reset();
    layer.mask.reset();
    layer.vector_content.reset();
    layer.clone_link.reset();
  }
  // Mask editing: Color to Alpha is refused, every other kind goes to the mask.
  doc().layers[painted].mask = document::LayerMask{document::TileSlots(2), true};
  app->tools.vector_mask.mask_editing = true;
  EXPECT_EQ(check_filter_target(*app, paint::kFilterColorToAlpha), FilterTarget::refused);
  EXPECT_EQ(app->notice->title, "Masks have no transparency");
  EXPECT_EQ(check_filter_target(*app, paint::kFilterGaussianBlur), FilterTarget::mask);
}

TEST_F(FilterSessionTest, MaskIsFilteredAsAGreyImageWithItsOwnUndoStep) {
  document::Layer& layer = doc().layers[painted];
  layer.mask = document::LayerMask{document::TileSlots(2), true};
  std::vector<std::uint8_t> grey(document::kTileBytes, 255);
  for (std::size_t i = 0; i < document::kTilePixels; ++i) grey[i * 4] = grey[i * 4 + 1] = grey[i * 4 + 2] = i % 256;
  layer.mask->slots[0] = app->canvas.tile_store.device->tile_from_rgba_bytes(grey);
  app->tools.vector_mask.mask_editing = true;
  const std::vector<std::uint8_t> pixels = layer_bytes(painted);
  const document::TileSlots mask_before = layer.mask->slots;

  // Threshold leaves the all-white right tile white: it stays an empty slot.
  const FilterRequest threshold = *paint::default_filter_request(paint::kFilterThreshold);
  open_filter_preview(*app, threshold);
  ASSERT_TRUE(app->filters.mask_preview.has_value());
  EXPECT_TRUE(app->shell.filter_preview_open);
  apply_filter(*app, threshold);
  EXPECT_EQ(undo_count(), 1u);
  const auto tile = doc().layers[painted].mask->slots[0]->rgba();
  EXPECT_EQ(tile[127 * 4], 0);
  EXPECT_EQ(tile[128 * 4], 255);
  EXPECT_EQ(doc().layers[painted].mask->slots[1], nullptr);
  EXPECT_EQ(layer_bytes(painted), pixels) << "the pixels are not the target";
  undo_last_edit(*app);
  // Undo restores every pixel on the canvas (the tile's rows past its bottom
  // edge are not part of the picture).
  {
    const auto back = doc().layers[painted].mask->slots[0]->rgba();
    const std::size_t on_canvas = std::size_t{kFilterH} * 256 * 4;
    EXPECT_TRUE(std::equal(back.begin(), back.begin() + on_canvas, grey.begin()));
  }

  // Inverting a mask that shows everything hides it all; cancelling puts it back.
  doc().layers[painted].mask->slots = document::TileSlots(2);
  open_filter_preview(*app, *paint::default_filter_request(paint::kFilterInvert));
  ASSERT_NE(doc().layers[painted].mask->slots[1], nullptr);
  cancel_filter_preview(*app);
  EXPECT_EQ(doc().layers[painted].mask->slots, document::TileSlots(2));

  // A filter that changes nothing records nothing.
  app->documents.history.redo.clear();
  apply_filter(*app, threshold);
  EXPECT_EQ(undo_count(), 0u);
}

}  // namespace
}  // namespace tamsel::app
