#pragma once
// The steps of the running pen pressure calibration that its dialog drives:
// replace the curve by a valid one, reset it to linear, finish with the curve
// for the pen's profile, or cancel. The command that starts the calibration
// and the one that stores the finished curve live with the executor.
//
// Threads: UI thread only.

#include <cstdint>
#include <optional>
#include <variant>

#include "app/pen_pointer_input.h"
#include "paint/pressure_curve.h"

namespace tamsel::app {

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
