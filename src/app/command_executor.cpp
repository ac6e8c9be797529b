#include "app/command_executor.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "app/app_state.h"
#include "app/canvas_resize.h"
#include "app/cmd_families.h"
#include "app/cmd_routes.h"
#include "app/cmd_services.h"
#include "app/gui_pass.h"
#include "app/hub_steps.h"
#include "app/notice.h"
#include "app/selection_store.h"
#include "app/shell_command_ops.h"
#include "app/view_canvas.h"
#include "paint/brush_worker.h"

namespace tamsel::app {

namespace {

bool executor_quit_in_progress(const AppState& app) { return app.quit.pending_close || app.quit.request.has_value(); }

bool executor_live_preview_open(const AppState& app) {
  const ui::ShellState& s = app.shell;
  return s.open_filter_dialog != ui::kNoFilterDialog || s.filter_preview_open || s.layer_effects_editor_open ||
         s.layer_effects_preview_open;
}

bool executor_gesture_in_progress(AppState& app, CommandServices& services) {
  if (app.hub.live_stroke.stroke_in_progress) return true;
  if (app.services.ui_inputs.has_pending_canvas_edit && app.services.ui_inputs.has_pending_canvas_edit(app)) {
    return true;
  }
  return services.selection_gesture_active(app);
}

bool executor_confirmation_pending(const AppState& app) {
  return app.shell.dialogs.replace_prompt.kind != 2 || app.shell.dialogs.export_fidelity_prompt.has_value();
}

bool executor_run_family(CommandFamily family, AppState& app, const commands::AppCommand& command) {
  // The few commands of unbuilt families that act on the shell's own state.
  if (run_shell_state_command(app, command)) return true;
  switch (family) {
    case CommandFamily::file: return run_file_command(app, command);
    case CommandFamily::book: return run_book_command(app, command);
    case CommandFamily::layer: return run_layer_command(app, command);
    case CommandFamily::vector: return run_vector_command(app, command);
    case CommandFamily::palette: return run_palette_command(app, command);
    case CommandFamily::brush_setting: return run_brush_setting_command(app, command);
    case CommandFamily::theme_symmetry: return run_theme_command(app, command);
    case CommandFamily::ruler_guide: return run_ruler_command(app, command);
    case CommandFamily::brush_preset: return run_brush_preset_command(app, command);
    case CommandFamily::help: return run_help_command(app, command);
    case CommandFamily::edit: return run_edit_command(app, command);
    case CommandFamily::image: return run_image_command(app, command);
    case CommandFamily::animation: return run_animation_command(app, command);
  }
  return false;
}

// Steps 6 and 7: a running Book export lets only its cancel through; an open
// Book refuses or redirects what would leave it. Answers whether the
// command goes on, and what execute_app_command returns when it does not.
std::optional<bool> executor_book_guards(AppState& app, CommandServices& services, std::uint16_t code) {
  const bool exporting = app.background.book_export_running() || services.book_export_running(app);
  if (exporting && code != kCodeCancelBookExport) {
    if (code == 615 || code == 616) {
      services.cancel_filter_preview(app);
      services.close_filter_dialog(app);
    }
    return false;
  }
  if (!services.book_open(app)) return std::nullopt;
  if (resizes_book_page(code)) {
    set_notice(app, "Book page size is fixed",
               "Every page in a Book uses the Book's shared canvas size. Close the Book to resize a standalone "
               "document.");
    return true;
  }
  if (refused_while_book_open(code)) {
    set_notice(app, "Book is open",
               "Close the open Book before creating, opening, restoring, or switching standalone documents.");
    return true;
  }
  switch (code) {
    case kCodeSave: services.save_book(app); return true;
    case kCodeSaveAs: services.choose_book_save_path(app); return true;
    case kCodeCloseDocumentTab: services.close_book(app); return true;
    default: return std::nullopt;
  }
}

}  // namespace

Status start_new_document(AppState& app, std::uint32_t width, std::uint32_t height,
                          std::optional<document::LinearRgba> paper, float dpi) {
  if (width == 0 || height == 0) return make_error(ErrorCode::invalid, "The canvas needs a width and a height.");
  if (Status fits = check_canvas_fits_device(app, width, height); !fits.ok()) return fits;
  if (!app.canvas.tile_store.device) return make_error(ErrorCode::unknown, "The canvas tiles are not ready.");
  if (Status installed = install_new_document(app, *app.canvas.tile_store.device, width, height, paper, dpi);
      !installed.ok()) {
    return installed;
  }
  rebuild_canvas_for_document(app);
  return {};
}

Status install_new_document(AppState& app, document::TileDevice& tiles, std::uint32_t width, std::uint32_t height,
                            std::optional<document::LinearRgba> paper, float dpi) {
  if (!canvas_sides_allowed(width, height)) return canvas_sides_error(width, height);
  auto doc = document::create_document_with_paper(tiles, width, height, paper);
  if (!doc.ok()) return doc.error();
  return install_document(app, std::move(doc).value(), {}, width, height, dpi);
}

Status install_document(AppState& app, document::Document doc, document::EditHistory history, std::uint32_t width,
                        std::uint32_t height, float dpi) {
  // New, opened and recovered documents alike: nothing is replaced for a
  // canvas outside what every part of the program can hold.
  if (!canvas_sides_allowed(width, height)) return canvas_sides_error(width, height);
  auto worker = paint::spawn_brush_worker(width, height);
  if (!worker.ok()) return worker.error();

  app.documents.document.emplace(std::move(doc));
  app.documents.document_open = true;
  app.documents.canvas_width = width;
  app.documents.canvas_height = height;
  if (std::isfinite(dpi) && dpi > 0.0f) app.documents.canvas_dpi = dpi;
  app.documents.modified = false;
  app.documents.file_path.reset();
  app.documents.history = std::move(history);
  reset_selection_for_canvas(app, width, height);
  app.documents.timeline = {};
  app.documents.panels.clear();
  // A shape drawn on the old canvas has nothing to land on.
  app.pending_shape = {};
  // Nor have the old document's rulers and guides.
  reset_rulers_for_document(app, {}, {});
  app.brush.worker = std::move(worker).value();
  if (app.gpu) app.hub.stroke_overlay = make_stroke_overlay(app.gpu->device, width, height);
  return {};
}

bool execute_app_command(AppState& app, const commands::AppCommand& command) {
  const std::uint16_t code = command.code;
  CommandServices& services = command_services(app);

  // 1. While a quit settles, only its cancel runs.
  if (executor_quit_in_progress(app) && code != kCodeCancelQuit) return false;
  // 2. The pen pressure calibration dialog takes only its own commands.
  if (app.shell.dialogs.pressure_calibration && !is_calibration_code(code)) return false;
  // 3. A live preview lets through its own commands only.
  if (executor_live_preview_open(app)) {
    const bool passes = is_layer_effects_editor_code(code) ||
                        (is_filter_preview_code(code) && !app.shell.layer_effects_preview_open);
    if (!passes) return false;
  }
  // 4. A gesture in progress keeps its layer: structure changes wait.
  if (blocked_during_gesture(code) && executor_gesture_in_progress(app, services)) return false;
  // 5. A replace or lossy-export prompt waits for its answer.
  if (executor_confirmation_pending(app) && !answers_pending_confirmation(code)) return false;
  // 6, 7. The Book export and the open Book.
  if (const auto answered = executor_book_guards(app, services, code)) return *answered;

  // 8-10. Preparation.
  services.run_queued_fills(app);
  if (code != commands::kCodeUndo && code != commands::kCodeRedo) services.commit_ruler_edit(app);
  if (commits_tool_sessions_first(code)) {
    commit_pending_shape(app);
    services.commit_pending_edits(app);
  }

  // 11. The owning family. The rulers-and-guides family sees every command
  // that reaches it in the chain, its own or a later family's.
  const std::optional<CommandFamily> owner = command_owner(code);
  if (!owner) {
    // Only a programming fault queues a code no command has.
    std::fprintf(stderr, "tamsel: a command with the unused code %u was dropped\n", static_cast<unsigned>(code));
    return false;
  }
  if (*owner >= CommandFamily::ruler_guide) services.sync_rulers_to_active_layer(app);
  return executor_run_family(*owner, app, command);
}

}  // namespace tamsel::app
