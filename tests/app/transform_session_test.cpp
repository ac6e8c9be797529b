// The Transform session on lavapipe: the selected pixels of a layer are
// lifted, placed (scale, rotation, skew, perspective, flips), and applied
// through the GPU within one step of the CPU reference resampler; undo gives
// the layer back bit for bit as one step, Cancel leaves it byte-identical,
// and Layer Move restores the user's selection and tool when nothing can move.

#include "app/transform_session.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/app_state.h"
#include "app/app_test_document.h"
#include "app/layer_pixel_replacement.h"
#include "app/tool_pixel_changes.h"
#include "gpu/gpu_test_support.h"
#include "render/transform_reference.h"

namespace tamsel::app {
namespace {

constexpr std::uint32_t kW = 300, kH = 200;

class TransformSessionTest : public gpu::testing::GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    if (HasFatalFailure()) return;
    app = std::make_unique<AppState>();
    open_test_gpu_document(*app, instance_, adapter_, device_, queue_, kW, kH);
    document::Document& doc = *app->documents.document;
    layer = document::insert_new_raster_layer(doc, doc.layers.size());
    doc.active_layer = layer;
    doc.selected_layers = {layer};
  }
  void TearDown() override {
    app.reset();
    GpuTest::TearDown();
  }

  // Smooth colour in (40..103, 30..77), half transparent on its right half,
  // and an opaque bar at x 200..219 that no selection here covers.
  void paint_test_layer() {
    std::vector<std::uint8_t> img(std::size_t{kW} * kH * 4, 0);
    const std::vector<std::uint8_t> block = tamsel::testing::reference_test_source(66, 50);
    for (std::uint32_t y = 0; y < 50; ++y) {
      for (std::uint32_t x = 0; x < 66; ++x) {
        std::copy_n(&block[(std::size_t{y} * 66 + x) * 4], 4, &img[((std::size_t{29} + y) * kW + 39 + x) * 4]);
      }
    }
    for (std::uint32_t y = 10; y < 190; ++y) {
      for (std::uint32_t x = 200; x < 220; ++x) {
        const std::size_t at = (std::size_t{y} * kW + x) * 4;
        img[at] = 180, img[at + 1] = 40, img[at + 2] = 90, img[at + 3] = 255;
      }
    }
    const std::uint64_t id = app->documents.document->layers[layer].id;
    ASSERT_TRUE(replace_layer_pixels_from_render(*app, default_layer_change_services(), id, img).ok());
    app->documents.history = {};
  }

  void select_rect(std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) {
    document::SelectionMask& sel = app->documents.selection;
    sel.width = kW;
    sel.mask.assign(std::size_t{kW} * kH, 0);
    for (std::uint32_t y = y0; y <= y1; ++y) std::fill_n(&sel.mask[std::size_t{y} * kW + x0], x1 - x0 + 1, 255);
    document::recompute_selection_bounds(sel);
  }

  std::vector<std::uint8_t> layer_bytes() { return test_layer_bytes(*app, layer); }

  std::unique_ptr<AppState> app;
  std::size_t layer = 0;
};

struct PlacementCase {
  const char* name;
  std::function<void(AppState&)> place;
  // Steps the applied layer may differ from the reference by. A strong
  // perspective squeezes the source, where the device's sub-texel weights
  // (8 bits on lavapipe) move a bright channel by one more step.
  double tolerance = 1.0;
};

void move_quad(AppState& app, std::uint8_t mode, const document::Quad& moves) {
  set_transform_mode(app, mode);
  TransformSession& s = *app.transform.session;
  for (std::size_t i = 0; i < 4; ++i) {
    s.corners[i][0] += moves[i][0];
    s.corners[i][1] += moves[i][1];
  }
}

TEST_F(TransformSessionTest, ApplyMatchesTheCpuReferenceAndUndoRestoresEveryBit) {
  const PlacementCase cases[] = {
      {"scale", [](AppState& a) { set_transform_numeric_field(a, 0, 170), set_transform_numeric_field(a, 1, 60); }},
      {"rotate", [](AppState& a) { set_transform_numeric_field(a, 2, 30), set_transform_numeric_field(a, 3, 40); }},
      {"flip", [](AppState& a) { flip_transform_session(a, true), flip_transform_session(a, false); }},
      {"skew", [](AppState& a) { move_quad(a, document::kTransformSkew, {{{30, 0}, {30, 0}, {0, 0}, {0, 0}}}); }},
      {"perspective",
       [](AppState& a) { move_quad(a, document::kTransformPerspective, {{{-15, -10}, {15, -10}, {-25, 20}, {25, 20}}}); },
       2.0},
  };
  paint_test_layer();
  const std::vector<std::uint8_t> original = layer_bytes();
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.name);
    select_rect(41, 31, 102, 76);
    start_transform_session(*app);
    ASSERT_TRUE(app->transform.session);
    EXPECT_EQ(app->documents.history.group_depth, 1u);
    EXPECT_FALSE(app->documents.selection.has_selection);
    c.place(*app);
    const TransformSession& s = *app->transform.session;
    ASSERT_EQ(s.sources.size(), 1u);
    const document::TransformGeometry placement = s;
    const std::vector<std::uint8_t> source = s.sources[0].pixels;
    const std::uint32_t sw = s.sources[0].width, sh = s.sources[0].height;
    const std::vector<std::uint8_t> erased = layer_bytes();

    commit_transform_session(*app);
    ASSERT_FALSE(app->transform.session);
    EXPECT_EQ(app->documents.history.group_depth, 0u);
    ASSERT_EQ(app->documents.history.undo.size(), 1u);
    const std::vector<std::uint8_t> applied = layer_bytes();
    const std::vector<std::uint8_t> expected = tamsel::testing::reference_over_stored(
        tamsel::testing::reference_transform_result(source, sw, sh, placement, kW, kH), erased);
    EXPECT_LE(tamsel::testing::largest_stored_difference(applied, expected), c.tolerance);
    EXPECT_NE(applied, original);
    EXPECT_TRUE(app->documents.document->layers[layer].retained_transform);

    step_test_history(*app, true);
    EXPECT_EQ(layer_bytes(), original);
    step_test_history(*app, false);
    EXPECT_EQ(layer_bytes(), applied);
    step_test_history(*app, true);
    app->documents.history = {};
    app->transform.mode = document::kTransformFree;
  }
}

TEST_F(TransformSessionTest, CancelLeavesLayerHistorySelectionAndToolAsTheyWere) {
  paint_test_layer();
  select_rect(30, 20, 120, 90);
  const std::vector<std::uint8_t> original = layer_bytes();
  const std::vector<std::uint8_t> selection = app->documents.selection.mask;
  app->tools.active_tool = kToolTransform;
  start_transform_session(*app);
  ASSERT_TRUE(app->transform.session);
  // A drag inside the box, with the preview drawn as a frame would.
  transform_tool_pointer(*app, 0, 70, 50);
  ASSERT_TRUE(app->transform.session->drag);
  transform_tool_pointer(*app, 1, 130, 95);
  transform_tool_pointer(*app, 2, 130, 95);
  EXPECT_FLOAT_EQ(app->transform.session->offset[0], 60);
  refresh_transform_preview(*app);
  EXPECT_TRUE(app->transform.session->preview_bounds);

  cancel_transform_session(*app);
  EXPECT_FALSE(app->transform.session);
  EXPECT_EQ(layer_bytes(), original);
  EXPECT_TRUE(app->documents.history.undo.empty());
  EXPECT_EQ(app->documents.history.group_depth, 0u);
  EXPECT_EQ(app->documents.selection.mask, selection);
  EXPECT_EQ(app->tools.active_tool, kToolTransform);
}

TEST_F(TransformSessionTest, PressOutsideTheBoxStartsNoDrag) {
  paint_test_layer();
  select_rect(41, 31, 102, 76);
  start_transform_session(*app);
  ASSERT_TRUE(app->transform.session);
  transform_tool_pointer(*app, 0, 250, 150);
  EXPECT_FALSE(app->transform.session->drag);
  transform_tool_pointer(*app, 1, 280, 180);
  EXPECT_FLOAT_EQ(app->transform.session->offset[0], 0);
  EXPECT_FLOAT_EQ(app->transform.session->scale[0], 1);
  cancel_transform_session(*app);
}

// Layer Move over an empty layer: nothing moves, and the user's partial
// selection and tool are back, with nothing recorded.
TEST_F(TransformSessionTest, LayerMoveThatCannotStartRestoresSelectionAndTool) {
  select_rect(10, 10, 40, 30);
  const std::vector<std::uint8_t> selection = app->documents.selection.mask;
  app->tools.active_tool = 0;
  run_layer_move(*app);
  EXPECT_FALSE(app->transform.session);
  ASSERT_TRUE(app->timed_notice);
  EXPECT_EQ(app->timed_notice->title, "Transform: nothing to transform here");
  EXPECT_EQ(app->documents.selection.mask, selection);
  EXPECT_EQ(app->tools.active_tool, 0);
  EXPECT_EQ(app->transform.remembered_tool, commands::kNoTool);
  EXPECT_TRUE(app->documents.history.undo.empty());
  EXPECT_EQ(app->documents.history.group_depth, 0u);

  // A text layer is refused with a word, the selection untouched.
  app->documents.document->layers[layer].text = document::TextSettings{};
  run_layer_move(*app);
  EXPECT_FALSE(app->transform.session);
  ASSERT_TRUE(app->notice);
  EXPECT_EQ(app->notice->title, "Layer Move");
  EXPECT_EQ(app->documents.selection.mask, selection);
}

// Layer Move over painted pixels: the whole layer floats under the Transform
// tool; Apply brings the previous tool back and undo the layer and the
// selection the user had.
TEST_F(TransformSessionTest, LayerMoveFloatsTheWholeLayerAndGivesTheToolBack) {
  paint_test_layer();
  select_rect(10, 10, 40, 30);
  const std::vector<std::uint8_t> selection = app->documents.selection.mask;
  const std::vector<std::uint8_t> original = layer_bytes();
  app->tools.active_tool = 0;
  run_layer_move(*app);
  ASSERT_TRUE(app->transform.session);
  EXPECT_EQ(app->tools.active_tool, kToolTransform);
  // Every painted pixel of the layer, the bar outside the old selection included.
  EXPECT_EQ(app->transform.session->content_bounds, (std::array<std::uint64_t, 4>{40, 10, 219, 189}));
  flip_transform_session(*app, true);
  commit_transform_session(*app);
  EXPECT_EQ(app->tools.active_tool, 0);
  EXPECT_NE(layer_bytes(), original);
  step_test_history(*app, true);
  EXPECT_EQ(layer_bytes(), original);
}

}  // namespace
}  // namespace tamsel::app
