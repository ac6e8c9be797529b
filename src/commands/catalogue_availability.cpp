#include "commands/catalogue_availability.h"

#include <variant>

#include "i18n/language.h"

namespace tamsel::commands {

namespace {

using A = Availability;

std::optional<std::string> availability_text(std::string_view key) { return std::string(i18n::translate(key)); }

const CommandLayerFacts* availability_active_layer(const CommandFacts& f) {
  return f.active_layer < f.layers.size() ? &f.layers[f.active_layer] : nullptr;
}

bool availability_is_vector(const CommandFacts& f) { return f.workspace_mode == 1; }

// The bottom layer already serves as a paper base.
bool availability_has_paper_base(const CommandFacts& f) {
  if (f.layers.empty()) return false;
  const CommandLayerFacts& bottom = f.layers.front();
  return !bottom.in_folder && bottom.opacity >= 0.999f && bottom.blend_mode == 0 && !bottom.clipped &&
         bottom.leading_tiles_present >= f.canvas_tile_count;
}

// Codes whose entries skip the page manager and home guards.
bool availability_skips_workspace_guards(std::uint16_t code) {
  return code == 379 || code == 505 || code == 599 || code == 600 || code == 641 || code == 649;
}

constexpr std::uint16_t kAvailabilityWorkspaceModeCode = 507;

}  // namespace

std::optional<std::string_view> shortcut_action_guard_key(const ShortcutAction& action, bool page_manager_open,
                                                          bool home_screen_visible, bool book_open) {
  const bool fixed = action.is_fixed();
  if (page_manager_open) {
    const std::uint8_t t = action.kind;
    const bool passes = fixed && (t == shortcut::toggle_fullscreen || t == shortcut::open_command_palette ||
                                  t == shortcut::open_manual ||
                                  (book_open && (t == shortcut::undo || t == shortcut::redo ||
                                                 t == shortcut::save || t == shortcut::save_as)));
    if (!passes) return "cmd.reason.page_manager";
  }
  if (home_screen_visible) {
    switch (fixed ? action.kind : 255) {
      case shortcut::new_document:
      case shortcut::new_vector_document:
      case shortcut::save:
      case shortcut::save_as:
      case shortcut::open:
      case shortcut::export_png:
      case shortcut::toggle_fullscreen:
      case shortcut::memory_readout:
      case shortcut::open_command_palette:
      case shortcut::open_manual:
        break;
      default:
        return "cmd.reason.home";
    }
  }
  return std::nullopt;
}

std::optional<std::string> availability_reason(Availability availability, const CommandFacts& f) {
  const auto no_doc = [&]() -> std::optional<std::string> {
    if (!f.document_open) return availability_text("cmd.reason.no_doc");
    return std::nullopt;
  };
  switch (availability) {
    case A::always_available:
      return std::nullopt;
    case A::needs_document:
      return no_doc();
    case A::needs_vector_mode:
      if (!availability_is_vector(f)) return availability_text("cmd.switch_to_vector_mode");
      return std::nullopt;
    case A::not_in_vector_mode:
      if (availability_is_vector(f)) return availability_text("cmd.not_available_in_vector_mode");
      return std::nullopt;
    case A::needs_animation_mode:
      if (f.workspace_mode != 2) return availability_text("cmd.switch_to_animation_mode");
      return std::nullopt;
    case A::needs_pixel_selection:
      if (!f.pixel_selection_active) return availability_text("cmd.reason.no_selection");
      return std::nullopt;
    case A::needs_selection_or_object:
      if (availability_is_vector(f)) {
        if (f.selected_object_count == 0) return availability_text("cmd.select_a_graphic_object");
      } else if (!f.pixel_selection_active) {
        return availability_text("cmd.reason.no_selection");
      }
      return std::nullopt;
    case A::needs_remembered_selection: {
      if (auto r = no_doc()) return r;
      const bool remembered =
          availability_is_vector(f) ? f.remembered_object_selection : f.remembered_pixel_selection;
      if (!remembered) return availability_text("cmd.reason.no_selection_yet");
      return std::nullopt;
    }
    case A::undo_availability:
      if (!f.undo_entries && !f.pending_canvas_edit) return availability_text("cmd.nothing_to_undo");
      return std::nullopt;
    case A::redo_availability:
      if (!f.redo_entries && !f.pending_canvas_edit) return availability_text("cmd.nothing_to_redo");
      return std::nullopt;
    case A::paste_availability:
      if (auto r = no_doc()) return r;
      if (!f.raster_clipboard && !availability_is_vector(f)) return availability_text("cmd.the_clipboard_is_empty");
      return std::nullopt;
    case A::not_in_book:
    case A::new_vector_document_availability:
      if (f.book_open) return availability_text("cmd.reason.in_book");
      return std::nullopt;
    case A::needs_open_book:
      if (!f.book_open) return availability_text("cmd.open_a_book_first");
      return std::nullopt;
    case A::needs_unfixed_canvas:
      if (auto r = no_doc()) return r;
      if (f.book_open) return availability_text("cmd.book_pages_share_one_fixed_canvas_3552");
      return std::nullopt;
    case A::needs_selection_outside_book:
      if (auto r = no_doc()) return r;
      if (!f.pixel_selection_active) return availability_text("cmd.reason.no_selection");
      if (f.book_open) return availability_text("cmd.reason.in_book");
      return std::nullopt;
    case A::needs_exportable_animation:
      if (f.book_open) return availability_text("cmd.animation_is_not_available_in_a_43dd");
      if (f.workspace_mode != 2) return availability_text("cmd.switch_to_animation_mode_to_export");
      if (f.frame_count <= 1) return availability_text("cmd.needs_more_than_one_frame");
      return std::nullopt;
    case A::animation_mode_switch_availability:
      if (f.book_open) return availability_text("cmd.animation_is_not_available_in_a_43dd");
      if (f.page_manager_open) return availability_text("cmd.reason.page_manager");
      return std::nullopt;
    case A::needs_raster_brush_mode:
      if (availability_is_vector(f)) return availability_text("cmd.reason.raster_brush_panel");
      return std::nullopt;
    case A::needs_second_layer:
      if (auto r = no_doc()) return r;
      if (f.layers.size() < 2) return availability_text("cmd.the_last_layer_cannot_be_deleted");
      return std::nullopt;
    case A::needs_layer_without_mask: {
      if (auto r = no_doc()) return r;
      const CommandLayerFacts* layer = availability_active_layer(f);
      if (layer && layer->mask) return availability_text("cmd.the_active_layer_already_has_a_8b56");
      return std::nullopt;
    }
    case A::needs_layer_mask: {
      if (auto r = no_doc()) return r;
      const CommandLayerFacts* layer = availability_active_layer(f);
      if (!layer || !layer->mask) return availability_text("cmd.the_active_layer_has_no_mask");
      return std::nullopt;
    }
    case A::needs_vector_mask: {
      if (auto r = no_doc()) return r;
      const CommandLayerFacts* layer = availability_active_layer(f);
      if (!layer || !layer->vector_mask) return availability_text("cmd.the_active_layer_has_no_vector_2264");
      return std::nullopt;
    }
    case A::needs_unlocked_clone_layer: {
      if (auto r = no_doc()) return r;
      const CommandLayerFacts* layer = availability_active_layer(f);
      if (!layer || !layer->clone_link || layer->locked) {
        return availability_text("cmd.the_active_layer_is_not_a_76a0");
      }
      return std::nullopt;
    }
    case A::needs_rasterizable_layer: {
      if (auto r = no_doc()) return r;
      const CommandLayerFacts* layer = availability_active_layer(f);
      if (!layer || !(layer->fill || layer->adjustment || layer->clone_link || layer->colorize || layer->graphic)) {
        return availability_text("cmd.the_active_layer_is_not_a_9793");
      }
      if (layer->locked) return availability_text("cmd.reason.layer_locked");
      return std::nullopt;
    }
    case A::needs_mergeable_pair: {
      if (auto r = no_doc()) return r;
      if (f.active_layer == 0 || f.active_layer >= f.layers.size()) {
        return availability_text("layers.the_bottom_layer_has_nothing_below_2ba2");
      }
      if (f.layers[f.active_layer].locked || f.layers[f.active_layer - 1].locked) {
        return availability_text("cmd.reason.merge_locked");
      }
      return std::nullopt;
    }
    case A::needs_no_paper_base:
      if (auto r = no_doc()) return r;
      if (availability_has_paper_base(f)) return availability_text("cmd.the_canvas_already_has_a_paper_0bd2");
      return std::nullopt;
    case A::layer_effects_availability:
      return f.layer_effects_reason;
    case A::vectorize_availability:
      return f.vectorize_reason;
  }
  return std::nullopt;
}

std::optional<std::string> vector_requirement_reason(VectorAvailabilityKind kind, const ObjectSelectionSummary& s,
                                                     bool book_open, bool document_open) {
  if (kind == 0) {
    if (book_open) return std::string("Close the Book before creating a standalone document");
    return std::nullopt;
  }
  if (!document_open) return std::string("Open or create a document first");
  const auto fail = [](bool ok, const char* text) -> std::optional<std::string> {
    if (ok) return std::nullopt;
    return std::string(text);
  };
  switch (kind) {
    case 2: return fail(s.selected_objects >= 1, "Select an unlocked graphic object");
    case 3: return fail(s.selected_objects >= 2, "Select at least two graphic objects");
    case 4: return fail(s.selected_objects == 1, "Select exactly one graphic object");
    case 5: return fail(s.selected_objects == 2, "Select exactly two graphic objects");
    case 6: return fail(s.advanced_object, "Select a blend, mesh, envelope, perspective or live-effects object");
    case 7: return fail(s.group, "Select a group");
    case 8: return fail(s.group && s.selected_objects == 1, "Select one group");
    case 9: return fail(s.clip_or_mask_group, "Select a clipping or mask group");
    case 10: return fail(s.linked_clone, "Select a linked clone");
    case 11: return fail(s.symbol_instance, "Select a symbol instance");
    case 12: return fail(s.compound_multi_contour, "Select a compound path with multiple contours");
    case 13: return fail(s.stroked_path, "Select a path with a visible stroke");
    case 14: return fail(s.editable_text, "Select editable text");
    case 15: return fail(s.selected_anchors >= 1, "Select anchors with Direct Selection");
    case 16: return fail(s.selected_anchors == 2, "Select exactly two open endpoints with Direct Selection");
    case 17: return fail(s.entered_group, "Enter a group first");
    case 19: return fail(s.remembered_selection, "No previous object selection in this document");
    default: return std::nullopt;  // 1 and 18: a document is all they need
  }
}

std::optional<std::string> command_unavailable_reason(const CommandCatalogEntry& entry, const CommandFacts& f) {
  const auto* command = std::get_if<AppCommand>(&entry.target);
  const auto* action = std::get_if<ShortcutAction>(&entry.target);
  bool home_guard = true;
  if (!(command && availability_skips_workspace_guards(command->code))) {
    if (f.page_manager_open) {
      if (command) {
        if (command->code != kAvailabilityWorkspaceModeCode) return availability_text("cmd.reason.page_manager");
        home_guard = false;
      } else if (auto key = shortcut_action_guard_key(*action, true, false, f.book_open)) {
        return availability_text(*key);
      }
    }
    if (home_guard && f.home_screen_visible) {
      if (command) return availability_text("cmd.reason.home");
      if (auto key = shortcut_action_guard_key(*action, false, true, f.book_open)) return availability_text(*key);
    }
  }
  if (auto reason = availability_reason(entry.availability, f)) return reason;
  if (const VectorCommand* row = find_vector_command(entry.id)) {
    return vector_requirement_reason(row->availability_kind, f.selection, f.book_open, f.document_open);
  }
  return std::nullopt;
}

}  // namespace tamsel::commands
