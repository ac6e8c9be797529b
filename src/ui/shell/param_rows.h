#pragma once
// Parameter value rows: the shared parameter widget in a row of its own, or
// fitted to the width that is left by narrowing its slider (dialogs, property
// panels, gradient stop editors, the Selective Color rows).
//
// UI thread only, inside a UI pass.

#include <cstdint>

#include "ui/ui.h"
#include "ui/widgets/param_widget.h"

namespace tamsel::ui::shell {

// Room the number field and the gaps keep beside the word and the slider, and
// the narrowest slider a fitted row draws (the row overflows rather than
// hiding the field).
inline constexpr float kFittedParamReserve = 88.0f;
inline constexpr float kFittedParamMinSlider = 24.0f;

// min(style_width, max(available - word_width - 88, 24)); a width that is not a
// number counts as no room.
float fitted_param_slider_width(float style_width, float available, float word_width);

// The widget in one horizontal row (left to right, centred, one row high).
Response show_param_row_f32(Ui& ui, const ParamWidget<float>& widget);
Response show_param_row_i32(Ui& ui, const ParamWidget<std::int32_t>& widget);
Response show_param_row_i16(Ui& ui, const ParamWidget<std::int16_t>& widget);

// The widget in a child scope whose slider is narrowed to fit the width left.
Response show_fitted_param_row(Ui& ui, const ParamWidget<float>& widget);
Response show_fitted_param_row(Ui& ui, const ParamWidget<std::uint32_t>& widget);

}  // namespace tamsel::ui::shell
