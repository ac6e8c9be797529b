// A pen stroke end to end on lavapipe: samples from the fake pen source go
// through the pen routing, the tool press dispatcher and the brush tool to
// the worker; the worker's tiles equal the brush engine stamping the same
// samples directly; the commit writes them into a new layer above the Paper as
// one history entry (the stroke composited over the blank layer), undo
// restores the layer's bytes and redo brings the stroke back. An eraser
// stroke removes its coverage from the layer. Under a vertical symmetry guide
// the stroke paints its mirror image as the engine does. A pending shape commits what
// the brush engine paints along its outline, as one entry; cancelling it
// leaves the layer as it was. A Clone stroke copies the layer at its offset
// as one entry; Fill Selection fills the selected pixels only. The Smudge and
// Blur tools' strokes, painted on the CPU, commit the same way and refuse
// what they must.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "app/app_state.h"
#include "app/app_test_document.h"
#include "app/hub_steps.h"
#include "app/pending_shape.h"
#include "app/stroke_lifecycle.h"
#include "app/tool_blur.h"
#include "app/tool_cpu_stroke.h"
#include "app/tool_fill_selection.h"
#include "app/tool_press.h"
#include "app/tool_smudge.h"
#include "document/apply_history_entry.h"
#include "document/undo_steps.h"
#include "gpu/gpu_test_support.h"
#include "paint/brush_worker.h"
#include "paint/shape_geometry.h"
#include "render/blend.h"

namespace tamsel::app {
namespace {

using platform::PointerPhase;

constexpr std::uint32_t kStrokeW = 300, kStrokeH = 200;  // 2 x 1 tiles, the second past the edge

class StrokeCommitAppTest : public gpu::testing::GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    app = std::make_unique<AppState>();
    AppState& a = *app;
    open_test_gpu_document(a, instance_, adapter_, device_, queue_, kStrokeW, kStrokeH);
    a.brush.presets[0].size = 18;
    a.brush.presets[0].opacity = 0.8f;
    a.brush.main_color = {200, 40, 90};
  }
  void TearDown() override {
    app.reset();
    GpuTest::TearDown();
  }

  // A pen drag with rising pressure, through the pen routing of the program.
  std::vector<platform::PenSample> pen_drag() {
    std::vector<platform::PenSample> out;
    for (int i = 0; i <= 20; ++i) {
      platform::PenSample s;
      s.x = 30 + i * 12.0;
      s.y = 60 + 40 * std::sin(i * 0.3);
      s.pressure = 0.2f + 0.035f * float(i);
      s.tilt_x = 10;
      s.time = 5.0 + i * 0.008;
      s.device = 1;
      s.phase = i == 0 ? PointerPhase::press : i == 20 ? PointerPhase::release : PointerPhase::move;
      out.push_back(s);
    }
    return out;
  }

  void feed(const std::vector<platform::PenSample>& samples) { feed_test_pen(*app, samples); }

  // The worker's replies until the stroke's end.
  paint::StrokeEnd take_stroke_end() {
    for (;;) {
      auto r = app->brush.worker.recv_until(MonotonicClock::now() + gpu::testing::kTestPollTimeout);
      EXPECT_TRUE(r.has_value());
      if (!r.has_value()) return {};
      if (auto* end = std::get_if<paint::StrokeEnd>(&*r.value)) return std::move(*end);
    }
  }

  // The same samples stamped by the brush engine directly, on this thread.
  paint::StrokeEnd stamp_directly(const std::vector<platform::PenSample>& pen,
                                  const paint::SymmetrySettings& symmetry = {}) {
    return stamp_on_test_worker(app->brush.presets[0], pen_stroke_samples(*app, pen), {200, 40, 90}, kStrokeW,
                                kStrokeH, symmetry);
  }

  std::vector<std::vector<std::uint8_t>> layer_bytes(std::size_t layer) { return test_layer_tiles(*app, layer); }

  void step(bool undo) { step_test_history(*app, undo); }

  std::unique_ptr<AppState> app;
};

// The expected layer bytes: each stroke tile composited over transparency.
std::vector<std::uint8_t> stroke_over_blank(const std::vector<std::uint8_t>& stroke, float opacity) {
  std::vector<std::uint8_t> out(stroke.size());
  const std::uint8_t blank[4] = {};
  for (std::size_t i = 0; i + 3 < stroke.size(); i += 4) {
    const auto texel = texel_over(blank, &stroke[i], opacity);
    std::copy(texel.begin(), texel.end(), &out[i]);
  }
  return out;
}

TEST_F(StrokeCommitAppTest, PenStrokeCommitsTheEngineTilesAsOneUndoableEntry) {
  const auto pen = pen_drag();
  feed(pen);
  ASSERT_TRUE(app->hub.live_stroke.pending_commit) << "the pen-up waits for its commit";
  paint::StrokeEnd end = take_stroke_end();
  const paint::StrokeEnd direct = stamp_directly(pen);
  ASSERT_TRUE(end.rect && direct.rect);
  EXPECT_EQ(*end.rect, *direct.rect);
  ASSERT_EQ(end.tiles.size(), direct.tiles.size());
  ASSERT_EQ(end.tiles.size(), 2u) << "the drag crosses both tiles";
  std::vector<std::vector<std::uint8_t>> stroke_tiles;
  for (std::size_t i = 0; i < end.tiles.size(); ++i) {
    stroke_tiles.push_back(document::unpack_tile_or_zero_fill(*end.tiles[i].packed));
    EXPECT_EQ(stroke_tiles.back(), document::unpack_tile_or_zero_fill(*direct.tiles[i].packed)) << "tile " << i;
  }

  const std::size_t entries_before = app->documents.history.undo.size();
  ASSERT_EQ(entries_before, 1u) << "the layer inserted above the Paper";
  const auto before = layer_bytes(1);
  const render::PendingStrokeCommit pending = *std::exchange(app->hub.live_stroke.pending_commit, std::nullopt);
  commit_finished_stroke(*app, pending, std::move(end));
  EXPECT_FALSE(app->notice);
  EXPECT_EQ(app->documents.history.undo.size(), entries_before + 1) << "one entry for the stroke";
  EXPECT_EQ(app->paint_stroke.canvas_content_counter, 1u);
  const auto after = layer_bytes(1);
  for (std::size_t t = 0; t < 2; ++t) {
    EXPECT_LE(worst_byte_difference(after[t], stroke_over_blank(stroke_tiles[t], 0.8f)), 1) << "tile " << t;
  }

  step(true);
  EXPECT_EQ(layer_bytes(1), before) << "undo restores the layer";
  step(false);
  EXPECT_EQ(layer_bytes(1), after) << "redo brings the stroke back byte for byte";
}

// Under a vertical symmetry guide the brush tool's stroke carries the guide
// to the worker: the tiles hold the drag and its mirror image across the
// canvas centre, exactly as the engine stamps them with that symmetry, and
// the commit writes them into the layer.
TEST_F(StrokeCommitAppTest, StrokeUnderVerticalSymmetryPaintsTheMirroredDabs) {
  app->pointer_tools.symmetry.mode = 1;  // vertical; the centre is the canvas centre until placed
  std::vector<platform::PenSample> pen = pen_drag();
  for (std::size_t i = 0; i < pen.size(); ++i) pen[i].x = 20 + 5.0 * double(i);  // the left half only
  feed(pen);
  paint::StrokeEnd end = take_stroke_end();
  paint::SymmetrySettings vertical;
  vertical.center_x = kStrokeW / 2.0f;
  vertical.center_y = kStrokeH / 2.0f;
  vertical.sectors = 6;
  vertical.mode = paint::SymmetryMode::vertical;
  vertical.mirror_tips = 1;
  const paint::StrokeEnd direct = stamp_directly(pen, vertical);
  ASSERT_TRUE(end.rect && direct.rect);
  EXPECT_EQ(*end.rect, *direct.rect);
  ASSERT_EQ(end.tiles.size(), 2u) << "the mirror image reaches the second tile";
  ASSERT_EQ(direct.tiles.size(), 2u);
  std::vector<std::vector<std::uint8_t>> stroke_tiles;
  for (std::size_t i = 0; i < end.tiles.size(); ++i) {
    stroke_tiles.push_back(document::unpack_tile_or_zero_fill(*end.tiles[i].packed));
    EXPECT_EQ(stroke_tiles.back(), document::unpack_tile_or_zero_fill(*direct.tiles[i].packed)) << "tile " << i;
  }
  // The middle sample (70, y) and its mirror image (230, y) are painted;
  // without the guide the same drag leaves the mirror image empty.
  const std::size_t y = static_cast<std::size_t>(pen[10].y);
  const auto alpha_at = [y](const std::vector<std::vector<std::uint8_t>>& tiles, std::size_t x) {
    return tiles.at(x / 256)[((y % 256) * 256 + x % 256) * 4 + 3];
  };
  EXPECT_GT(alpha_at(stroke_tiles, 70), 0);
  EXPECT_GT(alpha_at(stroke_tiles, 230), 0) << "the mirrored dab";
  const paint::StrokeEnd plain = stamp_directly(pen);
  ASSERT_EQ(plain.tiles.size(), 1u);
  EXPECT_EQ(alpha_at({document::unpack_tile_or_zero_fill(*plain.tiles[0].packed)}, 230), 0);

  const render::PendingStrokeCommit pending = *std::exchange(app->hub.live_stroke.pending_commit, std::nullopt);
  commit_finished_stroke(*app, pending, std::move(end));
  EXPECT_FALSE(app->notice);
  const auto after = layer_bytes(1);
  for (std::size_t t = 0; t < 2; ++t) {
    EXPECT_LE(worst_byte_difference(after[t], stroke_over_blank(stroke_tiles[t], 0.8f)), 1) << "tile " << t;
  }
}

// The Eraser removes its coverage from the layer: a full-pressure stroke over
// an opaque layer leaves the centre of its path transparent, and undo
// restores the layer.
TEST_F(StrokeCommitAppTest, EraserStrokeRemovesPixels) {
  AppState& a = *app;
  document::Document& doc = *a.documents.document;
  a.tools.active_tool = 4;
  a.brush.eraser_brush = paint::default_eraser_brush();
  a.brush.eraser_brush->opacity = 1.0f;
  a.brush.eraser_brush->hardness = 1.0f;
  // The Paper layer is opaque white; erase on a copy of it above.
  document::insert_new_raster_layer(doc, 1);
  doc.layers[1].pixels = doc.layers[0].pixels;
  std::vector<platform::PenSample> pen = pen_drag();
  for (auto& s : pen) s.pressure = 1.0f, s.y = 100;
  feed(pen);
  finish_pending_stroke(a);
  EXPECT_FALSE(a.notice);
  ASSERT_EQ(a.documents.history.undo.size(), 1u);
  const auto erased = layer_bytes(1);
  EXPECT_EQ(erased[0][(100 * 256 + 100) * 4 + 3], 0) << "the path's centre is cleared";
  EXPECT_EQ(erased[0][(10 * 256 + 100) * 4 + 3], 255) << "far from the path nothing changes";
  step(true);
  EXPECT_EQ(layer_bytes(1), layer_bytes(0));
}

TEST_F(StrokeCommitAppTest, PendingShapeCommitsTheEngineStrokeOfItsOutline) {
  AppState& a = *app;
  document::Document& doc = *a.documents.document;
  document::insert_new_raster_layer(doc, 1);
  const auto blank = layer_bytes(1);
  const paint::ShapeGeometry shapes[] = {paint::GeomRectangle{{40, 50}, {270, 150}},
                                         paint::GeomEllipse{{20, 20}, {290, 180}}};
  for (const paint::ShapeGeometry& shape : shapes) {
    SCOPED_TRACE(shape.index());
    place_pending_shape(a, shape, 9, ShapeTarget::pixels);
    ASSERT_TRUE(a.pending_shape.preview_visible);
    // Cancelling leaves the layer and the history as they were.
    cancel_pending_shape(a);
    EXPECT_EQ(layer_bytes(1), blank);
    EXPECT_TRUE(a.documents.history.undo.empty());

    place_pending_shape(a, shape, 9, ShapeTarget::pixels);
    commit_pending_shape(a);
    EXPECT_FALSE(a.notice);
    EXPECT_FALSE(a.pending_shape.shape);
    ASSERT_EQ(a.documents.history.undo.size(), 1u) << "one history entry";
    const auto painted = layer_bytes(1);
    const paint::StrokeEnd direct =
        stamp_on_test_worker(pending_shape_brush(a, 9), paint::shape_stroke_samples(paint::shape_outline_points(shape)),
                             a.brush.main_color, kStrokeW, kStrokeH);
    ASSERT_EQ(direct.tiles.size(), 2u);
    for (const paint::PackedStrokeTile& t : direct.tiles) {
      EXPECT_LE(worst_byte_difference(painted[t.column], stroke_over_blank(document::unpack_tile_or_zero_fill(*t.packed), 0.8f)),
                1)
          << "tile " << t.column;
    }
    step(true);
    EXPECT_EQ(layer_bytes(1), blank) << "undo restores the layer";
    step(false);
    EXPECT_EQ(layer_bytes(1), painted);
    step(true);
    a.documents.history.redo.clear();
  }
}

// Pixels (x mod 256, y, 100), opaque, in every tile of a 300 x 200 layer.
document::TileSlots commit_test_pattern(document::TileDevice& store) {
  document::TileSlots slots;
  for (std::uint64_t t = 0; t < 2; ++t) {
    std::vector<std::uint8_t> rgba(document::kTileBytes);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
      rgba[i] = static_cast<std::uint8_t>(i / 4 % 256);
      rgba[i + 1] = static_cast<std::uint8_t>(i / 4 / 256);
      rgba[i + 2] = 100;
      rgba[i + 3] = 255;
    }
    slots.push_back(store.new_tile_from_raw(rgba));
  }
  return slots;
}

std::array<std::uint8_t, 4> tile_pixel(const std::vector<std::vector<std::uint8_t>>& tiles, std::size_t x,
                                       std::size_t y) {
  const auto& t = tiles.at(x / 256);
  if (t.empty()) return {};
  const std::size_t i = ((y % 256) * 256 + x % 256) * 4;
  return {t[i], t[i + 1], t[i + 2], t[i + 3]};
}

void expect_pixel_near(std::array<std::uint8_t, 4> got, std::array<std::uint8_t, 4> want, const char* what) {
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(got[c], want[c], 1) << what << " channel " << c;
}

TEST_F(StrokeCommitAppTest, CloneStrokeCopiesTheSourceAsOneUndoableEntry) {
  AppState& a = *app;
  document::Document& doc = *a.documents.document;
  document::insert_new_raster_layer(doc, 1);
  doc.layers[1].pixels.slots = commit_test_pattern(*a.canvas.tile_store.device);
  a.brush.presets[0].hardness = 1.0f;
  a.brush.presets[0].opacity = 1.0f;
  a.brush.presets[0].flow = 1.0f;
  a.tools.active_tool = kToolCloneTool;
  const auto sample = [&](PointerPhase phase, double x, double y) {
    platform::CanvasPointerSample s;
    s.x = x, s.y = y, s.pressure = 1.0f, s.phase = phase;
    dispatch_tool_press(a, default_tool_press_services(), PointerDevice::mouse, s);
  };
  a.input.alt_held = true;
  sample(PointerPhase::press, 40, 30);
  sample(PointerPhase::release, 40, 30);
  a.input.alt_held = false;
  const auto before = layer_bytes(1);
  sample(PointerPhase::press, 200, 100);
  for (int x = 204; x <= 240; x += 4) sample(PointerPhase::move, x, 100);
  sample(PointerPhase::release, 240, 100);
  EXPECT_FALSE(a.notice);
  EXPECT_FALSE(a.paint_stroke.cpu_tool_session);
  ASSERT_EQ(a.documents.history.undo.size(), 1u) << "one entry for the stroke";
  const auto after = layer_bytes(1);
  // Along the stroke's core each pixel is the source 160 px left and 70 px up.
  for (const std::size_t x : {205u, 220u, 235u}) {
    expect_pixel_near(tile_pixel(after, x, 100), {std::uint8_t(x - 160), 30, 100, 255}, "copied");
  }
  EXPECT_EQ(tile_pixel(after, 220, 150), tile_pixel(before, 220, 150)) << "away from the stroke nothing changes";
  EXPECT_EQ(tile_pixel(after, 100, 100), tile_pixel(before, 100, 100));
  step(true);
  EXPECT_EQ(layer_bytes(1), before) << "undo restores the layer byte for byte";
  step(false);
  EXPECT_EQ(layer_bytes(1), after);
}

TEST_F(StrokeCommitAppTest, FillSelectionFillsTheSelectedPixelsOnANewLayerAboveThePaper) {
  AppState& a = *app;
  document::SelectionMask& sel = a.documents.selection;
  sel.width = kStrokeW;
  sel.mask.assign(std::size_t{kStrokeW} * kStrokeH, 0);
  // A disc of radius 40 around (250, 100), across the tile border, with a half-selected rim.
  for (std::size_t y = 0; y < kStrokeH; ++y) {
    for (std::size_t x = 0; x < kStrokeW; ++x) {
      const double d = std::hypot(x + 0.5 - 250, y + 0.5 - 100);
      sel.mask[y * kStrokeW + x] = d <= 40 ? 255 : d <= 42 ? 128 : 0;
    }
  }
  document::recompute_selection_bounds(sel);
  a.brush.main_color = {30, 160, 250};
  fill_selection(a);
  EXPECT_FALSE(a.notice);
  ASSERT_EQ(a.documents.document->layers.size(), 2u) << "a layer above the Paper takes the fill";
  EXPECT_EQ(a.documents.history.undo.size(), 2u) << "the new layer and the fill";
  const auto filled = layer_bytes(1);
  expect_pixel_near(tile_pixel(filled, 250, 100), {30, 160, 250, 255}, "selected");
  expect_pixel_near(tile_pixel(filled, 215, 100), {30, 160, 250, 255}, "selected, first tile");
  EXPECT_NEAR(tile_pixel(filled, 250, 59)[3], 128, 1) << "a half-selected pixel takes half the colour";
  EXPECT_EQ(tile_pixel(filled, 211, 61), (std::array<std::uint8_t, 4>{})) << "the bounding box's corner stays empty";
  EXPECT_EQ(tile_pixel(filled, 100, 100), (std::array<std::uint8_t, 4>{})) << "outside the selection";
  ASSERT_FALSE(a.paint_stroke.recent_colors.empty());
  EXPECT_EQ(a.paint_stroke.recent_colors.front(), (render::RecentColor{30, 160, 250}));
  step(true);
  for (const auto& t : layer_bytes(1)) {
    EXPECT_TRUE(std::all_of(t.begin(), t.end(), [](std::uint8_t b) { return b == 0; })) << "undo empties the layer";
  }
}

}  // namespace
}  // namespace tamsel::app

namespace tamsel::app {
namespace {

// The Smudge and Blur tools on lavapipe: strokes driven through the tool
// press dispatcher with a per-frame step between samples.
class CpuToolStrokeTest : public StrokeCommitAppTest {
 protected:
  void SetUp() override {
    StrokeCommitAppTest::SetUp();
    document::Document& doc = *app->documents.document;
    document::insert_new_raster_layer(doc, 1);
    paint::BrushData smudge = paint::default_mixing_tool_brush("Smudge");
    smudge.mix_amount = 0, smudge.mix_density = 0, smudge.mix_stretch = 0, smudge.size = 30;
    app->brush.smudge_brush = smudge;
    paint::BrushData blur = paint::default_mixing_tool_brush("Blur");
    blur.blur = true, blur.size = 30, blur.flow = 1, blur.hardness = 1;
    app->brush.blur_brush = blur;
  }

  // Layer 1 holds `left` for x < split and `right` from there on (stored bytes, both tiles).
  void paint_halves(std::array<std::uint8_t, 4> left, std::array<std::uint8_t, 4> right, std::uint32_t split) {
    document::Layer& layer = app->documents.document->layers[1];
    for (std::uint64_t t = 0; t < 2; ++t) {
      std::vector<std::uint8_t> px(document::kTileBytes);
      for (std::size_t i = 0; i < px.size(); i += 4) {
        const std::uint64_t x = t * 256 + (i / 4) % 256;
        const auto& c = x < split ? left : right;
        std::copy(c.begin(), c.end(), px.begin() + std::ptrdiff_t(i));
      }
      document::put_grid_tile(layer.pixels, t, app->canvas.tile_store.device->tile_from_rgba_bytes(px));
    }
  }

  void cpu_drag(commands::ToolId tool, double x0, double x1) { cpu_tool_test_drag(*app, tool, x0, x1); }

  // Bytes of one pixel of layer 1.
  std::array<std::uint8_t, 4> pixel_of(const std::vector<std::vector<std::uint8_t>>& tiles, std::uint32_t x,
                                       std::uint32_t y) {
    const auto& t = tiles.at(x / 256);
    const std::size_t at = (std::size_t(y) * 256 + x % 256) * 4;
    return {t.at(at), t.at(at + 1), t.at(at + 2), t.at(at + 3)};
  }
};

// A Smudge drag from red into transparency carries red along; the stroke is
// one history entry, pixels away from it keep their bytes, undo restores the
// layer exactly and redo brings the stroke back.
TEST_F(CpuToolStrokeTest, SmudgeStrokeCommitsOnceAndUndoes) {
  paint_halves({255, 0, 0, 255}, {0, 0, 0, 0}, 140);
  const auto before = layer_bytes(1);
  const std::size_t entries = app->documents.history.undo.size();
  cpu_drag(kToolSmudge, 110, 230);
  EXPECT_FALSE(app->notice);
  EXPECT_FALSE(app->paint_stroke.cpu_tool_session);
  EXPECT_EQ(app->documents.history.undo.size(), entries + 1);
  const auto after = layer_bytes(1);
  EXPECT_GT(pixel_of(after, 180, 100)[3], 0) << "red is carried into the transparent half";
  EXPECT_GT(pixel_of(after, 180, 100)[0], pixel_of(after, 180, 100)[1]);
  EXPECT_EQ(pixel_of(after, 180, 20), pixel_of(before, 180, 20)) << "away from the stroke nothing changes";
  EXPECT_EQ(pixel_of(after, 20, 100), pixel_of(before, 20, 100));
  step(true);
  EXPECT_EQ(layer_bytes(1), before);
  step(false);
  EXPECT_EQ(layer_bytes(1), after);
}

// A Blur drag along a hard black and white edge softens it; undo restores it.
TEST_F(CpuToolStrokeTest, BlurStrokeSoftensAnEdge) {
  paint_halves({0, 0, 0, 255}, {255, 255, 255, 255}, 150);
  const auto before = layer_bytes(1);
  cpu_drag(kToolBlur, 150, 160);
  EXPECT_FALSE(app->notice);
  ASSERT_EQ(app->documents.history.undo.size(), 1u);
  const auto after = layer_bytes(1);
  const auto dark = pixel_of(after, 149, 100), light = pixel_of(after, 150, 100);
  EXPECT_GT(dark[0], 0);
  EXPECT_LT(light[0], 255);
  EXPECT_EQ(dark[3], 255) << "an opaque layer stays opaque";
  EXPECT_EQ(pixel_of(after, 150, 20), pixel_of(before, 150, 20));
  step(true);
  EXPECT_EQ(layer_bytes(1), before);
}

// Refusals: a locked layer takes no stroke and says nothing; a layer with
// vector brush strokes is refused over the canvas, naming the tool.
TEST_F(CpuToolStrokeTest, RefusedLayers) {
  document::Document& doc = *app->documents.document;
  for (const commands::ToolId tool : {kToolSmudge, kToolBlur}) {
    doc.layers[1].locked = true;
    cpu_drag(tool, 50, 90);
    EXPECT_FALSE(app->notice);
    EXPECT_FALSE(app->shell.canvas_notice);
    EXPECT_TRUE(app->documents.history.undo.empty());
    doc.layers[1].locked = false;
  }
  doc.layers[1].vector_strokes.emplace();
  struct Case {
    commands::ToolId tool;
    const char* title;
  };
  for (const Case c : {Case{kToolSmudge, "Smudge is not available on a vector layer"},
                       Case{kToolBlur, "Blur is not available on a vector layer"}}) {
    app->shell.canvas_notice.reset();
    platform::CanvasPointerSample s;
    s.x = 40, s.y = 40, s.phase = PointerPhase::press;
    (c.tool == kToolSmudge ? smudge_tool_event : blur_tool_event)(*app, c.tool, s);
    ASSERT_TRUE(app->shell.canvas_notice);
    EXPECT_EQ(app->shell.canvas_notice->title, c.title);
    EXPECT_FALSE(app->paint_stroke.cpu_tool_session);
  }
}

// A stroke whose target cannot be read any more (the mask it edits is gone)
// is abandoned: nothing is committed and the layer keeps its pixels.
TEST_F(CpuToolStrokeTest, UnreadableTargetAbandonsTheStroke) {
  document::Document& doc = *app->documents.document;
  doc.layers[1].mask.emplace();
  doc.layers[1].mask->slots.resize(doc.layers[1].pixels.slots.size());
  app->tools.vector_mask.mask_editing = true;
  for (const commands::ToolId tool : {kToolSmudge, kToolBlur}) {
    app->tools.active_tool = tool;
    platform::CanvasPointerSample s;
    s.x = 60, s.y = 60, s.pressure = 1, s.phase = PointerPhase::press;
    dispatch_tool_press(*app, default_tool_press_services(), PointerDevice::mouse, s);
    ASSERT_TRUE(app->paint_stroke.cpu_tool_session);
    EXPECT_TRUE(app->cpu_tools.stroke_on_mask);
    auto mask = std::exchange(doc.layers[1].mask, std::nullopt);
    EXPECT_FALSE(run_cpu_tool_steps(*app));
    EXPECT_FALSE(app->paint_stroke.cpu_tool_session);
    EXPECT_TRUE(app->documents.history.undo.empty());
    doc.layers[1].mask = std::move(mask);
  }
}

}  // namespace
}  // namespace tamsel::app
