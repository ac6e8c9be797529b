#include "paint/brush_data.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tamsel::paint {

BrushData default_brush() { return BrushData{}; }

uint32_t store_scatter_count(uint32_t v) { return std::clamp<uint32_t>(v, 1, 16); }

float store_brush_angle(float radians) {
  if (!std::isfinite(radians)) return 0.0f;
  constexpr double kTwoPi = 2.0 * std::numbers::pi;
  double a = std::fmod(static_cast<double>(radians), kTwoPi);  // (-2pi, 2pi)
  if (a > std::numbers::pi) a -= kTwoPi;
  if (a <= -std::numbers::pi) a += kTwoPi;
  return static_cast<float>(a);
}

float store_texture_rotation(float radians) {
  if (!std::isfinite(radians)) return 0.0f;
  constexpr double kTwoPi = 2.0 * std::numbers::pi;
  double a = std::fmod(static_cast<double>(radians), kTwoPi);
  if (a < 0) a += kTwoPi;
  float f = static_cast<float>(a);
  // Rounding to float can land exactly on 2pi; keep the half-open range.
  if (f >= static_cast<float>(kTwoPi)) f = 0.0f;
  return f;
}

float store_auto_spacing_coefficient(float v) { return store_clamped(v, 0.25f, 2.0f, 1.0f); }

float store_clamped(float v, float lo, float hi, float fallback) {
  if (!std::isfinite(v)) return fallback;
  return std::clamp(v, lo, hi);
}

PressureCurve store_dynamics_curve(PressureCurve curve) {
  if (curve.kind == PressureCurve::Kind::gamma) {
    return PressureCurve::make_gamma(store_clamped(curve.gamma, 0.25f, 4.0f, 1.0f));
  }
  if (curve.points.size() > kMaxCurvePoints) curve.points.resize(kMaxCurvePoints);
  for (auto& p : curve.points) {
    p.x = store_clamped(p.x, 0.0f, 1.0f, 0.0f);
    p.y = store_clamped(p.y, 0.0f, 1.0f, 0.0f);
  }
  std::stable_sort(curve.points.begin(), curve.points.end(),
                   [](const CurvePoint& a, const CurvePoint& b) { return a.x < b.x; });
  curve.gamma = 1.0f;
  return curve;
}

namespace {
void clamp_dynamics(BrushDynamics& d) {
  d.curve = store_dynamics_curve(std::move(d.curve));
  d.minimum = store_clamped(d.minimum, 0, 1, 0);
  d.speed = store_clamped(d.speed, 0, 1, 0);
  d.tilt = store_clamped(d.tilt, 0, 1, 0);
  d.random = store_clamped(d.random, 0, 1, 0);
}
}  // namespace

void clamp_brush_fields(BrushData& b) {
  const BrushData def;
  b.size = store_clamped(b.size, 1, 2000, def.size);
  b.spacing = store_clamped(b.spacing, 0.001f, 4, def.spacing);
  b.hardness = store_clamped(b.hardness, 0, 1, def.hardness);
  b.opacity = store_clamped(b.opacity, 0, 1, def.opacity);
  b.flow = store_clamped(b.flow, 0, 1, def.flow);
  clamp_dynamics(b.size_dynamics);
  clamp_dynamics(b.flow_dynamics);
  clamp_dynamics(b.roundness_dynamics);
  b.tip_orientation = std::min<uint8_t>(b.tip_orientation, 2);
  b.angle = store_brush_angle(b.angle);
  b.angle_jitter = store_clamped(b.angle_jitter, 0, 1, 0);
  b.stabilizer = store_clamped(b.stabilizer, 0, 0.95f, def.stabilizer);
  b.scatter = store_clamped(b.scatter, 0, 1, 0);
  b.scatter_count = store_scatter_count(b.scatter_count);
  b.paper_grain = store_clamped(b.paper_grain, 0, 1, 0);
  b.roundness = store_clamped(b.roundness, 0.05f, 1, 1);
  b.taper_start = store_clamped(b.taper_start, 0, 200, 0);
  b.taper_end = store_clamped(b.taper_end, 0, 200, 0);
  b.antialias = store_clamped(b.antialias, 0, 1.5f, def.antialias);
  b.post_correct = store_clamped(b.post_correct, 0, 1, 0);
  for (auto& v : b.stamp_color_jitter) v = store_clamped(v, 0, 1, 0);
  for (auto& v : b.stroke_color_jitter) v = store_clamped(v, 0, 1, 0);
  b.stabilizer_speed_mode = std::min<uint8_t>(b.stabilizer_speed_mode, 2);
  b.post_correct_curve = std::min<uint8_t>(b.post_correct_curve, 1);
  b.particle_size = store_clamped(b.particle_size, 0.05f, 1, 1);
  b.scatter_deviation = store_clamped(b.scatter_deviation, 0, 1, 0);
  b.texture_rotation = store_texture_rotation(b.texture_rotation);
  b.mix_amount = store_clamped(b.mix_amount, 0, 1, 0);
  b.mix_density = store_clamped(b.mix_density, 0, 1, 0);
  b.mix_stretch = store_clamped(b.mix_stretch, 0, 1, 0);
  b.mix_brightness = store_clamped(b.mix_brightness, -1, 1, 0);
  b.auto_spacing_coefficient = store_auto_spacing_coefficient(b.auto_spacing_coefficient);
  b.tail_aggressiveness = store_clamped(b.tail_aggressiveness, 0, 1, 0);
  b.stabilizer_delay = store_clamped(b.stabilizer_delay, 0, 64, 0);
  // The pack name is capped at 128 characters (code points).
  std::size_t count = 0, i = 0;
  for (; i < b.pack.size(); ++i) {
    if ((static_cast<unsigned char>(b.pack[i]) & 0xC0) != 0x80) {
      if (count == 128) break;
      ++count;
    }
  }
  b.pack.resize(i);
}

}  // namespace tamsel::paint
