#pragma once
// Physical keys named after the W3C UI Events KeyboardEvent code values
// ("KeyA", "Digit0", "BracketLeft"...). The window system reports scan codes;
// `physical_key_from_scancode` is our own table from those to the named keys,
// so that key bindings are stored and compared in one stable vocabulary.
//
// Constant data; any thread.

#include <cstdint>
#include <string_view>

#include "platform/event_loop.h"

namespace tamsel::platform {

enum class PhysicalKey : std::uint8_t {
  Unidentified = 0,
  KeyA, KeyB, KeyC, KeyD, KeyE, KeyF, KeyG, KeyH, KeyI, KeyJ, KeyK, KeyL, KeyM,
  KeyN, KeyO, KeyP, KeyQ, KeyR, KeyS, KeyT, KeyU, KeyV, KeyW, KeyX, KeyY, KeyZ,
  Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  BracketLeft, BracketRight, Equal, Minus, Backquote, Comma, Period, Slash, Backslash,
  Semicolon, Quote, Space, Enter, Tab, Delete, Backspace,
  ArrowUp, ArrowDown, ArrowLeft, ArrowRight, Home, End, PageUp, PageDown,
  // Keys that exist on keyboards but carry no binding name.
  Escape, CapsLock, Insert, IntlBackslash, PrintScreen, ScrollLock, Pause, ContextMenu,
  NumLock, NumpadDivide, NumpadMultiply, NumpadSubtract, NumpadAdd, NumpadEnter, NumpadDecimal,
  Numpad0, Numpad1, Numpad2, Numpad3, Numpad4, Numpad5, Numpad6, Numpad7, Numpad8, Numpad9,
  ControlLeft, ControlRight, ShiftLeft, ShiftRight, AltLeft, AltRight, MetaLeft, MetaRight,
  Count
};

// The key at the window system's scan code; Unidentified for codes outside the table.
PhysicalKey physical_key_from_scancode(KeyCode scancode);

// The W3C code value ("KeyA", "NumpadEnter"...); empty for Unidentified.
std::string_view physical_key_code_name(PhysicalKey key);

// Ctrl, Shift, Alt or the system keys, left or right.
inline constexpr bool is_modifier_key(PhysicalKey key) {
  return key >= PhysicalKey::ControlLeft && key <= PhysicalKey::MetaRight;
}

}  // namespace tamsel::platform
