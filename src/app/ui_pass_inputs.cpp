#include "app/ui_pass_inputs.h"

#include <utility>

#include "app/canvas_overlays.h"
#include "app/command_palette_list.h"
#include "app/home_screen_work.h"
#include "app/pending_shape.h"
#include "app/warp_mesh.h"
#include "app/ruler_tools.h"
#include "app/tool_colorize.h"
#include "app/tool_readouts.h"
#include "render/startup_resources.h"
#include "ui/shell/root_ui_pass.h"

namespace tamsel::app {

namespace {

ui::SettingsFlags settings_flags_of(const settings::Settings& s) {
  ui::SettingsFlags f;
  f.finger_painting = s.finger_painting;
  f.input_trace = s.input_trace;
  f.palm_rejection = s.palm_rejection;
  f.svg_include_page = s.svg_include_page;
  f.svg_outline_uneven_strokes = s.svg_outline_uneven_strokes;
  f.burn_panels_into_export = s.burn_panels_into_export.value_or(true);
  f.hold_fork_copies = s.hold_fork_copies;
  f.layers_density = s.layers_density;
  return f;
}

ui::TextStyleReadout text_style_readout_of(const AppState& app) {
  const UiInputServices& services = app.services.ui_inputs;
  if (services.raster_text_edit) {
    if (const auto edit = services.raster_text_edit(app)) return raster_text_style_readout(*edit);
  }
  if (services.vector_text_style) {
    if (const auto summary = services.vector_text_style(app)) {
      std::optional<document::FontMetrics> face;
      if (services.find_installed_font) face = services.find_installed_font(summary->family);
      return vector_text_style_readout(*summary, face ? &*face : nullptr);
    }
  }
  return {};
}

}  // namespace

std::string pending_work_summary(const std::vector<std::string>& names) {
  if (names.empty()) return "background work";
  std::string out;
  for (const std::string& n : names) {
    if (!out.empty()) out += ", ";
    out += n;
  }
  return out;
}

std::optional<std::string_view> frame_status_text(const std::optional<io::SaveRequest>& pending_save,
                                                  bool book_export_running) {
  if (pending_save) return pending_save->is_export ? kStatusExporting : kStatusSaving;
  if (book_export_running) return kStatusExportingBook;
  return std::nullopt;
}

std::string crash_recovery_warning_text(std::string_view error) {
  std::string text = "Tamsel could not save a crash-recovery backup: ";
  text += error;
  text += "\n\nUntil a backup succeeds, a crash could lose unsaved work, so save your work. Tamsel keeps trying.";
  return text;
}

std::vector<std::string> saved_workspace_names(const settings::Settings& settings) {
  std::vector<std::string> names;
  names.reserve(settings.workspaces.size());
  for (const settings::WorkspaceSnapshot& w : settings.workspaces) names.push_back(w.name);
  return names;
}

ui::UiPassInputs gather_ui_pass_inputs(AppState& app, ui::FrameSnapshot snapshot) {
  const UiInputServices& services = app.services.ui_inputs;
  const settings::Settings& settings = app.settings.settings;
  const bool shown = document_shown(app);
  const document::Document* doc =
      app.documents.document_open && app.documents.document ? &*app.documents.document : nullptr;
  const CanvasToScreen to_screen{app.canvas.view, app.documents.canvas_width, app.documents.canvas_height,
                                 app.canvas.canvas_view_rect};
  ui::UiPassInputs in;

  // 1-2. The Book part: no Book model yet, so only the recent Book rows.
  in.book.recent_book_rows = recent_book_rows(settings.recent_books);

  // 3. Rulers, with the ruler state brought in line with the active layer first.
  const CanvasAidSources aids = services.canvas_aids ? services.canvas_aids(app) : canvas_aid_sources(app);
  collect_ruler_overlays(aids, app.tools.active_tool, to_screen, in.overlays);

  // 4. Command palette and Quick Access.
  const commands::CommandCatalogView catalog =
      services.command_catalog ? services.command_catalog(app) : commands::CommandCatalogView{};
  in.palette_rows = build_command_palette_list(catalog, app.shell.command_palette_open,
                                               app.shell.command_palette_query, settings.command_favorites,
                                               settings.command_recents);
  in.quick_access = build_quick_access_list(catalog, settings.command_favorites);

  // 5. Saved workspace names.
  in.workspace_names = saved_workspace_names(settings);

  // 6. Home screen work.
  backfill_home_thumbnail(app);
  drain_home_thumbnail_channel(app);
  show_crash_report_notice(app);

  // 7. The one-shot requests go to this pass only.
  in.ui_request_539 = std::exchange(app.shell.ui_request_539, false);
  in.ui_request_541 = std::exchange(app.shell.ui_request_541, false);
  in.image_size_request = std::exchange(app.shell.image_size_requested, false);
  in.canvas_size_request = std::exchange(app.shell.canvas_size_requested, false);
  in.canvas_dpi = app.documents.canvas_dpi;
  // The UI pass derives from these the table the labels read: each chord on
  // the one binding a key press reaches.
  in.shortcut_bindings = app.key_bindings;

  // 8. Home rows and flags.
  in.home = gather_home_inputs(app);

  // 9. What a waiting quit or close waits for.
  if (app.quit.pending_close) {
    in.pending_work_text = pending_work_summary(
        services.describe_pending_work ? services.describe_pending_work(app) : std::vector<std::string>{});
  }

  // 10. Readouts, with the Colorize strokes after the Colorize readout.
  const HistoryEntries history = services.history_entries ? services.history_entries(app) : HistoryEntries{};
  fill_undo_redo_readout(history.undo, history.redo,
                         services.has_pending_canvas_edit && services.has_pending_canvas_edit(app), in.readouts);
  in.readouts.transform =
      transform_readout(services.edit_transform ? services.edit_transform(app) : std::nullopt);
  in.readouts.text_style = text_style_readout_of(app);
  const ColorizeToolSource colorize_tool = services.colorize_tool ? services.colorize_tool(app) : colorize_tool_source(app);
  in.readouts.colorize = colorize_readout(doc, colorize_tool);
  in.overlays.colorize_strokes = collect_colorize_strokes(shown ? doc : nullptr,
                                                          app.tools.active_tool == kToolColorize, colorize_tool,
                                                          to_screen);
  in.readouts.timelapse =
      timelapse_readout(services.timelapse ? services.timelapse(app) : std::nullopt, app.clock->now());

  // 11. Crash-recovery warning and status text.
  if (services.crash_recovery_error) {
    if (const auto error = services.crash_recovery_error(app)) in.crash_recovery_warning = crash_recovery_warning_text(*error);
  } else if (app.autosave.last_failure) {
    in.crash_recovery_warning = crash_recovery_warning_text(app.autosave.last_failure->second);
  }
  in.status_text = frame_status_text(app.frame.pending_save_request,
                                     services.book_export_running && services.book_export_running(app));

  // 12. Symmetry, vanishing points, guides and the pending shape's handles on the screen.
  collect_symmetry_and_vanishing_points(aids, to_screen, in.overlays);
  collect_guide_overlays(aids.guides, to_screen, in.overlays);
  if (auto shape = pending_shape_overlay(app)) {
    in.overlays.pending_shape = ui::PendingShapeHandles{std::move(shape->control_points), shape->frame, shape->knob};
  } else if (const auto frame = transform_frame_in_window(app)) {
    // The open Transform's box, its corner handles and rotation handle.
    in.overlays.pending_shape = ui::PendingShapeHandles{
        {frame->corners.begin(), frame->corners.end()}, frame->corners, frame->rotation_handle};
  }

  if (auto mesh = mesh_overlay_points(app)) {
    in.overlays.mesh_grid = ui::MeshGridOverlay{{mesh->points.begin(), mesh->points.end()}, mesh->columns, mesh->rows};
  }

  // 13. The rest of the record.
  if (app.gpu) {
    in.surface_width = app.gpu->surface_config.width;
    in.surface_height = app.gpu->surface_config.height;
  }
  // The canvas takes the area the panels leave, at the window's current size.
  const render::InitialCanvasView p =
      app.gpu ? render::initial_canvas_view(in.surface_width, in.surface_height, app.window_scale)
              : app.canvas.placement;
  in.default_canvas_rect = {p.area_x, p.area_y, p.area_width, p.area_height};
  in.pixels_per_point = static_cast<float>(app.window_scale);
  in.document_shown = shown;
  in.canvas = {app.documents.canvas_width, app.documents.canvas_height, app.canvas.view, app.canvas.canvas_view_rect,
               snapshot.display_scale};
  in.snapshot = std::move(snapshot);
  in.swatch_palettes = settings.swatch_palettes;
  in.active_swatch_palette = settings.active_swatch_palette;
  in.settings_flags = settings_flags_of(settings);
  in.tool_view = {app.tools.active_tool, app.shell.workspace_mode, shown, app.timers.selection_present};
  in.pen_calibration_open = app.input.pen.calibration.has_value();
  in.shell = &app.shell;
  in.document = doc;
  in.recent_files = settings.recent_files;
  in.recent_books = settings.recent_books;
  in.tool_strips = &app.tool_strips;
  in.home_thumbnails = &app.thumbnails.home_thumbnails;
  return in;
}

}  // namespace tamsel::app
