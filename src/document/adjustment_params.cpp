#include "document/adjustment_params.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

namespace tamsel::document {
namespace {

// IEEE total order (-0 before +0); finite values only reach it after repair.
bool total_less(float a, float b) {
  auto key = [](float v) {
    const auto bits = std::bit_cast<std::int32_t>(v);
    return bits < 0 ? bits ^ 0x7FFFFFFF : bits;
  };
  return key(a) < key(b);
}

void replace_non_finite(float& v, float fallback) {
  if (!std::isfinite(v)) v = fallback;
}

void sanitize_gradient_map(GradientMapStops& g) {
  if (g.count < 2 || g.count > kGradientMapSlots) {
    g = GradientMapStops{};
    return;
  }
  const std::size_t n = g.count;
  for (std::size_t i = 0; i < n; ++i) {
    float& p = g.slots[i].position;
    replace_non_finite(p, static_cast<float>(i) / static_cast<float>(n - 1));
    p = std::clamp(p, 0.0f, 1.0f);
  }
  bool unsorted = false;
  for (std::size_t i = 0; i + 1 < n; ++i)
    if (total_less(g.slots[i + 1].position, g.slots[i].position)) unsorted = true;
  if (unsorted)
    std::stable_sort(g.slots.begin(), g.slots.begin() + static_cast<std::ptrdiff_t>(n),
                     [](const GradientMapSlot& a, const GradientMapSlot& b) {
                       return total_less(a.position, b.position);
                     });
  g.selected = static_cast<std::uint8_t>(std::min<std::size_t>(g.selected, n - 1));
  for (std::size_t i = n; i < kGradientMapSlots; ++i)
    if (!std::isfinite(g.slots[i].position)) g.slots[i].position = 0;
}

struct Sanitizer {
  void operator()(LevelsParams& p) const {
    replace_non_finite(p.input_black, 0);
    replace_non_finite(p.input_white, 1);
    replace_non_finite(p.gamma, 1);
    replace_non_finite(p.output_black, 0);
    replace_non_finite(p.output_white, 1);
  }
  void operator()(CurvesParams& p) const {
    for (CurveChannel& c : p.channels) sanitize_curves_points(c);
  }
  void operator()(BrightnessContrastParams& p) const {
    replace_non_finite(p.brightness, 0);
    replace_non_finite(p.contrast, 0);
  }
  void operator()(ColorBalanceParams& p) const {
    for (auto* t : {&p.shadows, &p.midtones, &p.highlights})
      for (float& v : *t) replace_non_finite(v, 0);
  }
  void operator()(GradientMapStops& p) const { sanitize_gradient_map(p); }
  void operator()(ThresholdParams& p) const { replace_non_finite(p.level, 0.5f); }
  void operator()(HueSaturationParams& p) const {
    replace_non_finite(p.hue, 0);
    replace_non_finite(p.saturation, 0);
    replace_non_finite(p.lightness, 0);
  }
  void operator()(ExposureParams& p) const {
    replace_non_finite(p.exposure, 0);
    replace_non_finite(p.offset, 0);
    replace_non_finite(p.gamma, 1);
  }
  void operator()(BlackWhiteParams& p) const {
    for (double& v : p.tint)
      if (!std::isfinite(v)) v = 0;
  }
  void operator()(GaussianBlurParams& p) const {
    replace_non_finite(p.radius, 0);
    p.radius = std::clamp(p.radius, 0.0f, 85.0f);
  }
  void operator()(MotionBlurParams& p) const {
    replace_non_finite(p.angle, 0);
    p.distance = std::min<std::uint32_t>(p.distance, 128);
  }
  void operator()(SharpenParams& p) const {
    replace_non_finite(p.amount, 1);
    replace_non_finite(p.radius, 2);
    p.amount = std::clamp(p.amount, 0.0f, 4.0f);
    p.radius = std::clamp(p.radius, 0.5f, 32.0f);
  }
  void operator()(MedianParams& p) const { p.radius = std::clamp<std::uint32_t>(p.radius, 1, 2); }
  // Integer kinds are clamped where they are used; Color Lookup was checked when built.
  template <class T>
  void operator()(T&) const {}
};

}  // namespace

bool sanitize_curves_points(CurveChannel& c) {
  const CurveChannel before = c;
  if (c.count < 2 || c.count > kCurvePointSlots) {
    c = CurveChannel{};
    return true;  // the count itself changed
  }
  const std::size_t n = c.count;
  for (std::size_t i = 0; i < n; ++i) {
    CurvePoint& p = c.points[i];
    replace_non_finite(p.x, static_cast<float>(i) / static_cast<float>(n - 1));
    replace_non_finite(p.y, p.x);
    p.x = std::clamp(p.x, 0.0f, 1.0f);
    p.y = std::clamp(p.y, 0.0f, 1.0f);
  }
  bool unsorted = false;
  for (std::size_t i = 0; i + 1 < n; ++i)
    if (c.points[i].x > c.points[i + 1].x) unsorted = true;
  if (unsorted)
    std::stable_sort(c.points.begin(), c.points.begin() + static_cast<std::ptrdiff_t>(n),
                     [](const CurvePoint& a, const CurvePoint& b) { return total_less(a.x, b.x); });
  for (std::size_t i = n; i < kCurvePointSlots; ++i)
    if (!std::isfinite(c.points[i].x) || !std::isfinite(c.points[i].y)) c.points[i] = {0, 0};
  // Bitwise comparison, so a NaN that was replaced counts as a change.
  for (std::size_t i = 0; i < kCurvePointSlots; ++i) {
    if (std::bit_cast<std::uint32_t>(before.points[i].x) != std::bit_cast<std::uint32_t>(c.points[i].x) ||
        std::bit_cast<std::uint32_t>(before.points[i].y) != std::bit_cast<std::uint32_t>(c.points[i].y))
      return true;
  }
  return false;
}

CurveChannel build_curves_points(std::span<const CurvePoint> points) {
  std::vector<CurvePoint> kept;
  kept.reserve(points.size());
  for (const CurvePoint& p : points)
    if (std::isfinite(p.x) && std::isfinite(p.y)) kept.push_back({std::clamp(p.x, 0.0f, 1.0f), std::clamp(p.y, 0.0f, 1.0f)});
  std::stable_sort(kept.begin(), kept.end(), [](const CurvePoint& a, const CurvePoint& b) { return a.x < b.x; });
  constexpr float kMinStep = 1.0f / 255.0f;
  CurveChannel out;
  out.points = {};
  std::size_t n = 0;
  for (const CurvePoint& p : kept) {
    if (n == kCurvePointSlots) break;
    if (n > 0 && p.x - out.points[n - 1].x < kMinStep) continue;
    out.points[n++] = p;
  }
  if (n < 2) return CurveChannel{};
  out.count = static_cast<std::uint8_t>(n);
  return out;
}

AdjustmentParams default_adjustment_params(AdjustmentKind kind) {
  AdjustmentParams p;
  switch (kind) {
    case AdjustmentKind::Levels: p.payload = LevelsParams{}; break;
    case AdjustmentKind::Curves: p.payload = CurvesParams{}; break;
    case AdjustmentKind::BrightnessContrast: p.payload = BrightnessContrastParams{}; break;
    case AdjustmentKind::ColorBalance: p.payload = ColorBalanceParams{}; break;
    case AdjustmentKind::Posterize: p.payload = PosterizeParams{}; break;
    case AdjustmentKind::GradientMap: p.payload = GradientMapStops{}; break;
    case AdjustmentKind::Invert: p.payload = InvertParams{}; break;
    case AdjustmentKind::Threshold: p.payload = ThresholdParams{}; break;
    case AdjustmentKind::HueSaturation: p.payload = HueSaturationParams{}; break;
    case AdjustmentKind::Exposure: p.payload = ExposureParams{}; break;
    case AdjustmentKind::BlackWhite: p.payload = BlackWhiteParams{}; break;
    case AdjustmentKind::Vibrance: p.payload = VibranceParams{}; break;
    case AdjustmentKind::ColorLookup: p.payload = default_color_lookup_params(); break;
    case AdjustmentKind::ModernBrightnessContrast: p.payload = ModernBrightnessContrastParams{}; break;
    case AdjustmentKind::PhotoFilter: p.payload = PhotoFilterParams{}; break;
    case AdjustmentKind::SelectiveColor: p.payload = SelectiveColorParams{}; break;
    case AdjustmentKind::ChannelMixer: p.payload = ChannelMixerParams{}; break;
    case AdjustmentKind::GaussianBlur: p.payload = GaussianBlurParams{}; break;
    case AdjustmentKind::MotionBlur: p.payload = MotionBlurParams{}; break;
    case AdjustmentKind::Sharpen: p.payload = SharpenParams{}; break;
    case AdjustmentKind::Median: p.payload = MedianParams{}; break;
  }
  return p;
}

namespace {

std::uint32_t margin_from_float(double value) {
  if (!(value > 0.0)) return 0;
  if (value > 4294967040.0) return UINT32_MAX;
  return static_cast<std::uint32_t>(value);
}

}  // namespace

std::uint32_t adjustment_sample_margin(const AdjustmentParams& params) {
  if (const auto* blur = std::get_if<GaussianBlurParams>(&params.payload)) {
    const float s = blur->radius;
    if (!std::isfinite(s) || s < 0.5f) return 0;
    return margin_from_float(std::ceil(3.0 * static_cast<double>(s)));
  }
  if (const auto* motion = std::get_if<MotionBlurParams>(&params.payload)) {
    return motion->distance < 2 ? 0 : motion->distance / 2 + 1;
  }
  if (const auto* sharpen = std::get_if<SharpenParams>(&params.payload)) {
    if (!(sharpen->amount > 0.0f) || !std::isfinite(sharpen->amount) || !std::isfinite(sharpen->radius)) return 0;
    return margin_from_float(std::ceil(3.0 * std::max(static_cast<double>(sharpen->radius), 0.5)));
  }
  if (const auto* median = std::get_if<MedianParams>(&params.payload)) return median->radius;
  return 0;
}

void sanitize_adjustment_params(AdjustmentParams& params) {
  std::visit(Sanitizer{}, params.payload);
}

AdjustmentParams clone_adjustment_params(const AdjustmentParams& params) { return params; }

bool adjustment_params_eq(const AdjustmentParams& a, const AdjustmentParams& b) { return a == b; }

}  // namespace tamsel::document
