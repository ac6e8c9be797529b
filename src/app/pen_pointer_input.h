#pragma once
// Where each pen sample goes. A hovering pen moves the canvas hover cursor (or
// clears it off the canvas). A contact that begins where the canvas takes
// input is a canvas gesture: its samples get the device's pressure curve and
// go to the tool press dispatcher. A contact that begins anywhere else (a
// panel, a popup, a dialog, the floating selection toolbar) belongs to the GUI
// to its end: its samples become the GUI's pointer events, since the pen makes
// no mouse input of its own. While the pressure calibration is open, the raw
// pressures of canvas contacts are recorded for it.
//
// The routing reads the application through PenInputHost, which the event
// handler implements over the application state, and keeps its own record,
// PenInputState, in that state.
//
// Threads: UI thread only.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "paint/pressure_curve.h"
#include "platform/pen_input.h"

namespace tamsel::app {

// A pen device's own pressure curve, by its registered name.
struct DevicePressureCurve {
  std::string device;
  paint::PressureCurve curve;
};

// At most this many pressures are recorded per device for the calibration.
inline constexpr std::size_t kMaxCalibrationPressures = 4000;

// Present while the pen pressure calibration is open.
struct PressureCalibration {
  std::vector<float> pressures;  // raw, before any curve
  std::uint16_t device = 0;
  paint::PressureCurve curve;  // the device's curve as it stood when its recording began
};

struct PenInputState {
  // The contact in progress began where the canvas takes no input.
  bool pen_contact_to_gui = false;
  // The latest contact sample's known device (read by the calibration commands).
  std::uint16_t last_pen_device = 0;
  std::optional<PressureCalibration> calibration;
};

// The canvas hover that the hover tracking keeps (window physical pixels).
struct CanvasHover {
  enum class Source : std::uint8_t { none, mouse, pen };
  std::optional<std::array<double, 2>> previous, current;
  Source source = Source::none;
  // Where the brush cursor is drawn (only while a brush-outline tool is over
  // the canvas), and the last pointer position over the window.
  std::optional<std::array<double, 2>> brush_cursor, hover;
};

// Forgets the hover; true when a brush cursor was shown (the caller redraws).
bool clear_canvas_hover(CanvasHover& hover);

// A pointer event for the GUI's next pass, in GUI points; the button is the
// primary one and no modifier key is held.
struct GuiPointerEvent {
  enum class Kind : std::uint8_t { moved, pressed, released, gone };
  Kind kind = Kind::moved;
  float x = 0, y = 0;
  friend bool operator==(const GuiPointerEvent&, const GuiPointerEvent&) = default;
};

struct CanvasViewportRect {
  float x = 0, y = 0, width = 0, height = 0;  // window physical pixels
};

class PenInputHost {
 public:
  virtual ~PenInputHost() = default;
  virtual CanvasViewportRect canvas_viewport() const = 0;
  // A GUI panel, window or popup lies over the point.
  virtual bool is_screen_point_over_ui(double x, double y) const = 0;
  virtual bool any_popup_open() const = 0;
  // A filter or adjustment dialog is open.
  virtual bool filter_dialog_open() const = 0;
  virtual bool layer_effects_editor_open() const = 0;
  virtual bool is_over_selection_toolbar(double x, double y) const = 0;
  virtual float pixels_per_point() const = 0;
  virtual const paint::PressureCurve& default_pressure_curve() const = 0;
  virtual std::span<const DevicePressureCurve> device_pressure_curves() const = 0;
  virtual CanvasHover& canvas_hover() = 0;
  // The hover tracking, for a pen over the canvas.
  virtual void update_pointer_hover(double x, double y) = 0;
  virtual void push_gui_event(const GuiPointerEvent& event) = 0;
  // The tool press dispatcher, for a pen sample.
  virtual void dispatch_tool_press(const platform::CanvasPointerSample& sample) = 0;
  virtual void request_main_redraw() = 0;
};

// The canvas takes input at (x, y): inside the canvas viewport (edges
// included), under no GUI, no popup open, no filter dialog or layer-effects
// editor open, and not over the floating selection toolbar.
bool canvas_takes_input(const PenInputHost& host, double x, double y);

// The curve of `device`: the first profile registered under its name, else
// the default curve.
const paint::PressureCurve& pressure_curve_among(std::span<const DevicePressureCurve> profiles,
                                                 const paint::PressureCurve& default_curve, std::uint16_t device);
const paint::PressureCurve& pressure_curve_for_device(const PenInputHost& host, std::uint16_t device);
// `pressure` through `curve`: points by the curve's interpolation; a gamma g
// (clamped to 0.25..4) raises it to g, leaving it alone when g is not finite,
// is 1 or the pressure is not above 0.
float apply_pen_pressure_curve(const paint::PressureCurve& curve, float pressure);

void handle_pointer_input(PenInputState& state, PenInputHost& host, const platform::PenSample& sample);

}  // namespace tamsel::app
