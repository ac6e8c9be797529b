#pragma once
// What a key binding, a command palette row or a menu's shortcut label stands
// for: one of 51 fixed actions (undo, save, new layer...), the selection of a
// tool, or a custom action carrying the id of a vector command. Each action
// has a stable id (what the settings store) and a display name.
//
// Pure data; any thread (names translate in the language asked for).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "commands/tool_state.h"
#include "i18n/language.h"

namespace tamsel::commands {

inline constexpr std::uint8_t kFixedShortcutActionCount = 51;
inline constexpr std::uint8_t kShortcutToolTag = 51;
inline constexpr std::uint8_t kShortcutCustomTag = 52;

// Tags of the fixed actions.
namespace shortcut {
enum : std::uint8_t {
  undo, redo, new_document, new_vector_document, save, save_as, open, export_png, fit_view, actual_pixels,
  toggle_fullscreen, copy, cut, new_layer, duplicate_layer, delete_layer, brush_size_up, brush_size_down,
  cycle_blend_mode, opacity_up, opacity_down, toggle_layer_visible, memory_readout, group_graphic, ungroup_graphic,
  clone_graphic, unlink_graphic_clone, toggle_mode, toggle_smart_guides, paste, paste_new_layer, select_all,
  deselect, reselect, select_layer_alpha, fill_selection_foreground, invert_selection, repeat_last_filter,
  anim_new_frame, anim_duplicate_frame, anim_clone_frame, anim_delete_frame, anim_copy_frame, anim_paste_frame,
  anim_toggle_onion, open_command_palette, toggle_canvas_focus, open_manual, swap_colors, reset_colors,
  toggle_soft_proof
};
}  // namespace shortcut

// `kind` is the tag: 0 to 50 a fixed action, 51 a tool (`tool`), 52 a custom
// action (`custom_id`, the id of a vector command). Fields that the tag does
// not use stay at their defaults and take no part in equality.
struct ShortcutAction {
  std::uint8_t kind = 0;
  ToolId tool = 0;
  std::string custom_id;

  static ShortcutAction fixed(std::uint8_t tag) { return ShortcutAction{tag, 0, {}}; }
  static ShortcutAction select_tool(ToolId id) { return ShortcutAction{kShortcutToolTag, id, {}}; }
  static ShortcutAction custom(std::string_view id) { return ShortcutAction{kShortcutCustomTag, 0, std::string(id)}; }

  bool is_fixed() const { return kind < kFixedShortcutActionCount; }
  bool is_tool() const { return kind == kShortcutToolTag; }
  bool is_custom() const { return kind == kShortcutCustomTag; }

  friend bool operator==(const ShortcutAction& a, const ShortcutAction& b) {
    if (a.kind != b.kind) return false;
    if (a.is_tool()) return a.tool == b.tool;
    if (a.is_custom()) return a.custom_id == b.custom_id;
    return true;
  }
};

// The fixed actions in the order bindings are resolved and completed: undo,
// redo, save, save_as, open, export_png, the tags 8 to 46, then new_document,
// new_vector_document, open_manual, swap_colors, reset_colors, toggle_soft_proof.
const std::array<std::uint8_t, kFixedShortcutActionCount>& fixed_shortcut_actions();

// The id of a fixed action's tag ("undo" ... "toggle_soft_proof"); empty beyond 50.
std::string_view fixed_shortcut_action_id(std::uint8_t tag);

// The stable id: a fixed action's id, a tool's `raster_tool_key` ("tool_other"
// for tools without a key of their own), a custom action's id text.
std::string_view shortcut_action_id(const ShortcutAction& action);

// The display name: "cmd.<id>.name" translated, a tool's shortcut caption, or
// a vector command's label (untranslated; "cmd.vector_command" translated when
// no row carries the id).
std::string_view shortcut_action_name(const ShortcutAction& action, const i18n::Translator& tr = {});

// The action a vector command id stands for: eleven ids stand for fixed
// actions (so one binding serves both workspaces); any other text is the
// custom action carrying it.
ShortcutAction vector_command_shortcut_action(std::string_view id);

// paste, paste_new_layer and the five vector paste commands.
bool is_paste_action(const ShortcutAction& action);

}  // namespace tamsel::commands
