#include "app/keys_shortcuts.h"

#include <algorithm>
#include <memory>
#include <string>

#include "app/app_state.h"
#include "app/command_executor.h"
#include "app/layer_attribute_ops.h"
#include "commands/catalogue_entries.h"
#include "commands/vector_commands.h"
#include "i18n/language.h"
#include "ui/shell/root_requests.h"

namespace tamsel::app {

namespace {

using commands::AppCommand;
using commands::ShortcutAction;
namespace sc = commands::shortcut;

// Command codes the actions run.
enum KeysCode : std::uint16_t {
  keys_open = 1,
  keys_save = 50,
  keys_save_as = 51,
  keys_export_png = 52,
  keys_redo = 67,
  keys_undo = 68,
  keys_new_layer = 69,
  keys_duplicate_layer = 71,
  keys_delete_layer = 73,
  keys_toggle_layer_visible = 89,
  keys_set_layer_blend_mode = 95,
  keys_set_layer_opacity = 96,
  keys_group_layers = 114,
  keys_dissolve_folder = 118,
  keys_group_objects = 193,
  keys_ungroup_objects = 194,
  keys_clone_object = 199,
  keys_unlink_clone = 200,
  keys_select_tool = 331,
  keys_select_all = 332,
  keys_deselect = 333,
  keys_reselect = 336,
  keys_select_layer_alpha = 337,
  keys_invert_selection = 340,
  keys_rerun_last_filter = 344,
  keys_copy = 345,
  keys_cut = 346,
  keys_paste = 347,
  keys_paste_new_layer = 348,
  keys_new_vector_document = 355,
  keys_run_vector_command = 362,
  keys_fill_selection = 365,
  keys_toggle_smart_guides = 449,
  keys_actual_pixels = 460,
  keys_toggle_fullscreen = 461,
  keys_request_workspace_mode = 507,
  keys_open_new_document_dialog = 508,
  keys_anim_new_frame = 510,
  keys_anim_delete_frame = 514,
  keys_anim_duplicate_frame = 515,
  keys_anim_clone_frame = 516,
  keys_anim_copy_frame = 521,
  keys_anim_paste_frame = 522,
  keys_anim_onion = 552,
  keys_paste_into_reference = 602,
  keys_swap_colors = 611,
  keys_reset_colors = 612,
  keys_command_palette = 645,
  keys_toggle_canvas_focus = 648,
  keys_soft_proof = 694,
};

AppCommand keys_command(std::uint16_t code) { return AppCommand{code, commands::NoPayload{}}; }
AppCommand keys_command(std::uint16_t code, std::int64_t value) { return AppCommand{code, value}; }

bool keys_vector_workspace(const AppState& app) { return app.shell.workspace_mode == ui::WorkspaceMode::vector; }

// Open Books and their page manager come with the Book subsystem; until then neither is ever present.
constexpr bool kKeysBookOpen = false;
constexpr bool kKeysPageManagerOpen = false;
// The reference board as the target of pastes comes with the reference board's paste path.
constexpr bool kKeysReferencePasteTarget = false;

bool keys_calibration_open(const AppState& app) {
  return app.input.pen.calibration.has_value() || app.shell.dialogs.pressure_calibration.has_value();
}

// The guard states that keep every shortcut away.
bool keys_live_preview_open(const AppState& app) {
  return app.shell.open_filter_dialog != ui::kNoFilterDialog || app.shell.filter_preview_open ||
         app.shell.layer_effects_preview_open || keys_calibration_open(app);
}

void keys_run_command(AppState& app, const AppCommand& command) {
  // The menus' commands reach the executor through the same entry.
  if (app.services.execute_command) {
    app.services.execute_command(app, command);
  } else {
    (void)execute_app_command(app, command);
  }
}

const document::Layer* keys_active_layer(const AppState& app) {
  if (!app.documents.document_open || !app.documents.document) return nullptr;
  const document::Document& doc = *app.documents.document;
  return doc.active_layer < doc.layers.size() ? &doc.layers[doc.active_layer] : nullptr;
}

std::uint8_t keys_next_workspace_mode(ui::WorkspaceMode mode) {
  switch (mode) {
    case ui::WorkspaceMode::illustration: return 1;
    case ui::WorkspaceMode::vector: return kKeysBookOpen ? 0 : 2;
    default: return 0;
  }
}

}  // namespace

std::optional<AppCommand> shortcut_action_command(const AppState& app, const ShortcutAction& action) {
  const bool vector = keys_vector_workspace(app);
  if (action.is_tool()) {
    if (vector) return std::nullopt;
    return keys_command(keys_select_tool, action.tool);
  }
  if (action.is_custom()) {
    if (kKeysReferencePasteTarget && commands::is_paste_action(action)) return keys_command(keys_paste_into_reference);
    return AppCommand{keys_run_vector_command, std::optional<std::string>(action.custom_id)};
  }
  const document::Layer* layer = keys_active_layer(app);
  const animation::TimelinePlayback& timeline = app.playback.timeline;
  switch (action.kind) {
    case sc::undo: return keys_command(keys_undo);
    case sc::redo: return keys_command(keys_redo);
    case sc::new_document:
      if (kKeysBookOpen) return std::nullopt;
      // Kind byte 1 presets the vector workspace; elsewhere an open dialog stays as it is.
      if (vector) return keys_command(keys_open_new_document_dialog, 1);
      if (app.shell.dialogs.new_document_dialog) return std::nullopt;
      return keys_command(keys_open_new_document_dialog, 0);
    case sc::new_vector_document: return keys_command(keys_new_vector_document);
    case sc::save: return keys_command(keys_save);
    case sc::save_as: return keys_command(keys_save_as);
    case sc::open: return keys_command(keys_open);
    case sc::export_png: return keys_command(keys_export_png);
    case sc::actual_pixels: return keys_command(keys_actual_pixels);
    case sc::toggle_fullscreen: return keys_command(keys_toggle_fullscreen);
    case sc::copy: return keys_command(keys_copy);
    case sc::cut: return keys_command(keys_cut);
    case sc::new_layer: return keys_command(keys_new_layer);
    case sc::duplicate_layer: return keys_command(keys_duplicate_layer);
    case sc::delete_layer: return keys_command(keys_delete_layer);
    case sc::cycle_blend_mode:
      if (!layer) return std::nullopt;
      return keys_command(keys_set_layer_blend_mode, next_layer_blend_mode(static_cast<std::uint8_t>(layer->blend_mode)));
    case sc::opacity_up:
    case sc::opacity_down: {
      if (!layer) return std::nullopt;
      const double step = action.kind == sc::opacity_up ? 0.1 : -0.1;
      return AppCommand{keys_set_layer_opacity, std::clamp(static_cast<double>(layer->opacity) + step, 0.0, 1.0)};
    }
    case sc::toggle_layer_visible:
      if (!layer) return std::nullopt;
      return keys_command(keys_toggle_layer_visible, static_cast<std::int64_t>(layer->id));
    case sc::group_graphic: return keys_command(vector ? keys_group_objects : keys_group_layers);
    case sc::ungroup_graphic: return keys_command(vector ? keys_ungroup_objects : keys_dissolve_folder);
    case sc::clone_graphic:
      if (!vector) return std::nullopt;
      return keys_command(keys_clone_object);
    case sc::unlink_graphic_clone:
      if (!vector) return std::nullopt;
      return keys_command(keys_unlink_clone);
    case sc::toggle_mode:
      return keys_command(keys_request_workspace_mode, keys_next_workspace_mode(app.shell.workspace_mode));
    case sc::toggle_smart_guides: return keys_command(keys_toggle_smart_guides);
    case sc::paste:
      return keys_command(kKeysReferencePasteTarget ? keys_paste_into_reference : keys_paste);
    case sc::paste_new_layer:
      return keys_command(kKeysReferencePasteTarget ? keys_paste_into_reference : keys_paste_new_layer);
    case sc::select_all: return keys_command(keys_select_all);
    case sc::deselect: return keys_command(keys_deselect);
    case sc::reselect: return keys_command(keys_reselect);
    case sc::select_layer_alpha: return keys_command(keys_select_layer_alpha);
    case sc::fill_selection_foreground: return keys_command(keys_fill_selection);
    case sc::invert_selection: return keys_command(keys_invert_selection);
    case sc::repeat_last_filter: return keys_command(keys_rerun_last_filter);
    case sc::anim_new_frame: return keys_command(keys_anim_new_frame);
    case sc::anim_duplicate_frame: return keys_command(keys_anim_duplicate_frame, timeline.current_frame);
    case sc::anim_clone_frame: {
      // The frame in the low 32 bits, the active layer's index above it.
      const std::int64_t index = app.documents.document ? static_cast<std::int64_t>(app.documents.document->active_layer) : 0;
      return keys_command(keys_anim_clone_frame, std::int64_t{timeline.current_frame} | index << 32);
    }
    case sc::anim_delete_frame: return keys_command(keys_anim_delete_frame, timeline.current_frame);
    case sc::anim_copy_frame: return keys_command(keys_anim_copy_frame, timeline.current_frame);
    case sc::anim_paste_frame: return keys_command(keys_anim_paste_frame, timeline.current_frame);
    case sc::anim_toggle_onion: return AppCommand{keys_anim_onion, !timeline.onion_skin_enabled};
    case sc::open_command_palette: return keys_command(keys_command_palette);
    case sc::toggle_canvas_focus: return keys_command(keys_toggle_canvas_focus);
    case sc::swap_colors: return keys_command(keys_swap_colors);
    case sc::reset_colors: return keys_command(keys_reset_colors);
    case sc::toggle_soft_proof: return keys_command(keys_soft_proof);
    default:
      // fit_view and the brush size steps wait on their view and brush operations;
      // memory_readout and open_manual change nothing the executor guards.
      return std::nullopt;
  }
}

void run_shortcut_action(AppState& app, const ShortcutAction& action) {
  if (keys_live_preview_open(app)) return;
  if (commands::shortcut_action_guard_key(action, kKeysPageManagerOpen, app.shell.home_visible, kKeysBookOpen)) return;
  if (keys_vector_workspace(app) && !(kKeysReferencePasteTarget && commands::is_paste_action(action))) {
    for (const commands::VectorCommand& row : commands::vector_command_table()) {
      if (commands::vector_command_shortcut_action(row.id) == action) {
        keys_run_command(app, AppCommand{keys_run_vector_command, std::optional<std::string>(std::string(row.id))});
        return;
      }
    }
  }
  if (action.kind == sc::open_manual) {
    ui::shell::request_open_manual_page(app.shell);
    app.frame.redraw_requested = true;
    return;
  }
  if (std::optional<AppCommand> command = shortcut_action_command(app, action)) keys_run_command(app, *command);
}

commands::KeyChord key_chord_from_packed(std::uint32_t packed) {
  return commands::KeyChord{(packed & 0xFF) != 0, ((packed >> 8) & 0xFF) != 0, ((packed >> 16) & 0xFF) != 0,
                            platform::physical_key_from_scancode(packed >> 24)};
}

bool modal_state_open(const AppState& app) {
  const bool book_export = app.services.ui_inputs.book_export_running && app.services.ui_inputs.book_export_running(app);
  return app.notice.has_value() || app.shell.open_filter_dialog != ui::kNoFilterDialog ||
         app.shell.command_palette_open || app.frame.pending_save_request.has_value() ||
         app.shell.dialogs.export_fidelity_prompt.has_value() || book_export || app.shell.modal_dialog.has_value();
}

bool match_key_binding(AppState& app, const commands::KeyChord& chord) {
  if (modal_state_open(app) || keys_live_preview_open(app)) return false;
  const commands::KeyBinding* binding = commands::find_chord_binding(app.key_bindings, chord, keys_vector_workspace(app));
  if (!binding) return false;
  // A refused action leaves the key to the GUI.
  if (commands::shortcut_action_guard_key(binding->action, kKeysPageManagerOpen, app.shell.home_visible,
                                          kKeysBookOpen)) {
    return false;
  }
  const ShortcutAction action = binding->action;  // the action may rebind keys
  run_shortcut_action(app, action);
  return true;
}

void begin_shortcut_capture(AppState& app, const ShortcutAction& action) {
  app.shortcut_capture_target = action;
  app.shell.shortcut_capture_active = true;
}

bool capture_shortcut_key(AppState& app, commands::KeyCode key, bool ctrl, bool shift, bool alt) {
  if (!app.shortcut_capture_target) return false;
  if (platform::is_modifier_key(key)) return true;
  if (key == commands::KeyCode::Escape) {
    app.shortcut_capture_target.reset();
    app.shell.shortcut_capture_active = false;
    return true;
  }
  if (!commands::key_name(key)) return true;
  commands::assign_key_chord(app.key_bindings, *app.shortcut_capture_target, commands::KeyChord{ctrl, shift, alt, key});
  app.shortcut_capture_target.reset();
  app.shell.shortcut_capture_active = false;
  if (app.services.save_settings_or_notify) app.services.save_settings_or_notify(app);
  return true;
}

commands::CommandFacts gather_command_facts(const AppState& app) {
  commands::CommandFacts f;
  const UiInputServices& services = app.services.ui_inputs;
  f.document_open = app.documents.document_open && app.documents.document.has_value();
  f.workspace_mode = static_cast<std::uint8_t>(app.shell.workspace_mode);
  f.home_screen_visible = app.shell.home_visible;
  f.page_manager_open = kKeysPageManagerOpen;
  f.book_open = kKeysBookOpen;
  f.frame_count = app.playback.timeline.frame_count;
  f.pending_canvas_edit = services.has_pending_canvas_edit && services.has_pending_canvas_edit(app);
  if (services.history_entries) {
    const HistoryEntries history = services.history_entries(app);
    f.undo_entries = history.undo;
    f.redo_entries = history.redo;
  }
  if (f.document_open) {
    const document::Document& doc = *app.documents.document;
    f.active_layer = doc.active_layer;
    f.canvas_tile_count = doc.grid_tile_count;
    f.layers.reserve(doc.layers.size());
    for (const document::Layer& layer : doc.layers) {
      commands::CommandLayerFacts l;
      l.mask = layer.mask.has_value();
      l.vector_mask = layer.vector_mask.has_value();
      l.clone_link = layer.clone_link.has_value();
      l.fill = layer.fill != nullptr;
      l.adjustment = layer.adjustment != nullptr;
      l.colorize = layer.colorize != nullptr;
      l.graphic = layer.vector_content.has_value();
      l.locked = layer.locked;
      l.clipped = layer.clipped;
      l.blend_mode = static_cast<std::uint8_t>(layer.blend_mode);
      l.opacity = layer.opacity;
      l.in_folder = layer.folder.has_value();
      const auto& slots = layer.pixels.slots;
      const auto first_empty = std::find(slots.begin(), slots.end(), nullptr);
      l.leading_tiles_present = static_cast<std::uint64_t>(first_empty - slots.begin());
      f.layers.push_back(l);
    }
  }
  return f;
}

void install_command_catalog(AppState& app) {
  app.services.ui_inputs.command_catalog = [](const AppState& a) {
    commands::CommandCatalogView view;
    view.entries = commands::command_catalog();
    view.shortcut_label = [&a](const commands::CommandCatalogEntry& e) -> std::optional<std::string> {
      const auto* action = std::get_if<ShortcutAction>(&e.target);
      if (!action) return std::nullopt;
      const commands::KeyBinding* b = commands::first_binding_of(a.key_bindings, *action);
      if (!b || !b->chord) return std::nullopt;
      return commands::format_shortcut_label(*b->chord);
    };
    // The facts are gathered once per view (once per frame) when a row first asks, not per row.
    auto facts = std::make_shared<std::optional<commands::CommandFacts>>();
    view.unavailable_reason = [&a, facts](const commands::CommandCatalogEntry& e) {
      if (!*facts) *facts = gather_command_facts(a);
      return commands::command_unavailable_reason(e, **facts);
    };
    return view;
  };
}

}  // namespace tamsel::app
