#pragma once
// Key bindings: the ordered list that ties shortcut actions to key chords,
// the built-in defaults, the user's saved differences ("shortcuts" in the
// settings: action id to chord text, the empty text for a removed key), the
// 72 key names chords are written with, and the chord lookup of key presses.
//
// Pure functions on values; any thread.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commands/keys_actions.h"
#include "platform/keys_physical.h"

namespace tamsel::commands {

using KeyCode = platform::PhysicalKey;

struct KeyChord {
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
  KeyCode key = KeyCode::Unidentified;
  friend bool operator==(const KeyChord&, const KeyChord&) = default;
};

// An action and its chord; none: the action has no key.
struct KeyBinding {
  ShortcutAction action;
  std::optional<KeyChord> chord;
  friend bool operator==(const KeyBinding&, const KeyBinding&) = default;
};

using KeyBindings = std::vector<KeyBinding>;

// The display name of a bindable key ("A", "0", "F1", "[", "Space", "Up"...);
// none for the keys outside the 72 names (Escape, the numeric keypad...).
std::optional<std::string_view> key_name(KeyCode key);
// The key whose name is exactly `name` (case matters).
std::optional<KeyCode> key_with_name(std::string_view name);

// "Ctrl+", "Shift+", "Alt+" as held, then the key's name ("?" for a key without one).
std::string format_shortcut_label(const KeyChord& chord);

// The first binding of `action`, or null.
const KeyBinding* first_binding_of(std::span<const KeyBinding> bindings, const ShortcutAction& action);

// The first binding's chord as a label; else the translation of "common.no_shortcut".
std::string shortcut_label_for_action(std::span<const KeyBinding> bindings, const ShortcutAction& action,
                                      const i18n::Translator& tr = {});

// The built-in list: fixed actions, animation actions, 26 tool actions, one
// custom action per vector command that stands for no fixed action, then the
// fixed actions not bound yet, without chord.
KeyBindings default_key_bindings();

// The saved form's action id resolved to an action: "vector." ids name vector
// commands, "tool_" ids the 26 bound tools, other ids fixed actions.
std::optional<ShortcutAction> resolve_shortcut_action_id(std::string_view id);

// A saved chord text ("Ctrl+Shift+Z"; "Cmd" counts as Ctrl); none when no key
// is left after the last piece. Pieces that are neither a modifier nor a key
// name clear the key read so far.
std::optional<KeyChord> parse_shortcut_chord(std::string_view text);

// Gives `chord` to the action's first binding (appending one when the action
// has none) and takes it from every other binding of the same scope: custom
// actions form one scope, every other action the other.
void assign_key_chord(KeyBindings& bindings, const ShortcutAction& action, const KeyChord& chord);

// The defaults with the saved differences applied; bad entries leave the default.
KeyBindings load_key_bindings(const std::map<std::string, std::string>& saved);

// The saved form of `bindings`: each binding whose chord differs from its
// action's default, as id -> chord text (empty for no chord); a later binding
// of the same id wins.
std::map<std::string, std::string> key_binding_overrides(std::span<const KeyBinding> bindings);

// The binding a key press matches: in the vector workspace the first custom
// binding with the chord, then (and elsewhere only) the first other binding.
const KeyBinding* find_chord_binding(std::span<const KeyBinding> bindings, const KeyChord& chord, bool vector_mode);

}  // namespace tamsel::commands
