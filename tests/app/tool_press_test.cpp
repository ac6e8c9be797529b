// The tool press dispatcher and the brush tools over a document on the CPU
// tile store and a real brush worker: routing by tool, the press guards, the
// view tools, the temporary modes, the perspective pull, and the stroke's
// life on the UI thread up to its (GPU-free) ends.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/app_test_document.h"
#include "app/hub_steps.h"
#include "app/stroke_lifecycle.h"
#include "app/tool_brush.h"
#include "app/tool_press.h"
#include "document/history_entry.h"

namespace tamsel::app {
namespace {

using namespace std::chrono_literals;
using platform::PointerPhase;

// Services that record what reached them and answer the guards as told.
class RecordingToolServices final : public ToolPressServices {
 public:
  bool camera_view_active(const AppState&) const override { return camera; }
  void leave_camera_view(AppState&) override { camera = false, ++left_camera; }
  bool active_layer_key_transformed(const AppState&) const override { return key_transformed; }
  bool alt_eyedropper_armed(const AppState&) const override { return eyedropper_armed; }
  void sample_canvas_color(AppState&, double, double) override { ++color_samples; }
  void zoom_view_at_point(AppState&, double factor, double, double) override { zooms.push_back(factor); }
  void tool_event(AppState&, commands::ToolId tool, const platform::CanvasPointerSample&) override {
    routed.push_back(tool);
  }

  bool camera = false, key_transformed = false, eyedropper_armed = false;
  int left_camera = 0, color_samples = 0;
  std::vector<double> zooms;
  std::vector<commands::ToolId> routed;
};

platform::CanvasPointerSample tool_sample_at(PointerPhase phase, double x, double y, float pressure = 1.0f) {
  platform::CanvasPointerSample s;
  s.x = x;
  s.y = y;
  s.pressure = pressure;
  s.phase = phase;
  return s;
}

class ToolPressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app.clock = &clock;
    open_test_document(app, tiles, kW, kH);
  }
  void TearDown() override { app.brush.worker.shut_down(); }

  // A layer above the Paper, made active.
  document::Layer& add_layer() {
    document::Document& doc = *app.documents.document;
    document::insert_new_raster_layer(doc, doc.layers.size());
    return doc.layers[doc.active_layer];
  }
  void send(PointerPhase phase, double x, double y, PointerDevice device = PointerDevice::mouse) {
    dispatch_tool_press(app, services, device, tool_sample_at(phase, x, y));
  }
  void drag(double x0, double y0, double x1, double y1) {
    send(PointerPhase::press, x0, y0);
    send(PointerPhase::move, (x0 + x1) / 2, (y0 + y1) / 2);
    send(PointerPhase::release, x1, y1);
  }

  static constexpr std::uint32_t kW = 600, kH = 400;
  ManualClock clock{Instant{} + 1000s};
  document::CpuTileDevice tiles;
  AppState app;
  RecordingToolServices services;
};

// Tools reach their handler by id; the brush tools start a stroke of their
// own, the view, fill and layer-move tools route nowhere else.
TEST_F(ToolPressTest, EachToolReachesItsHandler) {
  add_layer();
  struct Case {
    commands::ToolId tool;
    bool starts_stroke;
    bool routed_away;
  };
  const Case cases[] = {{0, true, false},  {3, true, false},  {kToolEraser, true, false}, {7, false, false},
                        {11, false, true}, {kToolFill, false, false},  {24, false, false},
                        {30, false, true}, {40, false, true}, {kToolPan, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.tool));
    services.routed.clear();
    app.tools.active_tool = c.tool;
    send(PointerPhase::press, 10, 10);
    EXPECT_EQ(app.hub.live_stroke.stroke_in_progress, c.starts_stroke);
    EXPECT_EQ(services.routed, c.routed_away ? std::vector<commands::ToolId>{c.tool} : std::vector<commands::ToolId>{});
    request_stroke_finish(app);  // a stroke under the pen ends uncommitted
    EXPECT_FALSE(app.hub.live_stroke.stroke_in_progress);
    EXPECT_FALSE(app.hub.live_stroke.pending_commit);
  }
  EXPECT_TRUE(app.documents.history.undo.empty()) << "no stroke was committed";
  ASSERT_EQ(app.pointer_tools.fill_queue.size(), 1u) << "a Fill press queues one request and paints nothing";
  EXPECT_EQ(app.pointer_tools.fill_queue[0], (FillRequest{10, 10}));
}

// The Smudge and Blur tools, and a brush with a mixing mode unless erasing,
// open the CPU tools' stroke; ending it commits nothing.
TEST_F(ToolPressTest, MixingBrushesGoToSmudgeAndBlur) {
  add_layer();
  app.brush.presets = {paint::default_brush()};
  struct Case {
    bool smudge, blur, erase;
    int expected;  // the tool routed to, or -1 for the brush tool's own stroke
  };
  for (const Case c : {Case{true, false, false, 5}, Case{false, true, false, 6}, Case{true, false, true, -1}}) {
    const bool smudge = c.smudge, blur = c.blur, erase = c.erase;
    const int expected = c.expected;
    app.brush.presets[0].smudge = smudge;
    app.brush.presets[0].blur = blur;
    app.paint_stroke.brush_erase_mode = erase;
    services.routed.clear();
    send(PointerPhase::press, 5, 5);
    EXPECT_TRUE(services.routed.empty());
    EXPECT_EQ(app.hub.live_stroke.stroke_in_progress, expected < 0);
    EXPECT_EQ(app.paint_stroke.cpu_tool_session, expected >= 0);
    if (expected >= 0) {
      EXPECT_EQ(app.cpu_tools.tool, commands::ToolId(expected));
    }
    request_stroke_finish(app);
    EXPECT_FALSE(app.paint_stroke.cpu_tool_session);
  }
  app.brush.presets[0].smudge = app.brush.presets[0].blur = false;
  app.paint_stroke.brush_erase_mode = false;
  for (const commands::ToolId tool : {kToolSmudge, kToolBlur}) {
    app.tools.active_tool = tool;
    send(PointerPhase::press, 5, 5);
    EXPECT_TRUE(app.paint_stroke.cpu_tool_session);
    EXPECT_EQ(stroke_layer_in_use(app), app.documents.document->layers.back().id) << "the stroke holds its layer";
    request_stroke_finish(app);
  }
  EXPECT_TRUE(app.documents.history.undo.empty());
}

// Press guards: each stops the press before any tool, with its message.
TEST_F(ToolPressTest, PressGuardsStopPaintingWithTheirMessages) {
  struct Case {
    std::string name;
    std::function<void(AppState&, RecordingToolServices&)> arrange;
    std::string notice;         // the Notice's title, or ""
    std::string canvas_notice;  // the canvas notice's title, or ""
  };
  const std::vector<Case> cases = {
      {"key transform", [](AppState&, RecordingToolServices& s) { s.key_transformed = true; },
       "Transform keyframes", ""},
      {"clone layer",
       [](AppState& a, RecordingToolServices&) {
         auto& d = *a.documents.document;
         d.layers[d.active_layer].clone_link = document::CloneSource{};
       },
       "", "Painting is not available on a clone layer"},
      {"colorize layer",
       [](AppState& a, RecordingToolServices&) {
         auto& d = *a.documents.document;
         d.layers[d.active_layer].colorize = std::make_unique<document::ColorizeSettings>();
       },
       "", "Painting is not available on a Colorize color layer"},
      {"vector layer",
       [](AppState& a, RecordingToolServices&) {
         auto& d = *a.documents.document;
         d.layers[d.active_layer].vector_content = document::VectorContent{};
       },
       "", "Painting is not available on a vector layer"},
      {"locked layer",
       [](AppState& a, RecordingToolServices&) {
         auto& d = *a.documents.document;
         d.layers[d.active_layer].locked = true;
       },
       "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    add_layer();
    RecordingToolServices fresh;
    c.arrange(app, fresh);
    dispatch_tool_press(app, fresh, PointerDevice::pen, tool_sample_at(PointerPhase::press, 20, 20));
    EXPECT_FALSE(app.hub.live_stroke.stroke_in_progress);
    EXPECT_EQ(app.notice ? app.notice->title : "", c.notice);
    EXPECT_EQ(app.shell.canvas_notice ? app.shell.canvas_notice->title : "", c.canvas_notice);
    app.notice.reset();
    app.shell.canvas_notice.reset();
    TearDown();
  }
}

// The vector-layer guard spares the bottom layer; the camera view only ends.
TEST_F(ToolPressTest, BottomVectorLayerPaintsAndCameraViewOnlyEnds) {
  auto& paper = app.documents.document->layers[0];
  paper.vector_content = document::VectorContent{};
  send(PointerPhase::press, 20, 20);
  EXPECT_TRUE(app.hub.live_stroke.stroke_in_progress) << "no refusal on the bottom layer";
  EXPECT_FALSE(app.shell.canvas_notice);
  request_stroke_finish(app);

  services.camera = true;
  send(PointerPhase::press, 20, 20);
  EXPECT_EQ(services.left_camera, 1);
  EXPECT_FALSE(app.hub.live_stroke.stroke_in_progress);
}

// A press on the Paper inserts a layer above it as its own undo step and the
// stroke belongs to that layer; elsewhere no layer is added.
TEST_F(ToolPressTest, StrokeOnThePaperGoesToANewLayerAbove) {
  send(PointerPhase::press, 30, 30);
  const document::Document& doc = *app.documents.document;
  ASSERT_EQ(doc.layers.size(), 2u);
  EXPECT_EQ(doc.active_layer, 1u);
  ASSERT_EQ(app.documents.history.undo.size(), 1u);
  EXPECT_EQ(stroke_layer_in_use(app), doc.layers[1].id);
  request_stroke_finish(app);
  EXPECT_EQ(stroke_layer_in_use(app), std::nullopt);
  send(PointerPhase::press, 30, 30);
  EXPECT_EQ(app.documents.document->layers.size(), 2u) << "painting on a layer adds none";
  request_stroke_finish(app);
}

// The Zoom tool: a drag beyond 6 px both ways zooms to the rectangle, a
// shorter one (or a click) zooms about the point, out with Alt.
TEST_F(ToolPressTest, ZoomToolClickAndDrag) {
  app.tools.active_tool = kToolZoom;
  drag(100, 100, 107, 105);
  drag(100, 100, 107, 107);
  app.input.alt_held = true;
  drag(50, 50, 50, 50);
  ASSERT_EQ(services.zooms.size(), 3u);
  EXPECT_DOUBLE_EQ(services.zooms[0], 1.5);
  EXPECT_DOUBLE_EQ(services.zooms[1], 400.0 / 7.0 * 0.92);
  EXPECT_NEAR(services.zooms[2], 1 / 1.5, 1e-6);
}

// Gaps between canvas samples count as drawing time up to 3000 ms.
TEST_F(ToolPressTest, DrawingTimeCountsGapsUpToThreeSeconds) {
  add_layer();
  app.tools.active_tool = 11;  // routed away: only the bookkeeping runs
  send(PointerPhase::press, 1, 1);
  clock.advance(3000ms);
  send(PointerPhase::move, 2, 2);
  clock.advance(3001ms);
  send(PointerPhase::move, 3, 3);
  clock.advance(250ms);
  send(PointerPhase::release, 3, 3);
  EXPECT_EQ(app.pointer_tools.drawing_time_ms, 3250u);
}

// The Alt eyedropper takes the press and its moves; the release ends it.
TEST_F(ToolPressTest, EyedropperModeTakesTheWholeDrag) {
  add_layer();
  services.eyedropper_armed = true;
  drag(10, 10, 20, 20);
  EXPECT_EQ(services.color_samples, 2);
  EXPECT_FALSE(app.hub.live_stroke.stroke_in_progress);
  EXPECT_FALSE(app.pointer_tools.eyedropper_drag);
}

// With two vanishing points, the first 6 screen pixels choose the nearer
// direction and the stroke then follows it; a point at the start never wins.
TEST_F(ToolPressTest, PerspectiveGuidesPullTheStrokeOntoOneLine) {
  PointerToolState& pt = app.pointer_tools;
  pt.snap_to_perspective = pt.perspective_guides_shown = true;
  pt.vanishing_point_count = 3;
  pt.vanishing_points = {VanishingPointSlot{true, 500, 100}, VanishingPointSlot{true, 100, 300},
                         VanishingPointSlot{true, 100.0005f, 100}};
  const auto at = [&](PointerPhase ph, float x, float y) { return constrain_to_perspective_guides(app, ph, {x, y}); };
  EXPECT_EQ(at(PointerPhase::press, 100, 100), (paint::Vec2{100, 100}));
  EXPECT_EQ(at(PointerPhase::move, 103, 102), (paint::Vec2{100, 100})) << "still within 6 px";
  EXPECT_EQ(at(PointerPhase::move, 101, 110), (paint::Vec2{100, 110})) << "locked towards (100, 300)";
  EXPECT_EQ(at(PointerPhase::move, 150, 150), (paint::Vec2{100, 150}));
  EXPECT_EQ(at(PointerPhase::release, 90, 200), (paint::Vec2{100, 200}));
  EXPECT_EQ(pt.perspective.phase, PerspectiveConstraint::Phase::idle);
  pt.snap_to_perspective = false;
  EXPECT_EQ(at(PointerPhase::move, 150, 150), (paint::Vec2{150, 150}));
}

// Colours move to the front of the recent list; erasing adds none; 24 at most.
// The symmetry a stroke starts with follows the guide: the canvas centre
// until a centre is placed, Off while the guide is switched off; mirrored
// tips flip except on a layer of vector strokes, unless the stroke goes to
// that layer's enabled mask.
TEST_F(ToolPressTest, StrokeSymmetryFollowsTheGuideAndTheLayer) {
  document::Layer& layer = add_layer();
  SymmetryGuide& guide = app.pointer_tools.symmetry;
  paint::SymmetrySettings s = painting_symmetry(app);
  EXPECT_EQ(s.mode, paint::SymmetryMode::off);
  EXPECT_EQ(s.center_x, kW / 2.0f);
  EXPECT_EQ(s.center_y, kH / 2.0f);
  EXPECT_EQ(s.mirror_tips, 1);

  guide.mode = 4;
  guide.centre = paint::Vec2{40, 70};
  guide.axis_angle = 0.5f;
  guide.sectors = 9;
  guide.kaleidoscope = true;
  s = painting_symmetry(app);
  EXPECT_EQ(s.mode, paint::SymmetryMode::radial);
  EXPECT_EQ(s.center_x, 40.0f);
  EXPECT_EQ(s.center_y, 70.0f);
  EXPECT_EQ(s.axis_angle, 0.5f);
  EXPECT_EQ(s.sectors, 9u);
  EXPECT_EQ(s.kaleidoscope, 1);
  guide.enabled = false;
  EXPECT_EQ(painting_symmetry(app).mode, paint::SymmetryMode::off) << "a switched-off guide paints one copy";
  guide.enabled = true;
  guide.mode = 9;
  EXPECT_EQ(painting_symmetry(app).mode, paint::SymmetryMode::off) << "an unknown mode paints one copy";

  struct Case {
    bool vector_strokes, mask_editing, has_mask, mask_enabled;
    std::uint8_t mirror_tips;
  };
  const Case cases[] = {
      {false, false, false, false, 1}, {false, true, true, false, 1}, {true, false, false, false, 0},
      {true, false, true, true, 0},    {true, true, false, false, 0}, {true, true, true, false, 0},
      {true, true, true, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.vector_strokes << c.mask_editing << c.has_mask << c.mask_enabled);
    layer.vector_strokes.reset();
    if (c.vector_strokes) layer.vector_strokes.emplace();
    layer.mask.reset();
    if (c.has_mask) layer.mask.emplace().enabled = c.mask_enabled;
    app.tools.vector_mask.mask_editing = c.mask_editing;
    EXPECT_EQ(painting_symmetry(app).mirror_tips, c.mirror_tips);
  }
}

TEST_F(ToolPressTest, RecentColoursFollowTheStrokes) {
  add_layer();
  for (std::uint8_t i = 0; i < 26; ++i) {
    app.brush.main_color = {i, 0, 0};
    drag(5, 5, 6, 6);
    finish_pending_stroke(app);
  }
  app.brush.main_color = {25, 0, 0};
  drag(5, 5, 6, 6);
  app.tools.active_tool = kToolEraser;
  app.brush.main_color = {200, 200, 200};
  drag(5, 5, 6, 6);
  finish_pending_stroke(app);
  const auto& recent = app.paint_stroke.recent_colors;
  ASSERT_EQ(recent.size(), 24u);
  EXPECT_EQ(recent.front(), (render::RecentColor{25, 0, 0}));
  EXPECT_EQ(recent.back(), (render::RecentColor{2, 0, 0}));
}

// A pen-up makes a pending commit; moves and releases are ignored until it
// is taken in; a stroke end without a pending commit is dropped.
TEST_F(ToolPressTest, PendingStrokeIgnoresSamplesUntilItsEnd) {
  add_layer();
  send(PointerPhase::press, 10, 10);
  send(PointerPhase::release, 40, 10);
  ASSERT_TRUE(app.hub.live_stroke.pending_commit);
  EXPECT_EQ(app.timers.stroke_commit_deadline, clock.now() + 3s);
  const auto last = app.paint_stroke.last_sample;
  send(PointerPhase::move, 300, 300);
  send(PointerPhase::release, 300, 300);
  EXPECT_EQ(app.paint_stroke.last_sample.x, last.x);
  // Without a GPU the commit cannot write the stroke and says so; the stroke ends.
  finish_pending_stroke(app);
  EXPECT_FALSE(app.hub.live_stroke.pending_commit);
  EXPECT_FALSE(app.hub.live_stroke.stroke_in_progress);
  EXPECT_FALSE(app.paint_stroke.gesture_held);
  ASSERT_TRUE(app.notice) << "a stroke that is not written is never silent";
  EXPECT_EQ(app.notice->title, "Stroke not applied");
  EXPECT_TRUE(app.documents.history.undo.empty());
}

// A worker that has gone turns the next press into a restart that tells the
// user the stroke was lost; a restart while idle keeps the gesture flags.
TEST_F(ToolPressTest, StoppedWorkerRestartsWithTheRightNotice) {
  add_layer();
  app.brush.worker.shut_down();
  send(PointerPhase::press, 10, 10);
  ASSERT_TRUE(app.notice);
  EXPECT_EQ(app.notice->title, "Brush processing stopped");
  EXPECT_EQ(app.notice->body, kBrushStrokeDiscardedBody);
  EXPECT_TRUE(app.brush.worker.running());
  EXPECT_FALSE(app.hub.live_stroke.stroke_in_progress);

  app.paint_stroke.gesture_held = true;
  restart_brush_worker_after_stop(app, false);
  EXPECT_TRUE(app.paint_stroke.gesture_held);
  EXPECT_EQ(app.notice->body, kBrushWorkerRestartedBody);
}

}  // namespace
}  // namespace tamsel::app
