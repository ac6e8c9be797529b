// The canvas view commands (zoom, pan, mirror, rotation) and the view and
// panel preferences. A preference lives in the shell's view record that the
// UI reads and in the settings record that the next save writes; both change
// together.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/app_state.h"
#include "app/cmd_families.h"
#include "app/cmd_image_parts.h"
#include "app/cmd_payloads.h"
#include "app/interface_scale.h"
#include "app/view_canvas.h"
#include "render/view_fit.h"

namespace tamsel::app {

namespace {

// ---- preferences

enum class ViewPrefSave : std::uint8_t { with_notice, quietly, later };

// An on/off preference: set from the payload, or flipped.
struct ViewFlagPreference {
  std::uint16_t code;
  bool ui::ViewPreferences::*live;  // nullptr: only the settings keep it
  std::optional<bool> settings::Settings::*stored;
  bool live_default;                // the value an absent stored key stands for
  bool flips;
  bool redraws;
};

constexpr ViewFlagPreference kViewFlagPreferences[] = {
    {408, &ui::ViewPreferences::show_brush_cursor, &settings::Settings::show_brush_cursor, true, false, false},
    {409, &ui::ViewPreferences::crosshair_in_brush_tip, &settings::Settings::crosshair_in_brush_tip, true, false,
     false},
    {410, &ui::ViewPreferences::show_scrollbars, &settings::Settings::show_scrollbars, true, false, false},
    {411, &ui::ViewPreferences::tool_strip_captions, &settings::Settings::tool_strip_captions, true, false, false},
    {412, &ui::ViewPreferences::vector_rulers, &settings::Settings::vector_rulers, false, true, true},
    {415, &ui::ViewPreferences::transparency_checker, &settings::Settings::transparency_checker, false, false, true},
    {416, nullptr, &settings::Settings::hold_fork_copies, false, false, false},
    {448, &ui::ViewPreferences::grid_on, &settings::Settings::grid_on, false, true, false},
    {449, &ui::ViewPreferences::smart_guides, &settings::Settings::smart_guides, true, true, false},
};

void view_pref_save(AppState& app, ViewPrefSave how) {
  switch (how) {
    case ViewPrefSave::with_notice: save_settings_now(app); break;
    case ViewPrefSave::quietly: save_settings_quietly_now(app); break;
    case ViewPrefSave::later: app.settings.dirty = true; break;
  }
}

void view_pref_set_flag(AppState& app, const ViewFlagPreference& pref, const commands::AppCommand& command) {
  std::optional<bool>& stored = app.settings.settings.*pref.stored;
  const bool current = pref.live ? app.shell.view.*pref.live : stored.value_or(pref.live_default);
  bool wanted = !current;
  if (!pref.flips) {
    const auto byte = payload_byte(command);
    if (!byte) return;
    wanted = *byte != 0;
  }
  if (pref.live) app.shell.view.*pref.live = wanted;
  stored = wanted;
  view_pref_save(app, ViewPrefSave::with_notice);
  if (pref.redraws) app.frame.redraw_requested = true;
}

// ---- the canvas view

// The canvas viewport's centre in window pixels.
std::array<double, 2> view_cmd_viewport_centre(const AppState& app) {
  const auto& r = app.canvas.canvas_view_rect;
  return {r[0] + r[2] * 0.5, r[1] + r[3] * 0.5};
}

// Zooms about the viewport's centre so that the zoom relative to the fitted
// size becomes `zoom`; nothing for a zoom that is not a positive number.
void view_cmd_zoom_to_relative(AppState& app, double zoom) {
  const float current = render::view_zoom(app.canvas.view, app.documents.canvas_width, app.documents.canvas_height,
                                          app.canvas.canvas_view_rect);
  const double factor = zoom / current;
  if (!std::isfinite(factor) || factor <= 0.0) return;
  const auto centre = view_cmd_viewport_centre(app);
  zoom_app_view_at_point(app, factor, centre[0], centre[1]);
}

// The relative zoom at which one canvas pixel covers `screen_pixels` window
// pixels; none when the sizes give no such zoom.
std::optional<double> view_cmd_zoom_for_pixel_scale(const AppState& app, double screen_pixels) {
  const auto fitted =
      render::fitted_view_scale(app.documents.canvas_width, app.documents.canvas_height, app.canvas.canvas_view_rect);
  const double viewport_width = app.canvas.canvas_view_rect[2];
  const double zoom = screen_pixels * app.documents.canvas_width / viewport_width / fitted[0];
  if (!std::isfinite(zoom) || zoom <= 0.0) return std::nullopt;
  return zoom;
}

// The canvas fitted again, keeping its rotation and mirrors.
void view_cmd_fit(AppState& app) {
  document::CanvasView fitted =
      render::fitted_canvas_view(app.documents.canvas_width, app.documents.canvas_height, app.canvas.canvas_view_rect);
  fitted.rotation = app.canvas.view.rotation;
  fitted.mirror_x = app.canvas.view.mirror_x;
  fitted.mirror_y = app.canvas.view.mirror_y;
  app.canvas.view = fitted;
  app.frame.redraw_requested = true;
}

// Moves the view by an offset in window pixels (right and down positive).
void view_cmd_pan_by(AppState& app, double dx, double dy) {
  const auto& r = app.canvas.canvas_view_rect;
  const double w = render::view_viewport_side(r[2]), h = render::view_viewport_side(r[3]);
  app.canvas.view.pan_x += static_cast<float>(2.0 * dx / w);
  app.canvas.view.pan_y -= static_cast<float>(2.0 * dy / h);
  app.frame.redraw_requested = true;
}

// Moves the view so that a canvas point sits at the viewport's centre.
void view_cmd_centre_on(AppState& app, double x, double y) {
  const auto& r = app.canvas.canvas_view_rect;
  const std::uint32_t w = render::view_viewport_side(r[2]), h = render::view_viewport_side(r[3]);
  const auto at = document::canvas_point_to_view(app.canvas.view, w, h, app.documents.canvas_width,
                                                 app.documents.canvas_height, x, y);
  view_cmd_pan_by(app, w * 0.5 - at[0], h * 0.5 - at[1]);
}

// A new rotation angle: the snap to upright starts over from it.
void view_cmd_set_rotation(AppState& app, float angle) {
  if (!std::isfinite(angle)) return;
  app.canvas.view.rotation = angle;
  app.view_rotation_snap = RotationSnap{angle == 0.0f, 0.0f};
  app.frame.redraw_requested = true;
}

constexpr float kViewRotationStep = std::numbers::pi_v<float> / 12.0f;

}  // namespace

bool run_view_preference_command(AppState& app, const commands::AppCommand& command) {
  for (const ViewFlagPreference& pref : kViewFlagPreferences) {
    if (pref.code == command.code) {
      view_pref_set_flag(app, pref, command);
      return true;
    }
  }
  settings::Settings& s = app.settings.settings;
  const auto byte = payload_byte(command);
  switch (command.code) {
    case 123:
      if (byte && *byte <= static_cast<std::uint8_t>(settings::LayersDensity::Large)) {
        s.layers_density = static_cast<settings::LayersDensity>(*byte);
        view_pref_save(app, ViewPrefSave::quietly);
      }
      return true;
    case 417:
      if (byte && *byte <= static_cast<std::uint8_t>(settings::StatusReadout::None)) {
        app.shell.view.status_readout = s.status_readout = static_cast<settings::StatusReadout>(*byte);
        view_pref_save(app, ViewPrefSave::with_notice);
      }
      return true;
    case 418:
      if (byte) app.frame.frame_time = render::FrameTimeStats{*byte != 0, 0.0f, 0.0f};
      return true;
    case 450:
      if (const auto v = payload_values(command, 4)) {
        const settings::SnapOptions snap{(*v)[0] != 0.0, (*v)[1] != 0.0, (*v)[2] != 0.0, (*v)[3] != 0.0};
        app.shell.view.vector_snap = snap;
        s.vector_snap = snap;
        view_pref_save(app, ViewPrefSave::with_notice);
      }
      return true;
    case 455:
      if (const auto v = payload_integer(command)) {
        const auto spacing = static_cast<std::uint32_t>(std::clamp<std::int64_t>(*v, 4, 512));
        app.shell.view.grid_spacing = spacing;
        s.grid_spacing = spacing;
        view_pref_save(app, ViewPrefSave::later);
        app.frame.redraw_requested = true;
      }
      return true;
    default:
      return false;
  }
}

bool run_canvas_view_command(AppState& app, const commands::AppCommand& command) {
  document::CanvasView& view = app.canvas.view;
  switch (command.code) {
    case 456:
    case 457: {
      const auto centre = view_cmd_viewport_centre(app);
      zoom_app_view_at_point(app, command.code == 456 ? 1.25 : 0.8, centre[0], centre[1]);
      return true;
    }
    case 458:
      // The interface scale: mode 1 steps it, any other mode resets it.
      if (const auto v = payload_values(command, 2)) {
        adjust_ui_scale(app, (*v)[0] == 1.0 ? 1u : 0u, static_cast<float>((*v)[1]));
      }
      return true;
    case 459:
      view_cmd_fit(app);
      return true;
    case 460:
      if (const auto zoom = view_cmd_zoom_for_pixel_scale(app, 1.0)) view_cmd_zoom_to_relative(app, *zoom);
      return true;
    case 462:
      // A scale of screen pixels per canvas pixel, within the zoom limits.
      if (const auto v = payload_real(command)) {
        if (const auto zoom = view_cmd_zoom_for_pixel_scale(app, *v)) view_cmd_zoom_to_relative(app, *zoom);
      }
      return true;
    case 463:
      // The scroll bars centre the view on a canvas point; other callers move it by an offset.
      if (const auto* p = std::get_if<commands::CanvasPointPayload>(&command.payload)) {
        view_cmd_centre_on(app, p->x, p->y);
      } else if (const auto v = payload_values(command, 2)) {
        view_cmd_pan_by(app, (*v)[0], (*v)[1]);
      }
      return true;
    case 503:
    case 504:
      (command.code == 503 ? view.mirror_x : view.mirror_y) ^= true;
      view_cmd_set_rotation(app, -view.rotation);
      return true;
    case 618: view_cmd_set_rotation(app, view.rotation + kViewRotationStep); return true;
    case 619: view_cmd_set_rotation(app, view.rotation - kViewRotationStep); return true;
    case 620: view_cmd_set_rotation(app, 0.0f); return true;
    case 621:
      if (const auto v = payload_real(command)) view_cmd_set_rotation(app, static_cast<float>(*v));
      return true;
    default:
      return false;
  }
}

}  // namespace tamsel::app
