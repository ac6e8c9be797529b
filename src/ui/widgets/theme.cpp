#include "ui/widgets/theme.h"

#include <cmath>

namespace tamsel::ui {

namespace {

constexpr Color32 rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return Color32::from_rgb(r, g, b); }

float linear_channel(std::uint8_t c) {
  const float v = static_cast<float>(c) / 255.0f;
  return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

WidgetVisuals theme_widget_state(Color32 fill, float fg_width, Color32 text) {
  WidgetVisuals w;
  w.bg_fill = fill;
  w.weak_bg_fill = fill;
  w.bg_stroke = {0.0f, Color32::transparent()};
  w.corner_radius = CornerRadius::same(4);
  w.fg_stroke = {fg_width, text};
  w.expansion = 0.0f;
  return w;
}

}  // namespace

ThemePalette default_theme_palette() {
  ThemePalette p;
  p.deep_bg = rgb(5, 5, 6);
  p.faint_bg = rgb(8, 8, 10);
  p.panel_bg = rgb(12, 12, 15);
  p.panel_bg_alt = rgb(12, 12, 15);
  p.extreme_bg = rgb(3, 3, 4);
  p.window_bg = rgb(24, 24, 28);
  p.widget_bg = rgb(30, 31, 36);
  p.widget_hover_bg = rgb(46, 48, 54);
  p.widget_active_bg = rgb(18, 100, 114);
  p.widget_open_bg = rgb(52, 55, 62);
  p.strong_shade = rgb(74, 80, 92);
  p.raised_shade = rgb(52, 56, 64);
  p.accent = rgb(45, 226, 255);
  p.accent_light = rgb(150, 240, 255);
  p.on_accent = rgb(4, 18, 26);
  p.separator = Color32::from_rgba_unmultiplied(190, 200, 222, 40);
  p.tint_strong = Color32::from_rgba_unmultiplied(210, 218, 235, 60);
  p.clear = Color32::transparent();
  p.text = rgb(232, 235, 242);
  p.text_weak = rgb(132, 140, 154);
  p.icon = rgb(210, 216, 228);
  p.is_light = 0;
  return p;
}

ThemePalette light_theme_palette() {
  ThemePalette p;
  p.deep_bg = rgb(208, 212, 220);
  p.faint_bg = rgb(244, 246, 250);
  p.panel_bg = rgb(250, 251, 254);
  p.panel_bg_alt = rgb(250, 251, 254);
  p.extreme_bg = rgb(255, 255, 255);
  p.window_bg = rgb(255, 255, 255);
  p.widget_bg = rgb(235, 238, 244);
  p.widget_hover_bg = rgb(222, 226, 236);
  p.widget_active_bg = rgb(150, 218, 240);
  p.widget_open_bg = rgb(206, 211, 224);
  p.strong_shade = rgb(176, 182, 194);
  p.raised_shade = rgb(226, 230, 238);
  p.accent = rgb(24, 158, 196);
  p.accent_light = rgb(140, 216, 240);
  p.on_accent = rgb(10, 16, 22);
  p.separator = Color32::from_rgba_unmultiplied(0, 0, 0, 38);
  p.tint_strong = Color32::from_rgba_unmultiplied(255, 255, 255, 200);
  p.clear = Color32::transparent();
  p.text = rgb(24, 30, 44);
  p.text_weak = rgb(96, 108, 130);
  p.icon = rgb(24, 30, 44);
  p.is_light = 1;
  return p;
}

ThemePalette theme_palette(Context& ctx) {
  if (const auto* p = ctx.memory().get<ThemePalette>(kThemePaletteMemoryId)) return *p;
  return default_theme_palette();
}

void apply_theme_palette_to_style(const ThemePalette& p, Context& ctx) {
  const bool light = p.is_light != 0;
  const ThemePreference pref = light ? ThemePreference::light : ThemePreference::dark;
  ctx.set_theme(pref);

  // Visuals start from the toolkit's standard style of the preference, so
  // installing twice gives the same style as installing once.
  Style style = ctx.style_of(pref);
  Visuals v = light ? default_light_style().visuals : default_dark_style().visuals;
  v.dark_mode = !light;
  v.has_override_text_color = false;
  v.widgets.noninteractive = theme_widget_state(p.clear, 1.0f, p.text);
  v.widgets.inactive = theme_widget_state(p.widget_bg, 1.0f, p.text);
  v.widgets.hovered = theme_widget_state(p.widget_hover_bg, 1.2f, p.text);
  v.widgets.active = theme_widget_state(p.widget_active_bg, 1.4f, p.text);
  v.widgets.open = theme_widget_state(p.widget_open_bg, 1.0f, p.text);
  v.selection = {p.accent, {1.0f, p.on_accent}};
  v.hyperlink_color = p.accent;
  v.faint_bg_color = p.faint_bg;
  v.extreme_bg_color = p.extreme_bg;
  v.code_bg_color = p.extreme_bg;
  v.window_fill = p.window_bg;
  v.panel_fill = p.panel_bg;
  v.warn_fg_color = light ? rgb(255, 100, 0) : rgb(255, 143, 0);
  v.error_fg_color = rgb(255, 0, 0);
  v.window_stroke = {1.0f, p.separator};
  v.window_corner_radius = CornerRadius::same(6);
  v.menu_corner_radius = CornerRadius::same(6);
  const Shadow shadow{{0.0f, 8.0f}, 24.0f, 0.0f, Color32::from_rgba_premultiplied(0, 0, 0, light ? 55 : 130)};
  v.window_shadow = shadow;
  v.popup_shadow = shadow;
  v.text_cursor = {{2.0f, light ? rgb(0, 83, 125) : rgb(192, 222, 255)}, true, 0.5f, 0.5f, false};
  v.weak_text_alpha = 0.6f;
  v.disabled_alpha = 0.5f;
  v.resize_corner_size = 12.0f;
  v.clip_rect_margin = 3.0f;
  v.handle_is_rect = true;
  v.handle_aspect_ratio = 1.0f;
  v.slider_trailing_fill = true;
  style.visuals = v;

  style.text_styles[TextStyle::small] = FontId::proportional(11.0f);
  style.text_styles[TextStyle::body] = FontId::proportional(12.5f);
  style.text_styles[TextStyle::button] = FontId::proportional(12.5f);
  style.text_styles[TextStyle::heading] = FontId::proportional(17.0f);
  Spacing& sp = style.spacing;
  sp.item_spacing = {8.0f, 6.0f};
  sp.button_padding = {8.0f, 4.0f};
  sp.interact_size.y = 22.0f;
  sp.window_margin = Margin::same(10.0f);
  sp.menu_margin = Margin::same(8.0f);
  sp.slider_width = 180.0f;
  ScrollStyle& sc = sp.scroll;
  sc.floating = true;
  sc.bar_width = 10.0f;
  sc.handle_min_length = 12.0f;
  sc.bar_inner_margin = 4.0f;
  sc.bar_outer_margin = 0.0f;
  sc.floating_width = 6.0f;
  sc.floating_allocated_width = 0.0f;
  sc.foreground_color = true;
  sc.dormant_background_opacity = 0.0f;
  sc.active_background_opacity = 0.0f;
  sc.interact_background_opacity = 0.0f;
  sc.dormant_handle_opacity = 0.32f;
  sc.active_handle_opacity = 0.48f;
  sc.interact_handle_opacity = 0.7f;
  ctx.set_style_of(pref, std::move(style));

  ctx.memory().insert(kThemePaletteMemoryId, p);
}

std::array<float, 3> backdrop_clear_color(const ThemePalette& p) {
  return {linear_channel(p.deep_bg.r), linear_channel(p.deep_bg.g), linear_channel(p.deep_bg.b)};
}

CanvasBackdropTints canvas_backdrop_tints(const ThemePalette& p) {
  CanvasBackdropTints t;
  if (p.is_light) {
    const auto c = backdrop_clear_color(p);
    for (int i = 0; i < 3; ++i) t.first[i] = t.second[i] = c[i];
  }
  return t;
}

}  // namespace tamsel::ui
