#include "app/pressure_calibration.h"

namespace tamsel::app {

std::optional<FinishedCalibration> apply_pressure_calibration_action(std::optional<PressureCalibration>& calibration,
                                                                     PressureCalibrationAction action) {
  namespace a = calibration_action;
  if (!calibration) return std::nullopt;
  if (auto* set = std::get_if<a::SetCurve>(&action)) {
    if (auto valid = paint::set_pressure_curve(std::move(set->curve))) calibration->curve = std::move(*valid);
  } else if (std::holds_alternative<a::Reset>(action)) {
    calibration->curve = paint::PressureCurve::make_gamma(1.0f);
  } else if (std::holds_alternative<a::Finish>(action)) {
    FinishedCalibration done{std::move(calibration->curve), calibration->device};
    calibration.reset();
    return done;
  } else {
    calibration.reset();
  }
  return std::nullopt;
}

}  // namespace tamsel::app
