#include "app/shell_command_ops.h"

#include <variant>

#include "app/app_state.h"
#include "app/shell_preferences.h"
#include "ui/shell/dock_operations.h"
#include "ui/shell/refboard_images.h"
#include "ui/shell/root_requests.h"
#include "ui/shell/thumb_textures.h"

namespace tamsel::app {

namespace {

// The command's integer payload when it lies in 0..max.
std::optional<std::uint8_t> shell_ops_small_payload(const commands::AppCommand& command, std::int64_t max) {
  const auto* value = std::get_if<std::int64_t>(&command.payload);
  if (!value || *value < 0 || *value > max) return std::nullopt;
  return static_cast<std::uint8_t>(*value);
}

}  // namespace

void run_clear_reference_board(AppState& app, const commands::AppCommand&) {
  if (!app.documents.document_open) return;
  ui::clear_reference_board(app.shell.reference);
  app.frame.redraw_requested = true;
}

void run_set_animation_thumbnail_size(AppState& app, const commands::AppCommand& command) {
  const std::optional<std::uint8_t> size = shell_ops_small_payload(command, 2);
  if (!size) return;
  const auto wanted = static_cast<settings::AnimThumbSize>(*size);
  if (app.settings.settings.anim_thumb_size == wanted) return;
  app.settings.settings.anim_thumb_size = wanted;
  // A failed write only loses the size for the next start; the change stands.
  (void)save_app_settings(app);
  ui::clear_cel_thumbnail_textures(app.thumbnails);
  ui::clear_frame_thumbnail_textures(app.thumbnails);
  app.frame.redraw_requested = true;
}

void run_apply_vector_workspace_preset(AppState& app, const commands::AppCommand& command) {
  const std::optional<std::uint8_t> variant = shell_ops_small_payload(command, 255);
  if (!variant || app.shell.docks.dock_mode != ui::WorkspaceMode::vector) return;
  ui::apply_vector_workspace_preset(app.shell.docks, *variant);
  save_settings_now(app);
  app.frame.redraw_requested = true;
}

void run_close_book_export_options(AppState& app, const commands::AppCommand&) {
  ui::shell::close_book_export_options(app.shell);
  app.frame.redraw_requested = true;
}

bool run_shell_state_command(AppState& app, const commands::AppCommand& command) {
  switch (command.code) {
    case kCodeClearReferenceBoard: run_clear_reference_board(app, command); return true;
    case kCodeSetAnimationThumbnailSize: run_set_animation_thumbnail_size(app, command); return true;
    case kCodeApplyVectorWorkspacePreset: run_apply_vector_workspace_preset(app, command); return true;
    case kCodeCloseBookExportOptions: run_close_book_export_options(app, command); return true;
    default: return false;
  }
}

}  // namespace tamsel::app
