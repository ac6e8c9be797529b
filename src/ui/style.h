#pragma once
// The look of the UI toolkit: fonts by size and family, text styles, strokes,
// corner radii, the per-state widget visuals, spacing and scroll bars. A
// `Context` keeps one `Style` for the dark and one for the light preference;
// the theme code of the program fills them (nothing here knows the palette).

#include <cstdint>
#include <map>
#include <string>

#include "ui/color.h"
#include "ui/geometry.h"

namespace tamsel::ui {

// A font family: the proportional UI family, the monospace family, or a named
// family such as "semibold" (see fonts.h).
struct FontFamily {
  enum class Kind : std::uint8_t { proportional, monospace, named };
  Kind kind = Kind::proportional;
  std::string name;  // only for Kind::named

  static FontFamily proportional() { return {Kind::proportional, {}}; }
  static FontFamily monospace() { return {Kind::monospace, {}}; }
  static FontFamily named(std::string n) { return {Kind::named, std::move(n)}; }
  friend bool operator==(const FontFamily&, const FontFamily&) = default;
  friend auto operator<=>(const FontFamily&, const FontFamily&) = default;
};

// A font: a size in points and a family.
struct FontId {
  float size = 12.5f;
  FontFamily family;

  static FontId proportional(float size) { return {size, FontFamily::proportional()}; }
  static FontId monospace(float size) { return {size, FontFamily::monospace()}; }
  friend bool operator==(const FontId&, const FontId&) = default;
};

enum class TextStyle : std::uint8_t { small, body, button, heading, monospace };

struct Stroke {
  float width = 0.0f;
  Color32 color;
  friend bool operator==(const Stroke&, const Stroke&) = default;
};

// Radii of the four corners in points (0..255 each).
struct CornerRadius {
  std::uint8_t nw = 0;
  std::uint8_t ne = 0;
  std::uint8_t sw = 0;
  std::uint8_t se = 0;

  static constexpr CornerRadius same(std::uint8_t r) { return {r, r, r, r}; }
  friend bool operator==(const CornerRadius&, const CornerRadius&) = default;
};

struct Margin {
  float left = 0.0f;
  float right = 0.0f;
  float top = 0.0f;
  float bottom = 0.0f;
  static constexpr Margin same(float m) { return {m, m, m, m}; }
  friend bool operator==(const Margin&, const Margin&) = default;
};

struct Shadow {
  Vec2 offset;
  float blur = 0.0f;
  float spread = 0.0f;
  Color32 color;
  friend bool operator==(const Shadow&, const Shadow&) = default;
};

// How a widget in one interaction state is drawn.
struct WidgetVisuals {
  Color32 bg_fill;       // fill of frames (buttons, fields, tracks)
  Color32 weak_bg_fill;  // fill of lighter elements (selectable rows at rest, menu buttons)
  Stroke bg_stroke;      // outline of the frame
  CornerRadius corner_radius;
  Stroke fg_stroke;      // text and marks drawn on the widget
  float expansion = 0.0f;  // how far the frame grows beyond the widget's rectangle
  friend bool operator==(const WidgetVisuals&, const WidgetVisuals&) = default;
};

struct WidgetStates {
  WidgetVisuals noninteractive;  // labels, separators, panels
  WidgetVisuals inactive;        // interactive, at rest
  WidgetVisuals hovered;
  WidgetVisuals active;  // pressed or dragged
  WidgetVisuals open;    // a combo box or menu whose popup is open
  friend bool operator==(const WidgetStates&, const WidgetStates&) = default;
};

struct Selection {
  Color32 bg_fill;
  Stroke stroke;
  friend bool operator==(const Selection&, const Selection&) = default;
};

struct TextCursorStyle {
  Stroke stroke{2.0f, Color32::from_rgb(192, 222, 255)};
  bool blink = true;
  float on_duration = 0.5f;
  float off_duration = 0.5f;
  bool preview = false;
  friend bool operator==(const TextCursorStyle&, const TextCursorStyle&) = default;
};

struct Visuals {
  bool dark_mode = true;
  bool has_override_text_color = false;
  Color32 override_text_color;
  WidgetStates widgets;
  Selection selection;
  Color32 hyperlink_color;
  Color32 faint_bg_color;
  Color32 extreme_bg_color;
  Color32 code_bg_color;
  Color32 warn_fg_color;
  Color32 error_fg_color;
  Color32 window_fill;
  Stroke window_stroke;
  CornerRadius window_corner_radius;
  CornerRadius menu_corner_radius;
  Shadow window_shadow;
  Shadow popup_shadow;
  Color32 panel_fill;
  TextCursorStyle text_cursor;
  float weak_text_alpha = 0.6f;     // weak text = normal text at this opacity
  float disabled_alpha = 0.5f;      // a disabled widget is drawn at this opacity
  float resize_corner_size = 12.0f;
  float clip_rect_margin = 3.0f;
  float handle_aspect_ratio = 1.0f;  // slider handle: a rectangle this wide per unit of height
  bool handle_is_rect = true;        // false: round handles
  bool slider_trailing_fill = true;  // sliders fill the track behind the handle

  // The colour of ordinary text.
  Color32 text_color() const {
    return has_override_text_color ? override_text_color : widgets.noninteractive.fg_stroke.color;
  }
  friend bool operator==(const Visuals&, const Visuals&) = default;
};

struct ScrollStyle {
  bool floating = true;
  float bar_width = 10.0f;
  float handle_min_length = 12.0f;
  float bar_inner_margin = 4.0f;
  float bar_outer_margin = 0.0f;
  float floating_width = 6.0f;
  float floating_allocated_width = 0.0f;
  bool foreground_color = true;
  float dormant_background_opacity = 0.0f;
  float active_background_opacity = 0.0f;
  float interact_background_opacity = 0.0f;
  float dormant_handle_opacity = 0.32f;
  float active_handle_opacity = 0.48f;
  float interact_handle_opacity = 0.7f;
  friend bool operator==(const ScrollStyle&, const ScrollStyle&) = default;
};

struct Spacing {
  Vec2 item_spacing{8.0f, 3.0f};
  Vec2 button_padding{4.0f, 1.0f};
  Vec2 interact_size{40.0f, 18.0f};  // minimum size of an interactive widget; y is the row height
  Margin window_margin = Margin::same(6.0f);
  Margin menu_margin = Margin::same(6.0f);
  float indent = 18.0f;
  float slider_width = 100.0f;
  float text_edit_width = 280.0f;
  float combo_width = 100.0f;
  ScrollStyle scroll;
  friend bool operator==(const Spacing&, const Spacing&) = default;
};

struct Style {
  // Font of each text style; the monospace style is the monospace family.
  std::map<TextStyle, FontId> text_styles;
  Visuals visuals;
  Spacing spacing;

  FontId font(TextStyle s) const;
  friend bool operator==(const Style&, const Style&) = default;
};

enum class ThemePreference : std::uint8_t { dark, light };

// The toolkit's standard styles, before any theme changes them.
Style default_dark_style();
Style default_light_style();

}  // namespace tamsel::ui
