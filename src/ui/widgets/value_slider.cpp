#include "ui/widgets/value_slider.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>

#include "common/panic.h"
#include "ui/widgets/edit_generation.h"
#include "ui/widgets/helpers.h"
#include "ui/widgets/param_widget_math.h"
#include "ui/widgets/theme.h"
#include "ui/widgets/value_slider_math.h"

namespace tamsel::ui {

namespace {

constexpr float kValueSliderMinWidth = 40.0f;
constexpr std::uint8_t kValueSliderRadius = 4;
constexpr float kValueSliderTextInset = 8.0f;
constexpr float kValueSliderTextGap = 24.0f;
constexpr Vec2 kValueSliderEntryInset{4.0f, 2.0f};

struct ValueSliderTypedEntry {
  std::string text;
  float value_at_start = 0.0f;
  std::uint64_t generation = 0;
};

struct ValueSliderMemory {
  std::uint64_t last_frame = 0;
  std::optional<ValueSliderTypedEntry> typed;
  bool was_down = false;
  std::optional<float> before_latest_press;
  std::optional<float> before_previous_press;
};

// The stored (unscaled) value for the widget log: the shortest text that reads back.
std::string slider_stored_value_text(float value) {
  std::array<char, 32> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return std::string(buffer.data(), result.ptr);
}

SliderScale slider_scale_of(const ValueSliderSpec& desc) { return {desc.min, desc.max, desc.logarithmic, desc.step}; }

SliderNumberFormat slider_format_of(const ValueSliderSpec& desc) {
  return {desc.display_scale, desc.decimals, desc.signed_display};
}

// Writes `next` when it differs; true when it did.
bool write_slider_value(const ValueSliderSpec& desc, float next) {
  if (!slider_value_differs(desc.value, next)) return false;
  desc.value = next;
  return true;
}

std::string slider_shown_text(const ValueSliderSpec& desc) {
  if (desc.hint_below && desc.value < desc.hint_below->first) return std::string(desc.hint_below->second);
  std::string text = slider_number_text(slider_scale_of(desc), slider_format_of(desc), desc.value, desc.signed_display);
  text += desc.suffix;
  return text;
}

// Typed entry: a text field over the track until Enter, Tab or a click
// elsewhere applies it, or Escape drops it.
Response run_slider_typed_entry(const ValueSliderSpec& desc, Ui& ui, Rect track, Id entry_id, ValueSliderMemory& state) {
  ValueSliderTypedEntry& typed = *state.typed;
  const Rect field_rect = track.shrink2(kValueSliderEntryInset);
  std::string text = typed.text;
  Response field = ui.text_edit_at(field_rect, entry_id, text);
  if (!field.has_focus() && !field.lost_focus()) ui.ctx().request_focus(entry_id);
  if (ui.input().key_pressed(Key::escape)) {
    state.typed.reset();
    ui.ctx().surrender_focus(entry_id);
    ui.ctx().request_repaint();  // the track comes back without waiting for input
  } else if (field.lost_focus()) {
    state.typed.reset();
    ui.ctx().request_repaint();
    if (const auto typed_value = slider_typed_value(text, desc.display_scale)) {
      if (write_slider_value(desc, slider_snap_and_clamp(slider_scale_of(desc), *typed_value))) field.mark_changed();
    }
  } else if (field.changed()) {
    typed.text = std::move(text);
  }
  return field;
}

void paint_value_slider(const ValueSliderSpec& desc, Ui& ui, Rect track, const Response& response, bool enabled,
                        bool focused) {
  const ThemePalette palette = theme_palette(ui.ctx());
  const Painter& painter = ui.painter();
  const CornerRadius round = CornerRadius::same(kValueSliderRadius);
  painter.rect_filled(track, round, palette.extreme_bg);
  painter.rect_stroke(track, round, {1.0f, palette.separator}, StrokeKind::inside);

  const float width = track.width();
  const float fill = slider_fill_width(slider_scale_of(desc), desc.value, width);
  if (fill > 0.5f) {
    const bool full = fill >= width - 0.5f;
    const CornerRadius corners = full ? round : CornerRadius{kValueSliderRadius, 0, kValueSliderRadius, 0};
    Color32 colour = (response.hovered() || response.dragged()) ? palette.strong_shade : palette.raised_shade;
    if (!enabled) colour = palette.raised_shade.gamma_multiply(0.5f);
    painter.rect_filled(Rect{track.min, {track.min.x + fill, track.max.y}}, corners, colour);
  }

  const FontId font = ui.style().font(TextStyle::body);
  const Color32 text_colour = enabled ? palette.text : palette.text_weak;
  const std::string value_text = slider_shown_text(desc);
  const float value_width = ui.ctx().text_width(value_text, font);
  const EllipsisResult label =
      elide_text_to_width(ui, desc.label, font, std::max(width - value_width - kValueSliderTextGap, 0.0f));
  const float cy = track.center().y;
  painter.text({track.max.x - kValueSliderTextInset, cy}, Align2::right_center(), value_text, font, text_colour);
  painter.text({track.min.x + kValueSliderTextInset, cy}, Align2::left_center(), label.text, font, text_colour);
  if (focused) painter.rect_stroke(track, round, {1.0f, palette.accent.gamma_multiply(0.6f)}, StrokeKind::inside);
  if (label.cut) response.on_hover_text(desc.label);
}

}  // namespace

Id value_slider_id(Id parent, std::string_view label, std::uint64_t id_salt) {
  return parent.with("value_slider").with(label).with(id_salt);
}

Id value_slider_entry_id(Id parent, std::string_view label, std::uint64_t id_salt) {
  return value_slider_id(parent, label, id_salt).with("entry");
}

Response show_value_slider(const ValueSliderSpec& desc, Ui& ui) {
  if (!(desc.min <= desc.max)) panic("value slider range is inverted or not a number");
  const SliderScale scale = slider_scale_of(desc);
  const Id id = value_slider_id(ui.id(), desc.label, desc.id_salt);
  const Id entry_id = value_slider_entry_id(ui.id(), desc.label, desc.id_salt);
  Context& ctx = ui.ctx();
  const float row_height = ui.style().spacing.interact_size.y;
  const Rect track = ui.allocate_space({std::max(ui.available_width(), kValueSliderMinWidth), row_height});

  ValueSliderMemory state = ctx.memory().get<ValueSliderMemory>(id) ? *ctx.memory().get<ValueSliderMemory>(id)
                                                                      : ValueSliderMemory{};
  const std::uint64_t frame = ctx.frame_number();
  const std::uint64_t generation = read_edit_generation(ctx);
  const bool stale = state.last_frame + 1 < frame;
  state.last_frame = frame;
  const bool enabled = ui.is_enabled();
  if (state.typed && (slider_value_differs(desc.value, state.typed->value_at_start) ||
                      state.typed->generation != generation || stale || !enabled)) {
    state.typed.reset();
  }

  Response response;
  if (state.typed) {
    response = run_slider_typed_entry(desc, ui, track, entry_id, state);
    ctx.memory().insert(id, std::move(state));
    return response;
  }

  bool changed = false;
  if (!enabled) {
    response = ui.interact(track, id, Sense::hover());
  } else {
    response = ui.interact(track, id, Sense::click_and_drag());
    InputState& input = ui.input();
    const bool down = response.is_pointer_button_down_on();
    const bool click = response.clicked();
    if ((down || click) && !state.was_down) {
      state.before_previous_press = state.before_latest_press;
      state.before_latest_press = desc.value;
      response.request_focus();
    }
    state.was_down = down;

    if (down || click) {
      if (const auto pointer = response.interact_pointer_pos()) {
        const double t = param_pointer_fraction({track.min.x, track.max.x}, pointer->x);
        changed |= write_slider_value(desc, slider_snap_and_clamp(scale, slider_denorm(scale, t)));
      }
    }

    if (response.double_clicked()) {
      if (state.before_previous_press) changed |= write_slider_value(desc, *state.before_previous_press);
      state.before_latest_press.reset();
      state.before_previous_press.reset();
      state.typed = ValueSliderTypedEntry{slider_number_text(scale, slider_format_of(desc), desc.value, false),
                                          desc.value, generation};
      // The field is focused from the frame in which it is first shown, and that frame comes at once.
      ctx.request_focus(entry_id);
      ctx.request_repaint();
    }

    if (ctx.has_focus(id)) {
      const int left = input.count_and_consume_key({}, Key::arrow_left);
      const int right = input.count_and_consume_key({}, Key::arrow_right);
      const int direction = (right > 0 && left == 0) ? 1 : ((left > 0 && right == 0) ? -1 : 0);
      if (direction != 0) changed |= write_slider_value(desc, slider_arrow_value(scale, desc.value, direction));
    }
  }

  if (response.is_visible()) paint_value_slider(desc, ui, track, response, enabled, ctx.has_focus(id));
  if (changed) response.mark_changed();
  ui.record_widget(response, "slider", desc.label, slider_stored_value_text(desc.value));
  ctx.memory().insert(id, std::move(state));
  return response;
}

}  // namespace tamsel::ui
