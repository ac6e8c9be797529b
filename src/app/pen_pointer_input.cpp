#include "app/pen_pointer_input.h"

#include <algorithm>
#include <cmath>

namespace tamsel::app {

bool clear_canvas_hover(CanvasHover& hover) {
  hover.previous.reset();
  hover.current.reset();
  hover.source = CanvasHover::Source::none;
  if (!hover.brush_cursor && !hover.hover) return false;
  hover.brush_cursor.reset();
  hover.hover.reset();
  return true;
}

bool canvas_takes_input(const PenInputHost& host, double x, double y) {
  const CanvasViewportRect v = host.canvas_viewport();
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  if (!(fx >= v.x && fx <= v.x + v.width && fy >= v.y && fy <= v.y + v.height)) return false;
  return !host.is_screen_point_over_ui(x, y) && !host.any_popup_open() && !host.filter_dialog_open() &&
         !host.layer_effects_editor_open() && !host.is_over_selection_toolbar(x, y);
}

const paint::PressureCurve& pressure_curve_among(std::span<const DevicePressureCurve> profiles,
                                                 const paint::PressureCurve& default_curve, std::uint16_t device) {
  if (const auto name = platform::registered_pointer_device_name(device)) {
    for (const auto& profile : profiles) {
      if (profile.device == *name) return profile.curve;
    }
  }
  return default_curve;
}

const paint::PressureCurve& pressure_curve_for_device(const PenInputHost& host, std::uint16_t device) {
  return pressure_curve_among(host.device_pressure_curves(), host.default_pressure_curve(), device);
}

float apply_pen_pressure_curve(const paint::PressureCurve& curve, float pressure) {
  if (curve.kind == paint::PressureCurve::Kind::points) return paint::eval_pressure_curve(curve, pressure);
  if (!std::isfinite(curve.gamma) || !(pressure > 0)) return pressure;
  const float g = std::clamp(curve.gamma, 0.25f, 4.0f);
  return g == 1.0f ? pressure : std::pow(pressure, g);
}

namespace {

void record_calibration_pressure(PenInputState& state, PenInputHost& host, const platform::PenSample& s) {
  PressureCalibration& cal = *state.calibration;
  const bool device_changed = s.device != cal.device;
  if (device_changed) {
    cal.pressures.clear();
    cal.device = s.device;
  } else if (cal.pressures.size() >= kMaxCalibrationPressures) {
    return;
  }
  cal.pressures.push_back(std::min(s.pressure, 1.0f));
  if (device_changed) {
    cal.curve = paint::set_pressure_curve(pressure_curve_for_device(host, s.device))
                    .value_or(paint::PressureCurve::make_gamma(1.0f));
  }
  host.request_main_redraw();
}

void send_pen_to_gui(PenInputState& state, PenInputHost& host, const platform::PenSample& s) {
  float ppp = host.pixels_per_point();
  if (!(std::isfinite(ppp) && ppp > 0)) ppp = 1.0f;
  const float x = static_cast<float>(s.x) / ppp, y = static_cast<float>(s.y) / ppp;
  using Kind = GuiPointerEvent::Kind;
  switch (s.phase) {
    case platform::PointerPhase::press:
      host.push_gui_event({Kind::moved, x, y});
      host.push_gui_event({Kind::pressed, x, y});
      break;
    case platform::PointerPhase::move:
      host.push_gui_event({Kind::moved, x, y});
      break;
    case platform::PointerPhase::release:
      host.push_gui_event({Kind::released, x, y});
      host.push_gui_event({Kind::gone, x, y});
      state.pen_contact_to_gui = false;
      break;
  }
}

}  // namespace

void handle_pointer_input(PenInputState& state, PenInputHost& host, const platform::PenSample& s) {
  if (s.hover) {
    if (canvas_takes_input(host, s.x, s.y)) {
      host.update_pointer_hover(s.x, s.y);
    } else if (clear_canvas_hover(host.canvas_hover())) {
      host.request_main_redraw();
    }
    return;
  }
  if (s.phase == platform::PointerPhase::press) state.pen_contact_to_gui = !canvas_takes_input(host, s.x, s.y);
  if (s.device != 0) state.last_pen_device = s.device;
  if (state.calibration && !state.pen_contact_to_gui && s.phase != platform::PointerPhase::release &&
      std::isfinite(s.pressure) && s.pressure > 0) {
    record_calibration_pressure(state, host, s);
  }
  if (state.pen_contact_to_gui) {
    send_pen_to_gui(state, host, s);
    return;
  }
  platform::CanvasPointerSample c;
  c.x = s.x;
  c.y = s.y;
  c.tilt_x = s.tilt_x;
  c.tilt_y = s.tilt_y;
  c.time = s.time;
  c.pressure = apply_pen_pressure_curve(pressure_curve_for_device(host, s.device), s.pressure);
  c.phase = s.phase;
  host.dispatch_tool_press(c);
  if (s.phase == platform::PointerPhase::release) state.pen_contact_to_gui = false;
}

}  // namespace tamsel::app
