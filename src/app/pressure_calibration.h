#pragma once
// The pen's pressure response (the shared curve and the pens' own curves),
// and the steps of the pen pressure calibration that its dialog drives:
// start it for a pen, replace the curve by a valid one (or one fitted to the
// recorded pressures), reset it to linear, finish with the curve for the
// pen's profile, or cancel. The commands that run these steps are the brush
// setting family's (cmd_brush_setting.cpp).
//
// Threads: UI thread only.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "app/pen_pointer_input.h"
#include "paint/pressure_curve.h"
#include "settings/settings.h"

namespace tamsel::app {

// The pen's pressure response: the curve every pen uses, and the curves of
// pens that have one of their own (by device name). The pen input reads it.
struct PenPressure {
  paint::PressureCurve curve;
  std::vector<DevicePressureCurve> devices;
};

// The two forms of a curve: the settings' and the brush engine's.
paint::PressureCurve paint_pressure_curve(const settings::PressureCurve& curve);
settings::PressureCurve settings_pressure_curve(const paint::PressureCurve& curve);

// The curve pen `device` uses: its own profile (by its registered name) when
// it has one, else the shared curve.
const paint::PressureCurve& pressure_curve_of_device(const PenPressure& pressure, std::uint16_t device);

// A calibration for `device` starting from `curve` (a curve that is not
// valid starts from linear), with room for the pressures it records.
PressureCalibration start_pressure_calibration(std::uint16_t device, const paint::PressureCurve& curve);

// The curve fitted to recorded pressures; none below 50 usable ones.
std::optional<paint::PressureCurve> fitted_calibration_curve(std::span<const float> pressures);

// Keeps a finished calibration's curve: as the profile of the pen device of
// that name (replacing its curve, or added), both in the pen's pressure
// response and in the settings; without a name, as the shared curve.
void store_calibrated_curve(PenPressure& pressure, settings::Settings& settings,
                            const std::optional<std::string>& device_name, paint::PressureCurve curve);

namespace calibration_action {
struct SetCurve {
  paint::PressureCurve curve;
};
struct Reset {};
struct Finish {};
struct Cancel {};
}  // namespace calibration_action

using PressureCalibrationAction = std::variant<calibration_action::SetCurve, calibration_action::Reset,
                                               calibration_action::Finish, calibration_action::Cancel>;

// What Finish hands back for the pen device's profile.
struct FinishedCalibration {
  paint::PressureCurve curve;
  std::uint16_t device = 0;
  friend bool operator==(const FinishedCalibration&, const FinishedCalibration&) = default;
};

// Applies one action. SetCurve keeps the current curve when the new one is
// invalid (it is normalised first: a gamma clamped to 0.25..4); Reset sets
// gamma 1; Finish and Cancel end the calibration, dropping its recorded
// pressures. Only Finish of a running calibration answers something; every
// action does nothing when no calibration runs.
std::optional<FinishedCalibration> apply_pressure_calibration_action(std::optional<PressureCalibration>& calibration,
                                                                     PressureCalibrationAction action);

}  // namespace tamsel::app
