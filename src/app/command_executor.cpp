#include "app/command_executor.h"

#include <cmath>
#include <string>
#include <variant>

#include "app/app_state.h"
#include "app/gui_pass.h"
#include "app/hub_steps.h"
#include "app/notice.h"
#include "app/workspace_mode.h"
#include "commands/tool_names.h"
#include "paint/brush_worker.h"
#include "ui/shell/dock_commands.h"
#include "ui/shell/home_view.h"
#include "ui/shell/strip_tool_strip.h"
#include "ui/shell/theme_ops.h"

namespace tamsel::app {

namespace {

// An sRGB byte as a linear value.
double executor_linear_channel(std::uint8_t v) {
  const double c = v / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

void executor_new_document(AppState& app, const commands::AppCommand& command) {
  const auto* p = std::get_if<commands::NewDocumentPayload>(&command.payload);
  if (!p) return;
  std::optional<document::LinearRgba> paper;
  if (p->background) {
    const auto& b = *p->background;
    paper = document::LinearRgba{executor_linear_channel(b[0]), executor_linear_channel(b[1]),
                                 executor_linear_channel(b[2]), b[3] / 255.0};
  }
  if (Status made = start_new_document(app, p->width, p->height, paper, p->dpi); !made.ok()) {
    set_notice(app, "The canvas could not be made", made.error().message);
    return;
  }
  // The new canvas replaces the home screen and any full-window view.
  app.shell.home_visible = false;
  app.shell.overview = false;
  if (p->workspace_mode <= static_cast<std::uint8_t>(ui::WorkspaceMode::animation)) {
    const auto mode = static_cast<ui::WorkspaceMode>(p->workspace_mode);
    if (mode != app.shell.workspace_mode) set_workspace_mode(app, mode);
  }
  app.frame.redraw_requested = true;
}

void executor_theme(AppState& app, const commands::AppCommand& command) {
  // No command carries a custom theme's colours yet (the theme editor does
  // not exist): 307 and 308 act on none until it lands.
  const std::optional<settings::CustomTheme> theme;
  ui::ThemeState state{app.current_palette, app.active_custom_theme};
  const bool save =
      ui::run_theme_command(state, command.code, theme, app.settings.settings, app.gui ? &app.gui->context() : nullptr);
  app.current_palette = state.current_palette;
  app.active_custom_theme = state.active_custom_theme;
  if (app.gui) app.gui->set_palette(app.current_palette);
  if (save) {
    ui::record_theme_in_settings(state, app.settings.settings);
    save_settings_now(app);
  }
  app.frame.redraw_requested = true;
}

}  // namespace

Status start_new_document(AppState& app, std::uint32_t width, std::uint32_t height,
                          std::optional<document::LinearRgba> paper, float dpi) {
  if (width == 0 || height == 0) return make_error(ErrorCode::invalid, "The canvas needs a width and a height.");
  if (app.canvas.resources && app.canvas.resources->canvas.is_valid()) {
    const gpu::Extent3d image = app.canvas.resources->canvas.size();
    if (width > image.width || height > image.height) {
      return make_error(ErrorCode::limit, "A canvas of " + std::to_string(width) + " \u00d7 " +
                                              std::to_string(height) + " px is larger than this window can show (" +
                                              std::to_string(image.width) + " \u00d7 " +
                                              std::to_string(image.height) + " px at most).");
    }
  }
  if (!app.canvas.tile_store.device) return make_error(ErrorCode::unknown, "The canvas tiles are not ready.");
  auto doc = document::create_document_with_paper(*app.canvas.tile_store.device, width, height, paper);
  if (!doc.ok()) return doc.error();
  auto worker = paint::spawn_brush_worker(width, height);
  if (!worker.ok()) return worker.error();

  app.documents.document.emplace(std::move(doc).value());
  app.documents.history = {};
  app.documents.document_open = true;
  app.documents.canvas_width = width;
  app.documents.canvas_height = height;
  if (std::isfinite(dpi) && dpi > 0.0f) app.documents.canvas_dpi = dpi;
  app.documents.modified = false;
  app.brush.worker = std::move(worker).value();
  if (app.gpu) app.hub.stroke_overlay = make_stroke_overlay(app.gpu->device, width, height);
  app.canvas.view = {};
  app.canvas.render_needed = true;
  app.canvas.rendered_revision.reset();
  return {};
}

bool execute_app_command(AppState& app, const commands::AppCommand& command) {
  switch (command.code) {
    case ui::kCodeNewDocument:
      executor_new_document(app, command);
      return true;
    case ui::kCodeResetDockLayout:
    case ui::kCodeSetLeftPanelsMode:
    case ui::kCodeTogglePanel:
    case ui::kCodeSplitPanel:
      if (ui::run_dock_command(app.shell.docks, command)) app.frame.redraw_requested = true;
      // The left panels' mode is kept at once, as the user set it.
      if (command.code == ui::kCodeSetLeftPanelsMode) save_settings_now(app);
      return true;
    case ui::kCodePreviewCustomTheme:
    case ui::kCodeSaveCustomTheme:
    case ui::kCodeRevertCustomTheme:
    case ui::kCodeToggleTheme:
      executor_theme(app, command);
      return true;
    case ui::shell::kCodeSelectTool:
      if (const auto* tool = std::get_if<std::int64_t>(&command.payload);
          tool && *tool >= 0 && *tool < static_cast<std::int64_t>(commands::kToolCount)) {
        app.tools.active_tool = static_cast<commands::ToolId>(*tool);
        app.frame.redraw_requested = true;
      }
      return true;
    default:
      return false;
  }
}

}  // namespace tamsel::app
