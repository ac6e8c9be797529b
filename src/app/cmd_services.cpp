#include "app/cmd_services.h"

#include "app/app_state.h"
#include "app/fill_queue.h"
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
    case CommandOperation::forget_recent_file: return "forget_recent_file";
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
    case CommandOperation::create_clone_layer: return "create_clone_layer";
    case CommandOperation::break_clone_link: return "break_clone_link";
    case CommandOperation::set_clone_source_offset: return "set_clone_source_offset";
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
  }
  return "?";
}

void CommandServices::show_in_folder(const std::filesystem::path& path) { platform::show_in_folder(path); }

void CommandServices::run_queued_fills(AppState& app) { app::run_queued_fills(app); }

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
