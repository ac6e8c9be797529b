#include <gtest/gtest.h>

#include <cmath>

#include "ui/widgets/theme.h"

namespace tamsel::ui {
namespace {

float srgb_to_linear(float c) {
  const float v = c / 255.0f;
  return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

TEST(ThemeTest, NothingInstalledGivesTheDarkDefaultWithItsPremultipliedTranslucents) {
  Context ctx;
  const ThemePalette p = theme_palette(ctx);
  EXPECT_EQ(p, default_theme_palette());
  EXPECT_EQ(p.separator, (Color32{80, 85, 95, 40}));
  EXPECT_EQ(p.tint_strong, (Color32{109, 113, 122, 60}));
  EXPECT_EQ(p.is_light, 0);
  const ThemePalette light = light_theme_palette();
  EXPECT_EQ(light.separator, (Color32{0, 0, 0, 38}));
  EXPECT_EQ(light.tint_strong, (Color32{229, 229, 229, 200}));

  // A value of another type under the palette's id counts as absent.
  ctx.memory().insert(kThemePaletteMemoryId, 42);
  EXPECT_EQ(theme_palette(ctx), default_theme_palette());
}

TEST(ThemeTest, InstallingLightThenDarkSetsPreferenceStyleAndBackdrops) {
  Context ctx;
  apply_theme_palette_to_style(light_theme_palette(), ctx);
  EXPECT_EQ(ctx.theme(), ThemePreference::light);
  EXPECT_EQ(theme_palette(ctx), light_theme_palette());
  const Visuals& v = ctx.style().visuals;
  EXPECT_EQ(v.warn_fg_color, Color32::from_rgb(255, 100, 0));
  EXPECT_EQ(v.window_shadow.color.a, 55);
  EXPECT_EQ(v.popup_shadow.offset, (Vec2{0.0f, 8.0f}));
  EXPECT_FALSE(v.dark_mode);
  const CanvasBackdropTints light_tints = canvas_backdrop_tints(light_theme_palette());
  const float expect[3] = {srgb_to_linear(208), srgb_to_linear(212), srgb_to_linear(220)};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(light_tints.first[i], expect[i], 1e-6);
    EXPECT_NEAR(light_tints.second[i], expect[i], 1e-6);
  }
  EXPECT_EQ(light_tints.reserved[0] | light_tints.reserved[1], 0u);

  apply_theme_palette_to_style(default_theme_palette(), ctx);
  EXPECT_EQ(ctx.theme(), ThemePreference::dark);
  EXPECT_EQ(ctx.style().visuals.warn_fg_color, Color32::from_rgb(255, 143, 0));
  EXPECT_EQ(ctx.style().visuals.window_shadow.color.a, 130);
  const CanvasBackdropTints dark_tints = canvas_backdrop_tints(default_theme_palette());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(dark_tints.first[i] + dark_tints.second[i], 0.0f);
  const auto clear = backdrop_clear_color(default_theme_palette());
  EXPECT_NEAR(clear[0], srgb_to_linear(5), 1e-7);
  EXPECT_NEAR(clear[2], srgb_to_linear(6), 1e-7);
}

TEST(ThemeTest, StyleFollowsThePaletteAndInstallingTwiceChangesNothing) {
  Context ctx;
  const ThemePalette p = default_theme_palette();
  apply_theme_palette_to_style(p, ctx);
  const Style once = ctx.style();
  apply_theme_palette_to_style(p, ctx);
  EXPECT_TRUE(ctx.style() == once);

  const WidgetStates& w = once.visuals.widgets;
  // Non-interactive widgets draw neither background nor outline.
  EXPECT_EQ(w.noninteractive.bg_fill.a, 0);
  EXPECT_EQ(w.noninteractive.bg_stroke.width, 0.0f);
  EXPECT_EQ(w.inactive.bg_fill, p.widget_bg);
  EXPECT_EQ(w.hovered.fg_stroke, (Stroke{1.2f, p.text}));
  EXPECT_EQ(w.active.fg_stroke, (Stroke{1.4f, p.text}));
  EXPECT_EQ(w.open.weak_bg_fill, p.widget_open_bg);
  EXPECT_EQ(w.active.corner_radius, CornerRadius::same(4));
  EXPECT_EQ(once.visuals.selection.bg_fill, p.accent);
  EXPECT_EQ(once.visuals.window_stroke, (Stroke{1.0f, p.separator}));
  EXPECT_EQ(once.font(TextStyle::heading).size, 17.0f);
  EXPECT_EQ(once.font(TextStyle::small).size, 11.0f);
  EXPECT_EQ(once.spacing.interact_size.y, 22.0f);
  EXPECT_EQ(once.spacing.slider_width, 180.0f);
  EXPECT_EQ(once.spacing.item_spacing, (Vec2{8.0f, 6.0f}));
  EXPECT_EQ(once.spacing.scroll.interact_handle_opacity, 0.7f);
  EXPECT_EQ(once.font(TextStyle::monospace), default_dark_style().font(TextStyle::monospace))
      << "the monospace size is not touched";
}

}  // namespace
}  // namespace tamsel::ui
