#include "paint/filter_request.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace tamsel::paint {

namespace {

bool levels_channel_is_identity(const LevelsChannel& c) { return c == LevelsChannel{}; }

bool curve_is_identity(const document::CurveChannel& c) { return c == document::CurveChannel{}; }

// Reads the dialog's numbers in field order; a missing or non-finite number
// keeps the field's current (default) value.
class FilterValueReader {
 public:
  explicit FilterValueReader(std::span<const double> values) : values_(values) {}

  void real(float& field) {
    const std::optional<double> v = next();
    if (v && std::abs(*v) <= 3.0e38) field = static_cast<float>(*v);
  }
  template <class Int>
  void whole(Int& field) {
    const std::optional<double> v = next();
    if (!v) return;
    const double lo = static_cast<double>(std::numeric_limits<Int>::min());
    const double hi = static_cast<double>(std::numeric_limits<Int>::max());
    field = static_cast<Int>(std::clamp(std::floor(*v), lo, hi));
  }
  void levels(LevelsChannel& c) {
    real(c.input_black);
    real(c.input_white);
    real(c.gamma);
    real(c.output_black);
    real(c.output_white);
  }

 private:
  std::optional<double> next() {
    if (at_ >= values_.size()) return std::nullopt;
    const double v = values_[at_++];
    if (!std::isfinite(v)) return std::nullopt;
    return v;
  }
  std::span<const double> values_;
  std::size_t at_ = 0;
};

void push_levels_values(std::vector<double>& out, const LevelsChannel& c) {
  out.insert(out.end(), {c.input_black, c.input_white, c.gamma, c.output_black, c.output_white});
}

void repair_gradient_map(document::GradientMapStops& stops) {
  stops.count = std::clamp<std::uint8_t>(stops.count, 2, static_cast<std::uint8_t>(document::kGradientMapSlots));
  for (auto& slot : stops.slots) slot.position = std::clamp(slot.position, 0.0f, 1.0f);
  if (stops.selected >= stops.count) stops.selected = 0;
  stops.reverse = stops.reverse ? 1 : 0;
}

}  // namespace

bool operator==(const FilterRequest& a, const FilterRequest& b) { return a.kind == b.kind && a.params == b.params; }

bool is_filter_kind(std::uint8_t kind) { return kind <= kFilterEdgeDetect && kind != 6; }

std::optional<FilterRequest> default_filter_request(std::uint8_t kind) {
  if (!is_filter_kind(kind)) return std::nullopt;
  FilterRequest r;
  r.kind = kind;
  switch (kind) {
    case kFilterHueSaturation: r.params = HueSaturationFilter{}; break;
    case kFilterLevels: r.params = LevelsSettings{}; break;
    case kFilterColorBalance: {
      document::ColorBalanceParams p;
      p.preserve_luminosity = 1;
      r.params = p;
      break;
    }
    case kFilterGradientMap: r.params = document::GradientMapStops{}; break;
    case kFilterGaussianBlur: r.params = GaussianBlurFilter{}; break;
    case kFilterSharpen: r.params = SharpenFilter{}; break;
    case kFilterInvert: r.params = InvertFilter{}; break;
    case kFilterPosterize: r.params = PosterizeFilter{}; break;
    case kFilterThreshold: r.params = ThresholdFilter{}; break;
    case kFilterBrightnessContrast: r.params = BrightnessContrastFilter{}; break;
    case kFilterHalftone: r.params = HalftoneFilter{}; break;
    case kFilterColorToAlpha: r.params = ColorToAlphaFilter{}; break;
    case kFilterMedian: r.params = MedianFilter{}; break;
    case kFilterLensBlur: r.params = LensBlurFilter{}; break;
    case kFilterMotionBlur: r.params = MotionBlurFilter{}; break;
    case kFilterEmboss: r.params = EmbossFilter{}; break;
    case kFilterEdgeDetect: r.params = EdgeDetectFilter{}; break;
    default: r.params = document::CurvesParams{}; break;  // 0..3
  }
  return r;
}

bool filter_request_is_identity(const FilterRequest& request) {
  return std::visit(
      [](const auto& p) -> bool {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, document::CurvesParams>) {
          return std::all_of(p.channels.begin(), p.channels.end(), curve_is_identity);
        } else if constexpr (std::is_same_v<P, HueSaturationFilter>) {
          return p.hue == 0 && p.saturation == 0 && p.lightness == 0;
        } else if constexpr (std::is_same_v<P, LevelsSettings>) {
          const bool channels = !p.channels || std::all_of(p.channels->begin(), p.channels->end(),
                                                           levels_channel_is_identity);
          return channels && levels_channel_is_identity(p.master);
        } else if constexpr (std::is_same_v<P, document::ColorBalanceParams>) {
          auto zero = [](const std::array<float, 3>& a) { return a[0] == 0 && a[1] == 0 && a[2] == 0; };
          return zero(p.shadows) && zero(p.midtones) && zero(p.highlights);
        } else if constexpr (std::is_same_v<P, GaussianBlurFilter>) {
          return p.radius < 0.5f;
        } else if constexpr (std::is_same_v<P, SharpenFilter>) {
          return p.amount <= 0;
        } else if constexpr (std::is_same_v<P, PosterizeFilter>) {
          return p.tones > 255;
        } else if constexpr (std::is_same_v<P, BrightnessContrastFilter>) {
          return p.brightness == 0 && p.contrast == 0;
        } else if constexpr (std::is_same_v<P, MedianFilter> || std::is_same_v<P, LensBlurFilter>) {
          return p.radius == 0;
        } else if constexpr (std::is_same_v<P, MotionBlurFilter>) {
          return p.length < 2;
        } else if constexpr (std::is_same_v<P, EmbossFilter>) {
          return p.amount <= 0;
        } else {
          return false;  // Gradient Map, Invert, Threshold, Halftone, Color to Alpha, Edge Detect
        }
      },
      request.params);
}

std::vector<double> filter_request_values(const FilterRequest& request) {
  std::vector<double> out;
  std::visit(
      [&](const auto& p) {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, document::CurvesParams>) {
          for (const auto& c : p.channels) {
            for (const auto& pt : c.points) out.insert(out.end(), {pt.x, pt.y});
            out.push_back(c.count);
          }
        } else if constexpr (std::is_same_v<P, HueSaturationFilter>) {
          out = {p.hue, p.saturation, p.lightness};
        } else if constexpr (std::is_same_v<P, LevelsSettings>) {
          out.push_back(p.channels ? 1.0 : 0.0);
          for (const LevelsChannel& c : p.channels.value_or(std::array<LevelsChannel, 3>{})) push_levels_values(out, c);
          push_levels_values(out, p.master);
        } else if constexpr (std::is_same_v<P, document::ColorBalanceParams>) {
          for (const auto* triple : {&p.shadows, &p.midtones, &p.highlights}) out.insert(out.end(), triple->begin(), triple->end());
          out.push_back(p.preserve_luminosity);
        } else if constexpr (std::is_same_v<P, document::GradientMapStops>) {
          for (const auto& s : p.slots) out.insert(out.end(), {s.position, double(s.color.r), double(s.color.g), double(s.color.b)});
          out.insert(out.end(), {double(p.count), double(p.reverse)});
        } else if constexpr (std::is_same_v<P, GaussianBlurFilter>) {
          out = {p.radius};
        } else if constexpr (std::is_same_v<P, SharpenFilter>) {
          out = {p.amount, p.radius, double(p.threshold)};
        } else if constexpr (std::is_same_v<P, PosterizeFilter>) {
          out = {double(p.tones)};
        } else if constexpr (std::is_same_v<P, ThresholdFilter>) {
          out = {p.level};
        } else if constexpr (std::is_same_v<P, BrightnessContrastFilter>) {
          out = {p.brightness, p.contrast};
        } else if constexpr (std::is_same_v<P, HalftoneFilter>) {
          out = {p.frequency, p.angle, p.factor, double(p.option)};
        } else if constexpr (std::is_same_v<P, ColorToAlphaFilter>) {
          out = {p.low, p.high, double(p.color[0]), double(p.color[1]), double(p.color[2])};
        } else if constexpr (std::is_same_v<P, MedianFilter>) {
          out = {double(p.radius), p.rank};
        } else if constexpr (std::is_same_v<P, LensBlurFilter>) {
          out = {double(p.radius)};
        } else if constexpr (std::is_same_v<P, MotionBlurFilter>) {
          out = {p.angle, double(p.length)};
        } else if constexpr (std::is_same_v<P, EmbossFilter>) {
          out = {p.angle, p.amount};
        } else if constexpr (std::is_same_v<P, EdgeDetectFilter>) {
          out = {double(p.invert)};
        }
      },
      request.params);
  return out;
}

std::optional<FilterRequest> filter_request_from_values(std::uint8_t kind, std::span<const double> values) {
  std::optional<FilterRequest> request = default_filter_request(kind);
  if (!request) return std::nullopt;
  FilterValueReader in(values);
  std::visit(
      [&](auto& p) {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, document::CurvesParams>) {
          for (auto& c : p.channels) {
            for (auto& pt : c.points) {
              in.real(pt.x);
              in.real(pt.y);
            }
            in.whole(c.count);
            (void)document::sanitize_curves_points(c);
          }
        } else if constexpr (std::is_same_v<P, HueSaturationFilter>) {
          in.real(p.hue);
          in.real(p.saturation);
          in.real(p.lightness);
        } else if constexpr (std::is_same_v<P, LevelsSettings>) {
          std::uint8_t present = 0;
          in.whole(present);
          std::array<LevelsChannel, 3> channels{};
          for (LevelsChannel& c : channels) in.levels(c);
          if (present) p.channels = channels;
          in.levels(p.master);
        } else if constexpr (std::is_same_v<P, document::ColorBalanceParams>) {
          for (auto* triple : {&p.shadows, &p.midtones, &p.highlights})
            for (float& v : *triple) in.real(v);
          in.whole(p.preserve_luminosity);
          p.preserve_luminosity = p.preserve_luminosity ? 1 : 0;
        } else if constexpr (std::is_same_v<P, document::GradientMapStops>) {
          for (auto& s : p.slots) {
            in.real(s.position);
            in.whole(s.color.r);
            in.whole(s.color.g);
            in.whole(s.color.b);
          }
          in.whole(p.count);
          in.whole(p.reverse);
          repair_gradient_map(p);
        } else if constexpr (std::is_same_v<P, GaussianBlurFilter>) {
          in.real(p.radius);
        } else if constexpr (std::is_same_v<P, SharpenFilter>) {
          in.real(p.amount);
          in.real(p.radius);
          in.whole(p.threshold);
        } else if constexpr (std::is_same_v<P, PosterizeFilter>) {
          in.whole(p.tones);
        } else if constexpr (std::is_same_v<P, ThresholdFilter>) {
          in.real(p.level);
        } else if constexpr (std::is_same_v<P, BrightnessContrastFilter>) {
          in.real(p.brightness);
          in.real(p.contrast);
        } else if constexpr (std::is_same_v<P, HalftoneFilter>) {
          in.real(p.frequency);
          in.real(p.angle);
          in.real(p.factor);
          in.whole(p.option);
        } else if constexpr (std::is_same_v<P, ColorToAlphaFilter>) {
          in.real(p.low);
          in.real(p.high);
          for (std::uint8_t& c : p.color) in.whole(c);
        } else if constexpr (std::is_same_v<P, MedianFilter>) {
          in.whole(p.radius);
          in.real(p.rank);
        } else if constexpr (std::is_same_v<P, LensBlurFilter>) {
          in.whole(p.radius);
        } else if constexpr (std::is_same_v<P, MotionBlurFilter>) {
          in.real(p.angle);
          in.whole(p.length);
        } else if constexpr (std::is_same_v<P, EmbossFilter>) {
          in.real(p.angle);
          in.real(p.amount);
        } else if constexpr (std::is_same_v<P, EdgeDetectFilter>) {
          in.whole(p.invert);
        }
      },
      request->params);
  return request;
}

}  // namespace tamsel::paint
