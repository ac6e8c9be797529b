// The pending-edit hubs against a fake whose pending items the test sets and
// whose finish steps end their item as the real owners do: the order of the
// full commit, the Enter and Escape priorities (one item per key press), the
// tool switch's redirections, refusals and preset groups.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/pending_edits.h"
#include "cmd_test_support.h"

namespace tamsel::app {
namespace {

using testing::CommandTestApp;
using testing::RecordingCommandServices;

class HubFake : public RecordingCommandServices {
 public:
  PendingItems items;
  std::vector<std::string> steps;

  PendingItems pending_items(const AppState&) const override { return items; }
  void run_queued_fills(AppState&) override { steps.push_back("run_queued_fills"); }
  void commit_ruler_edit(AppState&) override {
    steps.push_back("commit_ruler_edit");
    items.ruler_edit = false;
  }
  void commit_stroke_edit_session(AppState&) override { steps.push_back("commit_stroke_edit_session"); }
  void leave_vector_mask_edit(AppState&) override { steps.push_back("leave_vector_mask_edit"); }
  void run_pending_step(AppState&, PendingStep step, std::optional<std::uint64_t> layer) override {
    std::string name(pending_step_name(step));
    if (layer) name += "@" + std::to_string(*layer);
    steps.push_back(name);
    end_item(step);
  }

 private:
  // What each step ends, as its owner would.
  void end_item(PendingStep step) {
    PendingItems& p = items;
    switch (step) {
      case PendingStep::rerender_layer_strokes: p.stroke_rerender = false; break;
      case PendingStep::cancel_ruler_edit: p.ruler_edit = false; break;
      case PendingStep::commit_panel_drag:
      case PendingStep::cancel_panel_drag: p.panel_drag = false; break;
      case PendingStep::finish_knife_gesture: p.knife_gesture = false; break;
      case PendingStep::finish_object_eraser_stroke: p.object_eraser_stroke = false; break;
      case PendingStep::finish_shape_builder_gesture: p.shape_builder = 0; break;
      case PendingStep::clear_vector_gestures:
        p.knife_gesture = p.object_eraser_stroke = false;
        p.shape_builder = 0;
        break;
      case PendingStep::finish_gradient_drag: p.gradient_drag = false; break;
      case PendingStep::finish_anchor_drag: p.anchor_drag = false; break;
      case PendingStep::cancel_object_edit_preview:
        if (p.gradient_drag) {
          p.gradient_drag = false;
        } else if (p.anchor_drag) {
          p.anchor_drag = false;
        } else {
          p.object_transform_drag = p.object_drag_preview = false;
        }
        break;
      case PendingStep::finish_brush_path:
      case PendingStep::cancel_brush_path: p.brush_path = false; break;
      case PendingStep::finish_width_tool_drag:
      case PendingStep::cancel_width_tool_drag: p.width_drag = false; break;
      case PendingStep::commit_vector_text_edit:
      case PendingStep::cancel_vector_text_edit: p.vector_text_edit = false; break;
      case PendingStep::finish_object_lasso_selection:
      case PendingStep::drop_object_lasso: p.object_lasso = false; break;
      case PendingStep::finish_object_drag:
      case PendingStep::end_object_drag: p.object_drag = false; break;
      case PendingStep::finish_object_handle_drag:
      case PendingStep::cancel_object_handle_drag: p.object_handle_drag = false; break;
      case PendingStep::finish_artboard_drag:
      case PendingStep::cancel_artboard_drag: p.artboard_drag = false; break;
      case PendingStep::clear_object_drag_words: p.object_transform_drag = false; break;
      case PendingStep::commit_object_drag_preview: p.object_drag_preview = false; break;
      case PendingStep::commit_pending_shape:
      case PendingStep::cancel_pending_shape: p.selection_shape = false; break;
      case PendingStep::commit_text_edit:
      case PendingStep::cancel_text_edit: p.text_session_blank.reset(); break;
      case PendingStep::commit_liquefy_session:
      case PendingStep::cancel_liquefy_session: p.liquefy_session = false; break;
      case PendingStep::commit_mesh_warp_session:
      case PendingStep::cancel_mesh_warp_session: p.mesh_session = false; break;
      case PendingStep::commit_transform_session:
      case PendingStep::cancel_transform_session: p.transform_session = false; break;
      case PendingStep::finish_pen_path:
      case PendingStep::cancel_pen_path: p.pen_path = false; break;
      case PendingStep::finish_freehand_path:
      case PendingStep::cancel_freehand_path: p.freehand_path = false; break;
      case PendingStep::commit_vector_mask_edit:
      case PendingStep::cancel_vector_mask_edit: p.vector_mask_edit = false; break;
      case PendingStep::apply_crop:
      case PendingStep::cancel_crop: p.crop_edited = false; break;
      case PendingStep::finish_shape_tool_drawing: p.shape_drawing = false; break;
      case PendingStep::commit_colorize_hint: p.colorize_hint = false; break;
      case PendingStep::queue_colorize_resolve: p.colorize_resolve = false; break;
      case PendingStep::commit_selection_gesture: p.selection_gesture = false; break;
      case PendingStep::flush_pending_gesture_snapshot: p.brush_stroke_open = false; break;
      default: break;
    }
  }
};

PendingItems everything_pending() {
  PendingItems p;
  p.stroke_rerender = p.ruler_edit = p.knife_gesture = p.object_eraser_stroke = true;
  p.shape_builder = 1;
  p.gradient_drag = p.anchor_drag = true;
  p.preview_layer = 5;
  p.gradient_drag_layer = 6;
  p.anchor_drag_layer = 7;
  p.brush_path = p.freehand_path = p.object_drag = p.object_handle_drag = p.artboard_drag = true;
  p.width_drag = p.vector_text_edit = p.object_lasso = p.colorize_hint = p.colorize_resolve = true;
  p.selection_gesture = p.brush_stroke_open = p.selection_shape = true;
  p.transform_session = p.mesh_session = p.liquefy_session = true;
  p.text_session_blank = false;
  p.shape_drawing = p.object_transform_drag = true;
  p.transform_drag_layer = 8;
  p.object_drag_preview = p.pen_path = p.vector_mask_edit = p.panel_drag = p.crop_edited = true;
  p.stroke_edit_gesture = true;
  return p;
}

struct HubTest : ::testing::Test {
  CommandTestApp t;
  std::shared_ptr<HubFake> fake = std::make_shared<HubFake>();
  void SetUp() override { t.app.command_services = fake; }
};

TEST_F(HubTest, CommitPendingEditsFinishesEverythingInItsFixedOrder) {
  fake->items = everything_pending();
  t.app.tools.active_tool = 27;  // Text: its session is committed
  commit_pending_edits(t.app);
  const std::vector<std::string> expected = {
      "rerender_layer_strokes", "run_queued_fills", "commit_ruler_edit", "finish_knife_gesture",
      "finish_object_eraser_stroke", "finish_shape_builder_gesture", "finish_gradient_drag@5", "finish_anchor_drag@5",
      "finish_brush_path", "finish_freehand_path", "finish_object_drag", "finish_object_handle_drag",
      "finish_artboard_drag", "finish_width_tool_drag", "commit_vector_text_edit", "finish_object_lasso_selection",
      "commit_colorize_hint", "queue_colorize_resolve", "commit_selection_gesture", "flush_pending_gesture_snapshot",
      "commit_active_stroke", "commit_pending_shape", "commit_text_edit", "finish_shape_tool_drawing",
      "commit_object_transform_drag@8", "clear_object_drag_words", "commit_object_drag_preview", "finish_pen_path",
      "commit_vector_mask_edit", "commit_panel_drag"};
  EXPECT_EQ(fake->steps, expected);
  EXPECT_TRUE(t.app.frame.redraw_requested);

  // With nothing pending only the steps that check their own state run.
  fake->steps.clear();
  fake->items = {};
  commit_pending_edits(t.app);
  const std::vector<std::string> idle = {
      "run_queued_fills", "commit_ruler_edit", "finish_freehand_path", "finish_object_handle_drag",
      "finish_width_tool_drag", "commit_vector_text_edit", "finish_object_lasso_selection", "commit_selection_gesture",
      "commit_active_stroke", "clear_object_drag_words", "commit_object_drag_preview", "commit_vector_mask_edit"};
  EXPECT_EQ(fake->steps, idle);
}

TEST_F(HubTest, ToolSessionsAndDragTargetsFollowTheActiveToolAndTheFirstPresentLayer) {
  struct Case {
    commands::ToolId tool;
    void (*set)(PendingItems&);
    std::vector<std::string> wanted;  // the steps among those below that run
  };
  const Case cases[] = {
      {4, [](PendingItems&) {}, {"commit_stroke_edit_session"}},
      {28, [](PendingItems&) {}, {"commit_stroke_edit_session"}},
      {13, [](PendingItems& p) { p.transform_session = true; }, {"commit_transform_session"}},
      {13, [](PendingItems& p) { p.mesh_session = true; }, {}},
      {25, [](PendingItems& p) { p.mesh_session = true; }, {"commit_mesh_warp_session"}},
      {26, [](PendingItems& p) { p.liquefy_session = true; }, {"commit_liquefy_session"}},
      {27, [](PendingItems& p) { p.text_session_blank = true; }, {"cancel_text_edit"}},
      {0, [](PendingItems& p) { p.text_session_blank = false; }, {}},
      // Gradient and anchor drags prefer the preview's layer; without any layer they are skipped.
      {0, [](PendingItems& p) { p.gradient_drag = true, p.gradient_drag_layer = 3; }, {"finish_gradient_drag@3"}},
      {0, [](PendingItems& p) { p.gradient_drag = true; }, {}},
      {0, [](PendingItems& p) { p.anchor_drag = true, p.anchor_drag_layer = 4, p.preview_layer = 9; },
       {"finish_anchor_drag@9"}},
      // The transform drag prefers its own layer, then the preview's, then the anchor drag's.
      {0, [](PendingItems& p) { p.object_transform_drag = true, p.anchor_drag_layer = 4; },
       {"commit_object_transform_drag@4"}},
      {0, [](PendingItems& p) { p.object_transform_drag = true, p.anchor_drag_layer = 4, p.preview_layer = 2; },
       {"commit_object_transform_drag@2"}},
  };
  const std::vector<std::string> watched = {
      "commit_stroke_edit_session", "commit_transform_session", "commit_mesh_warp_session", "commit_liquefy_session",
      "commit_text_edit", "cancel_text_edit"};
  for (const Case& c : cases) {
    fake->steps.clear();
    fake->items = {};
    c.set(fake->items);
    t.app.tools.active_tool = c.tool;
    commit_pending_edits(t.app);
    std::vector<std::string> seen;
    for (const std::string& s : fake->steps) {
      if (std::find(watched.begin(), watched.end(), s) != watched.end() || s.find('@') != std::string::npos) {
        seen.push_back(s);
      }
    }
    EXPECT_EQ(seen, c.wanted) << int(c.tool);
  }
}

TEST_F(HubTest, CommitPendingGesturesEndsOnlyWhatANewPressWouldLose) {
  fake->items = everything_pending();
  commit_pending_gestures(t.app);
  const std::vector<std::string> expected = {"commit_stroke_edit_session", "commit_selection_gesture",
                                             "commit_colorize_hint", "queue_colorize_resolve", "commit_panel_drag"};
  EXPECT_EQ(fake->steps, expected);
}

// Each key press acts on the first pending item only; pressing until
// nothing is left lists the priority order.
std::vector<std::string> hub_presses(CommandTestApp& t, HubFake& fake, void (*press)(AppState&)) {
  fake.items = everything_pending();
  std::vector<std::string> per_press;
  for (int i = 0; i < 40 && has_active_interaction(t.app); ++i) {
    fake.steps.clear();
    press(t.app);
    std::string joined;
    for (const std::string& s : fake.steps) joined += (joined.empty() ? "" : "+") + s;
    per_press.push_back(joined);
  }
  return per_press;
}

TEST_F(HubTest, EnterCommitsOneInteractionPerPressInPriorityOrder) {
  const std::vector<std::string> expected = {
      "commit_ruler_edit", "commit_panel_drag",
      "finish_knife_gesture+finish_object_eraser_stroke+finish_shape_builder_gesture", "finish_gradient_drag@5",
      "finish_anchor_drag@5", "finish_brush_path", "finish_width_tool_drag", "commit_vector_text_edit",
      "finish_object_lasso_selection", "finish_object_drag", "finish_object_handle_drag", "finish_artboard_drag",
      "commit_object_transform_drag@8+clear_object_drag_words", "commit_object_drag_preview", "commit_pending_shape",
      "commit_text_edit", "commit_liquefy_session", "commit_mesh_warp_session", "commit_transform_session",
      "finish_pen_path", "finish_freehand_path", "commit_vector_mask_edit", "apply_crop",
      // Enter leaves a shape being drawn to the full commit: it stays pending.
  };
  std::vector<std::string> presses = hub_presses(t, *fake, &commit_active_interaction);
  ASSERT_GE(presses.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(presses.begin(), presses.begin() + std::ptrdiff_t(expected.size())), expected);
  EXPECT_TRUE(fake->items.shape_drawing);
  EXPECT_TRUE(fake->items.colorize_hint) << "Enter is not the full commit";
}

TEST_F(HubTest, EscapeCancelsOneInteractionPerPressInPriorityOrder) {
  const std::vector<std::string> expected = {
      "cancel_ruler_edit", "cancel_panel_drag", "clear_vector_gestures", "cancel_object_edit_preview",
      "cancel_object_edit_preview", "cancel_brush_path", "cancel_width_tool_drag", "cancel_vector_text_edit",
      "drop_object_lasso", "finish_shape_tool_drawing", "end_object_drag+cancel_object_edit_preview",
      "cancel_object_handle_drag", "cancel_artboard_drag", "cancel_pending_shape",
      "cancel_text_edit", "cancel_liquefy_session", "cancel_mesh_warp_session", "cancel_transform_session",
      "cancel_pen_path", "cancel_freehand_path", "cancel_vector_mask_edit", "cancel_crop"};
  EXPECT_EQ(hub_presses(t, *fake, &cancel_active_interaction), expected);
}

TEST_F(HubTest, EnterWithATransformAndACropCommitsTheTransformFirst) {
  fake->items.transform_session = true;
  fake->items.crop_edited = true;
  commit_active_interaction(t.app);
  EXPECT_EQ(fake->steps, std::vector<std::string>{"commit_transform_session"});
  EXPECT_TRUE(fake->items.crop_edited);
  commit_active_interaction(t.app);
  EXPECT_EQ(fake->steps.back(), "apply_crop");
  fake->steps.clear();
  commit_active_interaction(t.app);
  cancel_active_interaction(t.app);
  EXPECT_TRUE(fake->steps.empty()) << "nothing pending: both keys do nothing";
}

struct SelectToolTest : HubTest {
  void SetUp() override {
    HubTest::SetUp();
    document::Document doc;
    doc.grid_columns = 1;
    doc.grid_tile_count = 1;
    doc.layers.push_back(document::new_raster_layer(1, "Layer 1", 1, 1));
    t.app.documents.document = std::move(doc);
    t.app.documents.document_open = true;
  }
  document::Layer& active() { return t.app.documents.document->layers[0]; }
};

TEST_F(SelectToolTest, TransformOnVectorAndStrokeLayersIsRefusedOrRedirected) {
  t.app.tools.active_tool = 0;
  active().vector_content = document::VectorContent{};
  select_tool(t.app, 13);
  EXPECT_EQ(t.app.tools.active_tool, 0);
  ASSERT_TRUE(t.app.shell.canvas_notice);
  EXPECT_EQ(t.app.shell.canvas_notice->title, "Transform is not available on a vector layer");
  EXPECT_EQ(fake->steps, std::vector<std::string>{"run_queued_fills"}) << "a refusal finishes nothing";

  t.app.shell.workspace_mode = ui::WorkspaceMode::vector;
  select_tool(t.app, 24);
  EXPECT_EQ(t.app.tools.active_tool, commands::kToolGraphicSelect);

  active().vector_content.reset();
  active().vector_strokes = document::VectorStrokes{};
  t.app.shell.workspace_mode = ui::WorkspaceMode::illustration;
  fake->steps.clear();
  select_tool(t.app, 13);
  EXPECT_EQ(t.app.tools.active_tool, 28) << "Operate takes the strokes under the selection";
  EXPECT_EQ(fake->steps.at(1), "select_covered_strokes");

  // A running Transform session keeps the Transform tool on any layer.
  fake->items.transform_session = true;
  select_tool(t.app, 13);
  EXPECT_EQ(t.app.tools.active_tool, 13);
}

TEST_F(SelectToolTest, LeavingAToolEndsItsSessionAndReselectingKeepsARunningGesture) {
  t.app.tools.active_tool = commands::kToolLiquefy;
  fake->items.liquefy_session = true;
  fake->items.text_session_blank = true;
  select_tool(t.app, 27);
  const auto at = [&](const char* name) {
    return std::find(fake->steps.begin(), fake->steps.end(), name) - fake->steps.begin();
  };
  EXPECT_LT(at("commit_liquefy_session"), at("cancel_liquefy_session"));
  EXPECT_LT(at("cancel_liquefy_session"), at("clear_transient_canvas_work"));
  EXPECT_EQ(fake->steps.back(), "begin_tool_session@27");
  EXPECT_EQ(t.app.tools.active_tool, 27);

  // Leaving Text with only white space typed cancels the session.
  fake->steps.clear();
  fake->items.text_session_blank = true;
  select_tool(t.app, 0);
  EXPECT_NE(std::find(fake->steps.begin(), fake->steps.end(), "cancel_text_edit"), fake->steps.end());

  // Mesh again while its session runs: nothing happens.
  t.app.tools.active_tool = 25;
  fake->items.mesh_session = true;
  fake->steps.clear();
  select_tool(t.app, 25);
  EXPECT_EQ(fake->steps, std::vector<std::string>{"run_queued_fills"});
}

TEST_F(SelectToolTest, SmudgeAndBlurKeepAPresetOfTheirOwn) {
  paint::BrushSession& brush = t.app.brush;
  for (const char* name : {"Pen", "Soft", "Blend"}) {
    paint::BrushData b = paint::default_brush();
    b.name = name;
    brush.presets.push_back(b);
  }
  brush.selected_preset = 1;
  brush.smudge_preset = 2;
  t.app.tools.active_tool = 0;
  select_tool(t.app, commands::kToolSmudge);
  EXPECT_EQ(brush.selected_preset, 2u);
  select_tool(t.app, commands::kToolBlur);
  EXPECT_EQ(brush.selected_preset, 2u) << "Smudge and Blur share one choice";
  select_tool(t.app, 0);
  EXPECT_EQ(brush.selected_preset, 1u);

  // With one preset, both groups use it.
  brush.presets.resize(1);
  brush.selected_preset = 0;
  select_tool(t.app, commands::kToolSmudge);
  EXPECT_EQ(brush.selected_preset, 0u);
  select_tool(t.app, 0);
  EXPECT_EQ(brush.selected_preset, 0u);
}

}  // namespace
}  // namespace tamsel::app
