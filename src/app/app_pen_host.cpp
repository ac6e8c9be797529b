#include "app/app_pen_host.h"

#include "app/gui_pass.h"
#include "app/pointer_hover.h"

namespace tamsel::app {

CanvasViewportRect AppPenInputHost::canvas_viewport() const {
  const auto& r = app_.canvas.canvas_view_rect;
  return {r[0], r[1], r[2], r[3]};
}

bool AppPenInputHost::is_screen_point_over_ui(double x, double y) const {
  return app_.gui && app_.gui->is_screen_point_over_ui(x, y);
}

bool AppPenInputHost::any_popup_open() const {
  return app_.shell.gui_popup_open || (app_.gui && app_.gui->any_popup_open());
}

bool AppPenInputHost::filter_dialog_open() const { return app_.shell.open_filter_dialog != ui::kNoFilterDialog; }

bool AppPenInputHost::layer_effects_editor_open() const { return app_.shell.layer_effects_editor_open; }

// The floating selection toolbar comes with the selection tools.
bool AppPenInputHost::is_over_selection_toolbar(double, double) const { return false; }

float AppPenInputHost::pixels_per_point() const {
  return app_.gui ? app_.gui->pixels_per_point() : static_cast<float>(app_.window_scale);
}

const paint::PressureCurve& AppPenInputHost::default_pressure_curve() const {
  return app_.pen_pressure.curve;
}

std::span<const DevicePressureCurve> AppPenInputHost::device_pressure_curves() const {
  return app_.pen_pressure.devices;
}

CanvasHover& AppPenInputHost::canvas_hover() { return app_.input.canvas_hover; }

void AppPenInputHost::update_pointer_hover(double x, double y) { track_pointer_hover(app_, x, y, true); }

void AppPenInputHost::push_gui_event(const GuiPointerEvent& event) {
  if (app_.gui) app_.gui->pen_event(event);
}

void AppPenInputHost::dispatch_tool_press(const platform::CanvasPointerSample& sample) {
  services_.dispatch_tool_press(app_, true, sample);
}

void AppPenInputHost::request_main_redraw() { request_redraw_(); }

}  // namespace tamsel::app
