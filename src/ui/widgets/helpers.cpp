#include "ui/widgets/helpers.h"

#include <algorithm>
#include <cmath>

namespace tamsel::ui {

namespace {
constexpr std::string_view kEllipsis = "\u2026";

// Byte offsets of the character boundaries of UTF-8 text: 0, each later
// character's start, and the length.
std::vector<std::size_t> character_boundaries(std::string_view text) {
  std::vector<std::size_t> b;
  b.push_back(0);
  for (std::size_t i = 1; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) b.push_back(i);
  }
  if (!text.empty()) b.push_back(text.size());
  return b;
}
}  // namespace

float measure_text_width(Context& ctx, const Style&, std::string_view text, const FontId& font) {
  return ctx.text_width(text, font);
}

EllipsisResult elide_text_with(const std::function<float(std::string_view)>& measure, std::string_view text,
                               float max_width) {
  if (!(max_width > 0.0f)) return {{}, !text.empty()};
  if (measure(text) <= max_width) return {std::string(text), false};
  if (measure(kEllipsis) > max_width) return {{}, true};
  const std::vector<std::size_t> bounds = character_boundaries(text);
  std::size_t lo = 0;
  std::size_t hi = bounds.size() - 1;
  std::string candidate;
  while (lo < hi) {
    const std::size_t mid = (lo + hi + 1) / 2;
    candidate.assign(text.substr(0, bounds[mid]));
    candidate += kEllipsis;
    if (measure(candidate) <= max_width) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  std::string out(text.substr(0, bounds[lo]));
  out += kEllipsis;
  return {std::move(out), true};
}

EllipsisResult elide_text_to_width(Ui& ui, std::string_view text, const FontId& font, float max_width) {
  Context& ctx = ui.ctx();
  const Style& style = ui.style();
  return elide_text_with([&](std::string_view t) { return measure_text_width(ctx, style, t, font); }, text, max_width);
}

void paint_theme_separator(Ui& ui) {
  const ThemePalette palette = theme_palette(ui.ctx());
  ui.add_space(5.0f);
  const float width = ui.is_sizing_pass() ? 0.0f : ui.available_width();
  const Rect row = ui.allocate_response({width, 1.0f}, Sense::hover()).rect;
  const float y = row.center().y;
  ui.painter().line_segment({row.min.x, y}, {row.max.x, y}, {1.0f, palette.separator});
  ui.add_space(5.0f);
}

void paint_theme_vertical_separator(Ui& ui) {
  const ThemePalette palette = theme_palette(ui.ctx());
  const float h = ui.style().spacing.interact_size.y;
  const Rect strip = ui.allocate_exact_size({1.0f, h}, Sense::hover()).first;
  const float x = strip.center().x;
  ui.painter().line_segment({x, strip.min.y}, {x, strip.max.y}, {1.0f, palette.separator});
}

DialogButtonChoice show_dialog_buttons(Ui& ui, const DialogButtons& b) {
  const ThemePalette palette = theme_palette(ui.ctx());
  paint_theme_separator(ui);
  ui.add_space(1.0f);
  const Style& style = ui.style();
  const FontId button_font = style.font(TextStyle::button);
  const FontId primary_font{button_font.size, FontFamily::named("semibold")};
  const float pad = style.spacing.button_padding.x;
  const float gap = style.spacing.item_spacing.x;
  Context& ctx = ui.ctx();
  float w = ctx.text_width(b.primary_label, primary_font) + 2.0f * pad;
  if (b.cancel_label) w += ctx.text_width(*b.cancel_label, button_font) + 2.0f * pad + gap;
  for (std::string_view l : b.extra_labels) w += ctx.text_width(l, button_font) + 2.0f * pad + gap;

  DialogButtonChoice choice;
  auto primary = [&](Ui& row) {
    ButtonOptions o;
    o.fill = palette.accent;
    o.text_color = palette.on_accent;
    o.font = primary_font;
    row.add_enabled_ui(b.primary_enabled, [&](Ui& cell) {
      Response r = cell.button(kDialogPrimaryId, b.primary_label, o);
      if (b.primary_hover_text) r.on_hover_text_any(*b.primary_hover_text);
      if (r.clicked() && b.primary_enabled) choice = {DialogButtonChoice::Kind::primary, 0};
    });
  };
  auto cancel = [&](Ui& row) {
    if (!b.cancel_label) return;
    Response r = row.button(kDialogCancelId, *b.cancel_label);
    if (b.cancel_hover_text) r.on_hover_text_any(*b.cancel_hover_text);
    if (r.clicked()) choice = {DialogButtonChoice::Kind::cancel, 0};
  };
  auto extra = [&](Ui& row, std::size_t i) {
    const bool enabled = i < b.extra_enabled.size() ? b.extra_enabled[i] : true;
    row.add_enabled_ui(enabled, [&](Ui& cell) {
      cell.push_id(kDialogExtraId, [&](Ui& scoped) {
        Response r = scoped.button(std::to_string(i), b.extra_labels[i]);
        if (i < b.extra_hover_texts.size() && b.extra_hover_texts[i]) r.on_hover_text_any(*b.extra_hover_texts[i]);
        if (r.clicked() && enabled) choice = {DialogButtonChoice::Kind::extra, i};
      });
    });
  };

  const bool wide = ui.is_sizing_pass() || w <= ui.available_width();
  if (wide) {
    const float row_width = ui.is_sizing_pass() ? w : ui.available_width();
    ui.allocate_ui_with_layout({row_width, style.spacing.interact_size.y}, Layout::right_to_left(Align::center),
                               [&](Ui& row) {
                                 primary(row);
                                 cancel(row);
                                 for (std::size_t i = b.extra_labels.size(); i-- > 0;) extra(row, i);
                               });
  } else {
    ui.with_layout(Layout::top_down(Align::max), [&](Ui& col) {
      primary(col);
      cancel(col);
      for (std::size_t i = 0; i < b.extra_labels.size(); ++i) extra(col, i);
    });
  }
  return choice;
}

void paint_card_dots_icon(const ThemePalette& palette, const Painter& painter, Rect rect, bool active) {
  const Color32 color = active ? palette.on_accent : palette.icon;
  const float u = std::min(rect.width(), rect.height()) / 20.0f;
  const Pos2 origin = rect.center() - Vec2{10.0f * u, 10.0f * u};
  auto at = [&](float x, float y) { return origin + Vec2{x * u, y * u}; };
  const float s = std::max(1.5f * u, 1.2f);
  const auto card_radius =
      static_cast<std::uint8_t>(std::clamp(std::floor(std::max(1.5f * u, 1.0f)), 0.0f, 255.0f));
  painter.rect_stroke({at(5.4f, 8.0f), at(13.0f, 17.2f)}, CornerRadius::same(card_radius), {s, color});
  painter.rect_stroke({at(7.2f, 5.4f), at(11.2f, 8.0f)}, CornerRadius{}, {s, color});
  const float r = std::max(0.95f * u, 0.8f);
  painter.circle_filled(at(14.2f, 3.2f), r, color);
  painter.circle_filled(at(16.6f, 5.2f), r, color);
  painter.circle_filled(at(14.6f, 7.2f), r, color);
}

std::string format_with_thousands_separators(std::uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string out;
  out.reserve(digits.size() + digits.size() / 3);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

Response alpha_field(Ui& ui, std::array<std::uint8_t, 4>& rgba) {
  bool changed = false;
  Response out = ui.horizontal([&](Ui& row) {
    std::array<std::uint8_t, 3> rgb{rgba[0], rgba[1], rgba[2]};
    if (row.color_button("alpha_field_rgb", rgb).changed()) {
      rgba[0] = rgb[0];
      rgba[1] = rgb[1];
      rgba[2] = rgb[2];
      changed = true;
    }
    row.label("Alpha");
    double alpha = rgba[3];
    DragValueOptions options;
    options.min = 0.0;
    options.max = 255.0;
    options.formatter = [](double v) { return std::to_string(static_cast<int>(std::lround(v))); };
    const Response field = row.drag_value("alpha_field_alpha", alpha, options)
                               .on_hover_text("0 is transparent; 255 is opaque. RGB stays editable at any alpha.");
    if (field.changed()) {
      const auto byte = static_cast<std::uint8_t>(std::lround(std::clamp(alpha, 0.0, 255.0)));
      if (byte != rgba[3]) {
        rgba[3] = byte;
        changed = true;
      }
    }
  });
  if (changed) out.mark_changed();
  return out;
}

}  // namespace tamsel::ui
