#include "ui/shell/strip_small_bodies.h"

#include <algorithm>

namespace tamsel::ui::shell {

void show_objects_by_layer(Ui& ui, const ObjectsByLayerInput& input, const LayerObjectRows& rows,
                           std::vector<commands::AppCommand>& out) {
  std::vector<std::uint64_t> handled;
  for (const std::uint64_t key : input.object_layer_keys) {
    if (std::find(handled.begin(), handled.end(), key) != handled.end()) continue;
    handled.push_back(key);
    ui.push_id(key, [&](Ui& section) {
      const auto layer = std::find_if(input.layers.begin(), input.layers.end(),
                                      [key](const GraphicLayerEntry& l) { return l.layer_key == key; });
      if (layer != input.layers.end()) {
        if (section.button("layer_header", layer->name).on_hover_text(kActivateGraphicLayerHover).clicked()) {
          out.push_back({kCodeSelectLayer, static_cast<std::int64_t>(layer->layer_index)});
        }
        if (!layer->editable) section.label(RichText(kGraphicLayerLockedNote).weak_text());
      }
      if (rows) rows(section, key, input.search, 0.0f, out);
    });
  }
}

Color32 accent_hover_tint(Color32 tint) {
  const auto lift = [](std::uint8_t c) { return static_cast<std::uint8_t>(c >= 240 ? 255 : c + 16); };
  return Color32::from_rgb(lift(tint.r), lift(tint.g), lift(tint.b));
}

Response accent_checkbox(Ui& ui, std::string_view salt, bool& checked, Color32 tint, std::string_view label) {
  return accent_checkbox(ui, salt, checked, tint, RichText(label));
}

Response accent_checkbox(Ui& ui, std::string_view salt, bool& checked, Color32 tint, const RichText& label) {
  Response box;
  ui.scope([&](Ui& inner) {
    if (checked) {
      WidgetStates& w = inner.style_mut().visuals.widgets;
      w.inactive.bg_fill = w.inactive.weak_bg_fill = tint;
      w.hovered.bg_fill = w.hovered.weak_bg_fill = accent_hover_tint(tint);
    }
    box = inner.checkbox(salt, checked, label);
  });
  return box;
}

namespace {
void show_comic_color_menu_body(Ui& ui, std::string_view salt, std::uint16_t code, std::array<std::uint8_t, 3> rgb,
                                std::vector<commands::AppCommand>& out) {
  if (ui.color_button(salt, rgb).changed()) {
    out.push_back({code, commands::ColorPayload{std::array<std::uint8_t, 4>{rgb[0], rgb[1], rgb[2], 255}}});
  }
}
}  // namespace

void show_border_color_menu_body(Ui& ui, std::array<std::uint8_t, 3> current, std::vector<commands::AppCommand>& out) {
  show_comic_color_menu_body(ui, "comic_border_color", kCodeComicBorderColor, current, out);
}

void show_fill_color_menu_body(Ui& ui, std::array<std::uint8_t, 3> current, std::vector<commands::AppCommand>& out) {
  show_comic_color_menu_body(ui, "comic_fill_color", kCodeComicFillColor, current, out);
}

Response show_swatch_row(Ui& ui, const std::function<void(Ui&)>& grid) { return ui.horizontal(grid); }

void show_indexed_rows(Ui& ui, std::size_t count, const std::function<void(Ui&, std::size_t)>& row) {
  for (std::size_t i = 0; i < count; ++i) {
    ui.push_id(static_cast<std::uint64_t>(i), [&](Ui& scoped) { scoped.scope([&](Ui& area) { row(area, i); }); });
  }
}

}  // namespace tamsel::ui::shell
