#include "ui/style.h"

namespace tamsel::ui {

FontId Style::font(TextStyle s) const {
  auto it = text_styles.find(s);
  if (it != text_styles.end()) return it->second;
  return s == TextStyle::monospace ? FontId::monospace(12.0f) : FontId::proportional(12.5f);
}

namespace {

Style base_style() {
  Style s;
  s.text_styles = {
      {TextStyle::small, FontId::proportional(9.0f)},    {TextStyle::body, FontId::proportional(12.5f)},
      {TextStyle::button, FontId::proportional(12.5f)},  {TextStyle::heading, FontId::proportional(18.0f)},
      {TextStyle::monospace, FontId::monospace(12.0f)},
  };
  return s;
}

WidgetVisuals visuals_of(Color32 bg, Color32 weak_bg, Stroke bg_stroke, Stroke fg, float expansion) {
  return {bg, weak_bg, bg_stroke, CornerRadius::same(2), fg, expansion};
}

}  // namespace

Style default_dark_style() {
  Style s = base_style();
  Visuals& v = s.visuals;
  v.dark_mode = true;
  v.widgets.noninteractive = visuals_of(Color32::from_rgb(27, 27, 27), Color32::from_rgb(27, 27, 27),
                                        {1.0f, Color32::from_rgb(60, 60, 60)}, {1.0f, Color32::from_rgb(140, 140, 140)}, 0);
  v.widgets.inactive = visuals_of(Color32::from_rgb(60, 60, 60), Color32::from_rgb(60, 60, 60), {},
                                  {1.0f, Color32::from_rgb(180, 180, 180)}, 0);
  v.widgets.hovered = visuals_of(Color32::from_rgb(70, 70, 70), Color32::from_rgb(70, 70, 70),
                                 {1.0f, Color32::from_rgb(150, 150, 150)}, {1.5f, Color32::from_rgb(240, 240, 240)}, 1);
  v.widgets.active = visuals_of(Color32::from_rgb(55, 55, 55), Color32::from_rgb(55, 55, 55),
                                {1.0f, Color32::white()}, {2.0f, Color32::white()}, 1);
  v.widgets.open = visuals_of(Color32::from_rgb(45, 45, 45), Color32::from_rgb(27, 27, 27),
                              {1.0f, Color32::from_rgb(60, 60, 60)}, {1.0f, Color32::from_rgb(210, 210, 210)}, 0);
  v.selection = {Color32::from_rgb(0, 92, 128), {1.0f, Color32::from_rgb(192, 222, 255)}};
  v.hyperlink_color = Color32::from_rgb(90, 170, 255);
  v.faint_bg_color = Color32::from_rgb(5, 5, 5);
  v.extreme_bg_color = Color32::from_rgb(10, 10, 10);
  v.code_bg_color = Color32::from_rgb(64, 64, 64);
  v.warn_fg_color = Color32::from_rgb(255, 143, 0);
  v.error_fg_color = Color32::from_rgb(255, 0, 0);
  v.window_fill = Color32::from_rgb(27, 27, 27);
  v.window_stroke = {1.0f, Color32::from_rgb(60, 60, 60)};
  v.window_corner_radius = CornerRadius::same(6);
  v.menu_corner_radius = CornerRadius::same(6);
  v.window_shadow = {{10, 20}, 15, 0, Color32::from_rgba_premultiplied(0, 0, 0, 96)};
  v.popup_shadow = {{6, 10}, 8, 0, Color32::from_rgba_premultiplied(0, 0, 0, 96)};
  v.panel_fill = Color32::from_rgb(27, 27, 27);
  v.text_cursor.stroke = {2.0f, Color32::from_rgb(192, 222, 255)};
  return s;
}

Style default_light_style() {
  Style s = base_style();
  Visuals& v = s.visuals;
  v.dark_mode = false;
  v.widgets.noninteractive = visuals_of(Color32::from_rgb(248, 248, 248), Color32::from_rgb(248, 248, 248),
                                        {1.0f, Color32::from_rgb(190, 190, 190)}, {1.0f, Color32::from_rgb(80, 80, 80)}, 0);
  v.widgets.inactive = visuals_of(Color32::from_rgb(230, 230, 230), Color32::from_rgb(230, 230, 230), {},
                                  {1.0f, Color32::from_rgb(60, 60, 60)}, 0);
  v.widgets.hovered = visuals_of(Color32::from_rgb(220, 220, 220), Color32::from_rgb(220, 220, 220),
                                 {1.0f, Color32::from_rgb(105, 105, 105)}, {1.5f, Color32::black()}, 1);
  v.widgets.active = visuals_of(Color32::from_rgb(165, 165, 165), Color32::from_rgb(165, 165, 165),
                                {1.0f, Color32::black()}, {2.0f, Color32::black()}, 1);
  v.widgets.open = visuals_of(Color32::from_rgb(220, 220, 220), Color32::from_rgb(220, 220, 220),
                              {1.0f, Color32::from_rgb(160, 160, 160)}, {1.0f, Color32::black()}, 0);
  v.selection = {Color32::from_rgb(144, 209, 255), {1.0f, Color32::from_rgb(0, 83, 125)}};
  v.hyperlink_color = Color32::from_rgb(0, 155, 255);
  v.faint_bg_color = Color32::from_rgb(245, 245, 245);
  v.extreme_bg_color = Color32::from_rgb(255, 255, 255);
  v.code_bg_color = Color32::from_rgb(230, 230, 230);
  v.warn_fg_color = Color32::from_rgb(255, 100, 0);
  v.error_fg_color = Color32::from_rgb(255, 0, 0);
  v.window_fill = Color32::from_rgb(248, 248, 248);
  v.window_stroke = {1.0f, Color32::from_rgb(190, 190, 190)};
  v.window_corner_radius = CornerRadius::same(6);
  v.menu_corner_radius = CornerRadius::same(6);
  v.window_shadow = {{10, 20}, 15, 0, Color32::from_rgba_premultiplied(0, 0, 0, 25)};
  v.popup_shadow = {{6, 10}, 8, 0, Color32::from_rgba_premultiplied(0, 0, 0, 25)};
  v.panel_fill = Color32::from_rgb(248, 248, 248);
  v.text_cursor.stroke = {2.0f, Color32::from_rgb(0, 83, 125)};
  return s;
}

}  // namespace tamsel::ui
