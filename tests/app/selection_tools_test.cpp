// The selection tools on a CPU tile store, shown 1:1 (window pixels are
// canvas pixels): gesture scripts of the marquee, the lasso and the polygon
// with their modifiers, previews, undo records and Undo's step-back; the
// Magic Wand's press; Quick Mask's entry and exit and its merge arithmetic.

#include <gtest/gtest.h>

#include <algorithm>

#include "app/app_state.h"
#include "app/command_executor.h"
#include "app/fill_queue.h"
#include "app/magic_wand_press.h"
#include "app/quick_mask.h"
#include "app/selection_tools.h"
#include "app/tool_press.h"
#include "document/selection_mask.h"
#include "document/undo_steps.h"
#include "render/canvas_invalidation.h"

namespace tamsel::app {
namespace {

namespace dm = tamsel::document;
using platform::PointerPhase;

constexpr std::uint32_t kToolW = 64, kToolH = 48;

class SelectionTools : public ::testing::Test {
 protected:
  void SetUp() override {
    app.autosave.tiles = &tiles;
    auto doc = dm::create_document_with_paper(tiles, kToolW, kToolH, dm::LinearRgba{1, 1, 1, 1});
    ASSERT_TRUE(doc.ok());
    ASSERT_TRUE(install_document(app, std::move(doc).value(), {}, kToolW, kToolH, 96.0f).ok());
    app.canvas.canvas_view_rect = {0, 0, float(kToolW), float(kToolH)};
    render::reset_canvas_invalidation(app.canvas.invalidation, kToolW, kToolH);
  }
  // A pointer sample of the active tool through the press dispatcher.
  void pointer(PointerPhase phase, double x, double y) {
    platform::CanvasPointerSample s;
    s.x = x;
    s.y = y;
    s.phase = phase;
    s.pressure = 1;
    dispatch_tool_press(app, default_tool_press_services(), PointerDevice::mouse, s);
  }
  void drag(commands::ToolId tool, double x0, double y0, double x1, double y1) {
    app.tools.active_tool = tool;
    pointer(PointerPhase::press, x0, y0);
    pointer(PointerPhase::move, x1, y1);
    pointer(PointerPhase::release, x1, y1);
  }
  void click(double x, double y) { pointer(PointerPhase::press, x, y); }
  void hold(std::uint8_t modifier, bool shift = false) {
    app.input.selection_modifier = modifier;
    app.input.shift_held = shift;
  }
  void select_rect(std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) {
    std::vector<std::uint8_t> m(std::size_t{kToolW} * kToolH, 0);
    for (std::uint32_t y = y0; y < y1; ++y) std::fill_n(&m[y * kToolW + x0], x1 - x0, std::uint8_t{255});
    dm::replace_selection_mask(app.documents.selection, m);
  }
  std::uint8_t at(std::uint32_t x, std::uint32_t y) const { return app.documents.selection.mask[y * kToolW + x]; }
  std::size_t undo_count() const { return app.documents.history.undo.size(); }
  std::size_t selected() const {
    const auto& m = app.documents.selection.mask;
    return static_cast<std::size_t>(std::count_if(m.begin(), m.end(), [](std::uint8_t v) { return v != 0; }));
  }
  void undo() { execute_app_command(app, {commands::kCodeUndo, commands::NoPayload{}}); }
  bool history_step() {
    std::vector<dm::ComicPanel> panels;
    dm::StepServices s{app.documents.timeline, app.documents.selection, panels, tiles,
                       dm::CanvasRecord{kToolW, kToolH, 96}, nullptr};
    return dm::undo_step(app.documents.history, *app.documents.document, s, {}).has_value();
  }

  dm::CpuTileDevice tiles;
  AppState app;
};

TEST_F(SelectionTools, MarqueeClicksClearWithReplaceOnlyAndDragsAreOneStepEach) {
  select_rect(4, 4, 20, 20);
  hold(1);  // Shift: Add. A click changes nothing and records nothing.
  drag(9, 10, 10, 10.5, 10.5);
  EXPECT_EQ(selected(), 16u * 16u);
  EXPECT_EQ(undo_count(), 0u);
  hold(255);
  drag(9, 10, 10, 11, 11);  // Replace: the click clears, one step
  EXPECT_EQ(selected(), 0u);
  EXPECT_EQ(undo_count(), 1u);

  // A drag past the canvas edge selects up to the edge.
  drag(9, 40, 30, 200, 200);
  EXPECT_EQ(at(63, 47), 255);
  EXPECT_EQ(at(40, 30), 255);
  EXPECT_EQ(at(39, 30), 0);
  EXPECT_EQ(undo_count(), 2u);
  EXPECT_FALSE(selection_gesture_pending(app));
}

TEST_F(SelectionTools, ShiftAtThePressAddsAndSquaresAndTheModeIsFixedThen) {
  select_rect(0, 0, 4, 4);
  hold(1, true);
  app.tools.active_tool = 9;
  pointer(PointerPhase::press, 10, 10);
  hold(2, true);  // Subtract pressed mid-drag: the gesture keeps Add
  pointer(PointerPhase::move, 30, 15);
  pointer(PointerPhase::release, 30, 15);
  EXPECT_EQ(at(1, 1), 255);    // kept: added, not replaced
  EXPECT_EQ(at(29, 29), 255);  // squared: 20 x 20
  EXPECT_EQ(at(29, 30), 0);
  EXPECT_EQ(undo_count(), 1u);

  // Ellipse Select: the circle's centre is in, its box corner is not.
  hold(255);
  drag(10, 40, 4, 60, 24);
  EXPECT_EQ(at(50, 14), 255);
  EXPECT_EQ(at(40, 4), 0);
  EXPECT_EQ(at(1, 1), 0);  // Replace
}

TEST_F(SelectionTools, PreviewsDrawTheLatestShapeOncePerFrame) {
  app.tools.active_tool = 9;
  pointer(PointerPhase::press, 2, 2);
  pointer(PointerPhase::move, 10, 10);
  pointer(PointerPhase::move, 20, 12);
  EXPECT_EQ(selected(), 0u) << "moves only ask for a preview";
  refresh_selection_gesture_previews(app);
  EXPECT_EQ(selected(), 18u * 10u);
  EXPECT_TRUE(selection_gesture_pending(app));
  EXPECT_EQ(undo_count(), 0u);
  // Committing (a command, a tool change) finishes the drag as one step.
  commit_selection_gesture(app);
  EXPECT_FALSE(selection_gesture_pending(app));
  EXPECT_EQ(undo_count(), 1u);
  EXPECT_TRUE(app.selection_store.selection_toolbar_anchor.has_value());
}

TEST_F(SelectionTools, LassoOfTwoPointsClearsAndALongerOneSelectsItsInside) {
  select_rect(0, 0, 10, 10);
  app.tools.active_tool = 11;
  pointer(PointerPhase::press, 30, 30);
  pointer(PointerPhase::move, 31, 30);  // closer than 3 pixels: not kept
  pointer(PointerPhase::move, 40, 30);
  pointer(PointerPhase::release, 40, 30);
  EXPECT_EQ(selected(), 0u);
  EXPECT_EQ(undo_count(), 1u);

  pointer(PointerPhase::press, 10, 10);
  for (const auto& [x, y] : {std::pair{40.0, 10.0}, {40.0, 40.0}, {10.0, 40.0}}) pointer(PointerPhase::move, x, y);
  pointer(PointerPhase::release, 10, 40);
  EXPECT_EQ(at(25, 25), 255);
  EXPECT_EQ(at(45, 25), 0);
  EXPECT_EQ(undo_count(), 2u);
}

TEST_F(SelectionTools, PolygonClosesNearItsFirstCornerAndUndoStepsBack) {
  app.tools.active_tool = 12;
  click(10, 10);
  click(40, 10);
  EXPECT_EQ(selected(), 0u) << "two corners draw nothing";
  click(40, 40);
  EXPECT_GT(selected(), 0u) << "three corners draw the preview";
  click(10, 34.5);  // 24.5 pixels from the first corner: closes
  EXPECT_FALSE(selection_gesture_pending(app));
  EXPECT_EQ(undo_count(), 1u);
  EXPECT_EQ(at(30, 15), 255);

  const auto after_first = app.documents.selection.mask;

  // At 26 pixels the click is a corner; the undo stack does not move meanwhile.
  click(10, 10);
  click(50, 10);
  click(50, 40);
  click(30, 44);
  click(10, 36);  // 26 pixels from the first corner: a fifth corner
  EXPECT_TRUE(selection_gesture_pending(app));
  ASSERT_EQ(app.selection_tools.polygon_points.size(), 5u);
  EXPECT_EQ(at(12, 34), 255) << "the pentagon reaches the left edge";
  undo();  // back to the quadrilateral
  EXPECT_EQ(app.selection_tools.polygon_points.size(), 4u);
  EXPECT_EQ(at(12, 34), 0);
  undo();
  undo();  // 2 corners left: the selection as before the gesture
  EXPECT_EQ(app.selection_tools.polygon_points.size(), 2u);
  EXPECT_EQ(app.documents.selection.mask, after_first);
  undo();
  undo();  // the last corner: the gesture is over
  EXPECT_FALSE(selection_gesture_pending(app));
  EXPECT_FALSE(app.selection_tools.selection_snapshot.has_value());
  EXPECT_EQ(app.documents.selection.mask, after_first);
  EXPECT_EQ(undo_count(), 1u);
  ASSERT_TRUE(history_step());  // now the history: the first polygon goes
  EXPECT_EQ(selected(), 0u);
}

TEST_F(SelectionTools, PolygonKeepsAtMost2000CornersAndAToolChangeRecordsIt) {
  app.tools.active_tool = 12;
  // The first corner low on the canvas, then a zigzag along row 10, never
  // within closing distance of the first.
  click(5, 45);
  for (std::size_t i = 1; i < kMaxPolygonPoints + 1; ++i) {
    click(5 + 55 * static_cast<double>(i) / kMaxPolygonPoints, 10.0 + static_cast<double>(i % 2));
  }
  EXPECT_EQ(app.selection_tools.polygon_points.size(), kMaxPolygonPoints);
  EXPECT_GT(selected(), 0u);
  execute_app_command(app, {commands::kCodeUndo, commands::NoPayload{}});  // one corner back
  EXPECT_EQ(app.selection_tools.polygon_points.size(), kMaxPolygonPoints - 1);
  commit_selection_gesture(app);  // as a tool change does
  EXPECT_FALSE(selection_gesture_pending(app));
  EXPECT_EQ(undo_count(), 1u);
}

TEST_F(SelectionTools, UndoDuringADragCancelsItWithoutTouchingTheHistory) {
  select_rect(0, 0, 8, 8);
  const auto before = app.documents.selection.mask;
  for (const commands::ToolId tool : {commands::ToolId{9}, commands::ToolId{11}}) {
    app.tools.active_tool = tool;
    pointer(PointerPhase::press, 20, 20);
    pointer(PointerPhase::move, 40, 30);
    pointer(PointerPhase::move, 30, 40);
    refresh_selection_gesture_previews(app);
    EXPECT_NE(app.documents.selection.mask, before) << int(tool);
    undo();
    EXPECT_EQ(app.documents.selection.mask, before) << int(tool);
    EXPECT_FALSE(selection_gesture_pending(app)) << int(tool);
    pointer(PointerPhase::release, 30, 40);  // the release of a cancelled drag does nothing
    EXPECT_EQ(app.documents.selection.mask, before) << int(tool);
  }
  EXPECT_EQ(undo_count(), 0u);
}

// The composite the wand samples: white on the left half, black on the right.
class HalvesImage : public FillServices {
 public:
  std::optional<std::vector<std::uint8_t>> flattened_canvas_image(AppState&) override {
    std::vector<std::uint8_t> px(std::size_t{kToolW} * kToolH * 4, 255);
    for (std::uint32_t y = 0; y < kToolH; ++y) {
      for (std::uint32_t x = kToolW / 2; x < kToolW; ++x) std::fill_n(&px[(y * kToolW + x) * 4], 3, std::uint8_t{0});
    }
    return px;
  }
};

TEST_F(SelectionTools, MagicWandSelectsRegionsAndCombinesByModifier) {
  app.tools.fill.tolerance_percent = 0;
  app.tools.fill.contiguous = true;
  app.tools.fill.aa = 0;
  HalvesImage image;
  const std::size_t half = std::size_t{kToolW / 2} * kToolH;
  press_magic_wand(app, -30, 500, image);  // outside the canvas: the nearest edge pixel (0, 47)
  EXPECT_EQ(selected(), half);
  EXPECT_EQ(at(0, 0), 255);
  EXPECT_EQ(at(40, 0), 0);
  EXPECT_EQ(undo_count(), 1u);
  press_magic_wand(app, 5, 5, image);  // the same region again: no change, no step
  EXPECT_EQ(undo_count(), 1u);
  hold(1);  // Shift: Add
  press_magic_wand(app, 50, 5, image);
  EXPECT_EQ(selected(), 2 * half);
  hold(2);  // Alt: Subtract
  press_magic_wand(app, 5, 5, image);
  EXPECT_EQ(at(0, 0), 0);
  EXPECT_EQ(at(40, 0), 255);
  hold(3);  // Shift+Alt: Intersect with the left half leaves nothing
  press_magic_wand(app, 5, 5, image);
  EXPECT_EQ(selected(), 0u);
  EXPECT_EQ(undo_count(), 4u);

  // Tolerance 100 reaches across black and white.
  hold(255);
  app.tools.fill.tolerance_percent = 100;
  press_magic_wand(app, 5, 5, image);
  EXPECT_EQ(selected(), 2 * half);
}

TEST(QuickMaskMerge, AmountAndDirectionOfTheCoverage) {
  const struct {
    std::uint8_t before, coverage;
    float amount;
    bool add;
    std::uint8_t after;
  } cases[] = {
      {255, 255, 0.5f, false, 127},  // 0.5 + 127.5 truncated = 128 taken
      {200, 255, 1.0f, true, 255},   // saturates
      {10, 255, 1.0f, false, 0},
      {100, 0, 1.0f, true, 100},     // no coverage: untouched
      {100, 40, 2.0f, true, 140},    // amount clamped to 1
      {100, 40, -1.0f, true, 100},   // and to 0
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> mask(4 * 3, 9);
    mask[1 * 4 + 2] = c.before;
    const std::uint8_t coverage[] = {c.coverage};
    const bool changed = merge_coverage_bytes(mask, 4, 2, 1, 2, 1, coverage, c.amount, c.add);
    EXPECT_EQ(mask[1 * 4 + 2], c.after) << int(c.before) << " " << int(c.coverage) << " " << c.amount;
    EXPECT_EQ(changed, c.after != c.before);
    EXPECT_EQ(std::count(mask.begin(), mask.end(), 9), 11);
  }
  std::vector<std::uint8_t> mask(4, 0);
  const std::uint8_t cov[] = {255, 255};
  EXPECT_FALSE(merge_coverage_bytes(mask, 4, 3, 0, 4, 0, cov, 1, true)) << "past the row";
}

TEST_F(SelectionTools, QuickMaskEntersWithEverythingSelectedAndLeavesAsItCame) {
  execute_app_command(app, {394, commands::NoPayload{}});
  ASSERT_TRUE(app.paint_stroke.quick_mask);
  EXPECT_EQ(selected(), std::size_t{kToolW} * kToolH);
  execute_app_command(app, {394, commands::NoPayload{}});
  EXPECT_FALSE(app.paint_stroke.quick_mask);
  EXPECT_EQ(selected(), 0u) << "nothing was edited: the entry's selection goes";

  execute_app_command(app, {394, commands::NoPayload{}});
  app.selection_tools.quick_mask_edited = true;  // as a merge leaves it
  execute_app_command(app, {394, commands::NoPayload{}});
  EXPECT_EQ(selected(), std::size_t{kToolW} * kToolH) << "an edited selection stays";

  select_rect(2, 2, 6, 6);
  const auto before = app.documents.selection.mask;
  execute_app_command(app, {394, commands::NoPayload{}});
  execute_app_command(app, {394, commands::NoPayload{}});
  EXPECT_EQ(app.documents.selection.mask, before);
  EXPECT_EQ(undo_count(), 0u) << "entering and leaving are no undo steps";
  merge_coverage_into_selection(app, kToolW, 0, kToolW + 4, 3, 1, true);  // starts outside: nothing
  EXPECT_EQ(app.documents.selection.mask, before);
}

}  // namespace
}  // namespace tamsel::app
