// The main window's UI pass over the shell's root UI, without a GPU: what it
// hands the frame (commands in order, the canvas area in window pixels) and
// how it splits pointer input between the UI and the canvas.

#include <gtest/gtest.h>

#include "app/gui_pass.h"
#include "common/clock.h"
#include "ui/shell/root_ui.h"

namespace tamsel::app {
namespace {

platform::WindowEvent gui_test_move(double x, double y) {
  platform::WindowEvent e(1, platform::WindowEventKind::cursor_moved);
  e.x = x;
  e.y = y;
  return e;
}

platform::WindowEvent gui_test_button(bool pressed) {
  platform::WindowEvent e(1, platform::WindowEventKind::mouse_input);
  e.button = platform::MouseButton::left;
  e.pressed = pressed;
  return e;
}

class GuiPassTest : public ::testing::Test {
 protected:
  void start(float ppp) {
    inputs_.surface_width = static_cast<std::uint32_t>(1400 * ppp);
    inputs_.surface_height = static_cast<std::uint32_t>(900 * ppp);
    inputs_.pixels_per_point = ppp;
    inputs_.shell = &shell_;
    ui::shell::RootHooks hooks = default_root_hooks();
    hooks.hosted_dialogs = [this](ui::Context& ctx, ui::shell::RootFrameContext& f) {
      f.queue_command({700, commands::NoPayload{}});
      f.link_to_open = std::exchange(link_, std::nullopt);
      ui::WindowOptions o;
      o.default_pos = ui::Pos2{600.0f, 300.0f};
      o.default_size = ui::Vec2{200.0f, 100.0f};
      ctx.window(ui::Id::from_name("tool_window"), "Tool window", o, [](ui::Ui& ui) { ui.label("Body"); });
      // The canvas overlays' area lies over the whole canvas and takes no input.
      const ui::Rect area = f.canvas_area;
      ctx.area(ui::shell::kCanvasOverlayAreaId, area.min, ui::Order::middle,
               [area](ui::Ui& ui) { ui.allocate_space(area.size()); }, false);
    };
    hooks.finish_pass = [this](ui::Context&, ui::shell::RootFrameContext&, ui::ShellState&) {
      return std::exchange(dock_changed_, false);
    };
    gui_ = std::make_unique<GuiPass>(gpu::Device{}, clock_, shell_root_ui(std::move(hooks)),
                                     [this](const std::string& link) { opened_.push_back(link); });
    // The first passes bake the fonts and measure the bars; then it settles.
    last_ = run();
    for (int i = 0; i < 8 && last_.repaint_after; ++i) last_ = run();
  }
  ui::UiPassOutput run() { return gui_->run(inputs_); }

  ManualClock clock_;
  ui::ShellState shell_;
  ui::UiPassInputs inputs_;
  std::unique_ptr<GuiPass> gui_;
  ui::UiPassOutput last_;
  std::vector<std::string> opened_;
  bool dock_changed_ = false;
  std::optional<std::string> link_;
};

TEST_F(GuiPassTest, HandsTheFrameTheQueuedCommandsAndTheCanvasAreaInPixels) {
  start(2.0f);
  ASSERT_EQ(last_.commands.size(), 1u);
  EXPECT_EQ(last_.commands[0].code, 700);
  const ui::Rect area = shell_.areas.canvas_area;
  ASSERT_TRUE(area.is_positive());
  EXPECT_FLOAT_EQ(last_.canvas_rect[0], area.min.x * 2.0f);
  EXPECT_FLOAT_EQ(last_.canvas_rect[1], area.min.y * 2.0f);
  EXPECT_FLOAT_EQ(last_.canvas_rect[2], area.width() * 2.0f);
  EXPECT_FLOAT_EQ(last_.canvas_rect[3], area.height() * 2.0f);
  EXPECT_FALSE(last_.repaint_after.has_value()) << "an idle window wants no frame";
  last_ = run();
  EXPECT_FALSE(last_.repaint_after.has_value());
}

TEST_F(GuiPassTest, PointsOverPanelsAndWindowsBelongToTheUiAndAPressOnAPanelStaysThere) {
  start(2.0f);
  const ui::Rect area = shell_.areas.canvas_area;
  const ui::Pos2 canvas{area.min.x + 40.0f, area.max.y - 40.0f};
  EXPECT_TRUE(gui_->is_screen_point_over_ui(20.0, 200.0 * 2)) << "the tool strip (physical pixels at scale 2)";
  EXPECT_TRUE(gui_->is_screen_point_over_ui(650.0 * 2, 320.0 * 2)) << "a window over the canvas area";
  EXPECT_FALSE(gui_->is_screen_point_over_ui(canvas.x * 2.0, canvas.y * 2.0));

  // Pressed on the tool strip, dragged over the canvas: the UI keeps it.
  EXPECT_TRUE(gui_->window_event(gui_test_move(40.0, 400.0)).consumed);
  EXPECT_TRUE(gui_->window_event(gui_test_button(true)).consumed);
  run();
  EXPECT_TRUE(gui_->window_event(gui_test_move(canvas.x * 2.0, canvas.y * 2.0)).consumed);
  EXPECT_TRUE(gui_->is_screen_point_over_ui(canvas.x * 2.0, canvas.y * 2.0));
  EXPECT_TRUE(gui_->window_event(gui_test_button(false)).consumed);
  run();
  EXPECT_FALSE(gui_->is_screen_point_over_ui(canvas.x * 2.0, canvas.y * 2.0));

  // Pressed on the canvas: the canvas keeps it.
  EXPECT_FALSE(gui_->window_event(gui_test_move(canvas.x * 2.0, canvas.y * 2.0)).consumed);
  run();
  EXPECT_FALSE(gui_->is_screen_point_over_ui(canvas.x * 2.0, canvas.y * 2.0));
  EXPECT_FALSE(gui_->window_event(gui_test_button(true)).consumed);
  EXPECT_FALSE(gui_->window_event(gui_test_button(false)).consumed);
}

TEST_F(GuiPassTest, ALinkTheDialogHostLetsThroughIsOpenedOnce) {
  link_ = "https://tamsel.app/manual/";
  start(1.0f);
  run();
  EXPECT_EQ(opened_, std::vector<std::string>{"https://tamsel.app/manual/"});
}

TEST_F(GuiPassTest, AChangedDockLayoutWantsTheNextFrameAtOnce) {
  start(1.0f);
  dock_changed_ = true;
  EXPECT_EQ(run().repaint_after, Duration::zero());
  EXPECT_FALSE(run().repaint_after);
}

TEST_F(GuiPassTest, UnderCalibrationEscapeIsTakenFromTheUiAndReported) {
  start(1.0f);
  inputs_.pen_calibration_open = true;
  platform::WindowEvent esc(1, platform::WindowEventKind::key_input);
  esc.key.code = platform::key::escape;
  esc.key.pressed = true;
  gui_->window_event(esc);
  run();
  EXPECT_TRUE(shell_.calibration_escape_pressed);
  EXPECT_TRUE(gui_->calibration_escape_pressed());
  run();
  EXPECT_FALSE(shell_.calibration_escape_pressed) << "one pass only";
}

TEST_F(GuiPassTest, EachPassTicksTheCanvasNoticeRebuildsTheShortcutTableAndOpensTheSizeDialogsAskedFor) {
  using namespace std::chrono_literals;
  start(1.0f);
  // The notice's own repaint ends it without other input.
  shell_.canvas_notice = ui::CanvasNotice{"Saved", std::nullopt, std::nullopt, 0};
  // The status bar shows it: the first passes settle its text, then only
  // the notice's own time is left.
  ui::UiPassOutput shown = run();
  for (int i = 0; i < 8 && shown.repaint_after == Duration::zero(); ++i) shown = run();
  ASSERT_TRUE(shown.repaint_after);
  EXPECT_EQ(*shown.repaint_after, Duration(4s));
  clock_.advance(4s);
  run();
  EXPECT_FALSE(shell_.canvas_notice);

  // Two bindings share a chord: the table the labels read shows it once.
  const ui::KeyChord chord{true, false, false, platform::PhysicalKey::KeyA};
  const std::vector<ui::ShortcutBinding> bindings{{ui::ShortcutAction::fixed(3), chord},
                                                  {ui::ShortcutAction::fixed(4), chord}};
  inputs_.shortcut_bindings = bindings;
  inputs_.image_size_request = true;
  inputs_.canvas.canvas_width = 0;  // a side of 0 counts as 1
  inputs_.canvas.canvas_height = 600;
  inputs_.canvas_dpi = 300.0f;
  run();
  ASSERT_EQ(shell_.effective_shortcuts.size(), 2u);
  EXPECT_TRUE(shell_.effective_shortcuts[0].chord);
  EXPECT_FALSE(shell_.effective_shortcuts[1].chord);
  ASSERT_TRUE(shell_.dialogs.image_size_dialog);
  EXPECT_EQ(shell_.dialogs.image_size_dialog->width, 1u);
  EXPECT_EQ(shell_.dialogs.image_size_dialog->height, 600u);
  EXPECT_EQ(shell_.dialogs.image_size_dialog->dpi, 300.0f);
  EXPECT_FALSE(shell_.dialogs.canvas_size_dialog);
}

}  // namespace
}  // namespace tamsel::app
