#pragma once
// The numbers behind the shared parameter widget: the step of each unit, the
// slider's linear or logarithmic travel, the keyboard steps, the conversion of
// the 64-bit working value to and from each member's value type, and the
// number field's text formatter and parser.
//
// Thread use: pure functions and values; any thread.

#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "common/saturating_cast.h"
#include "i18n/param.h"

namespace tamsel::ui {

// The value change of one arrow key press, and the number field's drag speed
// per point: Fraction 0.01; Pixels (max - min) / 400 but at least 1; Degrees,
// Integer and Percent 1; Decimal and PixelsDecimal 10^-decimals; Millimetres 0.1.
double param_step(i18n::ParamUnit unit, double min, double max);

// The slider's range precondition: min <= max and neither bound not-a-number.
bool param_range_is_valid(double min, double max);

// `v` within [min, max] (ordered bounds); not-a-number stays not-a-number.
double param_clamp(double v, double min, double max);

// The slider maps logarithmically only when asked and both ends are above 0.
bool param_slider_is_logarithmic(bool logarithmic, double min, double max);

// The knob's travel along a slider from `left` to `right` (points): 5.5 points
// in from each end, at least 1 point long.
struct ParamSliderTravel {
  float left = 0.0f;
  float right = 0.0f;
};
ParamSliderTravel param_slider_travel(float rect_left, float rect_right);

// Where a pointer at `x` lies along the travel, 0..1.
double param_pointer_fraction(const ParamSliderTravel& travel, float x);

// The value at fraction `t` of the slider (geometric on a logarithmic one, so
// the middle of 1..1000 is about 31.62), within [min, max].
double param_slider_value_at(double t, double min, double max, bool logarithmic);

// The knob's fraction 0..1 for `value`: 0 when min >= max or the value is not a number.
double param_slider_fraction(double value, double min, double max, bool logarithmic);

// This frame's key presses while the slider has keyboard focus.
struct ParamKeyPresses {
  bool home = false;
  bool end = false;
  int decrease = 0;  // how many of ArrowLeft and ArrowDown were pressed (0..2)
  int increase = 0;  // how many of ArrowRight and ArrowUp were pressed (0..2)
};

// The working value after the keys, or none when they change nothing: Home
// gives min (it wins over End), End max, the arrows step by (increase -
// decrease) x step within [min, max]. A value that is not a number steps from min.
std::optional<double> param_key_value(double working, double step, double min, double max,
                                      const ParamKeyPresses& keys);

// Whether the working value differs from the starting value; two values that
// are not numbers are the same (a broken stored value is never rewritten as it is).
bool param_value_differs(double start, double working);

// How each member of the widget reads and writes its caller's value type.
template <class T>
struct ParamValueTraits;

template <>
struct ParamValueTraits<double> {
  static constexpr bool kRounds = false;
  static double to_working(double v) { return v; }
  static double from_working(double v) { return v; }
};

template <>
struct ParamValueTraits<float> {
  static constexpr bool kRounds = false;
  static double to_working(float v) { return v; }
  // Round to nearest; beyond the float range the nearest infinity.
  static float from_working(double v) { return narrow_to_float(v); }
};

template <class I>
  requires std::is_integral_v<I>
struct ParamIntegerTraits {
  static constexpr bool kRounds = true;
  static double to_working(I v) { return static_cast<double>(v); }
  // Truncated toward zero and saturated; not-a-number becomes 0.
  static I from_working(double v) { return saturating_cast<I>(std::trunc(v)); }
};

template <>
struct ParamValueTraits<std::int32_t> : ParamIntegerTraits<std::int32_t> {};
template <>
struct ParamValueTraits<std::uint32_t> : ParamIntegerTraits<std::uint32_t> {};
template <>
struct ParamValueTraits<std::int16_t> : ParamIntegerTraits<std::int16_t> {};

// Integer members round every edit half away from zero.
template <class T>
double param_round_edit(double working) {
  return ParamValueTraits<T>::kRounds ? std::round(working) : working;
}

// The number field's text formatter: "Mixed" when the shown value stands for
// several differing values, else the value in the parameter's unit.
std::function<std::string(double)> param_field_format(bool mixed, i18n::ParamUnit unit);

// The number field's parser of typed text: none leaves the value as it was.
std::function<std::optional<double>(std::string_view)> param_field_parse(i18n::ParamUnit unit);

inline constexpr std::string_view kParamMixedText = "Mixed";

}  // namespace tamsel::ui
