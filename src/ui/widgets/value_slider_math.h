#pragma once
// The numbers behind the brush settings' value slider: the track's linear or
// logarithmic mapping, snapping to a step, the arrow keys, the shown number
// and the reading of a typed entry.
//
// Thread use: pure functions and values; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tamsel::ui {

// The range and mapping of one slider (min <= max, both numbers: the caller's invariant).
struct SliderScale {
  float min = 0.0f;
  float max = 1.0f;
  bool logarithmic = false;   // used only when min > 0
  std::optional<float> step;  // snaps to multiples when > 0
};

// Where `value` sits on the track, 0..1 (0 when min is not below max or the
// value is not a number).
double slider_norm(const SliderScale& scale, double value);
// The value at track position `t` (0..1), within [min, max], not yet snapped.
double slider_denorm(const SliderScale& scale, double t);
// Rounded to a multiple of the step (halves away from zero), then within [min, max].
float slider_snap_and_clamp(const SliderScale& scale, double value);

// Whether `next` must be written over `current`: they differ, or one of them
// is not a number (two values that are not numbers are the same).
bool slider_value_differs(float current, float next);

// The value after one frame's arrow keys: `direction` +1 (Right) or -1 (Left).
// With a step, one step; without, 2 % of the track (in logarithmic terms on a
// logarithmic slider).
float slider_arrow_value(const SliderScale& scale, float value, int direction);

// The fill's width in whole points for a track `track_width` wide.
float slider_fill_width(const SliderScale& scale, float value, float track_width);

// How the shown number is written.
struct SliderNumberFormat {
  float display_scale = 1.0f;        // stored value to shown number (100 for a fraction in percent)
  std::optional<std::uint16_t> decimals;  // none: automatic
  bool signed_display = false;       // "+" also before zero
};

// Digits after the point: the given decimals; else 0 with a step; else 2 when
// |max - min| x display_scale is at most 10, else 1.
int slider_decimals(const SliderScale& scale, const SliderNumberFormat& format);

// The shown number without suffix: value x display_scale with the decimals
// above, an explicit sign when asked.
std::string slider_number_text(const SliderScale& scale, const SliderNumberFormat& format, float value,
                               bool with_sign);

// The value of a typed entry before snapping, or none when the text is not a
// number (the slider then keeps its value). Blanks at both ends are ignored;
// the number is the leading run of a digit, sign, "," or "." followed by
// digits, "," and "." (so a typed "%" or "px" after it is ignored); a decimal
// comma reads as a point; the result is divided by `display_scale`.
std::optional<double> slider_typed_value(std::string_view text, float display_scale);

}  // namespace tamsel::ui
