#include "ui/window_input.h"

#include <optional>

namespace tamsel::ui {

namespace {

using platform::WindowEventKind;

Modifiers window_modifiers(std::uint32_t bits) {
  return {(bits & platform::kModControl) != 0, (bits & platform::kModShift) != 0, (bits & platform::kModAlt) != 0,
          (bits & platform::kModSuper) != 0};
}

// The window system's scan codes of the keys the toolkit reads.
std::optional<Key> toolkit_key(platform::KeyCode code) {
  switch (code) {
    case 43: return Key::tab;
    case 80: return Key::arrow_left;
    case 79: return Key::arrow_right;
    case 82: return Key::arrow_up;
    case 81: return Key::arrow_down;
    case 75: return Key::page_up;
    case 78: return Key::page_down;
    case 74: return Key::home;
    case 77: return Key::end;
    case 73: return Key::insert;
    case 76: return Key::delete_;
    case 42: return Key::backspace;
    case platform::key::space: return Key::space;
    case platform::key::enter: return Key::enter;
    case platform::key::escape: return Key::escape;
    case 4: return Key::a;
    case 6: return Key::c;
    case 25: return Key::v;
    case 27: return Key::x;
    case 28: return Key::y;
    case platform::key::z: return Key::z;
    case 59: return Key::f2;
    case platform::key::numpad_enter: return Key::keypad_enter;
    default: return std::nullopt;
  }
}

std::optional<PointerButton> toolkit_button(platform::MouseButton button) {
  switch (button) {
    case platform::MouseButton::left: return PointerButton::primary;
    case platform::MouseButton::right: return PointerButton::secondary;
    case platform::MouseButton::middle: return PointerButton::middle;
    default: return std::nullopt;
  }
}

}  // namespace

std::vector<InputEvent> gui_input_from_window_event(const platform::WindowEvent& event, float pixels_per_point,
                                                    std::uint32_t modifiers, Pos2 pointer) {
  const float ppp = pixels_per_point > 0.0f ? pixels_per_point : 1.0f;
  const Pos2 at{static_cast<float>(event.x) / ppp, static_cast<float>(event.y) / ppp};
  switch (event.kind) {
    case WindowEventKind::cursor_moved:
      return {PointerMoved{at}};
    case WindowEventKind::cursor_left:
      return {PointerGone{}};
    case WindowEventKind::mouse_input:
      if (const auto button = toolkit_button(event.button)) {
        return {PointerButtonEvent{pointer, *button, event.pressed, window_modifiers(modifiers)}};
      }
      return {};
    case WindowEventKind::mouse_wheel: {
      const float step = event.wheel.lines ? 50.0f : 1.0f / ppp;
      return {ScrollEvent{{event.wheel.dx * step, event.wheel.dy * step}}};
    }
    case WindowEventKind::key_input:
      if (const auto key = toolkit_key(event.key.code)) {
        return {KeyEvent{*key, event.key.pressed, event.key.repeat, window_modifiers(modifiers)}};
      }
      return {};
    case WindowEventKind::text_input:
      return {TextEvent{event.text}};
    case WindowEventKind::focused:
      return {WindowFocusEvent{true}};
    case WindowEventKind::unfocused:
      return {WindowFocusEvent{false}};
    default:
      return {};
  }
}

}  // namespace tamsel::ui
