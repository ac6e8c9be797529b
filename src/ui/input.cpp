#include "ui/input.h"

#include <SDL.h>

namespace tamsel::ui {

bool InputState::button_pressed(PointerButton b) const {
  for (const auto& r : buttons_) {
    if (r.button == b && r.pressed) return true;
  }
  return false;
}

bool InputState::button_released(PointerButton b) const {
  for (const auto& r : buttons_) {
    if (r.button == b && !r.pressed) return true;
  }
  return false;
}

bool InputState::primary_released_with_click_count(int n) const {
  for (const auto& r : buttons_) {
    if (r.button == PointerButton::primary && !r.pressed && r.click_count == n) return true;
  }
  return false;
}

bool InputState::key_pressed(Key k) const {
  for (const auto& r : key_presses_) {
    if (r.key == k) return true;
  }
  return false;
}

int InputState::count_and_consume_key(Modifiers modifiers, Key k) {
  int n = 0;
  for (auto& r : key_presses_) {
    if (r.key == k && !r.consumed && r.modifiers == modifiers) {
      r.consumed = true;
      ++n;
    }
  }
  return n;
}

bool InputState::consume_key(Modifiers modifiers, Key k) {
  for (auto& r : key_presses_) {
    if (r.key == k && !r.consumed && r.modifiers == modifiers) {
      r.consumed = true;
      return true;
    }
  }
  return false;
}

namespace {

std::optional<Key> sdl_key_to_ui_key(SDL_Keycode k) {
  switch (k) {
    case SDLK_TAB: return Key::tab;
    case SDLK_LEFT: return Key::arrow_left;
    case SDLK_RIGHT: return Key::arrow_right;
    case SDLK_UP: return Key::arrow_up;
    case SDLK_DOWN: return Key::arrow_down;
    case SDLK_PAGEUP: return Key::page_up;
    case SDLK_PAGEDOWN: return Key::page_down;
    case SDLK_HOME: return Key::home;
    case SDLK_END: return Key::end;
    case SDLK_INSERT: return Key::insert;
    case SDLK_DELETE: return Key::delete_;
    case SDLK_BACKSPACE: return Key::backspace;
    case SDLK_SPACE: return Key::space;
    case SDLK_RETURN: return Key::enter;
    case SDLK_KP_ENTER: return Key::keypad_enter;
    case SDLK_ESCAPE: return Key::escape;
    case SDLK_a: return Key::a;
    case SDLK_c: return Key::c;
    case SDLK_v: return Key::v;
    case SDLK_x: return Key::x;
    case SDLK_y: return Key::y;
    case SDLK_z: return Key::z;
    case SDLK_F2: return Key::f2;
    default: return std::nullopt;
  }
}

Modifiers sdl_modifiers(std::uint16_t mod) {
  Modifiers m;
  m.ctrl = (mod & KMOD_CTRL) != 0;
  m.shift = (mod & KMOD_SHIFT) != 0;
  m.alt = (mod & KMOD_ALT) != 0;
  m.super = (mod & KMOD_GUI) != 0;
  return m;
}

std::optional<PointerButton> sdl_button_to_ui(std::uint8_t b) {
  switch (b) {
    case SDL_BUTTON_LEFT: return PointerButton::primary;
    case SDL_BUTTON_RIGHT: return PointerButton::secondary;
    case SDL_BUTTON_MIDDLE: return PointerButton::middle;
    default: return std::nullopt;
  }
}

}  // namespace

std::vector<InputEvent> translate_sdl_event(const SDL_Event& e, float pixels_per_point) {
  const float s = pixels_per_point > 0.0f ? 1.0f / pixels_per_point : 1.0f;
  std::vector<InputEvent> out;
  switch (e.type) {
    case SDL_MOUSEMOTION:
      out.push_back(PointerMoved{{static_cast<float>(e.motion.x) * s, static_cast<float>(e.motion.y) * s}});
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (auto b = sdl_button_to_ui(e.button.button)) {
        const Pos2 pos{static_cast<float>(e.button.x) * s, static_cast<float>(e.button.y) * s};
        out.push_back(PointerMoved{pos});
        out.push_back(PointerButtonEvent{pos, *b, e.type == SDL_MOUSEBUTTONDOWN, sdl_modifiers(SDL_GetModState())});
      }
      break;
    case SDL_MOUSEWHEEL: {
      // One wheel notch scrolls about three rows.
      constexpr float kPointsPerNotch = 50.0f;
      const float dir = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
      out.push_back(ScrollEvent{{static_cast<float>(e.wheel.x) * kPointsPerNotch * dir,
                                 static_cast<float>(e.wheel.y) * kPointsPerNotch * dir}});
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (auto k = sdl_key_to_ui_key(e.key.keysym.sym)) {
        out.push_back(KeyEvent{*k, e.type == SDL_KEYDOWN, e.key.repeat != 0, sdl_modifiers(e.key.keysym.mod)});
      }
      break;
    case SDL_TEXTINPUT:
      out.push_back(TextEvent{std::string(e.text.text)});
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_LEAVE) out.push_back(PointerGone{});
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) out.push_back(WindowFocusEvent{true});
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) out.push_back(WindowFocusEvent{false});
      break;
    default:
      break;
  }
  return out;
}

}  // namespace tamsel::ui
