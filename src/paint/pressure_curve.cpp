#include "paint/pressure_curve.h"

#include <algorithm>
#include <cmath>

namespace tamsel::paint {

namespace {
constexpr float kMinInterval = 0.000001f;

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
}  // namespace

std::optional<PressureCurve> set_pressure_curve(PressureCurve curve) {
  if (curve.kind == PressureCurve::Kind::gamma) {
    if (!std::isfinite(curve.gamma)) return std::nullopt;
    return PressureCurve::make_gamma(std::clamp(curve.gamma, 0.25f, 4.0f));
  }
  const auto& p = curve.points;
  if (p.size() < 2 || p.size() > kMaxCurvePoints) return std::nullopt;
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (!std::isfinite(p[i].x) || !std::isfinite(p[i].y)) return std::nullopt;
    if (p[i].x < 0 || p[i].x > 1 || p[i].y < 0 || p[i].y > 1) return std::nullopt;
    if (i > 0) {
      if (!(p[i].x - p[i - 1].x > kMinInterval)) return std::nullopt;
      if (p[i].y < p[i - 1].y) return std::nullopt;
    }
  }
  if (p.front().y != 0.0f || p.back().y != 1.0f) return std::nullopt;
  curve.gamma = 1.0f;
  return curve;
}

std::vector<CurvePoint> pressure_curve_points(const PressureCurve& curve) {
  if (curve.kind == PressureCurve::Kind::points) return curve.points;
  const float g = curve.gamma;
  if (g == 1.0f) return {{0.0f, 0.0f}, {1.0f, 1.0f}};
  return {{0.0f, 0.0f},
          {0.25f, std::pow(0.25f, g)},
          {0.5f, std::pow(0.5f, g)},
          {0.75f, std::pow(0.75f, g)},
          {1.0f, 1.0f}};
}

float eval_pressure_curve(const PressureCurve& curve, float p) {
  // std::clamp keeps NaN as NaN, which is what callers expect to see.
  const float pc = (p < 0.0f) ? 0.0f : (p > 1.0f ? 1.0f : p);
  if (curve.kind == PressureCurve::Kind::gamma) {
    float g = curve.gamma;
    g = (g < 0.25f) ? 0.25f : (g > 4.0f ? 4.0f : g);  // NaN gamma stays NaN and gives a NaN power
    if (g == 1.0f) return pc;
    return std::pow(pc, g);
  }
  const std::size_t n = std::min(curve.points.size(), kMaxCurvePoints);
  const CurvePoint* pt = curve.points.data();
  if (n == 0) return pc;
  if (n == 1) return clamp01(pt[0].y);
  for (std::size_t i = 0; i < n; ++i) {
    if (!std::isfinite(pt[i].x) || !std::isfinite(pt[i].y)) return pc;
  }
  if (pc <= pt[0].x) return clamp01(pt[0].y);
  if (pc >= pt[n - 1].x) return clamp01(pt[n - 1].y);
  if (std::isnan(pc)) return pc;

  float delta[kMaxCurvePoints];
  float m[kMaxCurvePoints];
  for (std::size_t i = 0; i + 1 < n; ++i) {
    delta[i] = (pt[i + 1].y - pt[i].y) / std::max(pt[i + 1].x - pt[i].x, kMinInterval);
  }
  m[0] = delta[0];
  m[n - 1] = delta[n - 2];
  for (std::size_t i = 1; i + 1 < n; ++i) {
    if (delta[i - 1] * delta[i] <= 0.0f) {
      m[i] = 0.0f;
    } else {
      const float h0 = pt[i].x - pt[i - 1].x;
      const float h1 = pt[i + 1].x - pt[i].x;
      const float w1 = 2 * h1 + h0;
      const float w2 = h1 + 2 * h0;
      m[i] = (w1 + w2) / (w1 / delta[i - 1] + w2 / delta[i]);
    }
  }
  std::size_t k = 0;
  while (k < n - 2 && !(pc <= pt[k + 1].x)) ++k;
  const float h = std::max(pt[k + 1].x - pt[k].x, kMinInterval);
  const float t = clamp01((pc - pt[k].x) / h);
  const float t2 = t * t, t3 = t2 * t;
  const float h00 = 2 * t3 - 3 * t2 + 1;
  const float h10 = t3 - 2 * t2 + t;
  const float h01 = 3 * t2 - 2 * t3;
  const float h11 = t3 - t2;
  return clamp01(h00 * pt[k].y + h10 * h * m[k] + h01 * pt[k + 1].y + h11 * h * m[k + 1]);
}

std::optional<PressureCalibrationFit> fit_pressure_curve_from_samples(std::span<const float> pressures,
                                                                      std::vector<float>& scratch) {
  constexpr std::size_t kMaxKept = 4000;
  scratch.clear();
  for (float v : pressures) {
    if (scratch.size() >= kMaxKept) break;
    if (std::isfinite(v) && v > 0.0f) scratch.push_back(std::min(v, 1.0f));
  }
  if (scratch.size() < 50) return std::nullopt;
  std::sort(scratch.begin(), scratch.end());
  const std::size_t n = scratch.size();
  auto percentile = [&](float q) {
    const float pos = static_cast<float>(n - 1) * q;
    const auto lo = static_cast<std::size_t>(std::floor(pos));
    const auto hi = std::min(static_cast<std::size_t>(std::ceil(pos)), n - 1);
    return scratch[lo] + (pos - static_cast<float>(lo)) * (scratch[hi] - scratch[lo]);
  };
  PressureCalibrationFit fit;
  fit.q02 = percentile(0.02f);
  fit.q50 = percentile(0.5f);
  fit.q95 = percentile(0.95f);
  fit.samples_used = n;
  constexpr float kMinGap = 0.0009765625f;
  if (fit.q50 - fit.q02 > kMinGap && fit.q95 - fit.q50 > kMinGap) {
    fit.curve = PressureCurve::make_points({{fit.q02, 0.0f}, {fit.q50, 0.5f}, {fit.q95, 1.0f}});
  } else {
    fit.curve = PressureCurve::make_gamma(1.0f);
  }
  return fit;
}

}  // namespace tamsel::paint
