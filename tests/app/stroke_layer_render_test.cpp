// Stroke layers end to end on lavapipe. A pen stroke on a stroke layer is
// kept as an editable stroke and its painting from the strokes equals, byte
// for byte, the same pen stroke committed live on a raster layer. A
// re-render whose GPU work fails keeps the layer's tiles, marks the layer
// stale and its tiles for redraw; the next re-render paints it whole. The
// stroke commands (remove, recolour, rebrush, width, opacity) are one undo
// step each and undo and redo give back the pixels exactly. New stroke
// layers are named after the largest "Vector N"; rasterizing keeps the
// pixels and undo brings the strokes back.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "app/app_state.h"
#include "app/app_test_document.h"
#include "app/cmd_services.h"
#include "app/cmd_undo.h"
#include "app/stroke_layer_edit.h"
#include "app/stroke_layer_render.h"
#include "app/stroke_lifecycle.h"
#include "gpu/gpu_test_support.h"

namespace tamsel::app {
namespace {

using platform::PointerPhase;

constexpr std::uint32_t kLayerW = 300, kLayerH = 200;  // 2 x 1 tiles

class StrokeLayerTest : public gpu::testing::GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    app = std::make_unique<AppState>();
    open_test_gpu_document(*app, instance_, adapter_, device_, queue_, kLayerW, kLayerH);
    paint::BrushData& b = app->brush.presets[0];
    b.size = 18, b.opacity = 0.8f, b.stabilizer = 0;
    b.tip_orientation = 2;  // fixed, so the first dab does not depend on the hover before the press
    app->brush.main_color = {200, 40, 90};
    add_stroke_layer(*app);
  }
  void TearDown() override {
    app.reset();
    GpuTest::TearDown();
  }

  // A zigzag whose every corner shapes the line, at times exact in binary.
  static std::vector<platform::PenSample> zigzag(double x0) {
    std::vector<platform::PenSample> out;
    for (int i = 0; i <= 6; ++i) {
      platform::PenSample s;
      s.x = x0 + i * 30.0;
      s.y = i % 2 ? 60 : 130;
      s.pressure = 0.3f + 0.1f * float(i);
      s.time = 4.0 + i / 64.0;
      s.device = 1;
      s.phase = i == 0 ? PointerPhase::press : i == 6 ? PointerPhase::release : PointerPhase::move;
      out.push_back(s);
    }
    return out;
  }

  void pen_stroke(const std::vector<platform::PenSample>& pen) {
    feed_test_pen(*app, pen);
    ASSERT_TRUE(app->hub.live_stroke.pending_commit);
    finish_pending_stroke(*app);
  }

  std::vector<std::vector<std::uint8_t>> tiles_of(std::size_t layer) { return test_layer_tiles(*app, layer); }

  document::VectorStrokes& strokes() { return *app->documents.document->layers[1].vector_strokes; }

  std::unique_ptr<AppState> app;
};

TEST_F(StrokeLayerTest, PenStrokeIsKeptAndPaintedExactlyAsLive) {
  ASSERT_EQ(app->documents.document->active_layer, 1u);
  const auto pen = zigzag(40);
  pen_stroke(pen);
  EXPECT_FALSE(app->notice);
  ASSERT_EQ(strokes().strokes.size(), 1u);
  const document::VectorStroke& s = *strokes().strokes[0];
  EXPECT_EQ(s.points.size(), pen.size()) << "every corner shapes the line";
  EXPECT_EQ(s.color, (std::array<std::uint8_t, 3>{200, 40, 90}));
  ASSERT_TRUE(s.brush);
  EXPECT_EQ(s.brush->size, 18.0f);
  EXPECT_EQ(app->documents.history.undo.size(), 2u) << "the new layer, then the stroke";
  const auto from_strokes = tiles_of(1);

  // The same pen stroke committed live on a raster layer.
  document::Document& doc = *app->documents.document;
  doc.active_layer = document::insert_new_raster_layer(doc, 2);
  pen_stroke(pen);
  const auto live = tiles_of(2);
  ASSERT_FALSE(live[0].empty());
  EXPECT_EQ(from_strokes, live) << "exact, byte for byte";

  // Undo takes the stroke away, redo paints it again.
  doc.active_layer = 1;
  undo_last_edit(*app);  // the raster stroke
  undo_last_edit(*app);  // the editable stroke
  EXPECT_TRUE(strokes().strokes.empty());
  EXPECT_TRUE(tiles_of(1)[0].empty() && tiles_of(1)[1].empty()) << "no stroke, no pixels";
  redo_last_edit(*app);
  ASSERT_EQ(strokes().strokes.size(), 1u);
  EXPECT_EQ(tiles_of(1), from_strokes);
}

TEST_F(StrokeLayerTest, FailedRerenderKeepsTilesAndMarksTheLayerStale) {
  pen_stroke(zigzag(40));
  const auto before = tiles_of(1);
  auto overlay = std::exchange(app->hub.stroke_overlay, std::nullopt);  // the GPU work cannot run
  app->canvas.invalidation.layer_changed_tiles.clear();
  const std::uint64_t id = app->documents.document->layers[1].id;
  EXPECT_TRUE(rerender_layer_strokes_in_rect(*app, 1, {0, 0, 299, 199}).empty());
  EXPECT_TRUE(strokes().stale);
  EXPECT_EQ(tiles_of(1), before) << "the layer keeps what it showed";
  EXPECT_TRUE(app->canvas.invalidation.layer_changed_tiles.contains(id)) << "and its tiles are redrawn";

  app->hub.stroke_overlay = std::move(overlay);
  // A stale layer is painted whole, whatever rectangle is asked for.
  EXPECT_EQ(rerender_layer_strokes_in_rect(*app, 1, {-50, -50, 10, 10}), (std::vector<std::uint64_t>{0, 1}));
  EXPECT_FALSE(strokes().stale);
  EXPECT_EQ(tiles_of(1), before);
  EXPECT_EQ(rerender_layer_strokes_in_rect(*app, 1, {-50, -50, 10, 10}), (std::vector<std::uint64_t>{0}));
  EXPECT_TRUE(rerender_layer_strokes_in_rect(*app, 1, {-50, -50, -1, 10}).empty());
}

TEST_F(StrokeLayerTest, StrokeCommandsAreOneUndoStepEach) {
  const std::vector<paint::Vec2> box{{30, 30}, {150, 30}, {150, 150}, {30, 150}};
  const std::vector<paint::Vec2> box2{{100, 60}, {260, 60}, {260, 180}, {100, 180}};
  add_shape_stroke_to_stroke_layer(*app, box, true, 12);
  add_shape_stroke_to_stroke_layer(*app, box2, true, 6);
  ASSERT_EQ(strokes().strokes.size(), 2u);
  EXPECT_EQ(app->stroke_layers.committed_strokes, 2u);
  const std::uint64_t first = strokes().strokes[0]->id;
  struct Case {
    const char* name;
    CommandOperation op;
    commands::AppCommand command;
  };
  const Case cases[] = {
      {"remove", CommandOperation::remove_selected_strokes, {685, {}}},
      {"recolour", CommandOperation::recolor_selected_strokes, {686, {}}},
      {"rebrush", CommandOperation::rebrush_selected_strokes, {689, {}}},
      {"width", CommandOperation::set_selected_stroke_width, {687, 30.0}},
      {"opacity", CommandOperation::set_selected_stroke_opacity, {688, 0.3}},
  };
  app->brush.main_color = {10, 200, 30};
  app->brush.presets[0].size = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = tiles_of(1);
    const auto list = strokes().strokes;
    const std::size_t entries = app->documents.history.undo.size();
    app->stroke_layers.selection_owner = app->documents.document->layers[1].id;
    app->stroke_layers.selected = {first};
    ASSERT_TRUE(command_services(*app).perform(c.op, *app, c.command));
    EXPECT_EQ(app->documents.history.undo.size(), entries + 1);
    const auto after = tiles_of(1);
    EXPECT_NE(after, before);
    EXPECT_EQ(strokes().strokes[strokes().strokes.size() - 1], list[1]) << "the other stroke is shared, untouched";
    undo_last_edit(*app);
    EXPECT_EQ(strokes().strokes, list);
    EXPECT_EQ(tiles_of(1), before);
    redo_last_edit(*app);
    EXPECT_EQ(tiles_of(1), after);
    undo_last_edit(*app);
    app->documents.history.redo.clear();
  }
  // Nothing selected, or a locked layer: nothing changes and nothing is recorded.
  const std::size_t entries = app->documents.history.undo.size();
  app->stroke_layers.selected.clear();
  delete_selected_strokes(*app);
  app->stroke_layers.selected = {first};
  app->documents.document->layers[1].locked = true;
  delete_selected_strokes(*app);
  app->documents.document->layers[1].locked = false;
  // The same strokes in another order change no pixels and record nothing.
  auto reordered = strokes().strokes;
  std::swap(reordered[0], reordered[1]);
  EXPECT_FALSE(apply_layer_stroke_edit(*app, reordered));
  EXPECT_EQ(app->documents.history.undo.size(), entries);
}

TEST_F(StrokeLayerTest, NewStrokeLayersAndRasterizing) {
  document::Document& doc = *app->documents.document;
  EXPECT_EQ(doc.layers[1].name, "Vector 1");
  doc.layers[1].name = "Vector 2";
  for (const char* name : {"Vector +7", "Vector 10a", "Vector 4294967296", "Vector -3"}) {
    document::insert_new_raster_layer(doc, doc.layers.size());
    doc.layers.back().name = name;
  }
  doc.active_layer = 1;
  const std::size_t entries = app->documents.history.undo.size();
  add_stroke_layer(*app);
  EXPECT_EQ(doc.layers[doc.active_layer].name, "Vector 8");
  EXPECT_EQ(doc.active_layer, 2u) << "above the active layer";
  EXPECT_EQ(doc.selected_layers, (std::vector<std::size_t>{2}));
  ASSERT_TRUE(doc.layers[2].vector_strokes);
  EXPECT_EQ(app->documents.history.undo.size(), entries + 1);

  doc.active_layer = 1;
  const std::vector<paint::Vec2> box{{30, 30}, {150, 30}, {150, 150}, {30, 150}};
  add_shape_stroke_to_stroke_layer(*app, box, true, 12);
  const auto painted = tiles_of(1);
  const auto list = strokes().strokes;
  doc.layers[1].locked = true;
  const std::size_t locked_entries = app->documents.history.undo.size();
  ASSERT_TRUE(command_services(*app).perform(CommandOperation::flatten_stroke_layer, *app, {673, {}}));
  EXPECT_TRUE(doc.layers[1].vector_strokes);
  EXPECT_EQ(app->documents.history.undo.size(), locked_entries);
  doc.layers[1].locked = false;
  ASSERT_TRUE(command_services(*app).perform(CommandOperation::flatten_stroke_layer, *app, {673, {}}));
  EXPECT_FALSE(doc.layers[1].vector_strokes);
  EXPECT_EQ(tiles_of(1), painted);
  undo_last_edit(*app);
  ASSERT_TRUE(doc.layers[1].vector_strokes);
  EXPECT_EQ(doc.layers[1].vector_strokes->strokes, list);
  EXPECT_EQ(tiles_of(1), painted);

  // A vector layer in a document of two frames is refused with a notice.
  doc.layers[1].vector_content.emplace();
  app->documents.timeline.frame_count = 2;
  rasterize_stroke_layer(*app);
  ASSERT_TRUE(app->notice);
  EXPECT_EQ(app->notice->title, "Unavailable with an animation");
  EXPECT_TRUE(doc.layers[1].vector_content);
}

}  // namespace
}  // namespace tamsel::app
