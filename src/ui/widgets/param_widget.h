#pragma once
// The shared parameter widget: an optional label, a horizontal slider and a
// drag-number field side by side in the caller's layout, for every numeric
// parameter named by a `ParamId` (brush size, opacity, filter amounts, effect
// settings, page bleed...). The word, abbreviation, hover help and unit come
// from `param_help_text`, so every parameter looks, steps, formats and parses
// alike.
//
// Immediate mode: call it every frame; it keeps no state of its own (focus,
// drag and text editing live in the toolkit under the slider's and field's
// ids). The caller's value is written only in a frame in which the user
// changed it, never when it is merely shown, and a value that is not a number
// is never written back as it is.
//
// Thread use: UI thread only, inside a UI pass.

#include <cstdint>
#include <optional>
#include <string_view>

#include "i18n/param.h"
#include "ui/ui.h"

namespace tamsel::ui {

struct ParamRange {
  double min = 0.0;
  double max = 1.0;
};

template <class T>
struct ParamWidget {
  // None: the label takes its natural width. A width: a fixed label column
  // (the abbreviation is shown when the word does not fit).
  std::optional<float> label_width{};
  // min <= max, neither not-a-number; otherwise nothing is drawn or written.
  ParamRange range;
  T& value;
  // Replaces the parameter's hover help in the tooltip.
  std::optional<std::string_view> hover_override{};
  // Maps the slider logarithmically when both ends are above 0.
  bool logarithmic = false;
  bool show_label = true;
  // The number field shows "Mixed" (the value stands for several differing ones).
  bool mixed = false;
  i18n::ParamId param = i18n::ParamId::BrushSize;
};

// Each returns the response of the whole widget (label, slider and field
// together), marked changed in the frame in which the value was written.
Response param_widget_f64(Ui& ui, const ParamWidget<double>& widget);
Response param_widget_f32(Ui& ui, const ParamWidget<float>& widget);
// Integer members round every edit half away from zero and write back
// truncated and saturated to their type.
Response param_widget_i32(Ui& ui, const ParamWidget<std::int32_t>& widget);
Response param_widget_u32(Ui& ui, const ParamWidget<std::uint32_t>& widget);
Response param_widget_i16(Ui& ui, const ParamWidget<std::int16_t>& widget);

// The ids of a parameter's slider and number field in a Ui whose id is `parent`
// (a Ui showing one parameter twice gives each its own id scope).
Id param_slider_id(Id parent, i18n::ParamId param);
Id param_field_id(Id parent, i18n::ParamId param);

}  // namespace tamsel::ui
