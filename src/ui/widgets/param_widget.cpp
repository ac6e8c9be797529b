#include "ui/widgets/param_widget.h"

#include <string>

#include "ui/widgets/helpers.h"
#include "ui/widgets/param_widget_math.h"
#include "ui/widgets/theme.h"

namespace tamsel::ui {

namespace {

constexpr float kParamRailHeight = 4.0f;
constexpr std::uint8_t kParamRailRadius = 2;
constexpr float kParamKnobRadius = 5.5f;
constexpr float kParamKnobRadiusActive = 6.0f;
constexpr float kParamFocusRingGap = 2.5f;
constexpr float kParamDisabledFactor = 0.4f;

std::string param_widget_salt(i18n::ParamId param, std::string_view part) {
  std::string salt = "param.";
  salt += i18n::param_name(param);
  salt += '.';
  salt += part;
  return salt;
}

struct ParamSliderLook {
  Rect rect;
  ParamSliderTravel travel;
  double fraction = 0.0;
  bool active = false;  // hovered, dragged or focused
  bool focused = false;
  bool enabled = true;
};

void paint_param_slider(const Painter& painter, const ThemePalette& palette, const ParamSliderLook& look) {
  const auto dim = [&](Color32 c) { return look.enabled ? c : c.gamma_multiply(kParamDisabledFactor); };
  const float cy = look.rect.center().y;
  const Rect rail{{look.rect.min.x, cy - kParamRailHeight * 0.5f}, {look.rect.max.x, cy + kParamRailHeight * 0.5f}};
  const CornerRadius radius = CornerRadius::same(kParamRailRadius);
  painter.rect_filled(rail, radius, dim(palette.extreme_bg));
  painter.rect_stroke(rail, radius, {1.0f, palette.separator}, StrokeKind::inside);
  const float knob_x =
      look.travel.left + static_cast<float>(look.fraction) * (look.travel.right - look.travel.left);
  if (look.fraction > 0.0) {
    const Rect filled{rail.min, {std::max(knob_x, rail.min.x), rail.max.y}};
    painter.rect_filled(filled, radius, dim(palette.strong_shade));
  }
  const float knob_radius = look.active ? kParamKnobRadiusActive : kParamKnobRadius;
  const Pos2 knob{knob_x, cy};
  painter.circle_filled(knob, knob_radius, dim(look.active ? palette.accent_light : palette.accent));
  painter.circle_stroke(knob, knob_radius, {1.0f, Color32::from_rgba_premultiplied(0, 0, 0, 128)});
  if (look.focused) painter.circle_stroke(knob, knob_radius + kParamFocusRingGap, {1.0f, palette.on_accent});
}

ParamKeyPresses param_keys_of_frame(const InputState& input) {
  // Modifiers are not looked at and the presses stay for others to see.
  ParamKeyPresses keys;
  keys.home = input.key_pressed(Key::home);
  keys.end = input.key_pressed(Key::end);
  keys.decrease = (input.key_pressed(Key::arrow_left) ? 1 : 0) + (input.key_pressed(Key::arrow_down) ? 1 : 0);
  keys.increase = (input.key_pressed(Key::arrow_right) ? 1 : 0) + (input.key_pressed(Key::arrow_up) ? 1 : 0);
  return keys;
}

template <class T>
Response show_param_widget(Ui& ui, const ParamWidget<T>& w) {
  using Traits = ParamValueTraits<T>;
  const i18n::ParamLabels labels = i18n::param_help_text(w.param);
  std::string tooltip(labels.word);
  tooltip += ": ";
  tooltip += w.hover_override ? *w.hover_override : labels.hover;

  const ParamRange range = w.range;
  if (!param_range_is_valid(range.min, range.max)) {
    // A caller's error: nothing is drawn and nothing written.
    Response none;
    none.rect = Rect{ui.cursor(), ui.cursor()};
    return none;
  }
  const double start = param_clamp(Traits::to_working(w.value), range.min, range.max);
  double working = start;
  const Style& style = ui.style();
  const float row_height = style.spacing.interact_size.y;

  std::optional<Response> label_response;
  if (w.show_label) {
    if (w.label_width) {
      const float column = *w.label_width;
      std::string_view text = labels.word;
      if (labels.abbrev &&
          measure_text_width(ui.ctx(), style, labels.word, style.font(TextStyle::body)) > column) {
        text = *labels.abbrev;
      }
      const Rect cell = ui.allocate_space({column, row_height});
      Ui child = ui.child_ui(cell, Layout::left_to_right(Align::center));
      child.label(text);
      label_response = ui.interact(cell, ui.make_id(param_widget_salt(w.param, "label")), Sense::hover());
    } else {
      label_response = ui.label(labels.word);
    }
  }

  // Slider.
  const Id slider_id = param_slider_id(ui.id(), w.param);
  const Rect slider_rect = ui.allocate_space({style.spacing.slider_width, row_height});
  Response slider = ui.interact(slider_rect, slider_id, Sense::click_and_drag());
  const ParamSliderTravel travel = param_slider_travel(slider_rect.min.x, slider_rect.max.x);
  const bool logarithmic = param_slider_is_logarithmic(w.logarithmic, range.min, range.max);
  if (slider.is_pointer_button_down_on() || slider.dragged()) {
    if (!slider.has_focus()) slider.request_focus();
    if (const auto pointer = slider.interact_pointer_pos()) {
      const double t = param_pointer_fraction(travel, pointer->x);
      working = param_round_edit<T>(param_slider_value_at(t, range.min, range.max, logarithmic));
    }
  }
  const double step = param_step(labels.unit, range.min, range.max);
  if (ui.ctx().has_focus(slider_id) && ui.is_enabled()) {
    if (const auto keyed = param_key_value(working, step, range.min, range.max, param_keys_of_frame(ui.input()))) {
      working = param_round_edit<T>(*keyed);
    }
  }
  const bool focused = ui.ctx().has_focus(slider_id);
  if (slider.is_visible()) {
    paint_param_slider(ui.painter(), theme_palette(ui.ctx()),
                       {slider_rect, travel, param_slider_fraction(working, range.min, range.max, logarithmic),
                        slider.hovered() || slider.dragged() || focused, focused, ui.is_enabled()});
  }
  slider.on_hover_text(tooltip);
  const std::string value_text = i18n::format_param_value(labels.unit, working);
  std::string slider_label(labels.word);
  slider_label += ' ';
  slider_label += value_text;
  ui.record_widget(slider, "slider", slider_label, value_text);

  // Number field.
  double field_value = working;
  DragValueOptions field_options;
  field_options.speed = step;
  field_options.min = range.min;
  field_options.max = range.max;
  field_options.formatter = param_field_format(w.mixed, labels.unit);
  field_options.parser = param_field_parse(labels.unit);
  Response field = ui.drag_value(param_widget_salt(w.param, "field"), field_value, field_options);
  field.on_hover_text(tooltip);
  if (field.changed()) working = param_round_edit<T>(param_clamp(field_value, range.min, range.max));

  Response joined = slider.union_with(field);
  if (label_response) joined = label_response->union_with(joined);
  // Changed only when the value is written: a field edit that rounds back to
  // the start is no change, and a value that is not a number is never rewritten.
  joined.clear_changed();
  if (param_value_differs(start, working)) {
    w.value = Traits::from_working(working);
    joined.mark_changed();
  }
  return joined;
}

}  // namespace

Id param_slider_id(Id parent, i18n::ParamId param) { return parent.with(param_widget_salt(param, "slider")); }

Id param_field_id(Id parent, i18n::ParamId param) { return parent.with(param_widget_salt(param, "field")); }

Response param_widget_f64(Ui& ui, const ParamWidget<double>& widget) { return show_param_widget(ui, widget); }
Response param_widget_f32(Ui& ui, const ParamWidget<float>& widget) { return show_param_widget(ui, widget); }
Response param_widget_i32(Ui& ui, const ParamWidget<std::int32_t>& widget) { return show_param_widget(ui, widget); }
Response param_widget_u32(Ui& ui, const ParamWidget<std::uint32_t>& widget) { return show_param_widget(ui, widget); }
Response param_widget_i16(Ui& ui, const ParamWidget<std::int16_t>& widget) { return show_param_widget(ui, widget); }

}  // namespace tamsel::ui
