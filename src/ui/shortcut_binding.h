#pragma once
// A keyboard shortcut as the UI's labels read it: the action and the key
// chord bound to it, if any. The binding list itself (defaults and the user's
// overrides) belongs to the command registry (`commands/keys_bindings.h`); the
// UI pass derives from it the effective table in which a chord shows on one
// binding only.
//
// Plain values; any thread.

#include <cstdint>

#include "commands/keys_bindings.h"

namespace tamsel::ui {

inline constexpr std::uint8_t kShortcutSelectTool = commands::kShortcutToolTag;
inline constexpr std::uint8_t kShortcutCustom = commands::kShortcutCustomTag;

using ShortcutAction = commands::ShortcutAction;
using KeyChord = commands::KeyChord;
using ShortcutBinding = commands::KeyBinding;

}  // namespace tamsel::ui
