#pragma once
// The theme palette: the 21 colours (premultiplied sRGB) and the light-skin flag
// that every panel, painter and widget of the program takes its colours from,
// and its installation into a GUI context's style.
//
// Thread use: UI thread only (the owner of the Context).

#include <array>
#include <cstdint>

#include "ui/color.h"
#include "ui/context.h"

namespace tamsel::ui {

struct ThemePalette {
  Color32 deep_bg;           // deepest background; the frame's clear colour
  Color32 faint_bg;          // the toolkit's faint background
  Color32 panel_bg;          // panel background; a custom theme's base colour
  Color32 panel_bg_alt;      // second panel shade
  Color32 extreme_bg;        // the toolkit's extreme and code background
  Color32 window_bg;         // window fill
  Color32 widget_bg;         // widget at rest
  Color32 widget_hover_bg;   // hovered widget
  Color32 widget_active_bg;  // pressed widget
  Color32 widget_open_bg;    // widget in the open state
  Color32 strong_shade;      // stronger contrast against the panels
  Color32 raised_shade;      // raised surfaces
  Color32 accent;            // selection, hyperlinks, a dialog's primary button
  Color32 accent_light;
  Color32 on_accent;         // text and icons drawn on the accent
  Color32 separator;         // translucent lines: separators, window outlines
  Color32 tint_strong;       // stronger translucent tint
  Color32 clear;             // fully transparent
  Color32 text;
  Color32 text_weak;
  Color32 icon;              // icons at rest
  std::uint8_t is_light = 0;

  friend bool operator==(const ThemePalette&, const ThemePalette&) = default;
};

// Where apply_theme_palette_to_style keeps its copy in the context's temporary memory.
inline constexpr Id kThemePaletteMemoryId = Id::from_name("tamsel.theme.palette");

// The built-in dark palette, used whenever none was installed.
ThemePalette default_theme_palette();
// The built-in light palette.
ThemePalette light_theme_palette();
// The palette installed in `ctx`, or the dark default.
ThemePalette theme_palette(Context& ctx);
// Installs the palette: theme preference, widget visuals, text sizes, spacing
// and scroll bars of the context's style, and a copy in its temporary memory.
void apply_theme_palette_to_style(const ThemePalette& palette, Context& ctx);

// `deep_bg` in linear light: the clear colour of the frame's render pass.
std::array<float, 3> backdrop_clear_color(const ThemePalette& palette);

struct CanvasBackdropTints {
  float first[3] = {0, 0, 0};
  float second[3] = {0, 0, 0};
  std::uint64_t reserved[2] = {0, 0};  // always zero
};
static_assert(sizeof(CanvasBackdropTints) == 40);

// For a light palette both tints are `deep_bg` in linear light; black for a dark one.
CanvasBackdropTints canvas_backdrop_tints(const ThemePalette& palette);

}  // namespace tamsel::ui
