#include "ui/widgets/value_slider_math.h"

#include <algorithm>
#include <cmath>

#include "common/saturating_cast.h"
#include "i18n/catalogue.h"
#include "i18n/param.h"
#include "ui/widgets/param_widget_math.h"

namespace tamsel::ui {

namespace {

constexpr double kSliderArrowTravel = 0.02;

bool is_slider_number_char(char c) { return (c >= '0' && c <= '9') || c == ',' || c == '.'; }

}  // namespace

// The track maps like the parameter widget's slider (log only when min > 0,
// which with min <= max means both ends are above 0).
double slider_norm(const SliderScale& scale, double value) {
  return param_slider_fraction(value, scale.min, scale.max, scale.logarithmic);
}

double slider_denorm(const SliderScale& scale, double t) {
  return param_slider_value_at(t, scale.min, scale.max, scale.logarithmic);
}

float slider_snap_and_clamp(const SliderScale& scale, double value) {
  if (scale.step && *scale.step > 0.0f) {
    const double step = *scale.step;
    value = std::round(value / step) * step;
  }
  return narrow_to_float(param_clamp(value, scale.min, scale.max));
}

bool slider_value_differs(float current, float next) {
  if (std::isnan(current) && std::isnan(next)) return false;
  return !(current == next);
}

float slider_arrow_value(const SliderScale& scale, float value, int direction) {
  const double base = std::isnan(value) ? scale.min : value;
  if (scale.step && *scale.step > 0.0f) return slider_snap_and_clamp(scale, base + direction * double{*scale.step});
  const double t = std::clamp(slider_norm(scale, base) + direction * kSliderArrowTravel, 0.0, 1.0);
  return narrow_to_float(slider_denorm(scale, t));
}

float slider_fill_width(const SliderScale& scale, float value, float track_width) {
  return static_cast<float>(std::round(slider_norm(scale, value) * track_width));
}

int slider_decimals(const SliderScale& scale, const SliderNumberFormat& format) {
  if (format.decimals) return *format.decimals;
  if (scale.step) return 0;
  const double span = std::fabs(double{scale.max} - double{scale.min}) * format.display_scale;
  return span <= 10.0 ? 2 : 1;
}

std::string slider_number_text(const SliderScale& scale, const SliderNumberFormat& format, float value,
                               bool with_sign) {
  std::string text =
      i18n::format_fixed_decimals(double{value} * format.display_scale, slider_decimals(scale, format));
  if (with_sign && !text.starts_with('-')) text.insert(0, "+");
  return text;
}

std::optional<double> slider_typed_value(std::string_view text, float display_scale) {
  text = i18n::trim_unicode_white_space(text);
  if (text.empty()) return std::nullopt;
  const char first = text.front();
  if (!is_slider_number_char(first) && first != '+' && first != '-') return std::nullopt;
  std::size_t end = 1;
  while (end < text.size() && is_slider_number_char(text[end])) ++end;
  const std::optional<double> number = i18n::read_decimal_number(text.substr(0, end));
  if (!number) return std::nullopt;
  const double value = *number / display_scale;
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace tamsel::ui
