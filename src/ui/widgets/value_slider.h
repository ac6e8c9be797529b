#pragma once
// The brush settings' compact value slider: one track as wide as its row,
// the label written inside it on the left and the value on the right, a fill
// that grows from the left in proportion to the value. Drag or click on the
// track, nudge with the arrow keys, or double-click to type a number (the
// double-click first undoes the jump of its own first click).
//
// The widget edits one float in place and marks its response changed in the
// frame it wrote a new value; the caller then queues the command that applies
// it. Its state between frames (the typed entry, the values before the last
// two presses) lives in the toolkit's temporary memory under the widget's id,
// which derives from the enclosing Ui's id, the label and `id_salt`.
//
// Thread use: UI thread only, inside a UI pass.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "ui/ui.h"

namespace tamsel::ui {

struct ValueSliderSpec {
  std::optional<std::uint16_t> decimals{};  // digits after the point; none: automatic
  std::optional<float> step{};              // snaps to multiples when > 0
  std::string_view label{};                 // written on the track; part of the widget's identity
  float& value;
  std::string_view suffix{};                // after the shown number: "%", " px", "°"
  // While the value is below the threshold the text is shown instead of the number.
  std::optional<std::pair<float, std::string_view>> hint_below{};
  std::uint64_t id_salt = 0;                // keeps sliders with one label in one area apart
  float min = 0.0f;                         // min <= max, both numbers
  float max = 1.0f;
  float display_scale = 1.0f;               // stored value to shown number (100 for a fraction in percent)
  bool logarithmic = false;                 // used when min > 0
  bool signed_display = false;              // "+" also before zero
};

Response show_value_slider(const ValueSliderSpec& desc, Ui& ui);

// The widget's id in a Ui whose id is `parent`.
Id value_slider_id(Id parent, std::string_view label, std::uint64_t id_salt);
// The id of its typed-entry field.
Id value_slider_entry_id(Id parent, std::string_view label, std::uint64_t id_salt);

}  // namespace tamsel::ui
