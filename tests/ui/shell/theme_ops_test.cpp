#include "ui/shell/theme_ops.h"

#include <gtest/gtest.h>

#include "settings/settings_codec.h"

namespace tamsel::ui {
namespace {

using settings::CustomTheme;
using settings::RgbColor;

Color32 theme_rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return Color32::from_rgb(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b));
}

CustomTheme custom_theme_of(RgbColor base, RgbColor accent) { return CustomTheme{base, accent, std::nullopt, std::nullopt}; }

TEST(ThemeTables, BuiltinLightPaletteMatchesItsTable) {
  const ThemePalette p = light_theme_palette();
  const std::pair<Color32, std::uint32_t> opaque[] = {
      {p.deep_bg, 0xD0D4DC},          {p.faint_bg, 0xF4F6FA},     {p.panel_bg, 0xFAFBFE},
      {p.panel_bg_alt, 0xFAFBFE},     {p.extreme_bg, 0xFFFFFF},   {p.window_bg, 0xFFFFFF},
      {p.widget_bg, 0xEBEEF4},        {p.widget_hover_bg, 0xDEE2EC}, {p.widget_active_bg, 0x96DAF0},
      {p.widget_open_bg, 0xCED3E0},   {p.strong_shade, 0xB0B6C2}, {p.raised_shade, 0xE2E6EE},
      {p.accent, 0x189EC4},           {p.accent_light, 0x8CD8F0}, {p.on_accent, 0x0A1016},
      {p.text, 0x181E2C},             {p.text_weak, 0x606C82},    {p.icon, 0x181E2C},
  };
  for (const auto& [colour, hex] : opaque) {
    EXPECT_EQ(colour, theme_rgb(hex >> 16, (hex >> 8) & 0xFF, hex & 0xFF)) << std::hex << hex;
  }
  EXPECT_EQ(p.clear, Color32::transparent());
  EXPECT_EQ(p.is_light, 1);
  // The dark table's first and last entries, as the derivation's reference.
  EXPECT_EQ(default_theme_palette().deep_bg, theme_rgb(0x05, 0x05, 0x06));
  EXPECT_EQ(default_theme_palette().icon, theme_rgb(0xD2, 0xD8, 0xE4));
}

TEST(ThemeDerivation, SkinSwitchesAtLumaOneHundredTen) {
  // 110 itself is light; one step darker is the dark skin.
  EXPECT_EQ(derive_custom_theme_palette(custom_theme_of({0x6E, 0x6E, 0x6E}, {0, 0, 0})).is_light, 1);
  EXPECT_EQ(derive_custom_theme_palette(custom_theme_of({0x6D, 0x6D, 0x6D}, {0, 0, 0})).is_light, 0);
}

TEST(ThemeDerivation, DarkSkinShadesMixesAndTexts) {
  const ThemePalette p = derive_custom_theme_palette(custom_theme_of({20, 30, 40}, {200, 100, 0}));
  EXPECT_EQ(p.deep_bg, theme_rgb(11, 21, 31));
  EXPECT_EQ(p.faint_bg, theme_rgb(17, 27, 37));
  EXPECT_EQ(p.panel_bg, theme_rgb(20, 30, 40));
  EXPECT_EQ(p.panel_bg_alt, theme_rgb(22, 32, 42));
  EXPECT_EQ(p.extreme_bg, theme_rgb(13, 23, 33));
  EXPECT_EQ(p.window_bg, theme_rgb(28, 38, 48));
  EXPECT_EQ(p.widget_bg, theme_rgb(33, 43, 53));
  EXPECT_EQ(p.widget_hover_bg, theme_rgb(51, 61, 71));
  EXPECT_EQ(p.widget_open_bg, theme_rgb(58, 68, 78));
  EXPECT_EQ(p.strong_shade, theme_rgb(88, 98, 108));
  EXPECT_EQ(p.raised_shade, theme_rgb(64, 74, 84));
  EXPECT_EQ(p.accent, theme_rgb(200, 100, 0));
  // 200 + (20 - 200) * 0.45 = 119, 100 + (30 - 100) * 0.45 = 68.5 -> 68, 0 + 40 * 0.45 = 18
  EXPECT_EQ(p.widget_active_bg, theme_rgb(119, 68, 18));
  // 200 + 55 * 0.45 = 224.75 -> 224, 100 + 155 * 0.45 = 169.75 -> 169, 255 * 0.45 = 114.75 -> 114
  EXPECT_EQ(p.accent_light, theme_rgb(224, 169, 114));
  EXPECT_EQ(p.text, theme_rgb(0xE1, 0xE5, 0xEC));
  EXPECT_EQ(p.text_weak, theme_rgb(0x8C, 0x94, 0xA0));
  EXPECT_EQ(p.icon, p.text);
  const ThemePalette dark = default_theme_palette();
  EXPECT_EQ(p.separator, dark.separator);
  EXPECT_EQ(p.tint_strong, dark.tint_strong);
  EXPECT_EQ(p.clear, Color32::transparent());
}

TEST(ThemeDerivation, LightSkinUsesItsOwnOffsetsAndTranslucents) {
  const ThemePalette p = derive_custom_theme_palette(custom_theme_of({200, 200, 200}, {24, 158, 196}));
  EXPECT_EQ(p.is_light, 1);
  EXPECT_EQ(p.deep_bg, theme_rgb(154, 154, 154));
  EXPECT_EQ(p.extreme_bg, theme_rgb(216, 216, 216));
  EXPECT_EQ(p.widget_open_bg, theme_rgb(144, 144, 144));
  // 24 + 176 * 0.35 = 85.6 -> 85
  EXPECT_EQ(p.widget_active_bg.r, 85);
  EXPECT_EQ(p.text, theme_rgb(0x1A, 0x24, 0x32));
  EXPECT_EQ(p.text_weak, theme_rgb(0x60, 0x70, 0x86));
  EXPECT_EQ(p.separator, Color32::from_rgba_unmultiplied(0, 0, 0, 38));
  EXPECT_EQ(p.tint_strong, Color32::from_rgba_unmultiplied(255, 255, 255, 200));
}

TEST(ThemeDerivation, ChannelsClampAtBothEnds) {
  const ThemePalette black = derive_custom_theme_palette(custom_theme_of({0, 0, 0}, {0, 0, 0}));
  EXPECT_EQ(black.deep_bg, theme_rgb(0, 0, 0));
  EXPECT_EQ(black.faint_bg, theme_rgb(0, 0, 0));
  EXPECT_EQ(black.extreme_bg, theme_rgb(0, 0, 0));
  const ThemePalette white = derive_custom_theme_palette(custom_theme_of({255, 255, 255}, {0, 0, 0}));
  EXPECT_EQ(white.extreme_bg, theme_rgb(255, 255, 255));
  EXPECT_EQ(white.window_bg, theme_rgb(255, 255, 255));
  EXPECT_EQ(white.panel_bg_alt, theme_rgb(255, 255, 255));
}

TEST(ThemeDerivation, TextOnAccentFollowsContrast) {
  struct Case {
    RgbColor accent;
    Color32 on_accent;
    Color32 accent_light;
  };
  const Case cases[] = {
      {{255, 255, 255}, theme_rgb(0x0A, 0x10, 0x16), theme_rgb(255, 255, 255)},
      {{0, 0, 0}, theme_rgb(0xF0, 0xF6, 0xFC), theme_rgb(114, 114, 114)},
      {{45, 226, 255}, theme_rgb(0x0A, 0x10, 0x16), theme_rgb(139, 239, 255)},
      {{30, 60, 160}, theme_rgb(0xF0, 0xF6, 0xFC), theme_rgb(131, 147, 202)},
  };
  for (const Case& c : cases) {
    const ThemePalette p = derive_custom_theme_palette(custom_theme_of({12, 12, 15}, c.accent));
    EXPECT_EQ(p.on_accent, c.on_accent) << int{c.accent.r} << "," << int{c.accent.g} << "," << int{c.accent.b};
    EXPECT_EQ(p.accent_light, c.accent_light);
  }
  EXPECT_NEAR(relative_luminance({0x0A, 0x10, 0x16}), 0.00493039f, 1e-6f);
  EXPECT_NEAR(relative_luminance({0xF0, 0xF6, 0xFC}), 0.91465092f, 1e-5f);
}

TEST(ThemeDerivation, GivenTextAndIconColours) {
  CustomTheme t = custom_theme_of({20, 20, 20}, {0, 0, 0});
  t.icon = RgbColor{1, 2, 3};
  ThemePalette p = derive_custom_theme_palette(t);
  EXPECT_EQ(p.icon, theme_rgb(1, 2, 3));
  EXPECT_EQ(p.text, theme_rgb(0xE1, 0xE5, 0xEC));  // the skin's default

  t.text = RgbColor{220, 120, 20};
  p = derive_custom_theme_palette(t);
  EXPECT_EQ(p.text, theme_rgb(220, 120, 20));
  // 220 + (20 - 220) * 0.45 = 130, 120 - 100 * 0.45 = 75, 20
  EXPECT_EQ(p.text_weak, theme_rgb(130, 75, 20));
  EXPECT_EQ(p.icon, theme_rgb(1, 2, 3));
}

TEST(ThemeOps, ToggleLeavesCustomThemeForTheOppositeBuiltin) {
  Context ctx;
  ThemeState state;
  apply_custom_theme(state, custom_theme_of({200, 200, 200}, {0, 0, 0}), &ctx);  // a light custom skin
  EXPECT_EQ(theme_palette(ctx), state.current_palette);

  toggle_light_dark_theme(state, &ctx);
  EXPECT_FALSE(state.active_custom_theme);
  EXPECT_EQ(state.current_palette, default_theme_palette());
  toggle_light_dark_theme(state, &ctx);
  // Back to the built-in palette of the custom skin's brightness, not to the custom theme.
  EXPECT_EQ(state.current_palette, light_theme_palette());
  EXPECT_EQ(theme_palette(ctx), light_theme_palette());
}

TEST(ThemeOps, AbsentCustomThemeKeepsTheBrightness) {
  ThemeState state;
  apply_builtin_theme(state, true, nullptr);
  apply_custom_theme(state, custom_theme_of({10, 10, 10}, {0, 0, 0}), nullptr);
  EXPECT_EQ(state.current_palette.is_light, 0);
  apply_custom_theme(state, std::nullopt, nullptr);
  EXPECT_EQ(state.current_palette, default_theme_palette());

  apply_builtin_theme(state, true, nullptr);
  apply_custom_theme(state, std::nullopt, nullptr);
  EXPECT_EQ(state.current_palette, light_theme_palette());
  // A built-in install leaves the active custom theme alone.
  state.active_custom_theme = custom_theme_of({1, 1, 1}, {2, 2, 2});
  apply_builtin_theme(state, false, nullptr);
  EXPECT_TRUE(state.active_custom_theme);
}

TEST(ThemeOps, CommandsPreviewSaveAndRevert) {
  settings::Settings saved;
  saved.custom_theme = custom_theme_of({30, 30, 30}, {255, 0, 0});
  ThemeState state;
  const CustomTheme preview = custom_theme_of({220, 220, 220}, {0, 0, 255});

  EXPECT_FALSE(run_theme_command(state, kCodePreviewCustomTheme, preview, saved, nullptr));
  EXPECT_EQ(state.active_custom_theme, preview);
  // An unsaved preview gives way to the saved theme.
  EXPECT_FALSE(run_theme_command(state, kCodeRevertCustomTheme, std::nullopt, saved, nullptr));
  EXPECT_EQ(state.active_custom_theme, saved.custom_theme);
  EXPECT_EQ(state.current_palette, derive_custom_theme_palette(*saved.custom_theme));

  EXPECT_TRUE(run_theme_command(state, kCodeSaveCustomTheme, preview, saved, nullptr));
  EXPECT_EQ(state.current_palette, derive_custom_theme_palette(preview));
  EXPECT_FALSE(run_theme_command(state, kCodeToggleTheme, std::nullopt, saved, nullptr));
  EXPECT_EQ(state.current_palette, default_theme_palette());
}

TEST(ThemeOps, CustomThemeSurvivesASettingsRoundTrip) {
  ThemeState before;
  CustomTheme custom = custom_theme_of({232, 226, 214}, {190, 60, 40});
  custom.text = RgbColor{40, 30, 20};
  apply_custom_theme(before, custom, nullptr);

  settings::Settings written;
  record_theme_in_settings(before, written);
  const Result<std::string> text = settings::encode_settings(written);
  ASSERT_TRUE(text.ok());
  const Result<settings::Settings> read = settings::read_settings_text(*text);
  ASSERT_TRUE(read.ok());

  Context ctx;
  ThemeState after;
  restore_theme_from_settings(after, *read, &ctx);
  EXPECT_EQ(after.active_custom_theme, custom);
  EXPECT_EQ(after.current_palette, before.current_palette);
  EXPECT_EQ(theme_palette(ctx), before.current_palette);

  // A plain light choice without a custom theme restores the light table.
  ThemeState light;
  apply_builtin_theme(light, true, nullptr);
  settings::Settings plain;
  record_theme_in_settings(light, plain);
  ThemeState restored;
  restore_theme_from_settings(restored, plain, nullptr);
  EXPECT_EQ(restored.current_palette, light_theme_palette());
  EXPECT_FALSE(restored.active_custom_theme);
}

}  // namespace
}  // namespace tamsel::ui
