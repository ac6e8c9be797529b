#pragma once
// What the command families call of subsystems that are not built yet: the
// guards' states and redirections owned elsewhere (the Book, selection
// gestures, rulers, the fill queue, timelapse recording) and the operations a
// command hands its work to (layer structure, file flows, selection
// channels...). Each default does nothing, so a command whose operation has
// no owner yet is consumed quietly; `perform` finds the owning area's body
// through operation_handlers.h and answers false when none owns it. Tests
// override what they watch and install their object in
// `AppState::command_services`.
//
// UI thread only.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "app/pending_edits.h"
#include "commands/app_command.h"
#include "common/result.h"
#include "common/thumbnail_textures.h"
#include "document/layer_payloads.h"
#include "platform/file_dialog.h"

namespace tamsel::paint {
struct CanvasTransform;
}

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
  // image, filters, view, document tabs, text, Colorize hints and soft proofing
  show_layer_effects_preview,
  commit_layer_effects,
  dismiss_layer_effects_editor,
  repeat_last_filter,
  sample_gradient_stop_color,
  save_gradient_settings_if_changed,
  refresh_brush_cursor_preview,
  toggle_window_fullscreen,
  activate_tab_at,
  close_document_tab,
  switch_to_document_tab,
  settle_and_switch_tab,
  choose_reference_image,
  paste_into_reference_board,
  resize_canvas,
  resize_image,
  open_filter_preview,
  apply_filter,
  run_pending_export,
  run_pending_operation,
  rotate_or_flip_canvas,
  commit_text_edit,
  store_text_session_value,
  apply_text_style_to_selection,
  cancel_text_edit,
  flatten_text_layer,
  reopen_retained_transform,
  flatten_retained_transform,
  add_colorize_hint,
  recolor_colorize_hints,
  delete_colorize_hint,
  clear_colorize_hints,
  enable_soft_proof,
  start_soft_proof_job,
  open_press_profile_file,
  pick_press_profile_file,
  assign_soft_proof_profile,
  write_cmyk_tiff_export,
  start_color_profile_scan,
  // selection, clipboard, transform, crop, Mesh Warp and Liquefy
  select_all_command,
  deselect_command,
  reselect_command,
  select_layer_alpha_command,
  invert_selection_command,
  modify_selection_edge,
  apply_liquefy_step,
  copy_command,
  cut_command,
  paste_command,
  paste_as_new_layer_command,
  clear_pixels_in_selection,
  switch_quick_mask,
  commit_transform_session,
  cancel_transform_session,
  flip_transform_session,
  place_transform_reference_point,
  apply_crop,
  cancel_crop,
  crop_canvas_to_selection,
  commit_mesh_warp_session,
  cancel_mesh_warp_session,
  reset_mesh_warp_grid,
  store_smudge_sample_size,
  set_transform_numeric_field,
  set_transform_mode,
  run_layer_move,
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
  // The selection tools' gesture (selection_tools.h) unless overridden.
  virtual bool selection_gesture_active(const AppState& app) const;
  virtual bool book_open(const AppState&) const { return false; }
  virtual bool book_export_running(const AppState&) const { return false; }

  // ---- what the executor does instead of a command while a Book is open
  virtual void save_book(AppState&) {}
  virtual void choose_book_save_path(AppState&) {}
  virtual void close_book(AppState&) {}

  // ---- preparation before a command runs
  // The Fill tool's queue (fill_queue.h).
  virtual void run_queued_fills(AppState& app);
  virtual void commit_ruler_edit(AppState& app);
  // The pending-edit hub (pending_edits.h) unless overridden.
  virtual void commit_pending_edits(AppState& app);
  // Which pending items exist, and one finish, commit or cancel step of the
  // hubs: the application's own (pending_edits.h) unless overridden.
  virtual PendingItems pending_items(const AppState& app) const;
  virtual void run_pending_step(AppState& app, PendingStep step, std::optional<std::uint64_t> layer);
  // What the rulers-and-guides family does to every command that reaches it:
  // a pending ruler edit becomes history and the rulers follow the active layer.
  virtual void sync_rulers_to_active_layer(AppState& app);
  // The filter session's own (app/filter_session.h) unless overridden.
  virtual void cancel_filter_preview(AppState& app);
  virtual void close_filter_dialog(AppState& app);

  // ---- the layer commands' steps around their operations
  virtual void finish_text_edit(AppState&) {}
  virtual void leave_vector_mask_edit(AppState&) {}
  virtual void leave_stale_vector_mask_edit(AppState&) {}
  virtual void commit_selection_shape(AppState& app);
  virtual void exit_stale_group_isolation(AppState&) {}
  // Finishes a stroke-editing gesture (stroke_layer_edit.h).
  virtual void commit_stroke_edit_session(AppState& app);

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
  // By default Undo steps back inside a selection gesture (selection_tools.h).
  virtual bool back_out_of_interaction(AppState& app, bool redo);
  // Cancels the modal canvas edit (transform, filter preview, crop...).
  virtual void cancel_active_interaction(AppState& app);
  // Layers that depend on the changed ones (effects, clones, Colorize) follow a step.
  virtual void refresh_dependants_after_step(AppState&) {}

  // ---- the desktop: the file manager shows a file in its folder (the real
  // one by default: platform/show_in_folder.h)
  virtual void show_in_folder(const std::filesystem::path& path);
  // The system Open dialog (the real one by default: platform/file_dialog.h):
  // the chosen paths, none when cancelled, an error when it cannot be shown.
  virtual Result<std::optional<std::vector<std::filesystem::path>>> show_open_file_dialog(
      const platform::OpenFileDialogRequest& request);
  // The system Save dialog (the real one by default): the chosen path, none
  // when cancelled.
  virtual Result<std::optional<std::filesystem::path>> show_save_file_dialog(
      const platform::SaveFileDialogRequest& request);
  // An image file read for import as straight RGBA8 (by default PNG files;
  // the other formats wait for the image import).
  virtual Result<RgbaImage> load_image_for_import(const std::filesystem::path& path);

  // ---- the ruler state's history: a snapshot of the ruler state (guides and
  // perspective points) before an edit, recorded afterwards as one
  // ruler-edit entry that undo restores
  virtual std::optional<document::RulerParts> snapshot_ruler_state(AppState& app);
  virtual void record_ruler_edit_history(AppState& app, document::RulerParts before);
  // A removed layer's ruler leaves the per-layer ruler map (the active ruler
  // is cleared when it was that layer's).
  virtual void forget_layer_ruler(AppState& app, std::uint64_t layer_id);
  // The loaded ruler state now belongs to this layer; the layer it was
  // loaded from keeps no ruler of its own.
  virtual void hand_ruler_to_layer(AppState& app, std::uint64_t layer_id);

  // ---- a canvas resize: rulers, guides and perspective points follow the
  // transform (old canvas points to new ones); a canvas undo or redo step
  // puts back the ruler state taken with `snapshot_ruler_state`; fill layers
  // are drawn again at the new size (false when that failed).
  virtual void transform_ruler_geometry(AppState& app, const paint::CanvasTransform& t);
  virtual void restore_ruler_state(AppState& app, document::RulerParts parts);
  virtual bool rerender_fill_layers(AppState&) { return true; }

  // ---- timelapse recording
  virtual bool timelapse_recording_exists(const AppState&) const { return false; }

  // ---- the operations commands hand over; false when none carries it out yet
  virtual bool perform(CommandOperation op, AppState& app, const commands::AppCommand& command);
};

// The installed services, or the do-nothing defaults.
CommandServices& command_services(AppState& app);

}  // namespace tamsel::app
