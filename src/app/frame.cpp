#include "app/frame.h"

#include <cmath>
#include <utility>

#include "app/autosave.h"
#include "app/canvas_overlays.h"
#include "app/clone_layers.h"
#include "app/fill_queue.h"
#include "app/gui_pass.h"
#include "app/hold_to_shape.h"
#include "app/layer_effects_session.h"
#include "app/pending_shape.h"
#include "app/selection_store.h"
#include "app/selection_tools.h"
#include "app/ui_pass_inputs.h"
#include "app/view_canvas.h"
#include "app/warp_liquefy.h"
#include "ui/shell/root_requests.h"

namespace tamsel::app {

namespace {

FrameOutcome failed(FrameCode code) { return FrameOutcome{std::nullopt, code}; }

std::optional<gpu::GpuTileError> device_health(AppState& app) {
  return app.services.backend ? app.services.backend->device_health() : std::nullopt;
}

std::optional<gpu::GpuTileError> device_last_failure(AppState& app) {
  return app.services.backend ? app.services.backend->device_last_failure() : std::nullopt;
}

// Step D: the queued commands in order, the ones a graphics failure held back
// first. A failure after a command keeps the rest for the next frame that
// gets this far (a queued save is never dropped), and fails the frame.
std::optional<FrameOutcome> run_command_phase(AppState& app, std::vector<commands::AppCommand> queued) {
  std::deque<commands::AppCommand> queue = std::exchange(app.frame.held_commands, {});
  for (auto& c : queued) queue.push_back(std::move(c));
  const bool calibration_open = app.shell.dialogs.pressure_calibration.has_value();
  while (!queue.empty()) {
    const commands::AppCommand command = std::move(queue.front());
    queue.pop_front();
    if (app.services.execute_command) app.services.execute_command(app, command);
    if (device_last_failure(app)) {
      app.frame.held_commands = std::move(queue);
      return failed(FrameCode::graphics_failure);
    }
    // Saving or cancelling the calibration closes the command phase: what
    // followed was queued by the calibration's own input.
    if (calibration_open && (command.code == commands::kCodeSavePressureCalibration ||
                             command.code == commands::kCodeCancelPressureCalibration)) {
      break;
    }
  }
  return std::nullopt;
}

void run_pending_save_now(AppState& app) {
  if (!app.frame.pending_save_request) return;
  io::SaveRequest request = std::move(*app.frame.pending_save_request);
  app.frame.pending_save_request.reset();
  app.frame.save_request_deferred = false;
  if (app.services.run_save_or_export) app.services.run_save_or_export(app, request);
}

void request_main_redraw(AppState& app) { app.frame.redraw_requested = true; }

}  // namespace

std::optional<Duration> earliest_delay(std::optional<Duration> a, std::optional<Duration> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

void show_notice_in_shell(AppState& app) {
  auto& shown = app.shell.dialogs.message_dialog;
  if (!app.notice) {
    shown.reset();
    return;
  }
  shown = ui::MessageDialog{app.notice->title, app.notice->body};
}

void take_notice_closed_in_shell(AppState& app) {
  if (app.notice && !app.shell.dialogs.message_dialog) dismiss_notice(app);
}

bool canvas_rect_moved(const std::array<float, 4>& stored, const std::array<float, 4>& current) {
  for (std::size_t i = 0; i < 4; ++i) {
    if (!(std::fabs(stored[i] - current[i]) <= 0.5f)) return true;
  }
  return false;
}

bool playback_blocked(const AppState& app) {
  const ui::ShellState& s = app.shell;
  return s.open_filter_dialog != ui::kNoFilterDialog || s.layer_effects_preview_open || s.filter_preview_open ||
         s.layer_effects_editor_open || s.workspace_mode != ui::WorkspaceMode::animation || s.home_visible;
}

std::variant<FrameSnapshot, gpu::GpuTileError> sync_app_state_per_frame(AppState& app) {
  // 1. Gate.
  if (auto e = device_health(app)) return *e;
  FrameSnapshot snapshot;
  // 2. Brush worker replies and the stroke commit deadline.
  std::optional<Duration>& redraw_after = app.frame.hub_redraw_after;
  redraw_after.reset();
  if (app.services.drain_brush_replies) redraw_after = app.services.drain_brush_replies(app);
  // 3. Stroke rerender requests (vector brush strokes): not built yet.
  // 4. Tool previews: a pen resting at the end of a brush stroke, the
  //    pending shape's preview after a drag changed it, and the shape and
  //    gradient tools' drag.
  hold_to_shape_frame_step(app);
  pending_shape_frame_step(app);
  shape_preview_step(app);
  // 5-9. Vector sessions, Liquefy, warp: not built yet. The Smudge, Blur and
  //    Clone steps with their upload; the fill queue; selection previews: not
  //    built yet. Derived layers: the effects and clone refresh passes (the
  //    Colorize solves, which run them again in their cycles, come after the
  //    UI pass).
  // The Liquefy dabs or the Mesh Warp preview that pointer input asked for.
  rerender_pending_canvas_session(app);
  if (app.paint_stroke.cpu_tool_session) run_cpu_tool_steps(app);
  // The open Transform's preview, redrawn after the session changed.
  refresh_transform_preview(app);
  run_queued_fills(app);
  // The marquee's and the lasso's latest shapes, at most once per frame.
  refresh_selection_gesture_previews(app);
  // Generated effect layers follow their owners' edits before the frame is drawn.
  refresh_queued_layer_effects(app);
  run_clone_refresh_pass(app);
  // The live effects preview of the pixel sessions; the adjustment lookups.
  update_pixel_edit_state(app);
  // The selection's GPU copy takes the rectangles its changes queued.
  upload_selection_texture(app);
  if (auto e = device_health(app)) return *e;

  // 10. Snapshot groups; of them only the visible canvas region exists yet.
  if (app.documents.document_open) {
    // The viewport's corners (top-left, top-right, bottom-right, bottom-left)
    // in canvas pixels, through the view.
    const std::array<float, 4>& r = app.canvas.canvas_view_rect;
    const CanvasToScreen view{app.canvas.view, app.documents.canvas_width, app.documents.canvas_height, r};
    std::size_t i = 0;
    for (const auto& corner : {std::array<float, 2>{r[0], r[1]}, std::array<float, 2>{r[0] + r[2], r[1]},
                               std::array<float, 2>{r[0] + r[2], r[1] + r[3]}, std::array<float, 2>{r[0], r[1] + r[3]}}) {
      const std::array<float, 2> p = view.unmap(corner[0], corner[1]);
      snapshot.canvas_region[i++] = p[0];
      snapshot.canvas_region[i++] = p[1];
    }
    snapshot.canvas_region_valid = true;
    snapshot.display_scale = view.scale();
  }
  // 11-13. Toolbar anchor and histogram: their sessions are not built yet.
  // 12. The active brush.
  if (app.brush.selected_preset < app.brush.presets.size()) {
    const paint::BrushData& b = app.brush.presets[app.brush.selected_preset];
    snapshot.brush_name = b.name;
    snapshot.brush_size = b.size;
  }
  // 14. Layer and mask thumbnails; cel, frame and Book page thumbnails come
  //     with their models.
  if (app.services.refresh_layer_thumbnails) {
    if (auto e = device_health(app)) return *e;
    redraw_after = earliest_delay(redraw_after, app.services.refresh_layer_thumbnails(app));
  }
  if (auto e = device_health(app)) return *e;
  // 15-19. Worker polls, text layout, shortcut rows, gradient and watermark
  //    mirrors: not built yet.
  // 20. The update checker's status, as the UI shows it.
  if (app.update.slot) {
    app.hub.update_status_view = update_status_snapshot(*app.update.slot);
    ui::shell::store_update_status_view(app.shell, update_status_view_of(app.hub.update_status_view));
  }
  // 21. Timeline readouts: not built yet.
  return snapshot;
}

FrameOutcome update_frame(AppState& app) {
  const Clock& clock = *app.clock;
  FrameBackend* backend = app.services.backend.get();

  // A. Graphics and surface checks.
  if (device_last_failure(app)) return failed(FrameCode::graphics_failure);
  if (backend) {
    if (const std::optional<FrameCode> code = backend->ensure_surface(app)) return failed(*code);
  }

  // B. Canvas interaction: the hold-to-shape check and the vector canvas
  //    interaction come with their tools; the request flag is taken either way,
  //    so no canvas-only frame happens yet.
  app.frame.vector_interaction_requested = false;

  // C. Synchronisation and UI.
  const Instant frame_start = clock.now();
  (void)frame_start;  // the frame-time readout comes with the status bar
  auto hub = sync_app_state_per_frame(app);
  if (std::holds_alternative<gpu::GpuTileError>(hub)) return failed(FrameCode::graphics_failure);
  if (app.settings.applied && app.settings.dirty) {
    app.settings.dirty = false;
    if (app.services.save_settings_or_notify) app.services.save_settings_or_notify(app);
  }
  show_notice_in_shell(app);
  const ui::UiPassInputs inputs = gather_ui_pass_inputs(app, std::get<FrameSnapshot>(std::move(hub)));
  ui::UiPassOutput ui_output;
  if (app.gui) app.gui->set_palette(app.current_palette);
  if (app.services.ui_pass) {
    ui_output = app.services.ui_pass->run(inputs);
  } else {
    ui_output.canvas_rect = inputs.default_canvas_rect;
  }
  take_notice_closed_in_shell(app);
  if (app.gui) {
    app.shell.gui_keyboard_focus = app.gui->wants_keyboard();
    app.shell.gui_popup_open = app.gui->any_popup_open();
  }
  // Work the hub left asks for its frame like the GUI does.
  ui_output.repaint_after = earliest_delay(ui_output.repaint_after, app.frame.hub_redraw_after);

  // D. Command phase.
  if (auto failure = run_command_phase(app, std::move(ui_output.commands))) return *failure;

  // E. After-UI work: Colorize solves (with the effect and clone refreshes
  //    they ripple into). Audio decoding and live Mesh Warp effects come
  //    with their subsystems.
  if (app.documents.document_open) solve_pending_colorize_layers(app);
  if (device_health(app)) return failed(FrameCode::graphics_failure);
  if (device_health(app)) return failed(FrameCode::graphics_failure);
  if (canvas_rect_moved(app.canvas.canvas_view_rect, ui_output.canvas_rect)) {
    move_canvas_viewport(app, ui_output.canvas_rect);
  }
  if (document_shown(app) && backend) {
    if (!backend->render_canvas_full(app).ok()) return failed(FrameCode::graphics_failure);
    // While live previews track their damage, the tiles under it are composed
    // again with the live state; the bounds are taken so they cannot pile up.
    render::DamageBounds& damage = app.canvas.invalidation.damage_bounds;
    if (damage.tracking && damage.rect) {
      const paint::DirtyRect rect = *std::exchange(damage.rect, std::nullopt);
      const std::vector<std::uint64_t> tiles = render::tile_indices_for_canvas_rect(
          app.documents.canvas_width, app.documents.canvas_height, rect.x0, rect.y0, rect.x1, rect.y1);
      if (!backend->render_canvas_dirty_tiles(app, tiles, rect).ok()) return failed(FrameCode::graphics_failure);
    }
    // The playback frame cache comes with the animation renderer.
  }
  // Autosave: collects a finished backup and takes a snapshot when one is
  // due. Timelapse capture and the background save and export polls come
  // with their subsystems.
  autosave_tick(app);
  if (device_health(app)) return failed(FrameCode::graphics_failure);
  // Nothing holds a quit yet: a requested quit is ready at once.
  if (app.quit.request) app.quit.request->ready = true;
  // The dirty-tile render comes with the painting tools; their rectangle is
  // taken so it cannot pile up.
  app.frame.dirty_rect.reset();

  // F. Presentation.
  const FrameCode code = backend ? backend->present(app, false) : FrameCode::nothing_presented;
  if (code != FrameCode::presented) {
    // A save never waits for the window to become drawable.
    run_pending_save_now(app);
    return FrameOutcome{ui_output.repaint_after, code};
  }

  // G. End of a presented frame: a queued save runs one frame after it was
  //    queued, so the first frame can show that it is under way.
  if (app.frame.pending_save_request) {
    if (app.frame.save_request_deferred) {
      run_pending_save_now(app);
      if (!app.frame.pending_save_request) request_main_redraw(app);
    } else {
      app.frame.save_request_deferred = true;
      request_main_redraw(app);
    }
  }
  app.frame.last_frame_end = clock.now();
  return FrameOutcome{ui_output.repaint_after, FrameCode::presented};
}

FrameOutcome step_playback_and_update_frame(AppState& app, bool space_held, bool pan_drag, bool zoom_drag) {
  app.input.pan_ready_cursor = space_held;
  app.input.panning_cursor = pan_drag;
  app.input.zoom_cursor = zoom_drag;
  PlaybackHooks hooks;
  hooks.go_to_frame = [&app](std::uint32_t) { app.canvas.render_needed = true; };
  hooks.invalidate_canvas_keeping_frames = [&app] { app.canvas.render_needed = true; };
  hooks.request_redraw = [&app] { request_main_redraw(app); };
  step_playback(app.playback, playback_blocked(app), app.clock->now(), hooks);
  return update_frame(app);
}

}  // namespace tamsel::app
