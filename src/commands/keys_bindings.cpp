#include "commands/keys_bindings.h"

#include <array>
#include <utility>

#include "commands/tool_names.h"
#include "commands/vector_commands.h"

namespace tamsel::commands {

namespace {

using K = KeyCode;

struct KeysNamed {
  KeyCode key;
  std::string_view name;
};

// The 72 bindable keys beyond the letter, digit and function key runs.
constexpr std::array<KeysNamed, 24> kKeysOtherNames = {{
    {K::BracketLeft, "["}, {K::BracketRight, "]"}, {K::Equal, "="},       {K::Minus, "-"},
    {K::Backquote, "`"},   {K::Comma, ","},        {K::Period, "."},      {K::Slash, "/"},
    {K::Backslash, "\\"},  {K::Semicolon, ";"},    {K::Quote, "'"},       {K::Space, "Space"},
    {K::Enter, "Enter"},   {K::Tab, "Tab"},        {K::Delete, "Delete"}, {K::Backspace, "Backspace"},
    {K::ArrowUp, "Up"},    {K::ArrowDown, "Down"}, {K::ArrowLeft, "Left"}, {K::ArrowRight, "Right"},
    {K::Home, "Home"},     {K::End, "End"},        {K::PageUp, "PageUp"}, {K::PageDown, "PageDown"},
}};

constexpr std::array<std::string_view, 26> kKeysLetterNames = {"A", "B", "C", "D", "E", "F", "G", "H", "I",
                                                              "J", "K", "L", "M", "N", "O", "P", "Q", "R",
                                                              "S", "T", "U", "V", "W", "X", "Y", "Z"};
constexpr std::array<std::string_view, 10> kKeysDigitNames = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
constexpr std::array<std::string_view, 12> kKeysFunctionNames = {"F1", "F2", "F3", "F4",  "F5",  "F6",
                                                                "F7", "F8", "F9", "F10", "F11", "F12"};

int keys_index_in(KeyCode key, KeyCode first, std::size_t count) {
  const int at = static_cast<int>(key) - static_cast<int>(first);
  return at >= 0 && at < static_cast<int>(count) ? at : -1;
}

// Chord builders for the default table.
constexpr KeyChord keys_plain(KeyCode k) { return KeyChord{false, false, false, k}; }
constexpr KeyChord keys_ctrl(KeyCode k) { return KeyChord{true, false, false, k}; }
constexpr KeyChord keys_shift(KeyCode k) { return KeyChord{false, true, false, k}; }
constexpr KeyChord keys_alt(KeyCode k) { return KeyChord{false, false, true, k}; }
constexpr KeyChord keys_ctrl_shift(KeyCode k) { return KeyChord{true, true, false, k}; }
constexpr KeyChord keys_ctrl_alt(KeyCode k) { return KeyChord{true, false, true, k}; }

struct KeysFixedDefault {
  std::uint8_t tag;
  std::optional<KeyChord> chord;
};

// Fixed actions (43), then the animation actions (7).
const std::array<KeysFixedDefault, 50> kKeysFixedDefaults = {{
    {shortcut::undo, keys_ctrl(K::KeyZ)},
    {shortcut::redo, keys_ctrl_shift(K::KeyZ)},
    {shortcut::save, keys_ctrl(K::KeyS)},
    {shortcut::save_as, keys_ctrl_shift(K::KeyS)},
    {shortcut::open, keys_ctrl(K::KeyO)},
    {shortcut::export_png, keys_ctrl(K::KeyE)},
    {shortcut::fit_view, keys_ctrl(K::Digit0)},
    {shortcut::actual_pixels, keys_ctrl(K::Digit1)},
    {shortcut::new_document, keys_ctrl(K::KeyN)},
    {shortcut::new_vector_document, std::nullopt},
    {shortcut::open_manual, keys_plain(K::F1)},
    {shortcut::swap_colors, keys_plain(K::KeyX)},
    {shortcut::reset_colors, keys_plain(K::KeyD)},
    {shortcut::toggle_soft_proof, keys_ctrl(K::KeyY)},
    {shortcut::toggle_fullscreen, keys_plain(K::F11)},
    {shortcut::copy, keys_ctrl(K::KeyC)},
    {shortcut::cut, keys_ctrl(K::KeyX)},
    {shortcut::new_layer, keys_plain(K::KeyN)},
    {shortcut::duplicate_layer, keys_ctrl(K::KeyJ)},
    {shortcut::delete_layer, keys_shift(K::Delete)},
    {shortcut::brush_size_up, keys_plain(K::BracketRight)},
    {shortcut::brush_size_down, keys_plain(K::BracketLeft)},
    {shortcut::cycle_blend_mode, keys_shift(K::KeyB)},
    {shortcut::opacity_up, keys_plain(K::Equal)},
    {shortcut::opacity_down, keys_plain(K::Minus)},
    {shortcut::toggle_layer_visible, keys_plain(K::KeyH)},
    {shortcut::memory_readout, keys_plain(K::Backquote)},
    {shortcut::group_graphic, keys_ctrl(K::KeyG)},
    {shortcut::ungroup_graphic, keys_ctrl_shift(K::KeyG)},
    {shortcut::clone_graphic, keys_ctrl_alt(K::KeyD)},
    {shortcut::unlink_graphic_clone, KeyChord{true, true, true, K::KeyD}},
    {shortcut::toggle_mode, keys_ctrl_shift(K::KeyM)},
    {shortcut::toggle_smart_guides, keys_ctrl(K::KeyU)},
    {shortcut::paste, keys_ctrl_shift(K::KeyV)},
    {shortcut::paste_new_layer, keys_ctrl(K::KeyV)},
    {shortcut::select_all, keys_ctrl(K::KeyA)},
    {shortcut::deselect, keys_ctrl(K::KeyD)},
    {shortcut::reselect, keys_ctrl_shift(K::KeyD)},
    {shortcut::fill_selection_foreground, keys_ctrl(K::Comma)},
    {shortcut::invert_selection, keys_ctrl_shift(K::KeyI)},
    {shortcut::repeat_last_filter, keys_ctrl_alt(K::KeyF)},
    {shortcut::open_command_palette, keys_ctrl(K::KeyK)},
    {shortcut::toggle_canvas_focus, std::nullopt},
    {shortcut::anim_new_frame, keys_alt(K::KeyN)},
    {shortcut::anim_duplicate_frame, keys_alt(K::KeyD)},
    {shortcut::anim_clone_frame, keys_alt(K::KeyL)},
    {shortcut::anim_delete_frame, keys_alt(K::Delete)},
    {shortcut::anim_copy_frame, keys_alt(K::KeyC)},
    {shortcut::anim_paste_frame, keys_alt(K::KeyV)},
    {shortcut::anim_toggle_onion, keys_alt(K::KeyO)},
}};

struct KeysToolDefault {
  ToolId tool;
  std::optional<KeyChord> chord;
};

// The 26 tools with a binding, in binding order. Transform precedes Text on T.
const std::array<KeysToolDefault, 26> kKeysToolDefaults = {{
    {0, keys_plain(K::KeyB)},     {1, std::nullopt},           {2, std::nullopt},          {3, std::nullopt},
    {4, keys_plain(K::KeyE)},     {5, std::nullopt},           {7, std::nullopt},          {8, std::nullopt},
    {26, std::nullopt},           {16, keys_shift(K::KeyG)},   {18, keys_plain(K::KeyI)},  {23, keys_plain(K::KeyG)},
    {9, keys_plain(K::KeyM)},     {10, keys_shift(K::KeyM)},   {11, keys_plain(K::KeyL)},  {12, keys_shift(K::KeyL)},
    {15, keys_plain(K::KeyW)},    {13, keys_plain(K::KeyT)},   {14, keys_plain(K::KeyC)},  {24, keys_plain(K::KeyV)},
    {27, keys_plain(K::KeyT)},    {19, keys_plain(K::KeyU)},   {20, keys_shift(K::KeyU)},  {21, std::nullopt},
    {22, std::nullopt},           {25, std::nullopt},
}};

struct KeysVectorDefault {
  std::string_view id;
  KeyChord chord;
};

const std::array<KeysVectorDefault, 51> kKeysVectorDefaults = {{
    {"vector.hide_objects", keys_ctrl(K::Digit3)},
    {"vector.show_objects", keys_ctrl_alt(K::Digit3)},
    {"vector.lock_objects", keys_ctrl(K::Digit2)},
    {"vector.unlock_objects", keys_ctrl_alt(K::Digit2)},
    {"vector.arrange_forward", keys_ctrl(K::BracketRight)},
    {"vector.arrange_front", keys_ctrl_shift(K::BracketRight)},
    {"vector.arrange_backward", keys_ctrl(K::BracketLeft)},
    {"vector.arrange_back", keys_ctrl_shift(K::BracketLeft)},
    {"vector.tool_type", keys_plain(K::KeyT)},
    {"vector.tool_style_picker", keys_plain(K::KeyI)},
    {"vector.tool_lasso", keys_plain(K::KeyQ)},
    {"vector.swap_paint_target", keys_plain(K::KeyX)},
    {"vector.swap_paint", keys_shift(K::KeyX)},
    {"vector.default_paint", keys_plain(K::KeyD)},
    {"vector.none_paint", keys_plain(K::Slash)},
    {"vector.join", keys_ctrl(K::KeyJ)},
    {"vector.paste", keys_ctrl(K::KeyV)},
    {"vector.paste_in_front", keys_ctrl(K::KeyF)},
    {"vector.paste_in_back", keys_ctrl(K::KeyB)},
    {"vector.paste_in_place", keys_ctrl_shift(K::KeyV)},
    {"vector.paste_new_layer", keys_ctrl_alt(K::KeyV)},
    {"vector.clip", keys_ctrl(K::Digit7)},
    {"vector.release_clip", keys_ctrl_alt(K::Digit7)},
    {"vector.compound", keys_ctrl(K::Digit8)},
    {"vector.release_compound", keys_ctrl_alt(K::Digit8)},
    {"vector.outline_view", keys_ctrl(K::KeyY)},
    {"vector.rulers", keys_ctrl(K::KeyR)},
    {"vector.show_guides", keys_ctrl(K::Semicolon)},
    {"vector.text_outlines", keys_ctrl_shift(K::KeyO)},
    {"vector.tool_selection", keys_plain(K::KeyV)},
    {"vector.tool_nodes", keys_plain(K::KeyA)},
    {"vector.tool_pen", keys_plain(K::KeyP)},
    {"vector.tool_pencil", keys_plain(K::KeyN)},
    {"vector.tool_width", keys_shift(K::KeyW)},
    {"vector.tool_brush", keys_plain(K::KeyB)},
    {"vector.tool_rectangle", keys_plain(K::KeyM)},
    {"vector.tool_ellipse", keys_plain(K::KeyL)},
    {"vector.tool_line", keys_plain(K::Backslash)},
    {"vector.tool_gradient", keys_plain(K::KeyG)},
    {"vector.tool_scissors", keys_plain(K::KeyC)},
    {"vector.tool_knife", keys_plain(K::KeyK)},
    {"vector.tool_eraser", keys_plain(K::KeyE)},
    {"vector.tool_shape_builder", keys_shift(K::KeyM)},
    {"vector.tool_pathfinder", keys_plain(K::KeyF)},
    {"vector.tool_pan", keys_plain(K::KeyH)},
    {"vector.tool_zoom", keys_plain(K::KeyZ)},
    {"vector.tool_curvature", keys_shift(K::Backquote)},
    {"vector.tool_artboard", keys_shift(K::KeyO)},
    {"vector.tool_rotate", keys_plain(K::KeyR)},
    {"vector.tool_scale", keys_plain(K::KeyS)},
    {"vector.tool_reflect", keys_plain(K::KeyO)},
}};

std::optional<KeyChord> keys_vector_default(std::string_view id) {
  for (const KeysVectorDefault& d : kKeysVectorDefaults) {
    if (d.id == id) return d.chord;
  }
  return std::nullopt;
}

bool keys_same_scope(const ShortcutAction& a, const ShortcutAction& b) { return a.is_custom() == b.is_custom(); }

}  // namespace

std::optional<std::string_view> key_name(KeyCode key) {
  if (const int i = keys_index_in(key, K::KeyA, kKeysLetterNames.size()); i >= 0) return kKeysLetterNames[i];
  if (const int i = keys_index_in(key, K::Digit0, kKeysDigitNames.size()); i >= 0) return kKeysDigitNames[i];
  if (const int i = keys_index_in(key, K::F1, kKeysFunctionNames.size()); i >= 0) return kKeysFunctionNames[i];
  for (const KeysNamed& n : kKeysOtherNames) {
    if (n.key == key) return n.name;
  }
  return std::nullopt;
}

std::optional<KeyCode> key_with_name(std::string_view name) {
  for (int k = 1; k < static_cast<int>(K::Count); ++k) {
    const auto key = static_cast<KeyCode>(k);
    if (key_name(key) == name) return key;
  }
  return std::nullopt;
}

std::string format_shortcut_label(const KeyChord& chord) {
  std::string out;
  if (chord.ctrl) out += "Ctrl+";
  if (chord.shift) out += "Shift+";
  if (chord.alt) out += "Alt+";
  out += key_name(chord.key).value_or("?");
  return out;
}

const KeyBinding* first_binding_of(std::span<const KeyBinding> bindings, const ShortcutAction& action) {
  for (const KeyBinding& b : bindings) {
    if (b.action == action) return &b;
  }
  return nullptr;
}

std::string shortcut_label_for_action(std::span<const KeyBinding> bindings, const ShortcutAction& action,
                                      const i18n::Translator& tr) {
  const KeyBinding* b = first_binding_of(bindings, action);
  if (b && b->chord) return format_shortcut_label(*b->chord);
  return std::string(tr("common.no_shortcut"));
}

KeyBindings default_key_bindings() {
  KeyBindings out;
  out.reserve(256);
  for (const KeysFixedDefault& d : kKeysFixedDefaults) out.push_back({ShortcutAction::fixed(d.tag), d.chord});
  for (const KeysToolDefault& d : kKeysToolDefaults) out.push_back({ShortcutAction::select_tool(d.tool), d.chord});
  for (const VectorCommand& row : vector_command_table()) {
    ShortcutAction action = vector_command_shortcut_action(row.id);
    if (!action.is_custom()) continue;
    out.push_back({std::move(action), keys_vector_default(row.id)});
  }
  for (std::uint8_t tag : fixed_shortcut_actions()) {
    const ShortcutAction action = ShortcutAction::fixed(tag);
    if (!first_binding_of(out, action)) out.push_back({action, std::nullopt});
  }
  return out;
}

std::optional<ShortcutAction> resolve_shortcut_action_id(std::string_view id) {
  if (id.size() >= 7 && id.starts_with("vector.")) {
    if (find_vector_command(id)) return vector_command_shortcut_action(id);
    return std::nullopt;
  }
  if (id.size() > 4 && id.starts_with("tool_")) {
    for (const KeysToolDefault& d : kKeysToolDefaults) {
      if (raster_tool_key(d.tool) == id) return ShortcutAction::select_tool(d.tool);
    }
    return std::nullopt;
  }
  for (std::uint8_t tag : fixed_shortcut_actions()) {
    if (fixed_shortcut_action_id(tag) == id) return ShortcutAction::fixed(tag);
  }
  return std::nullopt;
}

std::optional<KeyChord> parse_shortcut_chord(std::string_view text) {
  KeyChord chord;
  bool have_key = false;
  std::size_t start = 0;
  while (true) {
    const std::size_t plus = text.find('+', start);
    const std::string_view piece = text.substr(start, plus == std::string_view::npos ? text.npos : plus - start);
    if (piece == "Ctrl" || piece == "Cmd") {
      chord.ctrl = true;
    } else if (piece == "Shift") {
      chord.shift = true;
    } else if (piece == "Alt") {
      chord.alt = true;
    } else if (const std::optional<KeyCode> key = key_with_name(piece)) {
      chord.key = *key;
      have_key = true;
    } else {
      have_key = false;
      chord.key = KeyCode::Unidentified;
    }
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  if (!have_key) return std::nullopt;
  return chord;
}

void assign_key_chord(KeyBindings& bindings, const ShortcutAction& action, const KeyChord& chord) {
  KeyBinding* target = nullptr;
  for (KeyBinding& b : bindings) {
    if (b.action == action) {
      target = &b;
      break;
    }
  }
  for (KeyBinding& b : bindings) {
    if (&b != target && b.chord == chord && keys_same_scope(b.action, action)) b.chord.reset();
  }
  if (target) {
    target->chord = chord;
  } else {
    bindings.push_back({action, chord});
  }
}

KeyBindings load_key_bindings(const std::map<std::string, std::string>& saved) {
  KeyBindings bindings = default_key_bindings();
  for (const auto& [id, text] : saved) {
    const std::optional<ShortcutAction> action = resolve_shortcut_action_id(id);
    if (!action) continue;
    if (text.empty()) {
      for (KeyBinding& b : bindings) {
        if (b.action == *action) {
          b.chord.reset();
          break;
        }
      }
      continue;
    }
    if (const std::optional<KeyChord> chord = parse_shortcut_chord(text)) assign_key_chord(bindings, *action, *chord);
  }
  return bindings;
}

std::map<std::string, std::string> key_binding_overrides(std::span<const KeyBinding> bindings) {
  const KeyBindings defaults = default_key_bindings();
  std::map<std::string, std::string> out;
  for (const KeyBinding& b : bindings) {
    const KeyBinding* d = first_binding_of(defaults, b.action);
    const std::optional<KeyChord> default_chord = d ? d->chord : std::nullopt;
    if (b.chord == default_chord) continue;
    out.insert_or_assign(std::string(shortcut_action_id(b.action)),
                         b.chord ? format_shortcut_label(*b.chord) : std::string());
  }
  return out;
}

const KeyBinding* find_chord_binding(std::span<const KeyBinding> bindings, const KeyChord& chord, bool vector_mode) {
  if (vector_mode) {
    for (const KeyBinding& b : bindings) {
      if (b.action.is_custom() && b.chord == chord) return &b;
    }
  }
  for (const KeyBinding& b : bindings) {
    if (!b.action.is_custom() && b.chord == chord) return &b;
  }
  return nullptr;
}

}  // namespace tamsel::commands
