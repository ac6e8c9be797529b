#include "ui/shell/status_bar.h"

#include <array>
#include <cmath>
#include <string_view>

#include "i18n/language.h"
#include "ui/shell/dock_commands.h"
#include "ui/widgets/helpers.h"

namespace tamsel::ui {

namespace {

constexpr commands::ToolId kStatusAirbrushTool = 3;
constexpr const char* kStatusChevron = "\uE13C";
constexpr const char* kStatusUpdateGlyph = "\uE036";

std::string status_glyph_text(std::string_view glyph, std::string_view text) {
  std::string s(glyph);
  s += "  ";
  s += text;
  return s;
}

void show_status_tool(Ui& ui, const StatusBarInputs& in, const ThemePalette& palette) {
  if (in.active_tool == kStatusAirbrushTool || in.tool_icon) {
    const Rect square = ui.allocate_exact_size({14.0f, 14.0f}, Sense::hover()).first;
    if (in.active_tool == kStatusAirbrushTool) {
      paint_card_dots_icon(palette, ui.painter(), square, false);
    } else {
      in.tool_icon(ui.painter(), square);
    }
    ui.label(in.tool_label);
    return;
  }
  ui.label(in.tool_glyph.empty() ? in.tool_label : status_glyph_text(in.tool_glyph, in.tool_label));
}

void show_status_readout_menu(Ui& ui, const StatusBarInputs& in) {
  ui.set_min_width(110.0f);
  struct Entry {
    settings::StatusReadout value;
    const char* key;
  };
  constexpr std::array<Entry, 3> entries{{{settings::StatusReadout::Dimensions, "shell.status.dimensions"},
                                          {settings::StatusReadout::Layer, "shell.status.layer"},
                                          {settings::StatusReadout::None, "shell.status.none"}}};
  for (const Entry& e : entries) {
    const bool current = e.value == in.readout;
    if (ui.selectable(e.key, current, i18n::translate(e.key)).clicked()) {
      if (!current && in.commands) {
        in.commands->push_back(make_index_command(kCodeSetStatusReadout, static_cast<std::uint8_t>(e.value)));
      }
      ui.close_menu();
    }
  }
}

void show_status_readout(Ui& ui, const StatusBarInputs& in) {
  const StatusReadoutText readout = status_readout_text(ui, in);
  const std::string label =
      readout.text.empty() ? std::string(kStatusChevron) : readout.text + "  " + kStatusChevron;
  const Response button = ui.button(kStatusReadoutButtonId, label);
  button.on_hover_text(readout.hover);
  const Id menu = button.id.with("menu");
  if (button.clicked()) {
    if (ui.ctx().is_popup_open(menu)) {
      ui.ctx().close_popup(menu);
    } else {
      ui.ctx().open_popup(menu);
    }
  }
  ui.popup(menu, [&](Ui& popup) { show_status_readout_menu(popup, in); });
}

void show_status_accent_label(Ui& ui, Color32 accent, std::string_view glyph, std::string_view key,
                              std::optional<std::string_view> hover) {
  paint_theme_vertical_separator(ui);
  const std::string text = status_glyph_text(glyph, i18n::translate(key));
  const Response r = ui.label(RichText(text).with_color(accent));
  if (hover) r.on_hover_text(*hover);
}

void show_status_navigation(Ui& ui, const StatusBarInputs& in) {
  if (!in.navigation || !in.navigation->measure || !in.navigation->draw || !in.commands) return;
  const Rect bar = ui.max_rect();
  const float centre = navigation_bar_centre(in.canvas_centre_x, bar.min.x, bar.max.x);
  const float budget = std::min(ui.available_width(), std::max(0.0f, 2.0f * (bar.max.x - centre)));
  const auto fit = fit_navigation_bar(budget, in.navigation->measure);
  if (!fit) return;
  float start = std::min(centre - fit->total_width / 2.0f, bar.max.x - fit->total_width);
  start = std::max(start, ui.cursor().x);
  const float gap = std::round((start - ui.cursor().x) * 32.0f) / 32.0f;
  if (gap > 0.0f) ui.add_space(gap);
  const float slider_width = ui.style().spacing.slider_width;
  in.navigation->draw(ui, fit->layout, in.view_zoom, in.view_rotation, *in.commands);
  ui.spacing_mut().slider_width = slider_width;
}

}  // namespace

StatusReadoutText status_readout_text(Ui& ui, const StatusBarInputs& in) {
  StatusReadoutText out;
  const std::string choose(i18n::translate("shell.status.choose_readout"));
  out.hover = choose;
  switch (in.readout) {
    case settings::StatusReadout::Dimensions: {
      const std::string w = std::to_string(in.canvas_width), h = std::to_string(in.canvas_height);
      const i18n::TranslationArg args[] = {{"width", w}, {"height", h}};
      out.text = status_glyph_text("\uED6E", i18n::translate_with_args("shell.status.dimensions_value", args));
      break;
    }
    case settings::StatusReadout::Layer: {
      const EllipsisResult name =
          elide_text_to_width(ui, in.active_layer_name, ui.style().font(TextStyle::body), 120.0f);
      const std::string count = std::to_string(in.layer_count);
      const i18n::TranslationArg args[] = {{"count", count}, {"name", name.text}};
      out.text = status_glyph_text("\uE464", i18n::translate_with_args("shell.status.layers_value", args));
      if (name.cut) {
        out.cut = true;
        out.hover = in.active_layer_name + "\n\n" + choose;
      }
      break;
    }
    case settings::StatusReadout::None:
      break;
  }
  return out;
}

bool show_status_pill_button(Color32 text_color, Color32 fill, Ui& ui, std::string_view salt, std::string label,
                             std::string_view hover) {
  paint_theme_vertical_separator(ui);
  ButtonOptions options;
  options.fill = fill;
  options.text_color = text_color;
  const Response r = ui.button(salt, label, options);
  r.on_hover_text(hover);
  return r.clicked();
}

void show_status_bar(Ui& ui, const StatusBarInputs& in) {
  const ThemePalette palette = theme_palette(ui.ctx());
  show_status_tool(ui, in, palette);
  paint_theme_vertical_separator(ui);
  show_status_readout(ui, in);

  if (in.artboard_switcher && in.commands) {
    paint_theme_vertical_separator(ui);
    in.artboard_switcher(ui, *in.commands);
  }
  if (in.export_running) {
    show_status_accent_label(ui, palette.accent, "\uEAF0", "shell.status.exporting", std::nullopt);
  } else if (in.save_running) {
    show_status_accent_label(ui, palette.accent, "\uE248", "shell.status.saving", std::nullopt);
  }
  if (in.soft_proof) {
    show_status_accent_label(ui, palette.accent, "\uE3DC", "shell.status.soft_proof",
                             i18n::translate("shell.status.soft_proof_tip"));
  }
  if (in.recovery_failure) {
    show_status_accent_label(ui, palette.accent, "\uE4E0", "shell.status.recovery_failed",
                             std::string_view(*in.recovery_failure));
  }
  if (in.notice) {
    paint_theme_vertical_separator(ui);
    const bool warning = (in.notice->weight & 1) != 0;
    const std::string text = status_glyph_text(warning ? "\uE4E0" : "\uE182", in.notice->title);
    const Response r = ui.label(RichText(text).with_color(warning ? palette.accent : palette.text_weak));
    if (in.notice->detail) r.on_hover_text(*in.notice->detail);
  }
  switch (in.update) {
    case UpdateState::checking:
    case UpdateState::downloading:
    case UpdateState::verifying:
      paint_theme_vertical_separator(ui);
      ui.label(RichText(status_glyph_text(kStatusUpdateGlyph, i18n::translate("shell.status.updating")))
                   .with_color(ui.visuals().text_color()));
      break;
    case UpdateState::available:
    case UpdateState::ready: {
      const bool ready = in.update == UpdateState::ready;
      const std::string label = status_glyph_text(
          kStatusUpdateGlyph, i18n::translate(ready ? "shell.status.update_ready" : "shell.status.update_available"));
      const std::string_view hover =
          i18n::translate(ready ? "shell.status.update_ready_tip" : "shell.status.update_available_tip");
      if (show_status_pill_button(palette.on_accent, palette.accent, ui, kStatusUpdatePillId, label, hover) &&
          in.commands) {
        in.commands->push_back(commands::AppCommand{kCodeOpenUpdateWindow, commands::NoPayload{}});
      }
      break;
    }
    case UpdateState::idle:
    case UpdateState::up_to_date:
    case UpdateState::failed:
      break;
  }
  show_status_navigation(ui, in);
}

std::optional<NavigationBarFit> fit_navigation_bar(float budget,
                                                   const std::function<float(const NavigationBarLayout&)>& measure) {
  constexpr std::array<NavigationBarLayout, 6> candidates{{
      {56.0f, true, true, true, true, true},
      {56.0f, true, true, true, true, false},
      {56.0f, true, true, false, true, false},
      {56.0f, true, false, false, true, false},
      {56.0f, true, false, false, false, false},
      {56.0f, false, false, false, false, false},
  }};
  for (const NavigationBarLayout& c : candidates) {
    const float width = measure(c);
    if (!(width <= budget)) continue;
    const float k = c.show_rotation ? 2.0f : 1.0f;
    NavigationBarFit fit{c, 0.0f};
    fit.layout.slider_width = std::clamp(56.0f + (budget - width) / k, 56.0f, 110.0f);
    fit.total_width = width + k * (fit.layout.slider_width - 56.0f);
    return fit;
  }
  return std::nullopt;
}

float navigation_bar_centre(float canvas_centre_x, float left, float right) {
  if (std::isfinite(canvas_centre_x) && canvas_centre_x > 0.0f) return canvas_centre_x;
  return (left + right) / 2.0f;
}

void show_status_bar_host(Ui& ui, const ThemePalette& palette, const StatusBarInputs& in) {
  const Rect area = ui.max_rect();
  ui.painter().line_segment({area.min.x, area.min.y + 0.5f}, {area.max.x, area.min.y + 0.5f},
                            Stroke{1.0f, palette.separator});
  ui.horizontal([&](Ui& row) { show_status_bar(row, in); });
}

}  // namespace tamsel::ui
