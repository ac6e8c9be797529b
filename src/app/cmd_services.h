#pragma once
// What the command families call of subsystems that are not built yet: the
// guards' states and redirections owned elsewhere (the Book, selection
// gestures, rulers, the fill queue, timelapse recording) and the operations a
// command hands its work to (layer structure, file flows, selection
// channels...). Each default does nothing and `perform` answers false, so a
// command whose operation has no owner yet is consumed quietly; the owning
// area overrides what it builds and installs its object in
// `AppState::command_services`.
//
// UI thread only.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "commands/app_command.h"

namespace tamsel::app {

struct AppState;

// The operations commands hand over, by the name their owners give them.
enum class CommandOperation : std::uint16_t {
  // documents and files
  open_document_dialog,
  import_layered_document,
  import_image_as_layer,
  import_svg_artwork,
  import_animation,
  import_image_sequence_folder,
  restore_recovery_entry,
  remove_pending_recovery_files,
  open_native_document,
  forget_recent_file,
  save_document_command,
  save_document_as_command,
  export_png_command,
  export_jpeg_command,
  export_pdf_command,
  export_psd_command,
  export_ora_command,
  export_svg_command,
  pick_watermark_image,
  open_effects_editor_for_layer,
  open_active_layer_effects_editor,
  open_as_new_document,
  ensure_animation_layer_setup,
  prepare_vector_document,
  save_copy_to_documents,
  // layer structure
  add_raster_layer_with_history,
  insert_layer_below_active,
  duplicate_active_layer,
  insert_paper_layer,
  delete_active_layer,
  merge_active_layer_down,
  merge_visible_layers,
  rasterize_generated_layer,
  create_clone_layer,
  break_clone_link,
  set_clone_source_offset,
  store_selection_channel,
  selection_from_channel,
  change_channel_name,
  remove_selection_channel,
  set_layer_visibility,
  toggle_layer_clipping,
  rename_layer_at,
  rename_folder_by_id,
  set_active_layer_blend_mode,
  set_active_layer_opacity,
  create_solid_fill_layer,
  create_gradient_fill_layer,
  create_adjustment_layer,
  replace_adjustment_params,
  load_color_lookup_file,
  release_colorize_solve,
  set_fill_layer_color,
  set_fill_layer_gradient,
  set_fill_layer_pattern,
  set_fill_pattern_placement,
  replace_embedded_original,
  write_embedded_original,
  group_layers_into_folder,
  create_empty_folder,
  delete_folder_with_contents,
  dissolve_folder,
  change_folder_visibility,
  change_folder_blend_mode,
  change_folder_opacity,
  move_layer_in_stack,
  move_layer_beside_effects,
  move_folder_in_stack,
  selection_from_mask,
  selection_from_vector_mask,
  create_layer_mask,
  create_folder_mask,
  remove_folder_mask,
  toggle_folder_mask,
  mask_from_selection,
  trace_selection_to_vector_mask,
  bake_layer_mask,
  remove_layer_mask,
  toggle_layer_mask,
  toggle_vector_mask_editing,
  change_paper_color,
  switch_paper_visibility,
  fold_paper_layer,
  convert_to_stroke_layer,
  flatten_stroke_layer,
  open_vectorize,
  launch_vectorize_trace,
  commit_vectorize_trace,
  abort_vectorize_trace,
  begin_vector_stroke_edit,
  remove_selected_strokes,
  recolor_selected_strokes,
  set_selected_stroke_width,
  set_selected_stroke_opacity,
  rebrush_selected_strokes,
  // help, updates and timelapse
  start_timelapse_recording,
  stop_timelapse_recording,
  start_timelapse_export,
  save_timelapse_so_far,
  pause_timelapse_recording,
  discard_timelapse,
};

std::string_view command_operation_name(CommandOperation op);

// A code whose whole work is one operation of another area.
struct CodeOperation {
  std::uint16_t code;
  CommandOperation op;
};

// Hands the command to the operation its code has in `table`; false when the
// code has none there. The operation reports its own refusals.
bool hand_over_by_table(std::span<const CodeOperation> table, AppState& app, const commands::AppCommand& command);

class CommandServices {
 public:
  virtual ~CommandServices() = default;

  // ---- states the executor's guards read
  // A rectangle or ellipse selection drag, a lasso or a polygon selection is being drawn.
  virtual bool selection_gesture_active(const AppState&) const { return false; }
  virtual bool book_open(const AppState&) const { return false; }
  virtual bool book_export_running(const AppState&) const { return false; }

  // ---- what the executor does instead of a command while a Book is open
  virtual void save_book(AppState&) {}
  virtual void choose_book_save_path(AppState&) {}
  virtual void close_book(AppState&) {}

  // ---- preparation before a command runs
  // The Fill tool's queue (fill_queue.h).
  virtual void run_queued_fills(AppState& app);
  virtual void commit_ruler_edit(AppState&) {}
  virtual void commit_pending_edits(AppState&) {}
  // What the rulers-and-guides family does to every command that reaches it:
  // a pending ruler edit becomes history and the rulers follow the active layer.
  virtual void sync_rulers_to_active_layer(AppState&) {}
  virtual void cancel_filter_preview(AppState&) {}
  virtual void close_filter_dialog(AppState&) {}

  // ---- the layer commands' steps around their operations
  virtual void finish_text_edit(AppState&) {}
  virtual void leave_vector_mask_edit(AppState&) {}
  virtual void leave_stale_vector_mask_edit(AppState&) {}
  virtual void commit_selection_shape(AppState&) {}
  virtual void exit_stale_group_isolation(AppState&) {}
  virtual void commit_stroke_edit_session(AppState&) {}

  // ---- undo and redo: what the user is in the middle of is backed out of
  // first. A page-level step of the open Book when its Page Manager shows;
  // true when the Book took the command.
  virtual bool book_page_step(AppState&, bool /*redo*/) { return false; }
  // Settles a stroke the brush worker still holds.
  virtual void finish_pending_stroke(AppState&) {}
  // Backs out one step of a tool interaction (a pen path's last anchor, a
  // pencil path's point, a text session, a drag preview, a selection
  // gesture's point, a stroke-edit gesture); true when it did, and the
  // command ends there. `redo` is set for Redo, which removes no point.
  virtual bool back_out_of_interaction(AppState&, bool /*redo*/) { return false; }
  // Cancels the modal canvas edit (transform, filter preview, crop...).
  virtual void cancel_active_interaction(AppState&) {}
  // Layers that depend on the changed ones (effects, clones, Colorize) follow a step.
  virtual void refresh_dependants_after_step(AppState&) {}

  // ---- the desktop: the file manager shows a file in its folder (the real
  // one by default: platform/show_in_folder.h)
  virtual void show_in_folder(const std::filesystem::path& path);

  // ---- timelapse recording
  virtual bool timelapse_recording_exists(const AppState&) const { return false; }

  // ---- the operations commands hand over; false when none carries it out yet
  virtual bool perform(CommandOperation, AppState&, const commands::AppCommand&) { return false; }
};

// The installed services, or the do-nothing defaults.
CommandServices& command_services(AppState& app);

}  // namespace tamsel::app
