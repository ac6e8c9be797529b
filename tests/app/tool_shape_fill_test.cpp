// The Shape, Gradient and Fill tools and Enclose and Fill end to end on
// lavapipe: pointer samples through the tool press dispatcher (or a queued
// fill, or the command), the overlay composited into the layer's tiles, one
// history entry (or one group) per edit, pixels equal to a CPU reference, and
// undo restoring the layer's bytes exactly.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "app/app_state.h"
#include "app/app_test_document.h"
#include "app/command_executor.h"
#include "app/enclose_fill.h"
#include "app/fill_queue.h"
#include "app/hub_steps.h"
#include "app/pending_shape.h"
#include "app/tool_shape.h"
#include "document/undo_steps.h"
#include "gpu/gpu_test_support.h"
#include "paint/fill_mask.h"
#include "paint/shape_raster.h"
#include "render/blend.h"
#include "render/layer_readback.h"
#include "ui/shell/strip_tool_strip.h"

namespace tamsel::app {
namespace {

using platform::PointerPhase;

constexpr std::uint32_t kPaintW = 300, kPaintH = 200;  // 2 x 1 tiles, the second past the edge

// Pending shapes and vector strokes as the tools hand them over.
struct RecordedShapes final : ShapeToolServices {
  struct Pending {
    std::uint8_t kind;
    std::vector<paint::Vec2> points;
    float width;
  };
  std::vector<Pending> pending;
  std::vector<std::vector<paint::Vec2>> vector_strokes;
  void begin_pending_shape(AppState&, std::uint8_t kind, std::vector<paint::Vec2> points, float width,
                           bool) override {
    pending.push_back({kind, std::move(points), width});
  }
  void add_vector_stroke_from_points(AppState&, std::vector<paint::Vec2> points, float) override {
    vector_strokes.push_back(std::move(points));
  }
};

class PaintToolsAppTest : public gpu::testing::GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    make_app();
  }
  // A fresh application over the test's device: one Paper layer, nothing in the history.
  void make_app() {
    app = std::make_unique<AppState>();
    AppState& a = *app;
    open_test_gpu_document(a, instance_, adapter_, device_, queue_, kPaintW, kPaintH);
    a.brush.presets[0].size = 4;
    a.brush.main_color = {200, 40, 90};
    a.shape_tool.services = shapes;
    use_exact_fill_options(a);
  }
  void TearDown() override {
    app.reset();
    GpuTest::TearDown();
  }

  void drag(commands::ToolId tool, paint::Vec2 from, paint::Vec2 to) {
    app->tools.active_tool = tool;
    for (const auto& [phase, p] : {std::pair{PointerPhase::press, from}, std::pair{PointerPhase::move, to},
                                   std::pair{PointerPhase::release, to}}) {
      platform::CanvasPointerSample s;
      s.x = p.x;
      s.y = p.y;
      s.phase = phase;
      s.pressure = 1.0f;
      dispatch_tool_press(*app, default_tool_press_services(), PointerDevice::mouse, s);
      if (phase == PointerPhase::move) shape_preview_step(*app);
    }
  }
  void click_fill(double x, double y) {
    app->tools.active_tool = kToolFill;
    for (const PointerPhase phase : {PointerPhase::press, PointerPhase::release}) {
      platform::CanvasPointerSample s;
      s.x = x;
      s.y = y;
      s.phase = phase;
      dispatch_tool_press(*app, default_tool_press_services(), PointerDevice::mouse, s);
    }
  }

  // A raster layer above the Paper holding `rgba` (stored texels, canvas-sized).
  std::size_t add_layer(const std::vector<std::uint8_t>& rgba) {
    document::Document& doc = *app->documents.document;
    const std::size_t index = document::insert_new_raster_layer(doc, doc.layers.size());
    for (std::uint64_t t = 0; t < 2; ++t) {
      std::vector<std::uint8_t> tile(256 * 256 * 4, 0);
      for (std::uint64_t y = 0; y < kPaintH; ++y)
        for (std::uint64_t x = t * 256; x < std::min<std::uint64_t>(kPaintW, t * 256 + 256); ++x)
          std::copy_n(&rgba[(y * kPaintW + x) * 4], 4, &tile[(y * 256 + x - t * 256) * 4]);
      document::put_grid_tile(doc.layers[index].pixels, t, app->canvas.tile_store.device->tile_from_rgba_bytes(tile));
    }
    return index;
  }

  std::vector<std::uint8_t> layer_canvas(std::size_t layer) {
    render::StoreTileReader tiles(app->canvas.tile_store);
    auto r = render::read_layer_rgba(tiles, app->documents.document->layers, {kPaintW, kPaintH}, layer);
    EXPECT_TRUE(r.ok());
    return r.ok() ? *r : std::vector<std::uint8_t>{};
  }

  void step(bool undo) { step_test_history(*app, undo); }

  std::shared_ptr<RecordedShapes> shapes = std::make_shared<RecordedShapes>();
  std::unique_ptr<AppState> app;
};

// The stored texel of straight colour `rgba` composited over transparency.
std::array<std::uint8_t, 4> texel_over_blank(const std::uint8_t* rgba) {
  const std::uint8_t blank[4] = {};
  return texel_over(blank, rgba);
}

// The worst byte difference between a layer and straight paint over transparency.
int worst_against_paint(const std::vector<std::uint8_t>& layer, const std::vector<std::uint8_t>& paint) {
  int worst = layer.size() == paint.size() ? 0 : 256;
  for (std::size_t i = 0; i + 3 < std::min(layer.size(), paint.size()); i += 4) {
    const auto want = texel_over_blank(&paint[i]);
    for (std::size_t c = 0; c < 4; ++c) worst = std::max(worst, std::abs(int(layer[i + c]) - int(want[c])));
  }
  return worst;
}

TEST_F(PaintToolsAppTest, RectangleAndEllipseCommitTheirPixelsAsOneUndoableEntry) {
  struct Case {
    commands::ToolId tool;
    bool filled;
  };
  for (const Case c : {Case{kToolRectangle, true}, Case{kToolRectangle, false}, Case{kToolEllipse, true}}) {
    make_app();
    app->shape_tool.filled = c.filled;
    drag(c.tool, {20, 30}, {270, 90});
    EXPECT_FALSE(app->notice) << int(c.tool);
    ASSERT_EQ(app->documents.history.undo.size(), 2u) << "the layer above the Paper, then the shape";
    std::vector<std::uint8_t> paint(std::size_t{kPaintW} * kPaintH * 4, 0);
    const paint::PixelRect all{0, 0, kPaintW - 1, kPaintH - 1};
    if (c.tool == kToolRectangle) {
      paint::raster_rectangle(paint, kPaintW, all, {20, 30}, {270, 90}, 4.0f, c.filled, {200, 40, 90});
    } else {
      paint::raster_ellipse(paint, kPaintW, all, {20, 30}, {270, 90}, 4.0f, c.filled, {200, 40, 90});
    }
    const auto after = layer_canvas(1);
    EXPECT_LE(worst_against_paint(after, paint), 1) << int(c.tool) << " filled " << c.filled;
    EXPECT_EQ(app->paint_stroke.recent_colors.front(), (render::RecentColor{200, 40, 90}));
    step(true);
    EXPECT_EQ(layer_canvas(1), std::vector<std::uint8_t>(after.size(), 0)) << "undo restores the empty layer";
    step(false);
    EXPECT_EQ(layer_canvas(1), after);
  }
}

TEST_F(PaintToolsAppTest, GradientPaintsTheRampOverEveryTile) {
  app->tools.gradient.stops = {{0.0f, {0, 0, 0}, 255, false}, {1.0f, {255, 255, 255}, 255, true}};
  app->tools.gradient.dither = false;
  drag(kToolGradient, {10, 100}, {290, 100});
  ASSERT_EQ(app->documents.history.undo.size(), 2u);
  const auto& entry = app->documents.history.undo.back();
  const auto* tiles = std::get_if<document::entry::LayerTiles>(&entry.payload);
  ASSERT_NE(tiles, nullptr);
  EXPECT_EQ(tiles->tiles.size(), 2u) << "every tile of the canvas is recorded";
  std::vector<std::uint8_t> paint(std::size_t{kPaintW} * kPaintH * 4);
  paint::render_gradient_fill(paint, kPaintW, kPaintH, {10, 100}, {290, 100},
                              paint::gradient_tool_ramp(app->tools.gradient, {200, 40, 90}),
                              settings::GradientShape::Linear, false);
  EXPECT_LE(worst_against_paint(layer_canvas(1), paint), 1);
  EXPECT_TRUE(app->paint_stroke.recent_colors.empty()) << "the gradient leaves the recent colours alone";
  step(true);
  EXPECT_EQ(layer_canvas(1), std::vector<std::uint8_t>(paint.size(), 0));

  // A drag under one pixel is no gradient.
  const std::size_t entries = app->documents.history.undo.size();
  drag(kToolGradient, {10, 100}, {10.5f, 100.5f});
  EXPECT_EQ(app->documents.history.undo.size(), entries);
}

TEST_F(PaintToolsAppTest, LinesAndCurvesBecomePendingShapes) {
  drag(kToolLine, {50, 50}, {52.9f, 50});
  EXPECT_TRUE(shapes->pending.empty()) << "2.9 px is too short";
  drag(kToolLine, {50, 50}, {53, 50});
  ASSERT_EQ(shapes->pending.size(), 1u);
  EXPECT_EQ(shapes->pending[0].kind, kPendingShapeLine);
  EXPECT_EQ(shapes->pending[0].points, (std::vector<paint::Vec2>{{50, 50}, {53, 50}}));
  EXPECT_EQ(shapes->pending[0].width, 4.0f);

  drag(kToolCurve, {30, 30}, {90, 120});
  ASSERT_EQ(shapes->pending.size(), 2u);
  EXPECT_EQ(shapes->pending[1].kind, kPendingShapeCubic);
  EXPECT_EQ(shapes->pending[1].points, (std::vector<paint::Vec2>{{30, 30}, {50, 60}, {70, 90}, {90, 120}}));

  // With Shift a 40-degree line snaps to 45 degrees and keeps its length.
  app->input.shift_held = true;
  const float len = 80.0f, a = 40.0f * 3.14159265f / 180.0f;
  drag(kToolLine, {100, 50}, {100 + len * std::cos(a), 50 + len * std::sin(a)});
  ASSERT_EQ(shapes->pending.size(), 3u);
  const paint::Vec2 end = shapes->pending[2].points[1];
  EXPECT_NEAR(std::atan2(end.y - 50, end.x - 100), 3.14159265f / 4, 1e-4f);
  EXPECT_NEAR(std::hypot(end.x - 100, end.y - 50), len, 1e-3f);
  EXPECT_EQ(app->documents.history.undo.size(), 1u) << "only the layer above the Paper so far";
}

// Without services of its own the tool hands a line to the application's
// pending shape, which nothing applies before the user does.
TEST_F(PaintToolsAppTest, ALineBecomesTheApplicationsPendingShape) {
  app->shape_tool.services.reset();
  drag(kToolLine, {20, 30}, {120, 90});
  ASSERT_TRUE(app->pending_shape.shape);
  const auto* line = std::get_if<paint::GeomLine>(&app->pending_shape.shape->shape);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->p0, (paint::Vec2{20, 30}));
  EXPECT_EQ(line->p1, (paint::Vec2{120, 90}));
  EXPECT_EQ(app->pending_shape.shape->target, ShapeTarget::pixels);
  EXPECT_EQ(app->documents.history.undo.size(), 1u) << "only the layer above the Paper so far";
}

TEST_F(PaintToolsAppTest, RectangleOnAVectorStrokeLayerBecomesAClosedStroke) {
  document::Document& doc = *app->documents.document;
  doc.active_layer = document::insert_new_raster_layer(doc, 1);
  doc.layers[doc.active_layer].vector_strokes.emplace();
  drag(kToolEllipse, {0, 0}, {200, 200});
  ASSERT_EQ(shapes->vector_strokes.size(), 1u);
  EXPECT_EQ(shapes->vector_strokes[0].size(), 105u);
  EXPECT_TRUE(app->documents.history.undo.empty());
  drag(kToolGradient, {0, 0}, {200, 200});
  EXPECT_EQ(app->paint_stroke.vector_layer_prompt,
            "Gradient is not available on a vector layer. Rasterize the layer to use it.");
}

// Layer 1: opaque black bar at x 100..104, transparent elsewhere.
std::vector<std::uint8_t> barred_canvas() {
  std::vector<std::uint8_t> px(std::size_t{kPaintW} * kPaintH * 4, 0);
  for (std::uint64_t y = 0; y < kPaintH; ++y)
    for (std::uint64_t x = 100; x <= 104; ++x) px[(y * kPaintW + x) * 4 + 3] = 255;
  return px;
}

// The straight paint a flat fill of `mask` puts down.
std::vector<std::uint8_t> flat_paint_of(const std::vector<std::uint8_t>& mask) {
  std::vector<std::uint8_t> paint(mask.size() * 4, 0);
  for (std::size_t i = 0; i < mask.size(); ++i) {
    if (mask[i]) paint[i * 4] = 200, paint[i * 4 + 1] = 40, paint[i * 4 + 2] = 90, paint[i * 4 + 3] = 255;
  }
  return paint;
}

TEST_F(PaintToolsAppTest, QueuedFillsRunInClickOrderBeforeTheNextCommand) {
  const std::size_t layer = add_layer(barred_canvas());
  const auto before = layer_canvas(layer);
  click_fill(20, 50);
  click_fill(200, 50);
  EXPECT_EQ(app->pointer_tools.fill_queue.size(), 2u) << "a click only queues";
  EXPECT_TRUE(app->documents.history.undo.empty());
  // The direct region of each click on the layer's pixels.
  std::vector<std::uint8_t> left, right;
  ASSERT_TRUE(paint::compute_fill_mask(left, before, kPaintW, kPaintH, 20, 50, 0, {}, {0, 1, true, false}, true));
  ASSERT_TRUE(paint::compute_fill_mask(right, before, kPaintW, kPaintH, 200, 50, 0, {}, {0, 1, true, false}, true));

  ASSERT_TRUE(execute_app_command(*app, {ui::shell::kCodeSelectTool, std::int64_t{kToolFill}}));
  EXPECT_TRUE(app->pointer_tools.fill_queue.empty());
  EXPECT_FALSE(app->notice);
  ASSERT_EQ(app->documents.history.undo.size(), 2u) << "one entry per click";
  const auto after = layer_canvas(layer);
  std::vector<std::uint8_t> both(left.size());
  for (std::size_t i = 0; i < both.size(); ++i) both[i] = left[i] | right[i];
  std::vector<std::uint8_t> expected = flat_paint_of(both);
  for (std::size_t i = 0; i < both.size(); ++i)
    if (!both[i]) std::copy_n(&before[i * 4], 4, &expected[i * 4]);  // the bar as it was (opaque black)
  EXPECT_LE(worst_against_paint(after, expected), 1);
  EXPECT_EQ(after[(50 * kPaintW + 102) * 4 + 3], 255);
  EXPECT_EQ(after[(50 * kPaintW + 102) * 4], 0) << "the bar is not filled";

  step(true);
  const auto half = layer_canvas(layer);
  EXPECT_EQ(half[(50 * kPaintW + 200) * 4 + 3], 0) << "the later click undoes first";
  EXPECT_EQ(half[(50 * kPaintW + 20) * 4 + 3], 255);
  step(true);
  EXPECT_EQ(layer_canvas(layer), before) << "undo restores the bytes exactly";
}

TEST_F(PaintToolsAppTest, MirroredFillUndoesAsOneStepAndErasingClears) {
  const std::size_t layer = add_layer(barred_canvas());
  const auto before = layer_canvas(layer);
  app->pointer_tools.symmetry.mode = 1;  // vertical
  app->pointer_tools.symmetry.centre = paint::Vec2{150.0f, 0.0f};
  click_fill(20, 50);
  run_queued_fills(*app);
  ASSERT_EQ(app->documents.history.undo.size(), 1u) << "two seeds, one group";
  const auto after = layer_canvas(layer);
  EXPECT_EQ(after[(50 * kPaintW + 20) * 4 + 3], 255);
  EXPECT_EQ(after[(50 * kPaintW + 279) * 4 + 3], 255) << "the mirrored seed filled the right side";
  step(true);
  EXPECT_EQ(layer_canvas(layer), before);

  // Erasing clears the region and leaves the recent colours alone.
  app->pointer_tools.symmetry.mode = 0;
  app->paint_stroke.brush_erase_mode = true;
  app->paint_stroke.recent_colors.clear();
  click_fill(102, 10);
  run_queued_fills(*app);
  const auto erased = layer_canvas(layer);
  EXPECT_EQ(erased[(10 * kPaintW + 102) * 4 + 3], 0);
  EXPECT_EQ(erased[(199 * kPaintW + 104) * 4 + 3], 0) << "the whole bar";
  EXPECT_TRUE(app->paint_stroke.recent_colors.empty());
  step(true);
  EXPECT_EQ(layer_canvas(layer), before);
}

TEST_F(PaintToolsAppTest, FillPaintsEverySelectedLayerButThePaperAsOneStep) {
  const std::size_t a = add_layer(std::vector<std::uint8_t>(std::size_t{kPaintW} * kPaintH * 4, 0));
  const std::size_t b = add_layer(std::vector<std::uint8_t>(std::size_t{kPaintW} * kPaintH * 4, 0));
  document::Document& doc = *app->documents.document;
  doc.active_layer = b;
  doc.selected_layers = {0, a, b};
  const auto paper = layer_canvas(0);
  click_fill(10, 10);
  run_queued_fills(*app);
  ASSERT_EQ(app->documents.history.undo.size(), 1u);
  EXPECT_LE(worst_against_paint(layer_canvas(a), flat_paint_of(std::vector<std::uint8_t>(kPaintW * kPaintH, 1))), 1);
  EXPECT_EQ(layer_canvas(a), layer_canvas(b));
  EXPECT_EQ(layer_canvas(0), paper) << "the Paper takes no paint";
  step(true);
  EXPECT_EQ(layer_canvas(a), std::vector<std::uint8_t>(paper.size(), 0));
  EXPECT_EQ(layer_canvas(b), std::vector<std::uint8_t>(paper.size(), 0));
}

TEST_F(PaintToolsAppTest, FillOnThePaperFillsANewLayerAbove) {
  click_fill(10, 10);
  run_queued_fills(*app);
  ASSERT_EQ(app->documents.history.undo.size(), 2u) << "the new layer, then the fill";
  ASSERT_EQ(app->documents.document->layers.size(), 2u);
  EXPECT_EQ(layer_canvas(1)[3], 255);
  step(true);
  step(true);
  EXPECT_EQ(app->documents.document->layers.size(), 1u);
}

TEST_F(PaintToolsAppTest, EncloseAndFillFillsOnlyWhatTheSelectionEncloses) {
  // A black square outline at 80..120 inside a selection of 50..150.
  std::vector<std::uint8_t> px(std::size_t{kPaintW} * kPaintH * 4, 0);
  for (std::uint64_t y = 80; y <= 120; ++y)
    for (std::uint64_t x = 80; x <= 120; ++x)
      if (x == 80 || x == 120 || y == 80 || y == 120) px[(y * kPaintW + x) * 4 + 3] = 255;
  const std::size_t layer = add_layer(px);
  const auto before = layer_canvas(layer);
  document::SelectionMask& sel = app->documents.selection;
  sel.mask.assign(std::size_t{kPaintW} * kPaintH, 0);
  sel.width = kPaintW;
  for (std::uint64_t y = 50; y <= 150; ++y)
    for (std::uint64_t x = 50; x <= 150; ++x) sel.mask[y * kPaintW + x] = 255;
  document::recompute_selection_bounds(sel);
  app->paint_stroke.brush_erase_mode = true;  // Enclose and Fill paints colour all the same

  ASSERT_TRUE(execute_app_command(*app, {395, {}}));
  EXPECT_FALSE(app->notice);
  ASSERT_EQ(app->documents.history.undo.size(), 1u);
  const auto after = layer_canvas(layer);
  const auto inside = texel_over_blank(std::array<std::uint8_t, 4>{200, 40, 90, 255}.data());
  for (std::size_t c = 0; c < 4; ++c) EXPECT_NEAR(after[(100 * kPaintW + 100) * 4 + c], inside[c], 1);
  EXPECT_EQ(after[(60 * kPaintW + 60) * 4 + 3], 0) << "touches the selection's edge";
  EXPECT_EQ(after[(10 * kPaintW + 10) * 4 + 3], 0) << "outside the selection";
  step(true);
  EXPECT_EQ(layer_canvas(layer), before);

  // With the square gone nothing is enclosed.
  document::Document& doc = *app->documents.document;
  doc.layers[layer].pixels.slots.assign(doc.layers[layer].pixels.slots.size(), {});
  run_enclose_and_fill(*app);
  ASSERT_TRUE(app->notice);
  EXPECT_EQ(app->notice->title, "Nothing enclosed to fill");
  EXPECT_TRUE(app->documents.history.undo.empty()) << "nothing recorded";
  EXPECT_EQ(app->documents.history.redo.size(), 1u) << "the undone fill can still be redone";
  // Without a selection nothing happens at all.
  app->notice.reset();
  sel.has_selection = false;
  run_enclose_and_fill(*app);
  EXPECT_FALSE(app->notice);
}

}  // namespace
}  // namespace tamsel::app
