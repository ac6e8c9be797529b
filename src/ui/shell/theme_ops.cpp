#include "ui/shell/theme_ops.h"

#include <algorithm>
#include <cmath>

namespace tamsel::ui {

namespace {

Color32 theme_opaque(settings::RgbColor c) { return Color32::from_rgb(c.r, c.g, c.b); }

std::uint8_t theme_clamp_channel(float v) {
  // Truncation toward zero after the clamp, as the derivation specifies.
  return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

Color32 theme_offset(settings::RgbColor base, int offset) {
  auto ch = [offset](std::uint8_t c) { return static_cast<std::uint8_t>(std::clamp(int{c} + offset, 0, 255)); };
  return Color32::from_rgb(ch(base.r), ch(base.g), ch(base.b));
}

Color32 theme_mix(settings::RgbColor x, settings::RgbColor y, float k) {
  auto ch = [k](std::uint8_t a, std::uint8_t b) {
    const float fa = static_cast<float>(a);
    return theme_clamp_channel(fa + (static_cast<float>(b) - fa) * k);
  };
  return Color32::from_rgb(ch(x.r, y.r), ch(x.g, y.g), ch(x.b, y.b));
}

float theme_linear_channel(std::uint8_t c) {
  const float v = static_cast<float>(c) / 255.0f;
  return v <= 0.03928f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

// Fixed luminances of the two candidate texts on the accent.
constexpr float kDarkOnAccentLuminance = 0.00493039f;
constexpr float kLightOnAccentLuminance = 0.91465092f;

struct ThemeSkinOffsets {
  int shade_deep, faint_bg, shade_lifted, field_bg, window_bg, widget_bg, widget_hover_bg, widget_open_bg, shade_far,
      shade_mid;
};
constexpr ThemeSkinOffsets kDarkSkinOffsets{-9, -3, 2, -7, 8, 13, 31, 38, 68, 44};
constexpr ThemeSkinOffsets kLightSkinOffsets{-46, -8, 6, 16, 13, -12, -30, -56, -78, -26};

void theme_install(ThemeState& state, const ThemePalette& palette, Context* gui) {
  state.current_palette = palette;
  if (gui) apply_theme_palette_to_style(palette, *gui);
}

}  // namespace

float relative_luminance(settings::RgbColor c) {
  return 0.2126f * theme_linear_channel(c.r) + 0.7152f * theme_linear_channel(c.g) +
         0.0722f * theme_linear_channel(c.b);
}

float contrast_ratio(float a, float b) { return (std::max(a, b) + 0.05f) / (std::min(a, b) + 0.05f); }

ThemePalette derive_custom_theme_palette(const settings::CustomTheme& theme) {
  const settings::RgbColor base = theme.base;
  const settings::RgbColor accent = theme.accent;
  const float luma = 0.299f * base.r + 0.587f * base.g + 0.114f * base.b;
  const bool light = !(luma < 110.0f);
  const ThemeSkinOffsets& o = light ? kLightSkinOffsets : kDarkSkinOffsets;

  ThemePalette p;
  p.deep_bg = theme_offset(base, o.shade_deep);
  p.faint_bg = theme_offset(base, o.faint_bg);
  p.panel_bg = theme_opaque(base);
  p.panel_bg_alt = theme_offset(base, o.shade_lifted);
  p.extreme_bg = theme_offset(base, o.field_bg);
  p.window_bg = theme_offset(base, o.window_bg);
  p.widget_bg = theme_offset(base, o.widget_bg);
  p.widget_hover_bg = theme_offset(base, o.widget_hover_bg);
  p.widget_open_bg = theme_offset(base, o.widget_open_bg);
  p.strong_shade = theme_offset(base, o.shade_far);
  p.raised_shade = theme_offset(base, o.shade_mid);

  p.accent = theme_opaque(accent);
  p.widget_active_bg = theme_mix(accent, base, light ? 0.35f : 0.45f);
  p.accent_light = theme_mix(accent, {255, 255, 255}, 0.45f);

  const float accent_luminance = relative_luminance(accent);
  const bool light_text_on_accent = contrast_ratio(accent_luminance, kLightOnAccentLuminance) >
                                    contrast_ratio(accent_luminance, kDarkOnAccentLuminance);
  p.on_accent = light_text_on_accent ? Color32::from_rgb(0xF0, 0xF6, 0xFC) : Color32::from_rgb(0x0A, 0x10, 0x16);

  if (theme.text) {
    p.text = theme_opaque(*theme.text);
    p.text_weak = theme_mix(*theme.text, base, 0.45f);
  } else if (light) {
    p.text = Color32::from_rgb(0x1A, 0x24, 0x32);
    p.text_weak = Color32::from_rgb(0x60, 0x70, 0x86);
  } else {
    p.text = Color32::from_rgb(0xE1, 0xE5, 0xEC);
    p.text_weak = Color32::from_rgb(0x8C, 0x94, 0xA0);
  }
  p.icon = theme.icon ? theme_opaque(*theme.icon) : p.text;

  // The translucent colours come from the built-in palette of the same skin.
  const ThemePalette builtin = light ? light_theme_palette() : default_theme_palette();
  p.separator = builtin.separator;
  p.tint_strong = builtin.tint_strong;
  p.clear = Color32::transparent();
  p.is_light = light ? 1 : 0;
  return p;
}

void apply_builtin_theme(ThemeState& state, bool is_light, Context* gui) {
  theme_install(state, is_light ? light_theme_palette() : default_theme_palette(), gui);
}

void toggle_light_dark_theme(ThemeState& state, Context* gui) {
  state.active_custom_theme.reset();
  apply_builtin_theme(state, state.current_palette.is_light == 0, gui);
}

void apply_custom_theme(ThemeState& state, const std::optional<settings::CustomTheme>& theme, Context* gui) {
  state.active_custom_theme = theme;
  if (!theme) {
    apply_builtin_theme(state, state.current_palette.is_light != 0, gui);
    return;
  }
  theme_install(state, derive_custom_theme_palette(*theme), gui);
}

bool run_theme_command(ThemeState& state, std::uint16_t code, const std::optional<settings::CustomTheme>& payload,
                       const settings::Settings& saved, Context* gui) {
  switch (code) {
    case kCodePreviewCustomTheme:
      apply_custom_theme(state, payload, gui);
      return false;
    case kCodeSaveCustomTheme:
      apply_custom_theme(state, payload, gui);
      return true;
    case kCodeRevertCustomTheme:
      apply_custom_theme(state, saved.custom_theme, gui);
      return false;
    case kCodeToggleTheme:
      toggle_light_dark_theme(state, gui);
      return false;
    default:
      return false;
  }
}

void restore_theme_from_settings(ThemeState& state, const settings::Settings& saved, Context* gui) {
  if (saved.theme) apply_builtin_theme(state, *saved.theme == settings::BuiltinTheme::Light, gui);
  if (saved.custom_theme) apply_custom_theme(state, saved.custom_theme, gui);
}

void record_theme_in_settings(const ThemeState& state, settings::Settings& out) {
  out.theme = state.current_palette.is_light ? settings::BuiltinTheme::Light : settings::BuiltinTheme::Dark;
  out.custom_theme = state.active_custom_theme;
}

}  // namespace tamsel::ui
