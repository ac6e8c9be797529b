#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui/shell/root_ui_pass.h"

namespace tamsel::ui::shell {
namespace {

TEST(RootUiPass, InterfaceScaleIsClampedAndNonFiniteMeansOne) {
  const float inf = std::numeric_limits<float>::infinity();
  const std::pair<float, float> cases[] = {{std::nanf(""), 1.0f}, {inf, 1.0f}, {-inf, 1.0f}, {0.5f, 0.6f},
                                           {3.0f, 2.0f},          {1.25f, 1.25f}};
  for (auto [in, out] : cases) EXPECT_FLOAT_EQ(clamp_interface_scale(in), out) << in;
  EXPECT_FALSE(interface_scale_changed(1.0f, 1.0009f));
  EXPECT_TRUE(interface_scale_changed(1.0f, 1.0015f));
}

TEST(RootUiPass, CalibrationLetsOnlyPointerAndFocusThroughAndReportsEscape) {
  RawInput in;
  in.modifiers.ctrl = true;
  Modifiers shift;
  shift.shift = true;
  in.events = {PointerMoved{{1, 2}},
               KeyEvent{Key::a, true, false, shift},
               PointerButtonEvent{{1, 2}, PointerButton::primary, true, shift},
               TextEvent{"a"},
               ScrollEvent{{0, 5}},
               PointerGone{},
               WindowFocusEvent{false}};
  EXPECT_FALSE(filter_calibration_input(in));
  ASSERT_EQ(in.events.size(), 4u);
  EXPECT_TRUE(std::holds_alternative<PointerMoved>(in.events[0]));
  ASSERT_TRUE(std::holds_alternative<PointerButtonEvent>(in.events[1]));
  EXPECT_TRUE(std::get<PointerButtonEvent>(in.events[1]).modifiers.none()) << "buttons arrive without modifiers";
  EXPECT_TRUE(std::holds_alternative<PointerGone>(in.events[2]));
  EXPECT_TRUE(std::holds_alternative<WindowFocusEvent>(in.events[3]));
  EXPECT_TRUE(in.modifiers.none());

  RawInput esc;
  esc.events = {KeyEvent{Key::escape, false, false, {}}};
  EXPECT_FALSE(filter_calibration_input(esc)) << "a release of Escape is no cancel";
  esc.events = {KeyEvent{Key::escape, true, false, {}}};
  EXPECT_TRUE(filter_calibration_input(esc));
  EXPECT_TRUE(esc.events.empty());
}

TEST(RootUiPass, PanelListPerWorkspace) {
  using settings::PanelTab;
  const auto vector = panel_tabs_in_display_order(WorkspaceMode::vector);
  ASSERT_EQ(vector.size(), 22u);
  EXPECT_EQ(vector.front(), PanelTab::GProperties);
  EXPECT_EQ(vector[10], PanelTab::GLayers);
  EXPECT_EQ(vector[11], PanelTab::Layers);
  EXPECT_EQ(vector.back(), PanelTab::BrushCreate);
  const auto paint = panel_tabs_in_display_order(WorkspaceMode::animation);
  ASSERT_EQ(paint.size(), 9u);
  EXPECT_EQ(paint.front(), PanelTab::Layers);
  EXPECT_EQ(paint.back(), PanelTab::Stats);
}

TEST(RootUiPass, BookAddsTheComicPanelSlot) {
  const commands::ToolLayout layout = commands::default_raster_tool_layout();
  EXPECT_EQ(tool_strip_slots(layout, false), layout);
  const commands::ToolLayout with_book = tool_strip_slots(layout, true);
  ASSERT_EQ(with_book.size(), layout.size() + 1);
  EXPECT_EQ(with_book.back(), std::vector<commands::ToolId>{kToolComicPanel});
}

ShortcutBinding shortcut_of(std::uint8_t kind, std::optional<commands::KeyCode> key, std::string custom = {},
                            std::uint8_t tool = 0) {
  ShortcutBinding b;
  b.action = ShortcutAction{kind, tool, std::move(custom)};
  if (key) b.chord = KeyChord{true, false, false, *key};
  return b;
}

TEST(RootUiPass, AChordShowsOnOneBindingOnlyAndCustomOnesWinInTheVectorWorkspace) {
  const std::vector<ShortcutBinding> bindings = {
      shortcut_of(3, commands::KeyCode::KeyK),                           // 0: first fixed action on Ctrl+K
      shortcut_of(kShortcutSelectTool, commands::KeyCode::KeyK, {}, 7),  // 1: loses to 0
      shortcut_of(kShortcutCustom, commands::KeyCode::KeyK, "snap"),     // 2: custom on Ctrl+K
      shortcut_of(kShortcutCustom, commands::KeyCode::KeyK, "other"),    // 3: a later custom one
      shortcut_of(9, std::nullopt),                  // 4: no chord
      shortcut_of(kShortcutSelectTool, commands::KeyCode::KeyT, {}, 7),  // 5: alone on its chord
      shortcut_of(kShortcutSelectTool, commands::KeyCode::KeyT, {}, 7),  // 6: same tool: keeps it too
  };
  auto chords = [](const std::vector<ShortcutBinding>& table) {
    std::vector<bool> has;
    for (const auto& b : table) has.push_back(b.chord.has_value());
    return has;
  };
  std::vector<ShortcutBinding> table(40);  // the previous table's entries go
  rebuild_effective_shortcuts(bindings, false, table);
  ASSERT_EQ(table.size(), bindings.size());
  EXPECT_EQ(chords(table), (std::vector<bool>{true, false, false, false, false, true, true}));
  EXPECT_EQ(table[1].action, bindings[1].action);

  rebuild_effective_shortcuts(bindings, true, table);
  EXPECT_EQ(chords(table), (std::vector<bool>{false, false, true, false, false, true, true}));
}

TEST(RootUiPass, CanvasNoticeStaysForItsWeightsTimeFromWhenFirstShown) {
  using namespace std::chrono_literals;
  const auto t0 = std::chrono::steady_clock::time_point{} + 1000s;
  for (auto [weight, lifetime] : {std::pair<std::uint8_t, std::chrono::seconds>{0, 4s}, {1, 9s}}) {
    std::optional<CanvasNotice> slot = CanvasNotice{"Saved", std::nullopt, std::nullopt, weight};
    CanvasNoticeTick first = tick_canvas_notice(slot, t0);
    ASSERT_TRUE(first.shown);
    EXPECT_EQ(first.shown->title, "Saved");
    EXPECT_EQ(first.repaint_after, std::chrono::steady_clock::duration(lifetime));
    const CanvasNoticeTick late = tick_canvas_notice(slot, t0 + lifetime - 500ms);
    ASSERT_TRUE(late.shown) << "whole seconds count";
    EXPECT_EQ(late.repaint_after, std::chrono::steady_clock::duration(500ms));
    EXPECT_FALSE(tick_canvas_notice(slot, t0 + lifetime).shown);
    EXPECT_FALSE(slot);
  }
  // A clock that reads earlier than the first showing keeps the notice.
  std::optional<CanvasNotice> slot = CanvasNotice{"Saved", "body", t0, 0};
  EXPECT_TRUE(tick_canvas_notice(slot, t0 - 10s).shown);
  EXPECT_EQ(slot->shown_since, t0);
  std::optional<CanvasNotice> none;
  EXPECT_FALSE(tick_canvas_notice(none, t0).repaint_after);
}

TEST(RootUiPass, SizeDialogRequestsSeedOnlyClosedDialogs) {
  HostedDialogs dialogs;
  seed_size_dialogs(dialogs, {true, true, 0, 300, 150.0f});
  ASSERT_TRUE(dialogs.image_size_dialog && dialogs.canvas_size_dialog);
  EXPECT_EQ(dialogs.image_size_dialog->width, 1u);
  EXPECT_EQ(dialogs.image_size_dialog->height, 300u);
  EXPECT_FLOAT_EQ(dialogs.image_size_dialog->width_value, 1.0f);
  EXPECT_FLOAT_EQ(dialogs.image_size_dialog->dpi, 150.0f);
  EXPECT_EQ(dialogs.canvas_size_dialog->anchor, 4);
  EXPECT_FLOAT_EQ(dialogs.canvas_size_dialog->height, 300.0f);

  dialogs.canvas_size_dialog->anchor = 0;
  seed_size_dialogs(dialogs, {true, true, 640, 480, 72.0f});
  EXPECT_EQ(dialogs.image_size_dialog->width, 1u) << "an open dialog keeps what the user typed";
  EXPECT_EQ(dialogs.canvas_size_dialog->anchor, 0);
  dialogs = {};
  seed_size_dialogs(dialogs, {false, false, 640, 480, 72.0f});
  EXPECT_FALSE(dialogs.image_size_dialog || dialogs.canvas_size_dialog);
}

}  // namespace
}  // namespace tamsel::ui::shell
