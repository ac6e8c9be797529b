#include "settings/gather.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "settings/settings_file.h"

namespace tamsel::settings {

const std::array<std::uint8_t, 256>& tolerance_percent_table() {
  static const std::array<std::uint8_t, 256> table = [] {
    constexpr std::uint8_t low[128] = {
        0,  4,  8,  11, 14, 16, 18, 21, 22, 24, 26, 28, 29, 30, 32, 33, 34, 35, 36, 38, 39, 40, 40, 41, 42, 43,
        44, 45, 46, 46, 47, 48, 48, 49, 50, 50, 51, 52, 52, 53, 53, 54, 55, 55, 56, 56, 57, 57, 58, 58, 59, 59,
        60, 60, 60, 61, 61, 62, 62, 63, 63, 63, 64, 64, 65, 65, 65, 66, 66, 66, 67, 67, 68, 68, 68, 69, 69, 69,
        70, 70, 70, 71, 71, 71, 71, 72, 72, 72, 73, 73, 73, 74, 74, 74, 74, 75, 75, 75, 76, 76, 76, 76, 77, 77,
        77, 77, 78, 78, 78, 79, 79, 79, 79, 80, 80, 80, 80, 81, 81, 81, 81, 82, 82, 82, 83, 83, 84, 85};
    std::array<std::uint8_t, 256> t{};
    for (int i = 0; i < 128; ++i) t[static_cast<std::size_t>(i)] = low[i];
    for (int i = 128; i < 255; ++i) t[static_cast<std::size_t>(i)] = 88;
    t[255] = 100;
    return t;
  }();
  return table;
}

float fill_tolerance_fraction(std::uint8_t percent) {
  const std::uint8_t target = percent >= 100 ? 100 : percent >= 88 ? 88 : percent;
  const auto& table = tolerance_percent_table();
  for (std::size_t level = 0; level < table.size(); ++level) {
    if (table[level] >= target) return static_cast<float>(level) / 255.0f;
  }
  return 1.0f;
}

std::string brush_folder_key(const std::string& name, const std::string& pack_name) {
  if (pack_name.empty()) return name;
  return pack_name + '\x1f' + name;
}

namespace {

std::uint32_t logical_size(double physical, double scale) {
  const double v = std::round(physical / scale);  // halves away from zero
  if (!(v > 0)) return 0;                         // also NaN
  if (v >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(v);
}

}  // namespace

void gather_dock_layouts(Settings& s, const SettingsSources& src) {
  s.dock_layout = write_dock_layout_text(src.main_dock);
  if (has_leaf_with_tab(src.left_dock)) {
    s.dock_layout_left = write_dock_layout_text(src.left_dock);
  } else {
    s.dock_layout_left.reset();
  }
  s.dock_layout_version = kDockLayoutVersion;
  s.left_dock_visible = src.left_dock_visible;
}

void gather_settings(Settings& s, SettingsSources& src) {
  s.window_width = logical_size(src.client_width_px, src.scale_factor);
  s.window_height = logical_size(src.client_height_px, src.scale_factor);
  s.window_size_is_logical = true;
  s.last_tool = src.active_tool_name;
  s.last_active_mode = src.workspace_mode_name;
  s.last_graphic_tool = src.last_vector_tool_name;
  s.last_color = src.main_color;

  const FillToolOptions& f = src.fill;
  FillSettings fill;
  fill.tolerance = fill_tolerance_fraction(f.tolerance_percent);
  fill.tolerance_units = f.tolerance_percent;
  fill.expand = f.expand;
  fill.close_gap = f.close_gap;
  fill.aa = f.aa;
  fill.sample = f.sample;
  fill.expand_mode = f.expand_mode;
  fill.soft_edge = f.soft_edge;
  fill.sample_all_layers = f.sample_all_layers;
  fill.contiguous = f.contiguous;
  fill.wall_canvas_edge = f.wall_canvas_edge;
  fill.gradient = f.gradient;
  s.fill = fill;

  const TextToolOptions& t = src.text;
  TextSettings text;
  if (t.font_index < src.font_families.size()) {
    text.family_name = src.font_families[t.font_index];
  } else if (t.requested_family) {
    text.family_name = *t.requested_family;
  }
  text.outline = t.outline;
  text.size_px = t.size_px;
  text.tracking = t.tracking;
  text.line_spacing = t.line_spacing;
  text.bold = t.bold;
  text.italic = t.italic;
  text.underline = t.underline;
  text.align = t.align;
  s.text = text;

  s.paint_brushes = src.paint_brushes;
  s.tool_brushes["Eraser"] = src.eraser;
  s.tool_brushes["Smudge"] = src.smudge;
  s.tool_brushes["Blur"] = src.blur;

  gather_dock_layouts(s, src);
  s.show_brush_cursor = src.show_brush_cursor;
  s.crosshair_in_brush_tip = src.crosshair_in_brush_tip;
  s.show_scrollbars = src.show_scrollbars;
  s.tool_strip_captions = src.tool_strip_captions;
  s.vector_rulers = src.vector_rulers;
  s.transparency_checker = src.transparency_checker;
  s.status_readout = src.status_readout;
  s.smart_guides = src.smart_guides;
  s.smart_shape = src.smart_shape;
  s.vector_snap = src.vector_snap;
  s.grid_on = src.grid_on;
  s.grid_spacing = src.grid_spacing;
  s.vector_snap_to_control_points = src.vector_snap_to_control_points;
  s.vector_magnet = src.vector_magnet;

  std::optional<PressureCurve> curve = set_pressure_curve(src.pressure_curve);
  if (!curve) {
    curve = PressureCurve::make_gamma(1.0f);
    src.pressure_curve = *curve;  // the application uses the repaired curve too
  }
  if (curve->kind == PressureCurve::Kind::Gamma) {
    s.pen_pressure_gamma = curve->gamma;
  } else {
    s.pen_pressure_gamma.reset();
  }
  s.pen_pressure_curve = *curve;
  s.pen_pressure_profiles = src.pressure_profiles;

  s.tool_layout = src.raster_tool_layout;
  s.vector_tool_layout = src.vector_tool_layout;
  s.vector_style_picker = src.style_picker;
  s.vector_tool_layout_version = kToolLayoutVersion;
  s.tool_layout_version = kToolLayoutVersion;
  s.theme = src.theme;
  s.custom_theme = src.custom_theme;
  s.shortcuts = src.shortcut_overrides;
  s.brush_user_folders = src.brush_user_folders;
  s.brush_folders.clear();
  for (const LibraryBrushKey& b : src.brush_library) {
    s.brush_folders.insert_or_assign(brush_folder_key(b.name, b.pack_name), b.folder);
  }
}

Status save_settings_from_app(bool settings_applied, Settings& settings, SettingsSources& sources) {
  // Before the loaded record is in place, a save would overwrite it with defaults.
  if (!settings_applied) return ok_status();
  gather_settings(settings, sources);
  return save_settings(settings);
}

std::optional<SettingsNotice> save_settings_or_notify(bool settings_applied, Settings& settings,
                                                      SettingsSources& sources) {
  Status r = save_settings_from_app(settings_applied, settings, sources);
  if (r) return std::nullopt;
  std::optional<std::string> note = settings_recovery_note(settings.recovery);
  if (!note) return std::nullopt;
  return SettingsNotice{"Settings recovery could not be saved", r.error().message + "\n\n" + *note};
}

FillToolOptions fill_options_from_settings(const FillSettings& f) {
  FillToolOptions o;
  if (f.tolerance_units) {
    o.tolerance_percent = std::min<std::uint8_t>(*f.tolerance_units, 100);
  } else {
    const float t = std::isnan(f.tolerance) ? 0.0f : std::clamp(f.tolerance, 0.0f, 1.0f);
    const auto level = std::min(255, static_cast<int>(t * 255.0f));
    o.tolerance_percent = tolerance_percent_table()[static_cast<std::size_t>(level)];
  }
  o.expand = std::clamp(f.expand, -20, 20);
  o.close_gap = std::min<std::uint32_t>(f.close_gap, 16);
  o.aa = std::min<std::uint8_t>(f.aa, 3);
  o.sample = f.sample < 3 ? 1 : f.sample < 5 ? 3 : 5;
  o.expand_mode = std::min<std::uint8_t>(f.expand_mode, 2);
  o.soft_edge = f.soft_edge.value_or(false);
  o.sample_all_layers = f.sample_all_layers;
  o.contiguous = f.contiguous;
  o.wall_canvas_edge = f.wall_canvas_edge;
  o.gradient = f.gradient;
  return o;
}

namespace {
// NaN passes a clamp unchanged in C++; tools get the range's lower end instead.
float clamp_or_low(float v, float lo, float hi) { return std::isnan(v) ? lo : std::clamp(v, lo, hi); }
}  // namespace

TextToolOptions text_options_from_settings(const TextSettings& t) {
  TextToolOptions o;
  o.bold = t.bold;
  o.italic = t.italic;
  o.underline = t.underline;
  o.align = t.align >= 4 ? 0 : t.align;
  o.size_px = clamp_or_low(t.size_px, 4.0f, 1024.0f);
  o.tracking = clamp_or_low(t.tracking, -20.0f, 80.0f);
  o.line_spacing = clamp_or_low(t.line_spacing, 0.5f, 3.0f);
  if (t.outline) o.outline = TextOutline{t.outline->color, clamp_or_low(t.outline->width, 0.5f, 128.0f)};
  if (!t.family_name.empty()) o.requested_family = t.family_name;
  return o;
}

ToolBrush limit_tool_brush(const ToolBrush& b) {
  ToolBrush o;
  o.size = clamp_or_low(b.size, 1.0f, 2000.0f);
  o.hardness = clamp_or_low(b.hardness, 0.0f, 1.0f);
  o.flow = clamp_or_low(b.flow, 0.0f, 1.0f);
  o.stabilization = clamp_or_low(b.stabilization, 0.0f, 0.95f);
  o.auto_spacing = b.auto_spacing;
  o.auto_spacing_coefficient =
      std::isfinite(b.auto_spacing_coefficient) ? std::clamp(b.auto_spacing_coefficient, 0.25f, 2.0f) : 1.0f;
  o.tail_aggressiveness = std::isfinite(b.tail_aggressiveness) ? std::clamp(b.tail_aggressiveness, 0.0f, 1.0f) : 0.0f;
  return o;
}

PressureCurve startup_pressure_curve(const Settings& settings) {
  if (settings.pen_pressure_curve) {
    if (auto c = set_pressure_curve(*settings.pen_pressure_curve)) return *c;
  }
  if (settings.pen_pressure_gamma) {
    if (auto c = set_pressure_curve(PressureCurve::make_gamma(*settings.pen_pressure_gamma))) return *c;
  }
  return PressureCurve::make_gamma(1.0f);
}

}  // namespace tamsel::settings
