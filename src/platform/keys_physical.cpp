#include "platform/keys_physical.h"

#include <SDL_scancode.h>

#include <array>
#include <utility>

namespace tamsel::platform {

namespace {

using PK = PhysicalKey;

// Scan codes whose numbers do not follow a run (letters, digits and function
// keys are runs and handled in `physical_key_from_scancode`).
constexpr std::array<std::pair<int, PhysicalKey>, 54> kKeysScancodeTable = {{
    {SDL_SCANCODE_LEFTBRACKET, PK::BracketLeft}, {SDL_SCANCODE_RIGHTBRACKET, PK::BracketRight},
    {SDL_SCANCODE_EQUALS, PK::Equal},            {SDL_SCANCODE_MINUS, PK::Minus},
    {SDL_SCANCODE_GRAVE, PK::Backquote},         {SDL_SCANCODE_COMMA, PK::Comma},
    {SDL_SCANCODE_PERIOD, PK::Period},           {SDL_SCANCODE_SLASH, PK::Slash},
    {SDL_SCANCODE_BACKSLASH, PK::Backslash},     {SDL_SCANCODE_NONUSHASH, PK::Backslash},
    {SDL_SCANCODE_SEMICOLON, PK::Semicolon},     {SDL_SCANCODE_APOSTROPHE, PK::Quote},
    {SDL_SCANCODE_SPACE, PK::Space},             {SDL_SCANCODE_RETURN, PK::Enter},
    {SDL_SCANCODE_TAB, PK::Tab},                 {SDL_SCANCODE_DELETE, PK::Delete},
    {SDL_SCANCODE_BACKSPACE, PK::Backspace},     {SDL_SCANCODE_UP, PK::ArrowUp},
    {SDL_SCANCODE_DOWN, PK::ArrowDown},          {SDL_SCANCODE_LEFT, PK::ArrowLeft},
    {SDL_SCANCODE_RIGHT, PK::ArrowRight},        {SDL_SCANCODE_HOME, PK::Home},
    {SDL_SCANCODE_END, PK::End},                 {SDL_SCANCODE_PAGEUP, PK::PageUp},
    {SDL_SCANCODE_PAGEDOWN, PK::PageDown},       {SDL_SCANCODE_ESCAPE, PK::Escape},
    {SDL_SCANCODE_CAPSLOCK, PK::CapsLock},       {SDL_SCANCODE_INSERT, PK::Insert},
    {SDL_SCANCODE_NONUSBACKSLASH, PK::IntlBackslash}, {SDL_SCANCODE_PRINTSCREEN, PK::PrintScreen},
    {SDL_SCANCODE_SCROLLLOCK, PK::ScrollLock},   {SDL_SCANCODE_PAUSE, PK::Pause},
    {SDL_SCANCODE_APPLICATION, PK::ContextMenu}, {SDL_SCANCODE_NUMLOCKCLEAR, PK::NumLock},
    {SDL_SCANCODE_KP_DIVIDE, PK::NumpadDivide},  {SDL_SCANCODE_KP_MULTIPLY, PK::NumpadMultiply},
    {SDL_SCANCODE_KP_MINUS, PK::NumpadSubtract}, {SDL_SCANCODE_KP_PLUS, PK::NumpadAdd},
    {SDL_SCANCODE_KP_ENTER, PK::NumpadEnter},    {SDL_SCANCODE_KP_PERIOD, PK::NumpadDecimal},
    {SDL_SCANCODE_KP_0, PK::Numpad0},            {SDL_SCANCODE_LCTRL, PK::ControlLeft},
    {SDL_SCANCODE_RCTRL, PK::ControlRight},      {SDL_SCANCODE_LSHIFT, PK::ShiftLeft},
    {SDL_SCANCODE_RSHIFT, PK::ShiftRight},       {SDL_SCANCODE_LALT, PK::AltLeft},
    {SDL_SCANCODE_RALT, PK::AltRight},           {SDL_SCANCODE_LGUI, PK::MetaLeft},
    {SDL_SCANCODE_RGUI, PK::MetaRight},          {SDL_SCANCODE_F1, PK::F1},
    {SDL_SCANCODE_F11, PK::F11},                 {SDL_SCANCODE_F12, PK::F12},
}};

constexpr std::array<std::string_view, static_cast<std::size_t>(PK::Count)> kKeysCodeNames = {
    "",
    "KeyA", "KeyB", "KeyC", "KeyD", "KeyE", "KeyF", "KeyG", "KeyH", "KeyI", "KeyJ", "KeyK", "KeyL", "KeyM",
    "KeyN", "KeyO", "KeyP", "KeyQ", "KeyR", "KeyS", "KeyT", "KeyU", "KeyV", "KeyW", "KeyX", "KeyY", "KeyZ",
    "Digit0", "Digit1", "Digit2", "Digit3", "Digit4", "Digit5", "Digit6", "Digit7", "Digit8", "Digit9",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "BracketLeft", "BracketRight", "Equal", "Minus", "Backquote", "Comma", "Period", "Slash", "Backslash",
    "Semicolon", "Quote", "Space", "Enter", "Tab", "Delete", "Backspace",
    "ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "Home", "End", "PageUp", "PageDown",
    "Escape", "CapsLock", "Insert", "IntlBackslash", "PrintScreen", "ScrollLock", "Pause", "ContextMenu",
    "NumLock", "NumpadDivide", "NumpadMultiply", "NumpadSubtract", "NumpadAdd", "NumpadEnter", "NumpadDecimal",
    "Numpad0", "Numpad1", "Numpad2", "Numpad3", "Numpad4", "Numpad5", "Numpad6", "Numpad7", "Numpad8", "Numpad9",
    "ControlLeft", "ControlRight", "ShiftLeft", "ShiftRight", "AltLeft", "AltRight", "MetaLeft", "MetaRight",
};

PhysicalKey keys_offset(PhysicalKey first, int steps) {
  return static_cast<PhysicalKey>(static_cast<int>(first) + steps);
}

}  // namespace

PhysicalKey physical_key_from_scancode(KeyCode scancode) {
  const int s = static_cast<int>(scancode);
  if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) return keys_offset(PK::KeyA, s - SDL_SCANCODE_A);
  // The scan codes run 1..9 then 0; the named keys run 0..9.
  if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9) return keys_offset(PK::Digit1, s - SDL_SCANCODE_1);
  if (s == SDL_SCANCODE_0) return PK::Digit0;
  if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F10) return keys_offset(PK::F1, s - SDL_SCANCODE_F1);
  if (s >= SDL_SCANCODE_KP_1 && s <= SDL_SCANCODE_KP_9) return keys_offset(PK::Numpad1, s - SDL_SCANCODE_KP_1);
  for (const auto& [code, key] : kKeysScancodeTable) {
    if (code == s) return key;
  }
  return PK::Unidentified;
}

std::string_view physical_key_code_name(PhysicalKey key) {
  const auto i = static_cast<std::size_t>(key);
  return i < kKeysCodeNames.size() ? kKeysCodeNames[i] : std::string_view();
}

}  // namespace tamsel::platform
