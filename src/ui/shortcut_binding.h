#pragma once
// A keyboard shortcut as the UI's labels read it: the action and the key
// chord bound to it, if any. The binding list itself (defaults and the user's
// overrides) belongs to the command registry; the UI pass derives from it the
// effective table in which a chord shows on one binding only.
//
// Plain values; any thread.

#include <cstdint>
#include <optional>
#include <string>

#include "ui/input.h"

namespace tamsel::ui {

inline constexpr std::uint8_t kShortcutSelectTool = 51;
inline constexpr std::uint8_t kShortcutCustom = 52;

// What a shortcut does: a fixed action (kinds 0 to 50), selecting a tool
// (kind 51, `tool`) or a custom action named by `custom_id` (kind 52).
struct ShortcutAction {
  std::uint8_t kind = 0;
  std::uint8_t tool = 0;
  std::string custom_id;
  friend bool operator==(const ShortcutAction&, const ShortcutAction&) = default;
};

// A key with its modifier keys; `key` is the platform's key code.
struct KeyChord {
  std::uint32_t key = 0;
  Modifiers modifiers;
  friend bool operator==(const KeyChord&, const KeyChord&) = default;
};

struct ShortcutBinding {
  ShortcutAction action;
  std::optional<KeyChord> chord;
  friend bool operator==(const ShortcutBinding&, const ShortcutBinding&) = default;
};

}  // namespace tamsel::ui
