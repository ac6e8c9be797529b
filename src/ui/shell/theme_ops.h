#pragma once
// The three ways a palette comes into force: a built-in palette (dark or
// light), the light/dark toggle (command 600), and a palette derived from the
// user's custom theme (commands 307, 308 and 309, and start-up). Each stores
// the palette in the caller's theme state and, when a GUI context is given,
// installs it into the context's style.
//
// Thread use: UI thread only (command execution, the per-frame update, start-up).

#include <cstdint>
#include <optional>

#include "settings/settings.h"
#include "ui/context.h"
#include "ui/widgets/theme.h"

namespace tamsel::ui {

// The palette in force and the custom theme behind it (absent while a
// built-in palette is in force).
struct ThemeState {
  ThemePalette current_palette = default_theme_palette();
  std::optional<settings::CustomTheme> active_custom_theme;
};

// The palette a custom theme derives: its skin (dark when the base's luma is
// below 110), base shades, accent mixes, the text on the accent by contrast,
// and the text, weak text and icon colours.
ThemePalette derive_custom_theme_palette(const settings::CustomTheme& theme);

// Relative luminance of an sRGB colour (0 black .. 1 white) and the contrast
// ratio of two luminances, (lighter + 0.05) / (darker + 0.05).
float relative_luminance(settings::RgbColor color);
float contrast_ratio(float luminance_a, float luminance_b);

// Installs the built-in light or dark palette; the custom theme is kept.
void apply_builtin_theme(ThemeState& state, bool is_light, Context* gui);
// Drops any custom theme and installs the built-in palette opposite in
// brightness to the one in force.
void toggle_light_dark_theme(ThemeState& state, Context* gui);
// Makes `theme` the active custom theme; absent returns to the built-in
// palette of the current brightness.
void apply_custom_theme(ThemeState& state, const std::optional<settings::CustomTheme>& theme, Context* gui);

inline constexpr std::uint16_t kCodePreviewCustomTheme = 307;
inline constexpr std::uint16_t kCodeSaveCustomTheme = 308;
inline constexpr std::uint16_t kCodeRevertCustomTheme = 309;
inline constexpr std::uint16_t kCodeToggleTheme = 600;

// Runs one of the theme commands: 307 previews the payload, 308 applies it
// and asks for the settings to be saved, 309 returns to the custom theme saved
// in `saved`, 600 toggles. Returns true when the caller must save the settings
// now (308 only); other codes change nothing.
bool run_theme_command(ThemeState& state, std::uint16_t code, const std::optional<settings::CustomTheme>& payload,
                       const settings::Settings& saved, Context* gui);

// Start-up: the stored light/dark choice, then the stored custom theme over it.
void restore_theme_from_settings(ThemeState& state, const settings::Settings& saved, Context* gui);
// What a save of the settings records: the brightness in force as the
// light/dark choice and the active custom theme.
void record_theme_in_settings(const ThemeState& state, settings::Settings& out);

}  // namespace tamsel::ui
