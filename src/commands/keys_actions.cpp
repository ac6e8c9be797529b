#include "commands/keys_actions.h"

#include <string>

#include "commands/tool_names.h"
#include "commands/vector_commands.h"

namespace tamsel::commands {

namespace {

constexpr std::array<std::string_view, kFixedShortcutActionCount> kShortcutActionIds = {
    "undo", "redo", "new_document", "new_vector_document", "save", "save_as", "open", "export_png", "fit_view",
    "actual_pixels", "toggle_fullscreen", "copy", "cut", "new_layer", "duplicate_layer", "delete_layer",
    "brush_size_up", "brush_size_down", "cycle_blend_mode", "opacity_up", "opacity_down", "toggle_layer_visible",
    "memory_readout", "group_graphic", "ungroup_graphic", "clone_graphic", "unlink_graphic_clone", "toggle_mode",
    "toggle_smart_guides", "paste", "paste_new_layer", "select_all", "deselect", "reselect", "select_layer_alpha",
    "fill_selection_foreground", "invert_selection", "repeat_last_filter", "anim_new_frame", "anim_duplicate_frame",
    "anim_clone_frame", "anim_delete_frame", "anim_copy_frame", "anim_paste_frame", "anim_toggle_onion",
    "open_command_palette", "toggle_canvas_focus", "open_manual", "swap_colors", "reset_colors", "toggle_soft_proof",
};

struct VectorFixedAction {
  std::string_view id;
  std::uint8_t tag;
};

constexpr std::array<VectorFixedAction, 11> kVectorFixedActions = {{
    {"vector.new_document", shortcut::new_vector_document},
    {"vector.copy", shortcut::copy},
    {"vector.cut", shortcut::cut},
    {"vector.group", shortcut::group_graphic},
    {"vector.ungroup", shortcut::ungroup_graphic},
    {"vector.clone", shortcut::clone_graphic},
    {"vector.unlink_clone", shortcut::unlink_graphic_clone},
    {"vector.select_all", shortcut::select_all},
    {"vector.deselect", shortcut::deselect},
    {"vector.reselect", shortcut::reselect},
    {"vector.invert", shortcut::invert_selection},
}};

}  // namespace

const std::array<std::uint8_t, kFixedShortcutActionCount>& fixed_shortcut_actions() {
  static const std::array<std::uint8_t, kFixedShortcutActionCount> order = [] {
    std::array<std::uint8_t, kFixedShortcutActionCount> out{};
    std::size_t n = 0;
    for (std::uint8_t tag : {shortcut::undo, shortcut::redo, shortcut::save, shortcut::save_as, shortcut::open,
                             shortcut::export_png}) {
      out[n++] = tag;
    }
    for (std::uint8_t tag = shortcut::fit_view; tag <= shortcut::toggle_canvas_focus; ++tag) out[n++] = tag;
    for (std::uint8_t tag : {shortcut::new_document, shortcut::new_vector_document, shortcut::open_manual,
                             shortcut::swap_colors, shortcut::reset_colors, shortcut::toggle_soft_proof}) {
      out[n++] = tag;
    }
    return out;
  }();
  return order;
}

std::string_view fixed_shortcut_action_id(std::uint8_t tag) {
  return tag < kShortcutActionIds.size() ? kShortcutActionIds[tag] : std::string_view();
}

std::string_view shortcut_action_id(const ShortcutAction& action) {
  if (action.is_tool()) return raster_tool_key(action.tool);
  if (action.is_custom()) return action.custom_id;
  return fixed_shortcut_action_id(action.kind);
}

std::string_view shortcut_action_name(const ShortcutAction& action, const i18n::Translator& tr) {
  if (action.is_tool()) return tool_shortcut_label(action.tool, tr);
  if (action.is_custom()) {
    const VectorCommand* row = find_vector_command(action.custom_id);
    return row ? row->label : tr("cmd.vector_command");
  }
  std::string key = "cmd.";
  key += fixed_shortcut_action_id(action.kind);
  key += ".name";
  return tr(key);
}

ShortcutAction vector_command_shortcut_action(std::string_view id) {
  for (const VectorFixedAction& f : kVectorFixedActions) {
    if (f.id == id) return ShortcutAction::fixed(f.tag);
  }
  return ShortcutAction::custom(id);
}

bool is_paste_action(const ShortcutAction& action) {
  if (action.is_custom()) {
    const std::string_view id = action.custom_id;
    return id == "vector.paste" || id == "vector.paste_in_back" || id == "vector.paste_in_place" ||
           id == "vector.paste_in_front" || id == "vector.paste_new_layer";
  }
  return action.kind == shortcut::paste || action.kind == shortcut::paste_new_layer;
}

}  // namespace tamsel::commands
