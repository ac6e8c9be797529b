#include "ui/window_input.h"

#include <gtest/gtest.h>

namespace tamsel::ui {
namespace {

using platform::WindowEvent;
using platform::WindowEventKind;

// Positions become points, buttons carry the last pointer position, keys the
// toolkit reads keep their modifiers, and events it does not take give nothing.
TEST(WindowInput, WindowEventsBecomeToolkitInput) {
  WindowEvent moved(1, WindowEventKind::cursor_moved);
  moved.x = 40;
  moved.y = 20;
  const auto m = gui_input_from_window_event(moved, 2.0f, 0, {});
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(std::get<PointerMoved>(m[0]).pos.x, 20.0f);
  EXPECT_EQ(std::get<PointerMoved>(m[0]).pos.y, 10.0f);

  WindowEvent press(1, WindowEventKind::mouse_input);
  press.button = platform::MouseButton::right;
  press.pressed = true;
  const auto b = gui_input_from_window_event(press, 2.0f, platform::kModShift, {20.0f, 10.0f});
  ASSERT_EQ(b.size(), 1u);
  const auto& button = std::get<PointerButtonEvent>(b[0]);
  EXPECT_EQ(button.button, PointerButton::secondary);
  EXPECT_EQ(button.pos.x, 20.0f);
  EXPECT_TRUE(button.modifiers.shift);

  WindowEvent key(1, WindowEventKind::key_input);
  key.key = {25, true, true};  // V, repeated
  const auto k = gui_input_from_window_event(key, 1.0f, platform::kModControl, {});
  ASSERT_EQ(k.size(), 1u);
  EXPECT_EQ(std::get<KeyEvent>(k[0]).key, Key::v);
  EXPECT_TRUE(std::get<KeyEvent>(k[0]).repeat);
  EXPECT_TRUE(std::get<KeyEvent>(k[0]).modifiers.ctrl);

  key.key = {58, true, false};  // F1: not a key the toolkit reads
  EXPECT_TRUE(gui_input_from_window_event(key, 1.0f, 0, {}).empty());
  EXPECT_TRUE(gui_input_from_window_event(WindowEvent(1, WindowEventKind::moved), 1.0f, 0, {}).empty());
}

}  // namespace
}  // namespace tamsel::ui
