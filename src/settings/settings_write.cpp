// Writing the settings document. The layout is fixed, so the emitter is our
// own: the record becomes a small ordered value tree, which is then printed with
// the plain values of each table first and its tables and arrays of tables
// after them, in record order; arrays of two or more elements take one line per
// element with a trailing comma.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "settings/settings_codec.h"

namespace tamsel::settings {

namespace {

struct EncodeFailure {
  std::string message;
};

struct TomlValue;
using TomlTable = std::vector<std::pair<std::string, TomlValue>>;
using TomlArray = std::vector<TomlValue>;

struct FloatValue {
  double v;
};

struct TomlValue {
  std::variant<bool, std::int64_t, FloatValue, std::string, TomlArray, TomlTable> v;
};

bool is_table(const TomlValue& v) { return std::holds_alternative<TomlTable>(v.v); }

bool is_array_of_tables(const TomlValue& v) {
  const auto* a = std::get_if<TomlArray>(&v.v);
  return a && !a->empty() && std::all_of(a->begin(), a->end(), is_table);
}

// ---- value builders ----

TomlValue b(bool x) { return {x}; }
TomlValue i64(std::int64_t x) { return {x}; }
TomlValue u64(std::uint64_t x) {
  if (x > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    throw EncodeFailure{"u64 value " + std::to_string(x) + " is out of range for a TOML integer"};
  }
  return {static_cast<std::int64_t>(x)};
}
TomlValue f32(float x) { return {FloatValue{static_cast<double>(x)}}; }
TomlValue str(const std::string& s) {
  if (!is_valid_utf8(s)) throw EncodeFailure{"text contains invalid UTF-8 characters"};
  return {s};
}
TomlValue path(const std::filesystem::path& p) {
  if (!is_valid_utf8(p.native())) throw EncodeFailure{"path contains invalid UTF-8 characters"};
  return {p.native()};
}
TomlValue color(const RgbColor& c) { return {TomlArray{i64(c.r), i64(c.g), i64(c.b)}}; }

template <class T, class F>
TomlValue list(const std::vector<T>& items, F&& one) {
  TomlArray a;
  a.reserve(items.size());
  for (const T& x : items) a.push_back(one(x));
  return {std::move(a)};
}

TomlValue strings(const std::vector<std::string>& v) { return list(v, str); }
TomlValue tool_layout(const ToolLayout& l) { return list(l, strings); }

template <class E>
TomlValue enum_name(E e) {
  return {std::string(variant_name(e))};
}

class TableBuilder {
 public:
  TableBuilder& add(std::string key, TomlValue v) {
    t_.emplace_back(std::move(key), std::move(v));
    return *this;
  }
  template <class T, class F>
  TableBuilder& opt(std::string key, const std::optional<T>& v, F&& make) {
    if (v) add(std::move(key), make(*v));
    return *this;
  }
  TomlValue done() { return {std::move(t_)}; }

 private:
  TomlTable t_;
};

// ---- records ----

TomlValue tool_brush(const ToolBrush& x) {
  return TableBuilder()
      .add("size", f32(x.size))
      .add("hardness", f32(x.hardness))
      .add("flow", f32(x.flow))
      .add("stabilization", f32(x.stabilization))
      .add("auto_spacing", b(x.auto_spacing))
      .add("auto_spacing_coefficient", f32(x.auto_spacing_coefficient))
      .add("tail_aggressiveness", f32(x.tail_aggressiveness))
      .done();
}

TomlValue gradient_stop(const ToolGradientStop& x) {
  return TableBuilder()
      .add("pos", f32(x.pos))
      .add("color", color(x.color))
      .add("alpha", i64(x.alpha))
      .add("use_main", b(x.use_main))
      .done();
}

TomlValue gradient(const ToolGradient& x) {
  return TableBuilder()
      .add("stops", list(x.stops, gradient_stop))
      .add("shape", enum_name(x.shape))
      .add("reverse", b(x.reverse))
      .add("dither", b(x.dither))
      .done();
}

TomlValue fill(const FillSettings& x) {
  return TableBuilder()
      .add("tolerance", f32(x.tolerance))
      .opt("tolerance_units", x.tolerance_units, [](std::uint8_t u) { return i64(u); })
      .add("sample_all_layers", b(x.sample_all_layers))
      .add("expand", i64(x.expand))
      .add("close_gap", i64(x.close_gap))
      .add("contiguous", b(x.contiguous))
      .add("wall_canvas_edge", b(x.wall_canvas_edge))
      .add("aa", i64(x.aa))
      .opt("soft_edge", x.soft_edge, b)
      .add("sample", i64(x.sample))
      .add("expand_mode", i64(x.expand_mode))
      .add("gradient", b(x.gradient))
      .done();
}

TomlValue text_settings(const TextSettings& x) {
  return TableBuilder()
      .add("family_name", str(x.family_name))
      .add("bold", b(x.bold))
      .add("italic", b(x.italic))
      .add("underline", b(x.underline))
      .add("size_px", f32(x.size_px))
      .add("align", i64(x.align))
      .add("tracking", f32(x.tracking))
      .add("line_spacing", f32(x.line_spacing))
      .opt("outline", x.outline,
           [](const TextOutline& o) {
             return TableBuilder().add("color", color(o.color)).add("width", f32(o.width)).done();
           })
      .done();
}

TomlValue workspace(const WorkspaceSnapshot& x) {
  return TableBuilder()
      .add("name", str(x.name))
      .opt("dock_layout", x.dock_layout, str)
      .opt("dock_layout_left", x.dock_layout_left, str)
      .opt("tool_layout", x.tool_layout, tool_layout)
      .add("dock_layout_version", i64(x.dock_layout_version))
      .add("tool_layout_version", i64(x.tool_layout_version))
      .add("panels_open", strings(x.panels_open))
      .done();
}

TomlValue recent_entry(const HomeRecentEntry& x) {
  return TableBuilder()
      .add("path", path(x.path))
      .add("kind", enum_name(x.kind))
      .add("last_opened", u64(x.last_opened))
      .opt("thumb", x.thumb, str)
      .opt("mode", x.mode, str)
      .add("width", i64(x.width))
      .add("height", i64(x.height))
      .done();
}

TomlValue pressure_curve(const PressureCurve& c) {
  if (c.kind == PressureCurve::Kind::Gamma) return TableBuilder().add("Gamma", f32(c.gamma)).done();
  return TableBuilder()
      .add("Points", list(c.points, [](const PressurePoint& p) { return TomlValue{TomlArray{f32(p.x), f32(p.y)}}; }))
      .done();
}

TomlValue build(const Settings& s) {
  TableBuilder t;
  t.opt("window_width", s.window_width, i64);
  t.opt("window_height", s.window_height, i64);
  t.add("window_size_is_logical", b(s.window_size_is_logical));
  t.opt("last_tool", s.last_tool, str);
  t.opt("last_active_mode", s.last_active_mode, str);
  t.opt("last_graphic_tool", s.last_graphic_tool, str);
  t.add("dont_ask_mode_switch", b(s.dont_ask_mode_switch));
  t.opt("locale", s.locale, str);
  t.add("finger_painting", b(s.finger_painting));
  t.opt("palm_rejection", s.palm_rejection, b);
  t.add("input_trace", b(s.input_trace));
  t.opt("last_brush_index", s.last_brush_index, u64);
  {
    // The map has no order of its own; sorting keeps the file stable between runs.
    std::vector<std::pair<std::string, std::string>> entries(s.paint_brushes.begin(), s.paint_brushes.end());
    std::sort(entries.begin(), entries.end());
    TableBuilder m;
    for (const auto& [k, v] : entries) m.add(k, str(v));
    t.add("paint_brushes", m.done());
  }
  {
    TableBuilder m;
    for (const auto& [k, v] : s.brush_sizes) m.add(k, f32(v));
    t.add("brush_sizes", m.done());
  }
  {
    TableBuilder m;
    for (const auto& [k, v] : s.tool_brushes) m.add(k, tool_brush(v));
    t.add("tool_brushes", m.done());
  }
  t.opt("last_color", s.last_color, color);
  t.add("recent_files", list(s.recent_files, path));
  t.add("recent_books", list(s.recent_books, path));
  t.add("home_recent", list(s.home_recent, recent_entry));
  t.add("home_seeded", b(s.home_seeded));
  t.opt("show_home_on_startup", s.show_home_on_startup, b);
  t.opt("last_canvas", s.last_canvas, [](const LastCanvas& c) {
    return TableBuilder().add("width", i64(c.width)).add("height", i64(c.height)).add("dpi", f32(c.dpi)).done();
  });
  t.opt("last_open_dir", s.last_open_dir, path);
  t.opt("last_image_dir", s.last_image_dir, path);
  t.opt("reference_popout_geometry", s.reference_popout_geometry, [](const ReferencePopoutGeometry& g) {
    return TableBuilder()
        .add("x", i64(g.x))
        .add("y", i64(g.y))
        .add("width", i64(g.width))
        .add("height", i64(g.height))
        .done();
  });
  t.add("reference_popped_out", b(s.reference_popped_out));
  t.opt("dock_layout", s.dock_layout, str);
  t.opt("dock_layout_version", s.dock_layout_version, i64);
  t.opt("theme", s.theme, enum_name<BuiltinTheme>);
  t.opt("show_brush_cursor", s.show_brush_cursor, b);
  t.opt("crosshair_in_brush_tip", s.crosshair_in_brush_tip, b);
  t.opt("show_scrollbars", s.show_scrollbars, b);
  t.opt("tool_strip_captions", s.tool_strip_captions, b);
  t.opt("vector_rulers", s.vector_rulers, b);
  t.opt("ui_scale", s.ui_scale, f32);
  t.opt("crash_log_reported", s.crash_log_reported, u64);
  t.opt("transparency_checker", s.transparency_checker, b);
  t.add("status_readout", enum_name(s.status_readout));
  t.add("layers_density", enum_name(s.layers_density));
  t.opt("smart_guides", s.smart_guides, b);
  t.opt("smart_shape", s.smart_shape, b);
  t.opt("vector_snap", s.vector_snap, [](const SnapOptions& o) {
    return TableBuilder()
        .add("anchors", b(o.anchors))
        .add("guides", b(o.guides))
        .add("grid", b(o.grid))
        .add("edges", b(o.edges))
        .done();
  });
  t.opt("grid_on", s.grid_on, b);
  t.opt("grid_spacing", s.grid_spacing, i64);
  t.opt("vector_snap_to_control_points", s.vector_snap_to_control_points, b);
  t.opt("vector_magnet", s.vector_magnet, b);
  t.opt("tool_layout", s.tool_layout, tool_layout);
  t.opt("vector_tool_layout", s.vector_tool_layout, tool_layout);
  t.opt("vector_tool_layout_version", s.vector_tool_layout_version, i64);
  t.add("vector_style_picker", enum_name(s.vector_style_picker));
  t.opt("tool_layout_version", s.tool_layout_version, i64);
  {
    TableBuilder m;
    for (const auto& [k, v] : s.shortcuts) m.add(k, str(v));
    t.add("shortcuts", m.done());
  }
  t.add("windows_ink_notice_seen", b(s.windows_ink_notice_seen));
  t.add("experimental_format_notice_seen", b(s.experimental_format_notice_seen));
  t.add("brush_user_folders", strings(s.brush_user_folders));
  {
    TableBuilder m;
    for (const auto& [k, v] : s.brush_folders) m.add(k, str(v));
    t.add("brush_folders", m.done());
  }
  t.opt("dock_side_left", s.dock_side_left, b);
  t.opt("dock_layout_left", s.dock_layout_left, str);
  t.opt("left_dock_visible", s.left_dock_visible, b);
  t.opt("custom_theme", s.custom_theme, [](const CustomTheme& c) {
    return TableBuilder()
        .add("base", color(c.base))
        .add("accent", color(c.accent))
        .opt("text", c.text, color)
        .opt("icon", c.icon, color)
        .done();
  });
  t.opt("pen_pressure_curve", s.pen_pressure_curve, pressure_curve);
  t.opt("pen_pressure_gamma", s.pen_pressure_gamma, f32);
  t.add("pen_pressure_profiles", list(s.pen_pressure_profiles, [](const DevicePressureProfile& p) {
          return TableBuilder().add("device", str(p.device)).add("curve", pressure_curve(p.curve)).done();
        }));
  t.add("swatch_palettes", list(s.swatch_palettes, [](const SwatchPalette& p) {
          return TableBuilder().add("name", str(p.name)).add("colors", list(p.colors, color)).done();
        }));
  t.add("color_history", list(s.color_history, color));
  t.add("eyedropper", TableBuilder()
                          .add("radius", i64(s.eyedropper.radius))
                          .add("sample_merged", b(s.eyedropper.sample_merged))
                          .done());
  t.add("active_swatch_palette", u64(s.active_swatch_palette));
  t.opt("watermark", s.watermark, [](const WatermarkSettings& w) {
    return TableBuilder()
        .opt("path", w.path, path)
        .add("corner", enum_name(w.corner))
        .add("scale_pct", f32(w.scale_pct))
        .add("opacity", f32(w.opacity))
        .add("margin_px", i64(w.margin_px))
        .done();
  });
  t.add("watermark_enabled", b(s.watermark_enabled));
  t.add("svg_include_page", b(s.svg_include_page));
  t.add("svg_outline_uneven_strokes", b(s.svg_outline_uneven_strokes));
  t.opt("burn_panels_into_export", s.burn_panels_into_export, b);
  t.opt("anim_export", s.anim_export, [](const AnimationExportSettings& a) {
    return TableBuilder()
        .add("step", i64(a.step))
        .add("scale_pct", i64(a.scale_pct))
        .add("filter", enum_name(a.filter))
        .add("audio", enum_name(a.audio))
        .done();
  });
  t.opt("playback_policy", s.playback_policy, enum_name<PlaybackPolicy>);
  t.opt("anim_thumb_size", s.anim_thumb_size, enum_name<AnimThumbSize>);
  t.opt("audio_scrub", s.audio_scrub, b);
  t.opt("tool_gradient", s.tool_gradient, gradient);
  t.add("gradient_presets", list(s.gradient_presets, gradient));
  t.opt("update_last_check", s.update_last_check, u64);
  t.opt("update_skip_version", s.update_skip_version, str);
  t.opt("update_check_enabled", s.update_check_enabled, b);
  t.add("command_recents", strings(s.command_recents));
  t.add("command_favorites", strings(s.command_favorites));
  t.add("workspaces", list(s.workspaces, workspace));
  t.opt("fill", s.fill, fill);
  t.opt("text", s.text, text_settings);
  t.add("vector_text_family", str(s.vector_text_family));
  t.opt("hold_fork_copies", s.hold_fork_copies, b);
  t.add("home_intro_dismissed", b(s.home_intro_dismissed));
  t.add("palette_seeded", b(s.palette_seeded));
  t.opt("soft_proof_profile", s.soft_proof_profile, str);
  return t.done();
}

// ---- printing ----

bool is_bare_key(std::string_view k) {
  if (k.empty()) return false;
  return std::all_of(k.begin(), k.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

std::string basic_string(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          static constexpr char kHex[] = "0123456789ABCDEF";
          out += "\\u00";
          out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 0xF]);
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out += '"';
  return out;
}

// Text holding quotes or backslashes (a dock layout's JSON) reads best as a
// literal string, which TOML allows when it has no apostrophe or control character.
std::string quote_string(std::string_view s) {
  const bool needs_escapes = s.find_first_of("\"\\") != std::string_view::npos;
  const bool literal_ok = std::none_of(s.begin(), s.end(), [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c == '\'' || (c < 0x20 && c != '\t') || c == 0x7F;
  });
  if (needs_escapes && literal_ok) {
    std::string quoted;
    quoted.reserve(s.size() + 2);
    quoted += '\'';
    quoted.append(s);
    quoted += '\'';
    return quoted;
  }
  return basic_string(s);
}

// Map keys (preset and tool names) are checked like every other text: bytes
// that are not UTF-8 would make the whole file unreadable at the next start.
std::string key_text(std::string_view k) {
  if (!is_valid_utf8(k)) throw EncodeFailure{"text contains invalid UTF-8 characters"};
  return is_bare_key(k) ? std::string(k) : basic_string(k);
}

// The shortest digits that read back to the same double, in plain decimal
// notation (never an exponent), so a whole number always ends in ".0".
std::string float_text(double v) {
  if (std::isnan(v)) return "nan";  // written without a sign
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  // Every value here is a widened 32-bit float: at most 39 integer digits or
  // about 70 characters for the smallest subnormal.
  char buf[128];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  std::string out(buf, r.ptr);
  if (out.find('.') == std::string::npos) out += ".0";
  return out;
}

void print_inline(std::string& out, const TomlValue& v);

// Each element of a long array sits on its own line after four spaces, at any
// depth (nested arrays are not indented further), and the closing bracket
// starts a line of its own.
void print_array(std::string& out, const TomlArray& a) {
  if (a.empty()) {
    out += "[]";
  } else if (a.size() == 1) {
    out += '[';
    print_inline(out, a[0]);
    out += ']';
  } else {
    out += '[';
    for (const TomlValue& e : a) {
      out += "\n    ";
      print_inline(out, e);
      out += ',';
    }
    out += "\n]";
  }
}

void print_inline(std::string& out, const TomlValue& v) {
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, bool>) {
          out += x ? "true" : "false";
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          out += std::to_string(x);
        } else if constexpr (std::is_same_v<T, FloatValue>) {
          out += float_text(x.v);
        } else if constexpr (std::is_same_v<T, std::string>) {
          out += quote_string(x);
        } else if constexpr (std::is_same_v<T, TomlArray>) {
          print_array(out, x);
        } else {
          // A table inside a plain array: not produced by this record, but kept valid.
          out += "{ ";
          bool first = true;
          for (const auto& [k, e] : x) {
            if (!first) out += ", ";
            first = false;
            out += key_text(k) + " = ";
            print_inline(out, e);
          }
          out += first ? "}" : " }";
        }
      },
      v.v);
}

void print_table(std::string& out, const TomlTable& t, const std::string& header) {
  for (const auto& [k, v] : t) {
    if (is_table(v) || is_array_of_tables(v)) continue;
    out += key_text(k) + " = ";
    print_inline(out, v);
    out += '\n';
  }
  for (const auto& [k, v] : t) {
    const std::string name = header.empty() ? key_text(k) : header + "." + key_text(k);
    if (is_table(v)) {
      if (!out.empty()) out += '\n';
      out += "[" + name + "]\n";
      print_table(out, std::get<TomlTable>(v.v), name);
    } else if (is_array_of_tables(v)) {
      for (const TomlValue& e : std::get<TomlArray>(v.v)) {
        if (!out.empty()) out += '\n';
        out += "[[" + name + "]]\n";
        print_table(out, std::get<TomlTable>(e.v), name);
      }
    }
  }
}

}  // namespace


Result<std::string> encode_settings(const Settings& settings) {
  try {
    TomlValue root = build(settings);
    std::string out;
    out.reserve(4096);
    print_table(out, std::get<TomlTable>(root.v), "");
    return out;
  } catch (const EncodeFailure& e) {
    return make_error(ErrorCode::invalid, e.message);
  }
}

}  // namespace tamsel::settings
