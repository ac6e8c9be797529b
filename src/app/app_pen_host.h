#pragma once
// The pen routing's view of the application: the canvas viewport, what the
// GUI covers, the open dialogs and popups, the pressure curves and the hover
// record of the state, the GUI's input and the canvas tools of the handler's
// services.
//
// UI thread only; lives for one delivery of samples.

#include <functional>

#include "app/app_state.h"
#include "app/handler_services.h"
#include "app/pen_pointer_input.h"

namespace tamsel::app {

class AppPenInputHost final : public PenInputHost {
 public:
  AppPenInputHost(AppState& app, HandlerServices& services, std::function<void()> request_redraw)
      : app_(app), services_(services), request_redraw_(std::move(request_redraw)) {}

  CanvasViewportRect canvas_viewport() const override;
  bool is_screen_point_over_ui(double x, double y) const override;
  bool any_popup_open() const override;
  bool filter_dialog_open() const override;
  bool layer_effects_editor_open() const override;
  bool is_over_selection_toolbar(double x, double y) const override;
  float pixels_per_point() const override;
  const paint::PressureCurve& default_pressure_curve() const override;
  std::span<const DevicePressureCurve> device_pressure_curves() const override;
  CanvasHover& canvas_hover() override;
  void update_pointer_hover(double x, double y) override;
  void push_gui_event(const GuiPointerEvent& event) override;
  void dispatch_tool_press(const platform::CanvasPointerSample& sample) override;
  void request_main_redraw() override;

 private:
  AppState& app_;
  HandlerServices& services_;
  std::function<void()> request_redraw_;
};

}  // namespace tamsel::app
