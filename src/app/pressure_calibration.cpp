#include "app/pressure_calibration.h"

namespace tamsel::app {

paint::PressureCurve paint_pressure_curve(const settings::PressureCurve& c) {
  if (c.kind == settings::PressureCurve::Kind::Gamma) return paint::PressureCurve::make_gamma(c.gamma);
  std::vector<paint::CurvePoint> points;
  points.reserve(c.points.size());
  for (const settings::PressurePoint& p : c.points) points.push_back({p.x, p.y});
  return paint::PressureCurve::make_points(std::move(points));
}

settings::PressureCurve settings_pressure_curve(const paint::PressureCurve& c) {
  if (c.kind == paint::PressureCurve::Kind::gamma) return settings::PressureCurve::make_gamma(c.gamma);
  std::vector<settings::PressurePoint> points;
  points.reserve(c.points.size());
  for (const paint::CurvePoint& p : c.points) points.push_back({p.x, p.y});
  return settings::PressureCurve::make_points(std::move(points));
}

const paint::PressureCurve& pressure_curve_of_device(const PenPressure& pressure, std::uint16_t device) {
  return pressure_curve_among(pressure.devices, pressure.curve, device);
}

PressureCalibration start_pressure_calibration(std::uint16_t device, const paint::PressureCurve& curve) {
  PressureCalibration calibration;
  calibration.pressures.reserve(kMaxCalibrationPressures);
  calibration.device = device;
  calibration.curve = paint::set_pressure_curve(curve).value_or(paint::PressureCurve::make_gamma(1.0f));
  return calibration;
}

std::optional<paint::PressureCurve> fitted_calibration_curve(std::span<const float> pressures) {
  std::vector<float> scratch;
  auto fit = paint::fit_pressure_curve_from_samples(pressures, scratch);
  if (!fit) return std::nullopt;
  return std::move(fit->curve);
}

void store_calibrated_curve(PenPressure& pressure, settings::Settings& settings,
                            const std::optional<std::string>& device_name, paint::PressureCurve curve) {
  const settings::PressureCurve stored = settings_pressure_curve(curve);
  if (!device_name) {
    pressure.curve = std::move(curve);
    settings.pen_pressure_curve = stored;
    settings.pen_pressure_gamma.reset();
    if (stored.kind == settings::PressureCurve::Kind::Gamma) settings.pen_pressure_gamma = stored.gamma;
    return;
  }
  bool found = false;
  for (DevicePressureCurve& profile : pressure.devices) {
    if (profile.device == *device_name) {
      profile.curve = curve;
      found = true;
      break;
    }
  }
  if (!found) pressure.devices.push_back({*device_name, curve});
  for (settings::DevicePressureProfile& profile : settings.pen_pressure_profiles) {
    if (profile.device == *device_name) {
      profile.curve = stored;
      return;
    }
  }
  settings.pen_pressure_profiles.push_back({*device_name, stored});
}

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
