#include "ui/widgets/param_widget_math.h"

#include <algorithm>

namespace tamsel::ui {

namespace {

constexpr float kParamKnobInset = 5.5f;
constexpr float kParamMinTravel = 1.0f;

}  // namespace

double param_step(i18n::ParamUnit unit, double min, double max) {
  using Kind = i18n::ParamUnitKind;
  switch (unit.kind) {
    case Kind::Fraction:
      return 0.01;
    case Kind::Pixels:
      return std::max((max - min) / 400.0, 1.0);
    case Kind::Degrees:
    case Kind::Integer:
    case Kind::Percent:
      return 1.0;
    case Kind::Decimal:
    case Kind::PixelsDecimal:
      return std::pow(10.0, -static_cast<double>(unit.decimals));
    case Kind::Millimetres:
      return 0.1;
  }
  return 1.0;
}

double param_clamp(double v, double min, double max) { return v < min ? min : (v > max ? max : v); }

bool param_range_is_valid(double min, double max) { return !std::isnan(min) && !std::isnan(max) && min <= max; }

bool param_slider_is_logarithmic(bool logarithmic, double min, double max) {
  return logarithmic && min > 0.0 && max > 0.0;
}

ParamSliderTravel param_slider_travel(float rect_left, float rect_right) {
  const float left = rect_left + kParamKnobInset;
  return {left, std::max(rect_right - kParamKnobInset, left + kParamMinTravel)};
}

double param_pointer_fraction(const ParamSliderTravel& travel, float x) {
  const double t = (static_cast<double>(x) - travel.left) / (static_cast<double>(travel.right) - travel.left);
  return std::isnan(t) ? 0.0 : std::clamp(t, 0.0, 1.0);
}

double param_slider_value_at(double t, double min, double max, bool logarithmic) {
  double v = 0.0;
  if (param_slider_is_logarithmic(logarithmic, min, max)) {
    const double lo = std::log(min);
    v = std::exp(lo + t * (std::log(max) - lo));
  } else {
    v = min + t * (max - min);
  }
  return param_clamp(v, min, max);
}

double param_slider_fraction(double value, double min, double max, bool logarithmic) {
  if (!(min < max) || std::isnan(value)) return 0.0;
  double f = 0.0;
  if (param_slider_is_logarithmic(logarithmic, min, max)) {
    const double lo = std::log(min);
    f = (std::log(std::max(value, min)) - lo) / (std::log(max) - lo);
  } else {
    f = (value - min) / (max - min);
  }
  return std::isnan(f) ? 0.0 : std::clamp(f, 0.0, 1.0);
}

std::optional<double> param_key_value(double working, double step, double min, double max,
                                      const ParamKeyPresses& keys) {
  if (keys.home) return min;
  if (keys.end) return max;
  if (keys.increase == 0 && keys.decrease == 0) return std::nullopt;
  const double base = std::isnan(working) ? min : working;
  return param_clamp(base + step * static_cast<double>(keys.increase - keys.decrease), min, max);
}

bool param_value_differs(double start, double working) {
  if (std::isnan(start) && std::isnan(working)) return false;
  return !(start == working);
}

std::function<std::string(double)> param_field_format(bool mixed, i18n::ParamUnit unit) {
  return [mixed, unit](double value) {
    return mixed ? std::string(kParamMixedText) : i18n::format_param_value(unit, value);
  };
}

std::function<std::optional<double>(std::string_view)> param_field_parse(i18n::ParamUnit unit) {
  return [kind = unit.kind](std::string_view text) { return i18n::parse_param_value(kind, text); };
}

}  // namespace tamsel::ui
