#pragma once
// The application state, built on the first window and owned by the event
// handler (UI thread only). Each area keeps its own sub-record here; code of
// an area takes the narrowest record it needs, not the whole state.

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/transform_session.h"
#include "app/warp_state.h"
#include "app/reference_placement.h"
#include "app/autosave.h"
#include "app/background_work.h"
#include "app/cmd_state.h"
#include "app/color_pick.h"
#include "app/colorize_work.h"
#include "app/filter_session.h"
#include "app/frame_services.h"
#include "app/layer_effects_session.h"
#include "app/home_screen_work.h"
#include "app/workspace_mode.h"
#include "app/notice.h"
#include "app/pen_pointer_input.h"
#include "app/pending_font_family.h"
#include "app/pending_shape.h"
#include "app/pixel_clipboard.h"
#include "app/pressure_calibration.h"
#include "app/playback_step.h"
#include "app/recovery_scan.h"
#include "app/ruler_state.h"
#include "app/stroke_lifecycle.h"
#include "app/clone_layers.h"
#include "app/tool_clone.h"
#include "app/stroke_layer_render.h"
#include "app/pixel_edit_state.h"
#include "app/tool_cpu_stroke.h"
#include "app/tool_press.h"
#include "app/tool_shape.h"
#include "app/touch_color_pick.h"
#include "app/update_status.h"
#include "commands/app_command.h"
#include "commands/keys_bindings.h"
#include "commands/tool_state.h"
#include "commands/tool_strips.h"
#include "common/clock.h"
#include "document/document_set.h"
#include "gpu/graphics_context.h"
#include "gpu/graphics_errors.h"
#include "io/quit_state.h"
#include "paint/brush_session.h"
#include "render/brush_replies.h"
#include "render/canvas_presentation.h"
#include "render/canvas_state.h"
#include "app/selection_state.h"
#include "app/selection_tools.h"
#include "render/layer_thumbnails.h"
#include "settings/settings_session.h"
#include "ui/shell_state.h"
#include "ui/shell/thumb_textures.h"
#include "ui/widgets/theme.h"

namespace tamsel::app {

class GuiPass;
class CommandServices;

// Modifier and navigation state that window input leaves for tools and the frame.
struct InputState {
  // Set by tool input, pans and zooms; cleared by the handler for each input
  // event; consumed by the frame.
  bool tool_input_mark = false;
  bool alt_held = false;
  bool shift_held = false;
  bool control_held = false;
  // 1 add (Shift), 2 subtract (Control or Alt), 3 intersect (both), 255 none.
  std::uint8_t selection_modifier = 255;
  bool cursor_style_toggled = false;  // Caps Lock
  // The canvas cursor's navigation states, copied in by each frame.
  bool pan_ready_cursor = false;
  bool panning_cursor = false;
  bool zoom_cursor = false;
  // The pen's routing record and the canvas hover it keeps.
  PenInputState pen;
  CanvasHover canvas_hover;
};

// Deadlines of running work that decide when the loop wakes.
struct AppTimers {
  bool selection_present = false;
  std::optional<Instant> outline_last_step;
  bool shape_hold_armed = false;
  std::optional<Instant> shape_hold_rest;
  std::optional<Instant> stroke_commit_deadline;
  std::optional<Instant> liquefy_next_step;
  std::optional<Instant> next_autosave;
  bool timeline_thumbnails_pending = false;
  std::optional<Instant> timeline_thumbnails_mark;
  bool frame_thumbnails_pending = false;
  bool frame_thumbnails_visible = false;
  std::optional<Instant> frame_thumbnails_mark;
};

// What the frame keeps between frames.
struct FrameState {
  bool vector_interaction_requested = false;
  std::optional<io::SaveRequest> pending_save_request;
  bool save_request_deferred = false;
  std::optional<Instant> last_frame_end;
  // Commands a graphics failure kept from running; they run first in the
  // next frame that reaches its command phase.
  std::deque<commands::AppCommand> held_commands;
  // Something in the frame asked for another redraw of the main window; the
  // handler takes the flag after the frame.
  bool redraw_requested = false;
  // Full screen is to be switched on or off; the handler does it on the
  // window's thread after the frame.
  bool fullscreen_toggle_requested = false;
  // The soonest another frame is wanted for work the hub's steps left.
  std::optional<Duration> hub_redraw_after;
  // The frame-time overlay's switch and figures.
  render::FrameTimeStats frame_time;
  // The dirty rectangle painting tools left for this frame (x0, y0, x1, y1).
  std::optional<std::array<std::uint32_t, 4>> dirty_rect;
};

// What the synchronisation hub keeps between frames.
struct HubState {
  // The stroke in progress as the brush worker's replies show it, and the
  // live overlay its pixels are written into.
  render::LiveStrokeState live_stroke;
  std::optional<render::StrokeOverlay> stroke_overlay;
  // Tiles changed since their thumbnails were made, and the thumbnails.
  render::TileChangeMap changed_tiles;
  std::optional<render::LayerThumbnailCache> layer_thumbnails;
  // The update checker's status as the UI last saw it.
  UpdateStatus update_status_view;
};

// The previous run's crash found in the crash log.
struct CrashReport {
  std::filesystem::path log_path;
  std::uint64_t marker = 0;
};

// A document to reopen at start, chosen when the loop first idles.
struct PendingStartupDocument {
  std::filesystem::path path;
  std::uint8_t mode = 0;
};

struct AppState {
  const Clock* clock = &system_clock();
  std::optional<Notice> notice;
  // Notices waiting for the shown one to be closed, oldest first.
  std::deque<Notice> queued_notices;
  std::optional<TimedNotice> timed_notice;

  // The main window's graphics device and surface, and where GPU failures are recorded.
  std::shared_ptr<gpu::GraphicsErrorState> graphics_errors;
  std::optional<gpu::GpuContext> gpu;
  // Physical pixels per logical pixel of the main window.
  double window_scale = 1.0;

  render::CanvasState canvas;
  document::DocumentSet documents;
  commands::ToolState tools;
  // The key bindings (defaults with the user's saved changes), and the action
  // whose chord the shortcuts dialog is recording.
  commands::KeyBindings key_bindings = commands::default_key_bindings();
  std::optional<commands::ShortcutAction> shortcut_capture_target;
  // The pointer bookkeeping of the tool press dispatcher, and the raster
  // stroke on the UI thread.
  PointerToolState pointer_tools;
  // The per-layer rulers, guides and the aid drag in progress.
  rulers::RulerState rulers;
  PaintStrokeState paint_stroke;
  ShapeToolState shape_tool;
  // The shape drawn but not applied yet, with its preview.
  PendingShapeSession pending_shape;
  // The Smudge and Blur tools' stroke (stroke buffers and sessions).
  CpuToolStroke cpu_tools;
  StrokeLayerState stroke_layers;
  // The Clone and Heal tools' stroke and source copy.
  CloneToolState clone_tool;
  // Clone layers' pending refreshes.
  CloneLayerState clone_layers;
  // The tool strips' arrangements (raster and vector), restored from the settings.
  commands::ToolStrips tool_strips;
  paint::BrushSession brush;
  ui::ShellState shell;
  // The pending request for the Reference pop-out window; the UI's
  // `shell.reference.popout_requested` stands for an open request (tag 0).
  std::optional<ReferenceWindowRequest> reference_window_request;
  PlaybackState playback;
  settings::SettingsSession settings;
  io::QuitState quit;
  InputState input;
  // The colour pick a touch long press opened (at most one), and the view
  // rotation's snap to upright that two-finger turns keep beside the rotation.
  std::optional<ColorPickSession> color_pick;
  RotationSnap view_rotation_snap;
  PenPressure pen_pressure;
  // The UI's colours (the dark palette until a theme is applied).
  ui::ThemePalette current_palette = ui::default_theme_palette();
  // The custom theme behind the palette (none while a built-in palette is in force).
  std::optional<settings::CustomTheme> active_custom_theme;
  // The preview textures panels and the home screen draw (layer, cel, Book page, home, brush...).
  ui::ThumbnailTextureStores thumbnails;
  AppTimers timers;
  FrameState frame;
  BackgroundWork background;
  HubState hub;
  // The recovery candidates of the start-up scan, the text tool's font
  // family, and the update checker's slot.
  RecoveryScanState recovery;
  // Crash-recovery snapshots: schedule, backup worker and its queue.
  AutosaveState autosave;
  TextFontFamilyChoice text_font_family;
  UpdateHandle update;

  std::optional<CrashReport> crash_report;
  HomeScreenWork home;
  std::optional<PendingStartupDocument> pending_startup_document;

  FrameServices services;
  // What the command families keep, and the services of later areas they call.
  CommandState cmd;
  std::shared_ptr<CommandServices> command_services;
  // The filter preview sessions, the last filter and the filters' scratch buffers.
  FilterState filters;
  // The layer effects editor and the queue of owners whose outputs must follow.
  LayerEffectsRuntime layer_effects;
  // The Colorize solve queue and the Colorize tool's stroke and options.
  ColorizeWork colorize;
  // The main window's UI pass (also `services.ui_pass`): its input side.
  std::shared_ptr<GuiPass> gui;
  WorkspaceModeServices mode_services;
  // The selection toolbar's anchor, the Feather option and the Reselect mask.
  SelectionStoreState selection_store;
  CanvasPickState canvas_pick;  // colour pick and Alt-click layer pick (color_pick.h)
  TransformToolState transform;  // the Transform tool's session, previews and options
  // The pixel clipboard, what was last offered to other applications, and the system clipboard.
  ClipboardState clipboard;
  // Delete and Cut, the live effects preview and the adjustment lookup textures.
  PixelEditState pixel_edits;
  // The Mesh Warp and Liquefy sessions with what they keep between them.
  WarpState warp;
  // The selection tools' gesture in progress and Quick Mask's entry state.
  SelectionToolState selection_tools;
};

// The document is shown on the canvas (open, and no full-window view over it).
inline bool document_shown(const AppState& app) {
  return app.documents.document_open && !app.shell.home_visible && !app.shell.overview;
}

// Marks the settings changed and saves them at once when they may be saved
// (once the loaded settings were applied); a failed save becomes a notice.
inline void save_settings_now(AppState& app) {
  app.settings.dirty = true;
  if (app.settings.applied && app.services.save_settings_or_notify) {
    app.settings.dirty = false;
    app.services.save_settings_or_notify(app);
  }
}

// Single keys reach the canvas: no text is being edited, the GUI does not
// hold the keyboard focus and no shortcut is being recorded.
inline bool keys_reach_canvas(const AppState& app) {
  return !app.shell.text_editing && !app.shell.gui_keyboard_focus && !app.shell.shortcut_capture_active;
}

}  // namespace tamsel::app
