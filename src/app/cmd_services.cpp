#include "app/cmd_services.h"

#include "app/app_state.h"
#include "app/fill_queue.h"
#include "app/filter_session.h"
#include "app/image_import.h"
#include "app/ruler_state.h"
#include "app/stroke_layer_edit.h"
#include "platform/show_in_folder.h"

namespace tamsel::app {

std::string_view command_operation_name(CommandOperation op) {
  switch (op) {
    case CommandOperation::open_document_dialog: return "open_document_dialog";
    case CommandOperation::import_layered_document: return "import_layered_document";
    case CommandOperation::import_image_as_layer: return "import_image_as_layer";
    case CommandOperation::import_svg_artwork: return "import_svg_artwork";
    case CommandOperation::import_animation: return "import_animation";
    case CommandOperation::import_image_sequence_folder: return "import_image_sequence_folder";
    case CommandOperation::restore_recovery_entry: return "restore_recovery_entry";
    case CommandOperation::remove_pending_recovery_files: return "remove_pending_recovery_files";
    case CommandOperation::open_native_document: return "open_native_document";
    case CommandOperation::save_document_command: return "save_document_command";
    case CommandOperation::save_document_as_command: return "save_document_as_command";
    case CommandOperation::export_png_command: return "export_png_command";
    case CommandOperation::export_jpeg_command: return "export_jpeg_command";
    case CommandOperation::export_pdf_command: return "export_pdf_command";
    case CommandOperation::export_psd_command: return "export_psd_command";
    case CommandOperation::export_ora_command: return "export_ora_command";
    case CommandOperation::export_svg_command: return "export_svg_command";
    case CommandOperation::pick_watermark_image: return "pick_watermark_image";
    case CommandOperation::open_effects_editor_for_layer: return "open_effects_editor_for_layer";
    case CommandOperation::open_active_layer_effects_editor: return "open_active_layer_effects_editor";
    case CommandOperation::open_as_new_document: return "open_as_new_document";
    case CommandOperation::ensure_animation_layer_setup: return "ensure_animation_layer_setup";
    case CommandOperation::prepare_vector_document: return "prepare_vector_document";
    case CommandOperation::save_copy_to_documents: return "save_copy_to_documents";
    case CommandOperation::add_raster_layer_with_history: return "add_raster_layer_with_history";
    case CommandOperation::insert_layer_below_active: return "insert_layer_below_active";
    case CommandOperation::duplicate_active_layer: return "duplicate_active_layer";
    case CommandOperation::insert_paper_layer: return "insert_paper_layer";
    case CommandOperation::delete_active_layer: return "delete_active_layer";
    case CommandOperation::merge_active_layer_down: return "merge_active_layer_down";
    case CommandOperation::merge_visible_layers: return "merge_visible_layers";
    case CommandOperation::rasterize_generated_layer: return "rasterize_generated_layer";
    case CommandOperation::store_selection_channel: return "store_selection_channel";
    case CommandOperation::selection_from_channel: return "selection_from_channel";
    case CommandOperation::change_channel_name: return "change_channel_name";
    case CommandOperation::remove_selection_channel: return "remove_selection_channel";
    case CommandOperation::set_layer_visibility: return "set_layer_visibility";
    case CommandOperation::toggle_layer_clipping: return "toggle_layer_clipping";
    case CommandOperation::rename_layer_at: return "rename_layer_at";
    case CommandOperation::rename_folder_by_id: return "rename_folder_by_id";
    case CommandOperation::set_active_layer_blend_mode: return "set_active_layer_blend_mode";
    case CommandOperation::set_active_layer_opacity: return "set_active_layer_opacity";
    case CommandOperation::create_solid_fill_layer: return "create_solid_fill_layer";
    case CommandOperation::create_gradient_fill_layer: return "create_gradient_fill_layer";
    case CommandOperation::create_adjustment_layer: return "create_adjustment_layer";
    case CommandOperation::replace_adjustment_params: return "replace_adjustment_params";
    case CommandOperation::load_color_lookup_file: return "load_color_lookup_file";
    case CommandOperation::release_colorize_solve: return "release_colorize_solve";
    case CommandOperation::set_fill_layer_color: return "set_fill_layer_color";
    case CommandOperation::set_fill_layer_gradient: return "set_fill_layer_gradient";
    case CommandOperation::set_fill_layer_pattern: return "set_fill_layer_pattern";
    case CommandOperation::set_fill_pattern_placement: return "set_fill_pattern_placement";
    case CommandOperation::replace_embedded_original: return "replace_embedded_original";
    case CommandOperation::write_embedded_original: return "write_embedded_original";
    case CommandOperation::group_layers_into_folder: return "group_layers_into_folder";
    case CommandOperation::create_empty_folder: return "create_empty_folder";
    case CommandOperation::delete_folder_with_contents: return "delete_folder_with_contents";
    case CommandOperation::dissolve_folder: return "dissolve_folder";
    case CommandOperation::change_folder_visibility: return "change_folder_visibility";
    case CommandOperation::change_folder_blend_mode: return "change_folder_blend_mode";
    case CommandOperation::change_folder_opacity: return "change_folder_opacity";
    case CommandOperation::move_layer_in_stack: return "move_layer_in_stack";
    case CommandOperation::move_layer_beside_effects: return "move_layer_beside_effects";
    case CommandOperation::move_folder_in_stack: return "move_folder_in_stack";
    case CommandOperation::selection_from_mask: return "selection_from_mask";
    case CommandOperation::selection_from_vector_mask: return "selection_from_vector_mask";
    case CommandOperation::create_layer_mask: return "create_layer_mask";
    case CommandOperation::create_folder_mask: return "create_folder_mask";
    case CommandOperation::remove_folder_mask: return "remove_folder_mask";
    case CommandOperation::toggle_folder_mask: return "toggle_folder_mask";
    case CommandOperation::mask_from_selection: return "mask_from_selection";
    case CommandOperation::trace_selection_to_vector_mask: return "trace_selection_to_vector_mask";
    case CommandOperation::bake_layer_mask: return "bake_layer_mask";
    case CommandOperation::remove_layer_mask: return "remove_layer_mask";
    case CommandOperation::toggle_layer_mask: return "toggle_layer_mask";
    case CommandOperation::toggle_vector_mask_editing: return "toggle_vector_mask_editing";
    case CommandOperation::change_paper_color: return "change_paper_color";
    case CommandOperation::switch_paper_visibility: return "switch_paper_visibility";
    case CommandOperation::fold_paper_layer: return "fold_paper_layer";
    case CommandOperation::convert_to_stroke_layer: return "convert_to_stroke_layer";
    case CommandOperation::flatten_stroke_layer: return "flatten_stroke_layer";
    case CommandOperation::open_vectorize: return "open_vectorize";
    case CommandOperation::launch_vectorize_trace: return "launch_vectorize_trace";
    case CommandOperation::commit_vectorize_trace: return "commit_vectorize_trace";
    case CommandOperation::abort_vectorize_trace: return "abort_vectorize_trace";
    case CommandOperation::begin_vector_stroke_edit: return "begin_vector_stroke_edit";
    case CommandOperation::remove_selected_strokes: return "remove_selected_strokes";
    case CommandOperation::recolor_selected_strokes: return "recolor_selected_strokes";
    case CommandOperation::set_selected_stroke_width: return "set_selected_stroke_width";
    case CommandOperation::set_selected_stroke_opacity: return "set_selected_stroke_opacity";
    case CommandOperation::rebrush_selected_strokes: return "rebrush_selected_strokes";
    case CommandOperation::start_timelapse_recording: return "start_timelapse_recording";
    case CommandOperation::stop_timelapse_recording: return "stop_timelapse_recording";
    case CommandOperation::start_timelapse_export: return "start_timelapse_export";
    case CommandOperation::save_timelapse_so_far: return "save_timelapse_so_far";
    case CommandOperation::pause_timelapse_recording: return "pause_timelapse_recording";
    case CommandOperation::discard_timelapse: return "discard_timelapse";
    case CommandOperation::show_layer_effects_preview: return "show_layer_effects_preview";
    case CommandOperation::commit_layer_effects: return "commit_layer_effects";
    case CommandOperation::dismiss_layer_effects_editor: return "dismiss_layer_effects_editor";
    case CommandOperation::repeat_last_filter: return "repeat_last_filter";
    case CommandOperation::sample_gradient_stop_color: return "sample_gradient_stop_color";
    case CommandOperation::save_gradient_settings_if_changed: return "save_gradient_settings_if_changed";
    case CommandOperation::refresh_brush_cursor_preview: return "refresh_brush_cursor_preview";
    case CommandOperation::toggle_window_fullscreen: return "toggle_window_fullscreen";
    case CommandOperation::activate_tab_at: return "activate_tab_at";
    case CommandOperation::close_document_tab: return "close_document_tab";
    case CommandOperation::switch_to_document_tab: return "switch_to_document_tab";
    case CommandOperation::settle_and_switch_tab: return "settle_and_switch_tab";
    case CommandOperation::choose_reference_image: return "choose_reference_image";
    case CommandOperation::paste_into_reference_board: return "paste_into_reference_board";
    case CommandOperation::resize_canvas: return "resize_canvas";
    case CommandOperation::resize_image: return "resize_image";
    case CommandOperation::open_filter_preview: return "open_filter_preview";
    case CommandOperation::apply_filter: return "apply_filter";
    case CommandOperation::run_pending_export: return "run_pending_export";
    case CommandOperation::run_pending_operation: return "run_pending_operation";
    case CommandOperation::rotate_or_flip_canvas: return "rotate_or_flip_canvas";
    case CommandOperation::commit_text_edit: return "commit_text_edit";
    case CommandOperation::store_text_session_value: return "store_text_session_value";
    case CommandOperation::apply_text_style_to_selection: return "apply_text_style_to_selection";
    case CommandOperation::cancel_text_edit: return "cancel_text_edit";
    case CommandOperation::flatten_text_layer: return "flatten_text_layer";
    case CommandOperation::reopen_retained_transform: return "reopen_retained_transform";
    case CommandOperation::flatten_retained_transform: return "flatten_retained_transform";
    case CommandOperation::add_colorize_hint: return "add_colorize_hint";
    case CommandOperation::recolor_colorize_hints: return "recolor_colorize_hints";
    case CommandOperation::delete_colorize_hint: return "delete_colorize_hint";
    case CommandOperation::clear_colorize_hints: return "clear_colorize_hints";
    case CommandOperation::enable_soft_proof: return "enable_soft_proof";
    case CommandOperation::start_soft_proof_job: return "start_soft_proof_job";
    case CommandOperation::open_press_profile_file: return "open_press_profile_file";
    case CommandOperation::pick_press_profile_file: return "pick_press_profile_file";
    case CommandOperation::assign_soft_proof_profile: return "assign_soft_proof_profile";
    case CommandOperation::write_cmyk_tiff_export: return "write_cmyk_tiff_export";
    case CommandOperation::start_color_profile_scan: return "start_color_profile_scan";
    case CommandOperation::select_all_command: return "select_all_command";
    case CommandOperation::deselect_command: return "deselect_command";
    case CommandOperation::reselect_command: return "reselect_command";
    case CommandOperation::select_layer_alpha_command: return "select_layer_alpha_command";
    case CommandOperation::invert_selection_command: return "invert_selection_command";
    case CommandOperation::modify_selection_edge: return "modify_selection_edge";
    case CommandOperation::apply_liquefy_step: return "apply_liquefy_step";
    case CommandOperation::copy_command: return "copy_command";
    case CommandOperation::cut_command: return "cut_command";
    case CommandOperation::paste_command: return "paste_command";
    case CommandOperation::paste_as_new_layer_command: return "paste_as_new_layer_command";
    case CommandOperation::clear_pixels_in_selection: return "clear_pixels_in_selection";
    case CommandOperation::switch_quick_mask: return "switch_quick_mask";
    case CommandOperation::commit_transform_session: return "commit_transform_session";
    case CommandOperation::cancel_transform_session: return "cancel_transform_session";
    case CommandOperation::flip_transform_session: return "flip_transform_session";
    case CommandOperation::place_transform_reference_point: return "place_transform_reference_point";
    case CommandOperation::apply_crop: return "apply_crop";
    case CommandOperation::cancel_crop: return "cancel_crop";
    case CommandOperation::crop_canvas_to_selection: return "crop_canvas_to_selection";
    case CommandOperation::commit_mesh_warp_session: return "commit_mesh_warp_session";
    case CommandOperation::cancel_mesh_warp_session: return "cancel_mesh_warp_session";
    case CommandOperation::reset_mesh_warp_grid: return "reset_mesh_warp_grid";
    case CommandOperation::store_smudge_sample_size: return "store_smudge_sample_size";
    case CommandOperation::set_transform_numeric_field: return "set_transform_numeric_field";
    case CommandOperation::set_transform_mode: return "set_transform_mode";
    case CommandOperation::run_layer_move: return "run_layer_move";
  }
  return "?";
}

void CommandServices::show_in_folder(const std::filesystem::path& path) { platform::show_in_folder(path); }

void CommandServices::run_queued_fills(AppState& app) { app::run_queued_fills(app); }

void CommandServices::commit_ruler_edit(AppState& app) { app::commit_ruler_edit(app); }

void CommandServices::sync_rulers_to_active_layer(AppState& app) { app::sync_ruler_to_active_layer(app); }

std::optional<document::RulerParts> CommandServices::snapshot_ruler_state(AppState& app) {
  if (!app.documents.document) return std::nullopt;
  return app::snapshot_ruler_state(app);
}

void CommandServices::record_ruler_edit_history(AppState& app, document::RulerParts before) {
  app::record_ruler_edit_history(app, std::move(before));
}

void CommandServices::forget_layer_ruler(AppState& app, std::uint64_t layer_id) {
  app::forget_layer_ruler(app, layer_id);
}

void CommandServices::hand_ruler_to_layer(AppState& app, std::uint64_t layer_id) {
  app::hand_ruler_to_layer(app, layer_id);
}

void CommandServices::transform_ruler_geometry(AppState& app, const paint::CanvasTransform& t) {
  app::transform_ruler_geometry(app, t);
}

void CommandServices::restore_ruler_state(AppState& app, document::RulerParts parts) {
  app::restore_layer_ruler_map(app, parts);
}

void CommandServices::commit_pending_edits(AppState& app) { app::commit_pending_edits(app); }
bool CommandServices::selection_gesture_active(const AppState& app) const { return selection_gesture_pending(app); }
void CommandServices::commit_selection_shape(AppState& app) { commit_selection_gesture(app); }
bool CommandServices::back_out_of_interaction(AppState& app, bool redo) {
  return !redo && step_back_selection_gesture(app);
}
void CommandServices::cancel_active_interaction(AppState& app) { app::cancel_active_interaction(app); }
PendingItems CommandServices::pending_items(const AppState& app) const {
  PendingItems items = default_pending_items(app);
  items.selection_gesture = selection_gesture_active(app);
  return items;
}
void CommandServices::run_pending_step(AppState& app, PendingStep step, std::optional<std::uint64_t> layer) {
  run_default_pending_step(app, step, layer);
}
void CommandServices::cancel_filter_preview(AppState& app) { app::cancel_filter_preview(app); }
void CommandServices::close_filter_dialog(AppState& app) { app::close_filter_dialog(app); }
void CommandServices::commit_stroke_edit_session(AppState& app) { app::commit_stroke_edit_session(app); }

Result<RgbaImage> CommandServices::load_image_for_import(const std::filesystem::path& path) {
  return load_image_file_for_import(path);
}

Result<std::optional<std::vector<std::filesystem::path>>> CommandServices::show_open_file_dialog(
    const platform::OpenFileDialogRequest& request) {
  return platform::show_open_file_dialog(request);
}

Result<std::optional<std::filesystem::path>> CommandServices::show_save_file_dialog(
    const platform::SaveFileDialogRequest& request) {
  return platform::show_save_file_dialog(request);
}

bool hand_over_by_table(std::span<const CodeOperation> table, AppState& app, const commands::AppCommand& command) {
  for (const CodeOperation& entry : table) {
    if (entry.code == command.code) {
      (void)command_services(app).perform(entry.op, app, command);
      return true;
    }
  }
  return false;
}

CommandServices& command_services(AppState& app) {
  static CommandServices none;
  return app.command_services ? *app.command_services : none;
}

}  // namespace tamsel::app
