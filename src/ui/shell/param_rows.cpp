#include "ui/shell/param_rows.h"

#include <algorithm>
#include <cmath>

namespace tamsel::ui::shell {

namespace {

template <class T, class Draw>
Response param_in_row(Ui& ui, const ParamWidget<T>& widget, Draw draw) {
  Response inner;
  ui.horizontal([&](Ui& row) { inner = draw(row, widget); });
  return inner;
}

template <class T, class Draw>
Response param_fitted(Ui& ui, const ParamWidget<T>& widget, Draw draw) {
  Response inner;
  ui.scope([&](Ui& area) {
    const FontId body = area.style().font(TextStyle::body);
    const float word = area.ctx().text_width(i18n::param_help_text(widget.param).word, body);
    Spacing& spacing = area.spacing_mut();
    spacing.slider_width = fitted_param_slider_width(spacing.slider_width, area.available_width(), word);
    inner = draw(area, widget);
  });
  return inner;
}

}  // namespace

float fitted_param_slider_width(float style_width, float available, float word_width) {
  float room = available - word_width - kFittedParamReserve;
  if (!std::isfinite(room)) room = 0.0f;
  const float fitted = std::max(room, kFittedParamMinSlider);
  return std::isfinite(style_width) ? std::min(style_width, fitted) : fitted;
}

Response show_param_row_f32(Ui& ui, const ParamWidget<float>& w) { return param_in_row(ui, w, param_widget_f32); }
Response show_param_row_i32(Ui& ui, const ParamWidget<std::int32_t>& w) {
  return param_in_row(ui, w, param_widget_i32);
}
Response show_param_row_i16(Ui& ui, const ParamWidget<std::int16_t>& w) {
  return param_in_row(ui, w, param_widget_i16);
}
Response show_fitted_param_row(Ui& ui, const ParamWidget<float>& w) { return param_fitted(ui, w, param_widget_f32); }
Response show_fitted_param_row(Ui& ui, const ParamWidget<std::uint32_t>& w) {
  return param_fitted(ui, w, param_widget_u32);
}

}  // namespace tamsel::ui::shell
