// Reading the settings document: a value layer over toml++ that rebuilds the
// file order of every table from source positions, then one reader per record.
// Inside this file a failed read unwinds as a ReadFailure, which gathers the key
// path on its way out and becomes an Error at `read_settings_text`.

#include <toml++/toml.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "settings/settings_codec.h"
#include "settings/toml_hazard.h"

namespace tamsel::settings {

namespace {

struct ReadFailure {
  std::string message;
  std::vector<std::string> path;  // outermost key first
  toml::source_position where{};
};

[[noreturn]] void fail(const toml::node& n, std::string message) {
  throw ReadFailure{std::move(message), {}, n.source().begin};
}

// Runs `f` and puts `key` in front of the key path of a failure inside it.
template <class F>
decltype(auto) under_key(std::string_view key, F&& f) {
  try {
    return f();
  } catch (ReadFailure& e) {
    e.path.insert(e.path.begin(), std::string(key));
    throw;
  }
}

std::string format_double(double v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  std::string out(buf, r.ptr);
  if (out.find_first_of(".e") == std::string::npos) out += ".0";
  return out;
}

bool is_datetime(const toml::node& n) {
  return n.is_date() || n.is_time() || n.is_date_time();
}

std::string found(const toml::node& n) {
  switch (n.type()) {
    case toml::node_type::string: return "string \"" + n.as_string()->get() + "\"";
    case toml::node_type::integer: return "integer `" + std::to_string(n.as_integer()->get()) + "`";
    case toml::node_type::floating_point: return "floating point `" + format_double(n.as_floating_point()->get()) + "`";
    case toml::node_type::boolean: return std::string("boolean `") + (n.as_boolean()->get() ? "true" : "false") + "`";
    case toml::node_type::array: return "sequence";
    case toml::node_type::table: return "map";
    default: return "datetime";
  }
}

std::string kind_name(const toml::node& n) {
  switch (n.type()) {
    case toml::node_type::string: return "string";
    case toml::node_type::integer: return "integer";
    case toml::node_type::floating_point: return "float";
    case toml::node_type::boolean: return "boolean";
    case toml::node_type::array: return "array";
    case toml::node_type::table: return "table";
    default: return "datetime";
  }
}

[[noreturn]] void invalid_type(const toml::node& n, std::string_view expected) {
  fail(n, "invalid type: " + found(n) + ", expected " + std::string(expected));
}

// The entries of a table in file order (toml++ keeps them sorted by key).
std::vector<std::pair<const toml::key*, const toml::node*>> ordered_entries(const toml::table& t) {
  std::vector<std::pair<const toml::key*, const toml::node*>> out;
  out.reserve(t.size());
  for (const auto& [k, v] : t) out.emplace_back(&k, &v);
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    const auto& pa = a.first->source().begin;
    const auto& pb = b.first->source().begin;
    return pa.line != pb.line ? pa.line < pb.line : pa.column < pb.column;
  });
  return out;
}

// ---- scalar readers ----

bool read_bool(const toml::node& n) {
  if (!n.is_boolean()) invalid_type(n, "a boolean");
  return n.as_boolean()->get();
}

template <class T>
T read_int(const toml::node& n, std::string_view width) {
  if (!n.is_integer()) invalid_type(n, width);
  const std::int64_t v = n.as_integer()->get();
  using L = std::numeric_limits<T>;
  if constexpr (std::is_signed_v<T>) {
    if (v < static_cast<std::int64_t>(L::min()) || v > static_cast<std::int64_t>(L::max())) {
      fail(n, "invalid value: integer `" + std::to_string(v) + "`, expected " + std::string(width));
    }
  } else {
    if (v < 0 || static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(L::max())) {
      fail(n, "invalid value: integer `" + std::to_string(v) + "`, expected " + std::string(width));
    }
  }
  return static_cast<T>(v);
}

std::uint8_t read_u8(const toml::node& n) { return read_int<std::uint8_t>(n, "u8"); }
std::uint16_t read_u16(const toml::node& n) { return read_int<std::uint16_t>(n, "u16"); }
std::uint32_t read_u32(const toml::node& n) { return read_int<std::uint32_t>(n, "u32"); }
std::uint64_t read_u64(const toml::node& n) { return read_int<std::uint64_t>(n, "u64"); }
std::int32_t read_i32(const toml::node& n) { return read_int<std::int32_t>(n, "i32"); }

// A double narrowed to float the way IEEE rounding does it; values beyond the
// float range become infinities instead of undefined behaviour.
float narrow_to_f32(double d) {
  if (std::isfinite(d) && std::fabs(d) >= 3.4028235677973366e38) {
    return std::signbit(d) ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
  }
  return static_cast<float>(d);
}

float read_f32(const toml::node& n) {
  if (n.is_integer()) return static_cast<float>(n.as_integer()->get());
  if (n.is_floating_point()) return narrow_to_f32(n.as_floating_point()->get());
  invalid_type(n, "f32");
}

std::string read_string(const toml::node& n) {
  if (!n.is_string()) invalid_type(n, "a string");
  return n.as_string()->get();
}

std::filesystem::path read_path(const toml::node& n) {
  if (!n.is_string()) invalid_type(n, "path string");
  return std::filesystem::path(n.as_string()->get());
}

RgbColor read_color(const toml::node& n) {
  const toml::array* a = n.as_array();
  if (!a) invalid_type(n, "an array of length 3");
  if (a->size() < 3) fail(n, "invalid length " + std::to_string(a->size()) + ", expected an array of length 3");
  return RgbColor{read_u8(*a->get(0)), read_u8(*a->get(1)), read_u8(*a->get(2))};
}

PressurePoint read_point(const toml::node& n) {
  const toml::array* a = n.as_array();
  if (!a) invalid_type(n, "an array of length 2");
  if (a->size() < 2) fail(n, "invalid length " + std::to_string(a->size()) + ", expected an array of length 2");
  return PressurePoint{read_f32(*a->get(0)), read_f32(*a->get(1))};
}

template <class F>
auto read_list(const toml::node& n, F&& element) {
  using T = std::decay_t<decltype(element(n))>;
  const toml::array* a = n.as_array();
  if (!a) invalid_type(n, "a sequence");
  std::vector<T> out;
  for (const toml::node& e : *a) out.push_back(element(e));
  return out;
}

// A text-keyed map; `insert(key, node)` reads and stores one value.
template <class F>
void read_map(const toml::node& n, F&& insert) {
  const toml::table* t = n.as_table();
  if (!t) invalid_type(n, "a map");
  for (const auto& [k, v] : ordered_entries(*t)) {
    under_key(k->str(), [&] { insert(std::string(k->str()), *v); });
  }
}

ToolLayout read_tool_layout(const toml::node& n) {
  return read_list(n, [](const toml::node& slot) { return read_list(slot, read_string); });
}

// ---- unit enums ----

template <std::size_t N>
std::string expected_names(const std::array<std::string_view, N>& names) {
  auto q = [](std::string_view s) { return "`" + std::string(s) + "`"; };
  if (N == 1) return q(names[0]);
  if (N == 2) return q(names[0]) + " or " + q(names[1]);
  std::string out = "one of ";
  for (std::size_t i = 0; i < N; ++i) out += (i ? ", " : "") + q(names[i]);
  return out;
}

template <std::size_t N>
std::size_t match_variant_name(const toml::node& where, std::string_view text,
                               const std::array<std::string_view, N>& names) {
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == text) return i;
  }
  fail(where, "unknown variant `" + std::string(text) + "`, expected " + expected_names(names));
}

// The one entry of a table standing for an enum, or the error.
std::pair<const toml::key*, const toml::node*> single_entry(const toml::node& n, const toml::table& t) {
  if (t.empty()) fail(n, "wanted exactly 1 element, found 0 elements");
  if (t.size() > 1) fail(n, "wanted exactly 1 element, more than 1 element");
  auto it = t.begin();
  return {&it->first, &it->second};
}

template <std::size_t N>
std::size_t read_unit_enum(const toml::node& n, const std::array<std::string_view, N>& names) {
  if (n.is_string()) return match_variant_name(n, n.as_string()->get(), names);
  if (const toml::table* t = n.as_table()) {
    auto [k, v] = single_entry(n, *t);
    std::size_t index = match_variant_name(n, k->str(), names);
    if (const toml::table* vt = v->as_table()) {
      if (!vt->empty()) fail(*v, "expected empty table");
    } else if (const toml::array* va = v->as_array()) {
      if (!va->empty()) fail(*v, "expected empty array");
    } else {
      fail(*v, "expected table, found " + kind_name(*v));
    }
    return index;
  }
  fail(n, "wanted string or table");
}

constexpr std::array<std::string_view, 2> kThemeNames{"Dark", "Light"};
constexpr std::array<std::string_view, 3> kStatusNames{"Dimensions", "Layer", "None"};
constexpr std::array<std::string_view, 3> kDensityNames{"Compact", "Comfortable", "Large"};
constexpr std::array<std::string_view, 4> kPickerNames{"RenderedColor", "Fill", "Stroke", "Appearance"};
constexpr std::array<std::string_view, 2> kPlaybackNames{"RealTime", "EveryFrame"};
constexpr std::array<std::string_view, 3> kThumbNames{"Small", "Medium", "Large"};
constexpr std::array<std::string_view, 2> kKindNames{"document", "book"};
constexpr std::array<std::string_view, 5> kCornerNames{"TopLeft", "TopRight", "BottomLeft", "BottomRight", "Center"};
constexpr std::array<std::string_view, 2> kFilterNames{"Smooth", "Sharp"};
constexpr std::array<std::string_view, 3> kAudioNames{"Embedded", "Sidecar", "Off"};
constexpr std::array<std::string_view, 5> kShapeNames{"Linear", "Radial", "Reflected", "Conical", "Diamond"};
constexpr std::array<std::string_view, 2> kCurveNames{"Gamma", "Points"};

template <class E, std::size_t N>
E read_enum(const toml::node& n, const std::array<std::string_view, N>& names) {
  return static_cast<E>(read_unit_enum(n, names));
}

PressureCurve read_pressure_curve(const toml::node& n) {
  if (n.is_string()) {
    match_variant_name(n, n.as_string()->get(), kCurveNames);
    fail(n, "invalid type: unit variant, expected newtype variant");
  }
  if (const toml::table* t = n.as_table()) {
    auto [k, v] = single_entry(n, *t);
    const std::size_t index = match_variant_name(n, k->str(), kCurveNames);
    return under_key(k->str(), [&] {
      if (index == 0) return PressureCurve::make_gamma(read_f32(*v));
      return PressureCurve::make_points(read_list(*v, read_point));
    });
  }
  fail(n, "wanted string or table");
}

// ---- records ----

template <class R>
struct Field {
  std::string_view key;
  bool required;
  void (*read)(R&, const toml::node&);
};

template <class R, std::size_t N>
R read_record(const toml::node& n, std::string_view name, const std::array<Field<R>, N>& fields, R record = R{}) {
  std::array<bool, N> seen{};
  auto finish = [&]() {
    for (std::size_t i = 0; i < N; ++i) {
      if (!seen[i] && fields[i].required) fail(n, "missing field `" + std::string(fields[i].key) + "`");
    }
    return record;
  };
  if (const toml::table* t = n.as_table()) {
    for (const auto& [k, v] : ordered_entries(*t)) {
      const std::string_view key = k->str();
      for (std::size_t i = 0; i < N; ++i) {
        if (fields[i].key != key) continue;
        if (seen[i]) fail(*v, "duplicate field `" + std::string(key) + "`");
        under_key(key, [&] { fields[i].read(record, *v); });
        seen[i] = true;
        break;
      }
    }
    return finish();
  }
  if (const toml::array* a = n.as_array()) {
    for (std::size_t i = 0; i < N; ++i) {
      if (i >= a->size()) {
        if (fields[i].required) {
          fail(n, "invalid length " + std::to_string(a->size()) + ", expected struct " + std::string(name) + " with " +
                      std::to_string(N) + " elements");
        }
        break;
      }
      fields[i].read(record, *a->get(i));
      seen[i] = true;
    }
    return finish();
  }
  if (is_datetime(n)) return finish();
  invalid_type(n, "struct " + std::string(name));
}

#define TAMSEL_FIELD(R, key, required, expr) \
  Field<R> { #key, required, +[](R& r, const toml::node& v) { r.key = expr; } }

// clang-format off
const std::array<Field<ToolBrush>, 7> kToolBrushFields{{
    TAMSEL_FIELD(ToolBrush, size, true, read_f32(v)),
    TAMSEL_FIELD(ToolBrush, hardness, true, read_f32(v)),
    TAMSEL_FIELD(ToolBrush, flow, true, read_f32(v)),
    TAMSEL_FIELD(ToolBrush, stabilization, true, read_f32(v)),
    TAMSEL_FIELD(ToolBrush, auto_spacing, false, read_bool(v)),
    TAMSEL_FIELD(ToolBrush, auto_spacing_coefficient, false, read_f32(v)),
    TAMSEL_FIELD(ToolBrush, tail_aggressiveness, false, read_f32(v)),
}};

const std::array<Field<ToolGradientStop>, 4> kStopFields{{
    TAMSEL_FIELD(ToolGradientStop, pos, true, read_f32(v)),
    TAMSEL_FIELD(ToolGradientStop, color, true, read_color(v)),
    TAMSEL_FIELD(ToolGradientStop, alpha, true, read_u8(v)),
    TAMSEL_FIELD(ToolGradientStop, use_main, false, read_bool(v)),
}};

ToolGradientStop read_stop(const toml::node& n) { return read_record(n, "ToolGradientStop", kStopFields); }

const std::array<Field<ToolGradient>, 4> kGradientFields{{
    TAMSEL_FIELD(ToolGradient, stops, true, read_list(v, read_stop)),
    TAMSEL_FIELD(ToolGradient, shape, false, (read_enum<GradientShape>(v, kShapeNames))),
    TAMSEL_FIELD(ToolGradient, reverse, false, read_bool(v)),
    TAMSEL_FIELD(ToolGradient, dither, false, read_bool(v)),
}};

ToolGradient read_gradient(const toml::node& n) { return read_record(n, "ToolGradient", kGradientFields); }

const std::array<Field<FillSettings>, 12> kFillFields{{
    TAMSEL_FIELD(FillSettings, tolerance, false, read_f32(v)),
    TAMSEL_FIELD(FillSettings, tolerance_units, false, read_u8(v)),
    TAMSEL_FIELD(FillSettings, sample_all_layers, false, read_bool(v)),
    TAMSEL_FIELD(FillSettings, expand, false, read_i32(v)),
    TAMSEL_FIELD(FillSettings, close_gap, false, read_u32(v)),
    TAMSEL_FIELD(FillSettings, contiguous, false, read_bool(v)),
    TAMSEL_FIELD(FillSettings, wall_canvas_edge, false, read_bool(v)),
    TAMSEL_FIELD(FillSettings, aa, false, read_u8(v)),
    TAMSEL_FIELD(FillSettings, soft_edge, false, read_bool(v)),
    TAMSEL_FIELD(FillSettings, sample, false, read_u8(v)),
    TAMSEL_FIELD(FillSettings, expand_mode, false, read_u8(v)),
    TAMSEL_FIELD(FillSettings, gradient, false, read_bool(v)),
}};

const std::array<Field<TextOutline>, 2> kOutlineFields{{
    TAMSEL_FIELD(TextOutline, color, true, read_color(v)),
    TAMSEL_FIELD(TextOutline, width, true, read_f32(v)),
}};

const std::array<Field<TextSettings>, 9> kTextFields{{
    TAMSEL_FIELD(TextSettings, family_name, false, read_string(v)),
    TAMSEL_FIELD(TextSettings, bold, false, read_bool(v)),
    TAMSEL_FIELD(TextSettings, italic, false, read_bool(v)),
    TAMSEL_FIELD(TextSettings, underline, false, read_bool(v)),
    TAMSEL_FIELD(TextSettings, size_px, false, read_f32(v)),
    TAMSEL_FIELD(TextSettings, align, false, read_u8(v)),
    TAMSEL_FIELD(TextSettings, tracking, false, read_f32(v)),
    TAMSEL_FIELD(TextSettings, line_spacing, false, read_f32(v)),
    TAMSEL_FIELD(TextSettings, outline, false, read_record(v, "TextOutline", kOutlineFields)),
}};

const std::array<Field<EyedropperSettings>, 2> kEyedropperFields{{
    TAMSEL_FIELD(EyedropperSettings, radius, false, read_u16(v)),
    TAMSEL_FIELD(EyedropperSettings, sample_merged, false, read_bool(v)),
}};

const std::array<Field<WorkspaceSnapshot>, 7> kWorkspaceFields{{
    TAMSEL_FIELD(WorkspaceSnapshot, name, true, read_string(v)),
    TAMSEL_FIELD(WorkspaceSnapshot, dock_layout, false, read_string(v)),
    TAMSEL_FIELD(WorkspaceSnapshot, dock_layout_left, false, read_string(v)),
    TAMSEL_FIELD(WorkspaceSnapshot, tool_layout, false, read_tool_layout(v)),
    TAMSEL_FIELD(WorkspaceSnapshot, dock_layout_version, false, read_u32(v)),
    TAMSEL_FIELD(WorkspaceSnapshot, tool_layout_version, false, read_u32(v)),
    TAMSEL_FIELD(WorkspaceSnapshot, panels_open, false, read_list(v, read_string)),
}};

const std::array<Field<HomeRecentEntry>, 7> kRecentFields{{
    TAMSEL_FIELD(HomeRecentEntry, path, true, read_path(v)),
    TAMSEL_FIELD(HomeRecentEntry, kind, false, (read_enum<RecentKind>(v, kKindNames))),
    TAMSEL_FIELD(HomeRecentEntry, last_opened, false, read_u64(v)),
    TAMSEL_FIELD(HomeRecentEntry, thumb, false, read_string(v)),
    TAMSEL_FIELD(HomeRecentEntry, mode, false, read_string(v)),
    TAMSEL_FIELD(HomeRecentEntry, width, false, read_u32(v)),
    TAMSEL_FIELD(HomeRecentEntry, height, false, read_u32(v)),
}};

const std::array<Field<LastCanvas>, 3> kCanvasFields{{
    TAMSEL_FIELD(LastCanvas, width, true, read_u32(v)),
    TAMSEL_FIELD(LastCanvas, height, true, read_u32(v)),
    TAMSEL_FIELD(LastCanvas, dpi, true, read_f32(v)),
}};

const std::array<Field<ReferencePopoutGeometry>, 4> kPopoutFields{{
    TAMSEL_FIELD(ReferencePopoutGeometry, x, true, read_i32(v)),
    TAMSEL_FIELD(ReferencePopoutGeometry, y, true, read_i32(v)),
    TAMSEL_FIELD(ReferencePopoutGeometry, width, true, read_u32(v)),
    TAMSEL_FIELD(ReferencePopoutGeometry, height, true, read_u32(v)),
}};

const std::array<Field<CustomTheme>, 4> kThemeFields{{
    TAMSEL_FIELD(CustomTheme, base, true, read_color(v)),
    TAMSEL_FIELD(CustomTheme, accent, true, read_color(v)),
    TAMSEL_FIELD(CustomTheme, text, false, read_color(v)),
    TAMSEL_FIELD(CustomTheme, icon, false, read_color(v)),
}};

const std::array<Field<SwatchPalette>, 2> kPaletteFields{{
    TAMSEL_FIELD(SwatchPalette, name, true, read_string(v)),
    TAMSEL_FIELD(SwatchPalette, colors, true, read_list(v, read_color)),
}};

const std::array<Field<SnapOptions>, 4> kSnapFields{{
    TAMSEL_FIELD(SnapOptions, anchors, true, read_bool(v)),
    TAMSEL_FIELD(SnapOptions, guides, true, read_bool(v)),
    TAMSEL_FIELD(SnapOptions, grid, true, read_bool(v)),
    TAMSEL_FIELD(SnapOptions, edges, true, read_bool(v)),
}};

const std::array<Field<DevicePressureProfile>, 2> kProfileFields{{
    TAMSEL_FIELD(DevicePressureProfile, device, true, read_string(v)),
    TAMSEL_FIELD(DevicePressureProfile, curve, true, read_pressure_curve(v)),
}};

const std::array<Field<WatermarkSettings>, 5> kWatermarkFields{{
    TAMSEL_FIELD(WatermarkSettings, path, false, read_path(v)),
    TAMSEL_FIELD(WatermarkSettings, corner, false, (read_enum<WatermarkCorner>(v, kCornerNames))),
    TAMSEL_FIELD(WatermarkSettings, scale_pct, false, read_f32(v)),
    TAMSEL_FIELD(WatermarkSettings, opacity, false, read_f32(v)),
    TAMSEL_FIELD(WatermarkSettings, margin_px, false, read_u32(v)),
}};

const std::array<Field<AnimationExportSettings>, 4> kAnimExportFields{{
    TAMSEL_FIELD(AnimationExportSettings, step, false, read_u32(v)),
    TAMSEL_FIELD(AnimationExportSettings, scale_pct, false, read_u32(v)),
    TAMSEL_FIELD(AnimationExportSettings, filter, false, (read_enum<AnimationScaleFilter>(v, kFilterNames))),
    TAMSEL_FIELD(AnimationExportSettings, audio, false, (read_enum<AnimationAudioMode>(v, kAudioNames))),
}};

template <class R, std::size_t N>
auto record_reader(std::string_view name, const std::array<Field<R>, N>& fields) {
  return [name, &fields](const toml::node& n) { return read_record(n, name, fields); };
}

std::unordered_map<std::string, std::string> read_paint_brushes(const toml::node& n) {
  std::unordered_map<std::string, std::string> out;
  read_map(n, [&](std::string k, const toml::node& v) { out.insert_or_assign(std::move(k), read_string(v)); });
  return out;
}

std::map<std::string, float> read_brush_sizes(const toml::node& n) {
  std::map<std::string, float> out;
  read_map(n, [&](std::string k, const toml::node& v) { out.insert_or_assign(std::move(k), read_f32(v)); });
  return out;
}

std::map<std::string, ToolBrush> read_tool_brushes(const toml::node& n) {
  std::map<std::string, ToolBrush> out;
  read_map(n, [&](std::string k, const toml::node& v) {
    out.insert_or_assign(std::move(k), read_record(v, "ToolBrush", kToolBrushFields));
  });
  return out;
}

std::map<std::string, std::string> read_text_map(const toml::node& n) {
  std::map<std::string, std::string> out;
  read_map(n, [&](std::string k, const toml::node& v) { out.insert_or_assign(std::move(k), read_string(v)); });
  return out;
}

const std::array<Field<Settings>, 91> kSettingsFields{{
    TAMSEL_FIELD(Settings, window_width, false, read_u32(v)),
    TAMSEL_FIELD(Settings, window_height, false, read_u32(v)),
    TAMSEL_FIELD(Settings, window_size_is_logical, false, read_bool(v)),
    TAMSEL_FIELD(Settings, last_tool, false, read_string(v)),
    TAMSEL_FIELD(Settings, last_active_mode, false, read_string(v)),
    TAMSEL_FIELD(Settings, last_graphic_tool, false, read_string(v)),
    TAMSEL_FIELD(Settings, dont_ask_mode_switch, false, read_bool(v)),
    TAMSEL_FIELD(Settings, locale, false, read_string(v)),
    TAMSEL_FIELD(Settings, finger_painting, false, read_bool(v)),
    TAMSEL_FIELD(Settings, palm_rejection, false, read_bool(v)),
    TAMSEL_FIELD(Settings, input_trace, false, read_bool(v)),
    TAMSEL_FIELD(Settings, last_brush_index, false, read_u64(v)),
    TAMSEL_FIELD(Settings, paint_brushes, false, read_paint_brushes(v)),
    TAMSEL_FIELD(Settings, brush_sizes, false, read_brush_sizes(v)),
    TAMSEL_FIELD(Settings, tool_brushes, false, read_tool_brushes(v)),
    TAMSEL_FIELD(Settings, last_color, false, read_color(v)),
    TAMSEL_FIELD(Settings, recent_files, false, read_list(v, read_path)),
    TAMSEL_FIELD(Settings, recent_books, false, read_list(v, read_path)),
    TAMSEL_FIELD(Settings, home_recent, false, read_list(v, record_reader("HomeRecentEntry", kRecentFields))),
    TAMSEL_FIELD(Settings, home_seeded, false, read_bool(v)),
    TAMSEL_FIELD(Settings, show_home_on_startup, false, read_bool(v)),
    TAMSEL_FIELD(Settings, last_canvas, false, read_record(v, "LastCanvas", kCanvasFields)),
    TAMSEL_FIELD(Settings, last_open_dir, false, read_path(v)),
    TAMSEL_FIELD(Settings, last_image_dir, false, read_path(v)),
    TAMSEL_FIELD(Settings, reference_popout_geometry, false, read_record(v, "ReferencePopoutGeometry", kPopoutFields)),
    TAMSEL_FIELD(Settings, reference_popped_out, false, read_bool(v)),
    TAMSEL_FIELD(Settings, dock_layout, false, read_string(v)),
    TAMSEL_FIELD(Settings, dock_layout_version, false, read_u32(v)),
    TAMSEL_FIELD(Settings, theme, false, (read_enum<BuiltinTheme>(v, kThemeNames))),
    TAMSEL_FIELD(Settings, show_brush_cursor, false, read_bool(v)),
    TAMSEL_FIELD(Settings, crosshair_in_brush_tip, false, read_bool(v)),
    TAMSEL_FIELD(Settings, show_scrollbars, false, read_bool(v)),
    TAMSEL_FIELD(Settings, tool_strip_captions, false, read_bool(v)),
    TAMSEL_FIELD(Settings, vector_rulers, false, read_bool(v)),
    TAMSEL_FIELD(Settings, ui_scale, false, read_f32(v)),
    TAMSEL_FIELD(Settings, crash_log_reported, false, read_u64(v)),
    TAMSEL_FIELD(Settings, transparency_checker, false, read_bool(v)),
    TAMSEL_FIELD(Settings, status_readout, false, (read_enum<StatusReadout>(v, kStatusNames))),
    TAMSEL_FIELD(Settings, layers_density, false, (read_enum<LayersDensity>(v, kDensityNames))),
    TAMSEL_FIELD(Settings, smart_guides, false, read_bool(v)),
    TAMSEL_FIELD(Settings, smart_shape, false, read_bool(v)),
    TAMSEL_FIELD(Settings, vector_snap, false, read_record(v, "SnapOptions", kSnapFields)),
    TAMSEL_FIELD(Settings, grid_on, false, read_bool(v)),
    TAMSEL_FIELD(Settings, grid_spacing, false, read_u32(v)),
    TAMSEL_FIELD(Settings, vector_snap_to_control_points, false, read_bool(v)),
    TAMSEL_FIELD(Settings, vector_magnet, false, read_bool(v)),
    TAMSEL_FIELD(Settings, tool_layout, false, read_tool_layout(v)),
    TAMSEL_FIELD(Settings, vector_tool_layout, false, read_tool_layout(v)),
    TAMSEL_FIELD(Settings, vector_tool_layout_version, false, read_u32(v)),
    TAMSEL_FIELD(Settings, vector_style_picker, false, (read_enum<StylePickerTarget>(v, kPickerNames))),
    TAMSEL_FIELD(Settings, tool_layout_version, false, read_u32(v)),
    TAMSEL_FIELD(Settings, shortcuts, false, read_text_map(v)),
    TAMSEL_FIELD(Settings, windows_ink_notice_seen, false, read_bool(v)),
    TAMSEL_FIELD(Settings, experimental_format_notice_seen, false, read_bool(v)),
    TAMSEL_FIELD(Settings, brush_user_folders, false, read_list(v, read_string)),
    TAMSEL_FIELD(Settings, brush_folders, false, read_text_map(v)),
    TAMSEL_FIELD(Settings, dock_side_left, false, read_bool(v)),
    TAMSEL_FIELD(Settings, dock_layout_left, false, read_string(v)),
    TAMSEL_FIELD(Settings, left_dock_visible, false, read_bool(v)),
    TAMSEL_FIELD(Settings, custom_theme, false, read_record(v, "CustomTheme", kThemeFields)),
    TAMSEL_FIELD(Settings, pen_pressure_curve, false, read_pressure_curve(v)),
    TAMSEL_FIELD(Settings, pen_pressure_gamma, false, read_f32(v)),
    TAMSEL_FIELD(Settings, pen_pressure_profiles, false, read_list(v, record_reader("DevicePressureProfile", kProfileFields))),
    TAMSEL_FIELD(Settings, swatch_palettes, false, read_list(v, record_reader("SwatchPalette", kPaletteFields))),
    TAMSEL_FIELD(Settings, color_history, false, read_list(v, read_color)),
    TAMSEL_FIELD(Settings, eyedropper, false, read_record(v, "EyedropperSettings", kEyedropperFields)),
    TAMSEL_FIELD(Settings, active_swatch_palette, false, read_u64(v)),
    TAMSEL_FIELD(Settings, watermark, false, read_record(v, "WatermarkSettings", kWatermarkFields)),
    TAMSEL_FIELD(Settings, watermark_enabled, false, read_bool(v)),
    TAMSEL_FIELD(Settings, svg_include_page, false, read_bool(v)),
    TAMSEL_FIELD(Settings, svg_outline_uneven_strokes, false, read_bool(v)),
    TAMSEL_FIELD(Settings, burn_panels_into_export, false, read_bool(v)),
    TAMSEL_FIELD(Settings, anim_export, false, read_record(v, "AnimationExportSettings", kAnimExportFields)),
    TAMSEL_FIELD(Settings, playback_policy, false, (read_enum<PlaybackPolicy>(v, kPlaybackNames))),
    TAMSEL_FIELD(Settings, anim_thumb_size, false, (read_enum<AnimThumbSize>(v, kThumbNames))),
    TAMSEL_FIELD(Settings, audio_scrub, false, read_bool(v)),
    TAMSEL_FIELD(Settings, tool_gradient, false, read_gradient(v)),
    TAMSEL_FIELD(Settings, gradient_presets, false, read_list(v, read_gradient)),
    TAMSEL_FIELD(Settings, update_last_check, false, read_u64(v)),
    TAMSEL_FIELD(Settings, update_skip_version, false, read_string(v)),
    TAMSEL_FIELD(Settings, update_check_enabled, false, read_bool(v)),
    TAMSEL_FIELD(Settings, command_recents, false, read_list(v, read_string)),
    TAMSEL_FIELD(Settings, command_favorites, false, read_list(v, read_string)),
    TAMSEL_FIELD(Settings, workspaces, false, read_list(v, record_reader("WorkspaceSnapshot", kWorkspaceFields))),
    TAMSEL_FIELD(Settings, fill, false, read_record(v, "FillSettings", kFillFields)),
    TAMSEL_FIELD(Settings, text, false, read_record(v, "TextSettings", kTextFields)),
    TAMSEL_FIELD(Settings, vector_text_family, false, read_string(v)),
    TAMSEL_FIELD(Settings, hold_fork_copies, false, read_bool(v)),
    TAMSEL_FIELD(Settings, home_intro_dismissed, false, read_bool(v)),
    TAMSEL_FIELD(Settings, palette_seeded, false, read_bool(v)),
    TAMSEL_FIELD(Settings, soft_proof_profile, false, read_string(v)),
}};
// clang-format on

#undef TAMSEL_FIELD

std::string describe(const ReadFailure& f) {
  std::string out = f.message;
  if (!f.path.empty()) {
    out += ", for key `";
    for (std::size_t i = 0; i < f.path.size(); ++i) out += (i ? "." : "") + f.path[i];
    out += "`";
  }
  if (f.where.line > 0) {
    out += " at line " + std::to_string(f.where.line) + ", column " + std::to_string(f.where.column);
  }
  return out;
}

}  // namespace

Result<Settings> read_settings_text(std::string_view text) {
  // A hand-edited file must not lead the parser into undefined behaviour.
  if (std::optional<TomlHazard> hazard = find_toml_parser_hazard(text)) {
    static constexpr char kUpperHex[] = "0123456789ABCDEF";
    std::string hex;
    for (auto v = static_cast<std::uint32_t>(hazard->code_point); v != 0 || hex.size() < 4; v >>= 4) {
      hex.insert(hex.begin(), kUpperHex[v & 0xF]);
    }
    return make_error(ErrorCode::parse, "unexpected character U+" + hex + " at line " + std::to_string(hazard->line) +
                                            ", column " + std::to_string(hazard->column));
  }
  toml::table root;
  try {
    root = toml::parse(text);
  } catch (const toml::parse_error& e) {
    const auto& b = e.source().begin;
    return make_error(ErrorCode::parse, std::string(e.description()) + " at line " + std::to_string(b.line) +
                                            ", column " + std::to_string(b.column));
  }
  try {
    return read_record(root, "Settings", kSettingsFields);
  } catch (const ReadFailure& f) {
    return make_error(ErrorCode::invalid, describe(f));
  }
}

namespace {
template <class E, std::size_t N>
std::string_view name_of(E v, const std::array<std::string_view, N>& names) {
  const auto i = static_cast<std::size_t>(v);
  return i < N ? names[i] : std::string_view("?");
}
}  // namespace

std::string_view variant_name(BuiltinTheme v) { return name_of(v, kThemeNames); }
std::string_view variant_name(StatusReadout v) { return name_of(v, kStatusNames); }
std::string_view variant_name(LayersDensity v) { return name_of(v, kDensityNames); }
std::string_view variant_name(StylePickerTarget v) { return name_of(v, kPickerNames); }
std::string_view variant_name(PlaybackPolicy v) { return name_of(v, kPlaybackNames); }
std::string_view variant_name(AnimThumbSize v) { return name_of(v, kThumbNames); }
std::string_view variant_name(RecentKind v) { return name_of(v, kKindNames); }
std::string_view variant_name(WatermarkCorner v) { return name_of(v, kCornerNames); }
std::string_view variant_name(AnimationScaleFilter v) { return name_of(v, kFilterNames); }
std::string_view variant_name(AnimationAudioMode v) { return name_of(v, kAudioNames); }
std::string_view variant_name(GradientShape v) { return name_of(v, kShapeNames); }

}  // namespace tamsel::settings
