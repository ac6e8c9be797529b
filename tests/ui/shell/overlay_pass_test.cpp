// The interactive and floating pieces of the canvas overlays, driven headless:
// the crop toolbar, the scrollbars, the selection toolbar, the pointer look
// over the canvas, the busy message and the frame time readout.

#include <gtest/gtest.h>

#include "ui/headless.h"
#include "ui/shell/overlay_pass.h"

namespace tamsel::ui::shell {
namespace {

class OverlayPassTest : public ::testing::Test {
 protected:
  OverlayPassTest() {
    frame_.canvas_area = {{0, 0}, {788, 588}};
    frame_.outer_bottom_right = {800, 600};
    frame_.document_open = true;
  }
  void start() {
    drive_ = std::make_unique<HeadlessDriver>(ctx_, [this](Context& c) {
      c.background([this](Ui& ui) { result_ = show_canvas_overlays(ui, frame_, commands_, contents_); });
    });
    drive_->steps(2);
  }
  std::vector<commands::AppCommand> of_code(std::uint16_t code) const {
    std::vector<commands::AppCommand> out;
    for (const auto& c : commands_) {
      if (c.code == code) out.push_back(c);
    }
    return out;
  }

  Context ctx_;
  CanvasOverlayFrame frame_;
  std::vector<commands::AppCommand> commands_;
  SelectionToolbarContents contents_;
  CanvasOverlayResult result_;
  std::unique_ptr<HeadlessDriver> drive_;
};

TEST_F(OverlayPassTest, CropToolbarHangsBelowTheBoxAndQueuesApplyAndCancel) {
  frame_.crop = {true, {OverlayPoint{100, 100}, {300, 100}, {300, 200}, {100, 200}}};
  start();
  const WidgetRecord* apply = drive_->log().find_by_label("button", "Apply");
  const WidgetRecord* cancel = drive_->log().find_by_label("button", "Cancel");
  ASSERT_NE(apply, nullptr);
  ASSERT_NE(cancel, nullptr);
  EXPECT_NEAR((apply->rect.min.x + cancel->rect.max.x) / 2, 200.0f, 1.0f) << "centred on the bottom edge";
  EXPECT_NEAR(apply->rect.min.y, 214.0f, 1.0f);
  ASSERT_TRUE(drive_->click(apply->id));
  ASSERT_TRUE(drive_->click(drive_->log().find_by_label("button", "Cancel")->id));
  ASSERT_EQ(commands_.size(), 2u);
  EXPECT_EQ(commands_[0].code, kCodeCropApply);
  EXPECT_EQ(commands_[1].code, kCodeCropCancel);

  frame_.crop.present = false;
  drive_->step();
  EXPECT_EQ(drive_->log().find_by_label("button", "Apply"), nullptr);
}

TEST_F(OverlayPassTest, ScrollThumbGeometry) {
  struct Case {
    const char* name;
    float track_min, track_max, visible_min, visible_max, extent;
    float start, length;
  };
  const Case cases[] = {
      {"canvas just in view, centred: half the track, centred", 0, 800, 0, 1000, 1000, 200, 400},
      {"a track under 18 points is filled", 10, 20, 0, 10, 1000, 10, 10},
      {"zoomed far in keeps 18 points", 0, 800, 500, 500.5f, 1000, 800 * 500.5f / 1001, 18},
      {"scrolled past the end stays on the track", 0, 800, 5000, 6000, 1000, 800 - 400, 400},
  };
  for (const auto& c : cases) {
    const ScrollThumb t = canvas_scroll_thumb(c.track_min, c.track_max, c.visible_min, c.visible_max, c.extent);
    EXPECT_NEAR(t.length, c.length, 1e-3) << c.name;
    EXPECT_NEAR(t.start, c.start, 1e-2) << c.name;
  }
}

TEST_F(OverlayPassTest, DraggingAThumbPastTheEndCentresOnTheCanvasEdge) {
  frame_.scrollbars_shown = true;
  frame_.canvas.canvas_width = 1000;
  frame_.canvas.canvas_height = 750;
  frame_.visible_canvas_quad = {OverlayPoint{0, 0}, {1000, 0}, {1000, 750}, {0, 750}};
  start();
  ASSERT_NE(drive_->find(kHorizontalScrollThumbId), nullptr);
  // One move per frame: the frame's visible quad stays put in this test, so
  // every dragged frame asks for the same centre.
  ASSERT_TRUE(drive_->drag(kHorizontalScrollThumbId, {600, 0}, 1));
  auto centred = of_code(commands::kCodeCentreViewOn);
  ASSERT_FALSE(centred.empty());
  for (const auto& c : centred) {
    const auto& p = std::get<commands::CanvasPointPayload>(c.payload);
    EXPECT_GE(p.x, 0.0f);
    EXPECT_LE(p.x, 1000.0f);
    EXPECT_EQ(p.y, 375.0f) << "the other axis keeps the visible centre";
  }
  EXPECT_EQ(std::get<commands::CanvasPointPayload>(centred.back().payload).x, 1000.0f);

  commands_.clear();
  ASSERT_TRUE(drive_->drag(kVerticalScrollThumbId, {0, -600}, 1));
  centred = of_code(commands::kCodeCentreViewOn);
  ASSERT_FALSE(centred.empty());
  EXPECT_EQ(std::get<commands::CanvasPointPayload>(centred.back().payload),
            (commands::CanvasPointPayload{500.0f, 0.0f}));

  // Without a visible quad, or with no document, there is no scrollbar.
  frame_.visible_canvas_quad.reset();
  drive_->step();
  EXPECT_EQ(drive_->find(kHorizontalScrollThumbId), nullptr);
}

TEST_F(OverlayPassTest, SelectionToolbarShowsByItsRulesAndReportsItsRectangle) {
  struct Case {
    const char* name;
    WorkspaceMode mode;
    std::uint32_t transform;
    bool confirm_reset, confirm, selection, anchor;
    std::optional<bool> offer_reset;
  };
  const Case cases[] = {
      {"vector workspace, even with a pending transform", WorkspaceMode::vector, 1, true, true, true, true, std::nullopt},
      {"pending transform passes confirm_reset through", WorkspaceMode::illustration, 1, false, false, false, false, false},
      {"confirm-reset alone offers reset", WorkspaceMode::illustration, 0, true, false, false, false, true},
      {"confirm alone", WorkspaceMode::animation, 0, false, true, false, false, false},
      {"a selection with an anchor", WorkspaceMode::illustration, 0, false, false, true, true, false},
      {"a selection without an anchor", WorkspaceMode::illustration, 0, false, false, true, false, std::nullopt},
  };
  for (const auto& c : cases) {
    SelectionToolbarInputs in;
    in.transform_pending = c.transform;
    in.confirm_reset_pending = c.confirm_reset;
    in.confirm_pending = c.confirm;
    in.selection_present = c.selection;
    if (c.anchor) in.selection_anchor = OverlayPoint{1, 1};
    EXPECT_EQ(selection_toolbar_offer_reset(c.mode, in), c.offer_reset) << c.name;
  }
  SelectionToolbarInputs anchored;
  anchored.selection_anchor = OverlayPoint{600, 300};
  EXPECT_EQ(selection_toolbar_position(anchored, {{0, 0}, {800, 600}}, 1.5f), (Pos2{400, 212}));
  EXPECT_EQ(selection_toolbar_position({}, {{0, 0}, {800, 600}}, 1.5f), (Pos2{400, 12}));

  // Shown: the contents get the derived flags and the rectangle comes back.
  std::optional<SelectionToolbarArgs> seen;
  contents_ = [&](Ui& ui, const SelectionToolbarArgs& args, std::vector<commands::AppCommand>&) {
    seen = args;
    ui.button("confirm", "Confirm");
  };
  frame_.selection.confirm_reset_pending = true;
  frame_.selection.cut_count = 3;
  start();
  ASSERT_TRUE(seen.has_value());
  EXPECT_TRUE(seen->offer_reset);
  EXPECT_TRUE(seen->cut_allowed);
  ASSERT_TRUE(result_.selection_toolbar_rect.has_value());
  EXPECT_NEAR(result_.selection_toolbar_rect->center().x, 400.0f, 1.0f);
  EXPECT_NEAR(result_.selection_toolbar_rect->min.y, 12.0f, 1.0f);

  seen.reset();
  frame_.workspace_mode = WorkspaceMode::vector;
  drive_->step();
  EXPECT_FALSE(seen.has_value());
  EXPECT_FALSE(result_.selection_toolbar_rect.has_value());
}

TEST_F(OverlayPassTest, PointerLookOverTheCanvasOnly) {
  frame_.crop = {true, {OverlayPoint{100, 100}, {300, 100}, {300, 200}, {100, 200}}};
  frame_.pointer.cursor = {CanvasCursorKind::outline, 0, {400, 400}, 10};
  start();
  drive_->move_to({400, 400});
  EXPECT_EQ(drive_->step().cursor_icon, CursorIcon::none) << "the brush outline replaces the pointer";

  frame_.pointer.cursor = {CanvasCursorKind::icon, static_cast<std::uint8_t>(CursorIcon::crosshair), {}, 0};
  EXPECT_EQ(drive_->step().cursor_icon, CursorIcon::crosshair);

  frame_.pointer.cursor.kind = CanvasCursorKind::none;
  EXPECT_EQ(drive_->step().cursor_icon, std::nullopt);

  frame_.pointer.cursor = {CanvasCursorKind::outline, 0, {}, 10};
  const WidgetRecord* apply = drive_->log().find_by_label("button", "Apply");
  ASSERT_NE(apply, nullptr);
  drive_->move_to(apply->rect.center());
  drive_->step();
  EXPECT_EQ(drive_->step().cursor_icon, std::nullopt) << "over the crop toolbar the pointer stays";

  drive_->move_to({790, 590});
  EXPECT_EQ(drive_->step().cursor_icon, std::nullopt) << "outside the canvas area (in the scrollbar strip)";

  frame_.document_open = false;
  drive_->move_to({400, 400});
  EXPECT_EQ(drive_->step().cursor_icon, std::nullopt);
}

TEST_F(OverlayPassTest, BusyMessageAndFrameTimeReadout) {
  frame_.busy_message = "Saving…";
  frame_.canvas.frame_timing = FrameTiming{16.66f, 33.0f};
  start();
  const WidgetRecord* busy = drive_->log().find_by_label("label", "Saving…");
  ASSERT_NE(busy, nullptr);
  EXPECT_NEAR(busy->rect.center().x, 400.0f, 1.0f);
  const WidgetRecord* readout = drive_->log().find_by_label("label", "frame 16.7 ms / worst 33.0 ms");
  ASSERT_NE(readout, nullptr);
  EXPECT_NEAR(readout->rect.max.x, 788.0f, 1.0f);
  EXPECT_NEAR(readout->rect.min.y, 56.0f, 1.0f);

  frame_.canvas_focus = true;
  frame_.busy_message = "";
  drive_->steps(2);
  readout = drive_->log().find_by_label("label", "frame 16.7 ms / worst 33.0 ms");
  ASSERT_NE(readout, nullptr);
  EXPECT_NEAR(readout->rect.min.y, 12.0f, 1.0f) << "no top bars under canvas focus";
  EXPECT_NE(drive_->log().find_by_label("label", ""), nullptr) << "an empty message still shows its box";
}

}  // namespace
}  // namespace tamsel::ui::shell
