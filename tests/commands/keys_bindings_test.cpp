#include "commands/keys_bindings.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "commands/vector_commands.h"
#include "i18n/language.h"

namespace tamsel::commands {
namespace {

using K = KeyCode;

KeyChord keys_test_chord(std::string_view text) {
  const std::optional<KeyChord> chord = parse_shortcut_chord(text);
  EXPECT_TRUE(chord) << text;
  return chord.value_or(KeyChord{});
}

// Exactly 72 keys have names; each name reads back as its key; keys off the
// table (Escape, the keypad, modifiers) have none and show as "?".
TEST(KeyBindings, KeyNamesRoundTrip) {
  std::set<std::string_view> names;
  for (int k = 0; k < static_cast<int>(K::Count); ++k) {
    const auto key = static_cast<K>(k);
    const std::optional<std::string_view> name = key_name(key);
    if (!name) continue;
    EXPECT_TRUE(names.insert(*name).second) << *name;
    EXPECT_EQ(key_with_name(*name), key) << *name;
  }
  EXPECT_EQ(names.size(), 72u);
  for (K unnamed : {K::Escape, K::Numpad1, K::NumpadEnter, K::ShiftLeft, K::Unidentified, K::CapsLock}) {
    EXPECT_FALSE(key_name(unnamed));
  }
  EXPECT_EQ(key_name(K::Backquote), "`");
  EXPECT_EQ(key_name(K::Backslash), "\\");
  EXPECT_EQ(key_name(K::ArrowUp), "Up");
  EXPECT_EQ(format_shortcut_label({true, true, true, K::KeyD}), "Ctrl+Shift+Alt+D");
  EXPECT_EQ(format_shortcut_label({false, false, false, K::Escape}), "?");
  // The window system's scan codes reach the named keys.
  EXPECT_EQ(platform::physical_key_from_scancode(platform::key::z), K::KeyZ);
  EXPECT_EQ(platform::physical_key_from_scancode(39), K::Digit0);
  EXPECT_EQ(platform::physical_key_from_scancode(30), K::Digit1);
  EXPECT_EQ(platform::physical_key_from_scancode(platform::key::numpad_enter), K::NumpadEnter);
  EXPECT_EQ(platform::physical_key_from_scancode(9999), K::Unidentified);
}

TEST(KeyBindings, DefaultListHoldsEveryActionOnceInItsOrder) {
  const KeyBindings defaults = default_key_bindings();
  // 43 fixed, 7 animation, 26 tools, one per vector command that stands for no fixed action, select_layer_alpha.
  EXPECT_EQ(defaults.size(), 43u + 7u + 26u + (kVectorCommandCount - 11u) + 1u);
  EXPECT_EQ(defaults.back().action, ShortcutAction::fixed(shortcut::select_layer_alpha));
  EXPECT_FALSE(defaults.back().chord);
  for (std::uint8_t tag : fixed_shortcut_actions()) {
    int count = 0;
    for (const KeyBinding& b : defaults) count += b.action == ShortcutAction::fixed(tag);
    EXPECT_EQ(count, 1) << fixed_shortcut_action_id(tag);
  }
  std::size_t custom_with_chord = 0;
  for (const KeyBinding& b : defaults) {
    if (!b.action.is_custom()) continue;
    EXPECT_TRUE(find_vector_command(b.action.custom_id)) << b.action.custom_id;
    custom_with_chord += b.chord.has_value();
  }
  EXPECT_EQ(custom_with_chord, 51u);  // every listed vector default names a real row

  const std::pair<std::string_view, std::string_view> labels[] = {
      {"undo", "Ctrl+Z"},       {"redo", "Ctrl+Shift+Z"},      {"memory_readout", "`"},
      {"delete_layer", "Shift+Delete"}, {"unlink_graphic_clone", "Ctrl+Shift+Alt+D"},
      {"fill_selection_foreground", "Ctrl+,"}, {"anim_delete_frame", "Alt+Delete"}, {"tool_fill", "Shift+G"},
      {"vector.tool_curvature", "Shift+`"},    {"vector.show_guides", "Ctrl+;"},     {"vector.tool_line", "\\"}};
  for (const auto& [id, label] : labels) {
    EXPECT_EQ(shortcut_label_for_action(defaults, *resolve_shortcut_action_id(id)), label) << id;
  }
}

// Which action a chord reaches: Transform before Text on T; in the vector
// workspace the custom bindings first, elsewhere never.
TEST(KeyBindings, ChordLookupFollowsWorkspaceScopes) {
  const KeyBindings defaults = default_key_bindings();
  struct Case {
    std::string_view chord;
    bool vector;
    ShortcutAction expected;
  };
  const Case cases[] = {
      {"T", false, ShortcutAction::select_tool(13)},
      {"Ctrl+V", false, ShortcutAction::fixed(shortcut::paste_new_layer)},
      {"Ctrl+V", true, ShortcutAction::custom("vector.paste")},
      {"Ctrl+Y", false, ShortcutAction::fixed(shortcut::toggle_soft_proof)},
      {"Ctrl+Y", true, ShortcutAction::custom("vector.outline_view")},
      {"Ctrl+G", false, ShortcutAction::fixed(shortcut::group_graphic)},
      {"Ctrl+G", true, ShortcutAction::fixed(shortcut::group_graphic)},
      {"B", true, ShortcutAction::custom("vector.tool_brush")},
      {"B", false, ShortcutAction::select_tool(0)},
  };
  for (const Case& c : cases) {
    const KeyBinding* b = find_chord_binding(defaults, keys_test_chord(c.chord), c.vector);
    ASSERT_TRUE(b) << c.chord;
    EXPECT_EQ(b->action, c.expected) << c.chord << (c.vector ? " (vector)" : "");
  }
  EXPECT_FALSE(find_chord_binding(defaults, keys_test_chord("Ctrl+Alt+Shift+K"), true));
}

TEST(KeyBindings, SavedChordTextsApplyOrLeaveTheDefault) {
  struct Case {
    std::string_view text;
    std::optional<std::string_view> undo_label;  // none: the default stays
  };
  const Case cases[] = {
      {"Cmd+Y", "Ctrl+Y"},  {"Ctrl+Foo+Y", "Ctrl+Y"}, {"Ctrl+Y+Foo", std::nullopt}, {"ctrl+y", std::nullopt},
      {"Ctrl+Shift", std::nullopt}, {"Alt+F5", "Alt+F5"}, {"Shift+Space", "Shift+Space"}, {"", "no shortcut"},
  };
  i18n::set_ui_language(std::string("en-US"));
  for (const Case& c : cases) {
    const KeyBindings loaded = load_key_bindings({{"undo", std::string(c.text)}});
    EXPECT_EQ(shortcut_label_for_action(loaded, ShortcutAction::fixed(shortcut::undo)), c.undo_label.value_or("Ctrl+Z"))
        << c.text;
  }
  // Ids that name nothing are ignored.
  EXPECT_EQ(load_key_bindings({{"no_such_action", "F2"}, {"vector.nope", "F2"}, {"tool_blur", "F2"}}),
            default_key_bindings());
}

TEST(KeyBindings, AChordMovesWithinItsScopeOnly) {
  KeyBindings bindings = load_key_bindings({{"redo", "Ctrl+Z"}});
  EXPECT_EQ(shortcut_label_for_action(bindings, ShortcutAction::fixed(shortcut::undo), i18n::Translator{"en-US"}),
            "no shortcut");
  EXPECT_EQ(shortcut_label_for_action(bindings, ShortcutAction::fixed(shortcut::redo)), "Ctrl+Z");

  // A custom action may share a fixed action's chord; a second custom one takes it over.
  assign_key_chord(bindings, ShortcutAction::custom("vector.blend"), keys_test_chord("Ctrl+Z"));
  EXPECT_EQ(shortcut_label_for_action(bindings, ShortcutAction::custom("vector.blend")), "Ctrl+Z");
  EXPECT_EQ(shortcut_label_for_action(bindings, ShortcutAction::fixed(shortcut::redo)), "Ctrl+Z");
  assign_key_chord(bindings, ShortcutAction::custom("vector.mesh"), keys_test_chord("Ctrl+Z"));
  EXPECT_FALSE(first_binding_of(bindings, ShortcutAction::custom("vector.blend"))->chord);
}

// Saved map -> bindings -> saved map is the identity for canonical maps, and
// an untouched list saves nothing.
TEST(KeyBindings, OverridesRoundTrip) {
  EXPECT_TRUE(key_binding_overrides(default_key_bindings()).empty());

  KeyBindings removed = default_key_bindings();
  for (KeyBinding& b : removed) {
    if (b.action == ShortcutAction::fixed(shortcut::new_layer)) b.chord.reset();
  }
  EXPECT_EQ(key_binding_overrides(removed), (std::map<std::string, std::string>{{"new_layer", ""}}));

  const std::map<std::string, std::string> saved = {
      {"new_layer", ""},           {"open_manual", "Shift+F1"},        {"tool_smudge", "Ctrl+Alt+S"},
      {"tool_brush", "F2"},        {"vector.blend", "Ctrl+Shift+Alt+B"}, {"vector.paste", ""},
      {"toggle_canvas_focus", "Tab"}, {"anim_new_frame", "Alt+PageDown"},
  };
  EXPECT_EQ(key_binding_overrides(load_key_bindings(saved)), saved);
}

TEST(KeyBindings, ActionIdsNamesAndVectorStandIns) {
  i18n::Translator en{"en-US"};
  EXPECT_EQ(shortcut_action_id(ShortcutAction::select_tool(17)), "tool_other");
  EXPECT_EQ(shortcut_action_id(ShortcutAction::select_tool(40)), "tool_other");
  EXPECT_EQ(shortcut_action_id(ShortcutAction::select_tool(13)), "tool_transform");
  EXPECT_EQ(shortcut_action_name(ShortcutAction::fixed(shortcut::undo), en), "Undo");
  EXPECT_EQ(shortcut_action_name(ShortcutAction::select_tool(0), en), "Tool: Brush");
  EXPECT_EQ(shortcut_action_name(ShortcutAction::custom("vector.blend"), en), "Make Blend");
  EXPECT_EQ(shortcut_action_name(ShortcutAction::custom("vector.nothing"), en), "Vector command");
  EXPECT_EQ(vector_command_shortcut_action("vector.cut"), ShortcutAction::fixed(shortcut::cut));
  EXPECT_EQ(vector_command_shortcut_action("vector.paste"), ShortcutAction::custom("vector.paste"));
  EXPECT_EQ(vector_command_shortcut_action("x"), ShortcutAction::custom("x"));
  EXPECT_TRUE(is_paste_action(ShortcutAction::custom("vector.paste_in_back")));
  EXPECT_TRUE(is_paste_action(ShortcutAction::fixed(shortcut::paste_new_layer)));
  EXPECT_FALSE(is_paste_action(ShortcutAction::custom("vector.copy")));
  // Every fixed action has its name in the catalogue.
  for (std::uint8_t tag = 0; tag < kFixedShortcutActionCount; ++tag) {
    EXPECT_FALSE(shortcut_action_name(ShortcutAction::fixed(tag), en).starts_with("cmd.")) << int(tag);
  }
}

}  // namespace
}  // namespace tamsel::commands
