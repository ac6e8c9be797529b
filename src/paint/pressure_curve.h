#pragma once
// Pen pressure response curves: a gamma exponent or 2 to 8 control points,
// their validation, their evaluation and the calibration fit.
//
// Threads: pure functions; any thread. Evaluation never allocates.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tamsel::paint {

struct CurvePoint {
  float x = 0;
  float y = 0;
  friend bool operator==(const CurvePoint&, const CurvePoint&) = default;
};

struct PressureCurve {
  enum class Kind : uint8_t { gamma, points };
  Kind kind = Kind::gamma;
  float gamma = 1.0f;               // used when kind == gamma
  std::vector<CurvePoint> points;   // used when kind == points, increasing x

  static PressureCurve make_gamma(float g) { return PressureCurve{Kind::gamma, g, {}}; }
  static PressureCurve make_points(std::vector<CurvePoint> p) {
    return PressureCurve{Kind::points, 1.0f, std::move(p)};
  }
  friend bool operator==(const PressureCurve&, const PressureCurve&) = default;
};

inline constexpr std::size_t kMaxCurvePoints = 8;

struct PressureCalibrationFit {
  PressureCurve curve;
  uint64_t samples_used = 0;
  float q02 = 0, q50 = 0, q95 = 0;
};

// The curve normalised for storing (gamma clamped to 0.25..4), or none when it
// is invalid (non-finite gamma; a point list that breaks any rule).
std::optional<PressureCurve> set_pressure_curve(PressureCurve curve);

// Response 0..1 for pressure `p`; tolerates any curve, valid or not. A NaN
// pressure passes through unchanged.
float eval_pressure_curve(const PressureCurve& curve, float p);

// The control points of any curve, as the curve editor shows them: (0, 0) and
// (1, 1) for gamma exactly 1; for another gamma g the five points at x = 0,
// 0.25, 0.5, 0.75, 1 with y = x^g (the exponent as stored); a copy of a point list.
std::vector<CurvePoint> pressure_curve_points(const PressureCurve& curve);

// Proposes a curve from pressures the user produced; none below 50 usable
// samples. `scratch` is emptied and reused.
std::optional<PressureCalibrationFit> fit_pressure_curve_from_samples(std::span<const float> pressures,
                                                                      std::vector<float>& scratch);

}  // namespace tamsel::paint
