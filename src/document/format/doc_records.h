#pragma once
// Stored forms of the document record `DocFile` and the records nested in it.
// These are file records, declared once as field lists (record_codec.h); the
// document model's builder and loader convert to and from them. Fields whose
// meaning belongs to another area are kept as their stored widths.
//
// Version tags on fields: a field tagged N exists from format version N on,
// so writing or reading an older layout leaves it out.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "document/format/record_codec.h"
#include "document/format/stored_records.h"

namespace tamsel::format {

using F2 = std::array<float, 2>;
using F3 = std::array<float, 3>;
using F4 = std::array<float, 4>;
using F6 = std::array<float, 6>;
using Rgb8 = std::array<uint8_t, 3>;
using Rgba8 = std::array<uint8_t, 4>;

#pragma push_macro("F")
#undef F
#define TAMSEL_WIRE(Type, ...)                              \
  static constexpr const char* wire_name = #Type;           \
  static constexpr auto wire_fields() { return std::tuple{__VA_ARGS__}; }
#define F(Type, member, ...) field(&Type::member, #member __VA_OPT__(, ) __VA_ARGS__)

// A String or byte string whose stored length is checked against a limit
// before anything is read: "{label} is {n} bytes; the limit is {limit}".
template <class Policy>
struct Capped {
  typename Policy::Value value{};
};

template <class Policy>
struct Codec<Capped<Policy>> {
  static Status encode(const Capped<Policy>& v, ByteSink& sink, const WireContext& ctx) {
    return encode_value(v.value, sink, ctx);
  }
  static Status decode(RecordReader& r, Capped<Policy>& out, const WireContext&) {
    auto len = r.read_u64();
    if (!len) return len.error();
    if (*len > Policy::limit) {
      return record_check_error(std::string(Policy::label) + " is " + std::to_string(*len) +
                                " bytes; the limit is " + std::to_string(Policy::limit));
    }
    if constexpr (std::is_same_v<typename Policy::Value, std::string>) {
      return r.read_string_body(*len, out.value);
    } else {
      return r.read_bytes_body(*len, out.value);
    }
  }
  static bool equal(const Capped<Policy>& a, const Capped<Policy>& b) {
    return equal_value(a.value, b.value);
  }
};

// A list with a fixed largest count, checked against the stored count before
// any element is read, and before writing, so a file this program writes
// never fails the check on reading.
template <class T, uint64_t Max, class Text>
struct CappedList {
  std::vector<T> items;
};

template <class T, uint64_t Max, class Text>
struct Codec<CappedList<T, Max, Text>> {
  using L = CappedList<T, Max, Text>;
  static Status encode(const L& v, ByteSink& sink, const WireContext& ctx) {
    if (v.items.size() > Max) return record_check_error(Text::text);
    return encode_value(v.items, sink, ctx);
  }
  static Status decode(RecordReader& r, L& out, const WireContext& ctx) {
    auto n = r.read_u64();
    if (!n) return n.error();
    if (*n > Max) return record_check_error(Text::text);
    std::vector<T> items;
    items.reserve(static_cast<size_t>(*n));
    for (uint64_t i = 0; i < *n; ++i) {
      items.emplace_back();
      if (auto s = decode_value(r, items.back(), ctx); !s) return s;
    }
    out.items = std::move(items);
    return ok_status();
  }
  static bool equal(const L& a, const L& b) { return equal_value(a.items, b.items); }
};

struct ColorLookupName {
  using Value = std::string;
  static constexpr uint64_t limit = 4096;
  static constexpr const char* label = "Color Lookup name";
};
struct ColorLookupData {
  using Value = Bytes;
  static constexpr uint64_t limit = 67'108'864;
  static constexpr const char* label = "Color Lookup data";
};

// ---- Groups and auxiliary records ----

struct LayerGroupData {
  uint64_t id = 0;
  std::string name;
  uint32_t blend_mode = 0;
  float opacity = 1;
  bool visible = true;
  std::vector<uint64_t> member_layer_ids;
  TAMSEL_WIRE(LayerGroupData, F(LayerGroupData, id), F(LayerGroupData, name),
              F(LayerGroupData, blend_mode), F(LayerGroupData, opacity),
              F(LayerGroupData, visible), F(LayerGroupData, member_layer_ids))
};

struct NumberedBlobData {
  uint32_t number_1 = 0, number_2 = 0, number_3 = 0;
  Bytes bytes;
  TAMSEL_WIRE(NumberedBlobData, F(NumberedBlobData, number_1), F(NumberedBlobData, number_2),
              F(NumberedBlobData, number_3), F(NumberedBlobData, bytes))
};

struct NamedBlobData {
  uint64_t id = 0;
  std::string name;
  uint32_t number_1 = 0, number_2 = 0;
  Bytes bytes;
  TAMSEL_WIRE(NamedBlobData, F(NamedBlobData, id), F(NamedBlobData, name),
              F(NamedBlobData, number_1), F(NamedBlobData, number_2), F(NamedBlobData, bytes))
};

// ---- Text layers ----

struct TextOutline {
  Rgb8 color{};
  float width = 0;
  TAMSEL_WIRE(TextOutline, F(TextOutline, color), F(TextOutline, width))
};

// Versions 6 to 28 store the first 12 fields only (TextLayerDataV28).
struct TextLayerData {
  std::string text;
  std::string family;
  bool bold = false, italic = false, underline = false;
  float size = 0;
  WireIndex<4> align;  // Left, Center, Right, Justify
  float tracking = 0;
  float line_spacing = 0;
  Rgb8 color{};
  F2 position{};
  float rotation = 0;
  std::optional<float> box_width;
  std::optional<TextOutline> outline;
  TAMSEL_WIRE(TextLayerData, F(TextLayerData, text), F(TextLayerData, family),
              F(TextLayerData, bold), F(TextLayerData, italic), F(TextLayerData, underline),
              F(TextLayerData, size), F(TextLayerData, align), F(TextLayerData, tracking),
              F(TextLayerData, line_spacing), F(TextLayerData, color), F(TextLayerData, position),
              F(TextLayerData, rotation), F(TextLayerData, box_width, 29),
              F(TextLayerData, outline, 29))
};

struct TextLayerEntry {
  uint64_t layer_id = 0;
  TextLayerData text_layer;
  TAMSEL_WIRE(TextLayerEntry, F(TextLayerEntry, layer_id), F(TextLayerEntry, text_layer))
};

// ---- Vector brush strokes and brushes ----

struct VPoint {
  float x = 0, y = 0, pressure = 0, width = 0, extra_factor = 0;
  F2 tilt{};
  float time = 0;
  TAMSEL_WIRE(VPoint, F(VPoint, x), F(VPoint, y), F(VPoint, pressure), F(VPoint, width),
              F(VPoint, extra_factor), F(VPoint, tilt), F(VPoint, time))
};

// Version 9 stores the first 5 fields only (VStrokeDataV9).
struct VStrokeData {
  std::vector<VPoint> points;
  bool closed = false;
  Rgb8 color{};
  float view_scale = 1;
  uint32_t brush_index = 0;
  bool keeps_start = false, keeps_end = false;
  TAMSEL_WIRE(VStrokeData, F(VStrokeData, points), F(VStrokeData, closed), F(VStrokeData, color),
              F(VStrokeData, view_scale), F(VStrokeData, brush_index),
              F(VStrokeData, keeps_start, 10), F(VStrokeData, keeps_end, 10))
};

struct StrokeLayerEntry {
  uint64_t layer_id = 0;
  uint64_t next_stroke_id = 0;
  std::vector<VStrokeData> strokes;
  TAMSEL_WIRE(StrokeLayerEntry, F(StrokeLayerEntry, layer_id), F(StrokeLayerEntry, next_stroke_id),
              F(StrokeLayerEntry, strokes))
};

struct TipData {
  uint64_t width = 0, height = 0;
  Bytes pixels;
  TAMSEL_WIRE(TipData, F(TipData, width), F(TipData, height), F(TipData, pixels))
};

struct GrainData {
  uint64_t width = 0, height = 0;
  Bytes pixels;
  float scale = 1, depth = 0;
  WireIndex<3> mode;  // Multiply, Subtract, Height
  float brightness = 0, contrast = 0;
  bool invert = false;
  TAMSEL_WIRE(GrainData, F(GrainData, width), F(GrainData, height), F(GrainData, pixels),
              F(GrainData, scale), F(GrainData, depth), F(GrainData, mode),
              F(GrainData, brightness), F(GrainData, contrast), F(GrainData, invert))
};

// Exponent (f32) or drawn points.
using BrushCurveData = std::variant<float, std::vector<std::pair<float, float>>>;

struct BrushDynamicsData {
  bool by_pressure = false;
  BrushCurveData curve = 1.0f;
  float minimum = 0, speed = 0, tilt = 0, random = 0;
  TAMSEL_WIRE(BrushDynamicsData, F(BrushDynamicsData, by_pressure), F(BrushDynamicsData, curve),
              F(BrushDynamicsData, minimum), F(BrushDynamicsData, speed),
              F(BrushDynamicsData, tilt), F(BrushDynamicsData, random))
};

struct TipDirectionData {
  WireIndex<3> mode;  // Stroke, PenTilt, Fixed
  float angle = 0, angle_jitter = 0;
  TAMSEL_WIRE(TipDirectionData, F(TipDirectionData, mode), F(TipDirectionData, angle),
              F(TipDirectionData, angle_jitter))
};

struct ColorJitterData {
  float hue = 0, saturation = 0, brightness = 0;
  TAMSEL_WIRE(ColorJitterData, F(ColorJitterData, hue), F(ColorJitterData, saturation),
              F(ColorJitterData, brightness))
};

struct BrushData {
  std::string name;
  std::optional<TipData> tip;
  float size = 0, spacing = 0, hardness = 0, opacity = 0, flow = 0;
  BrushDynamicsData size_dynamics, flow_dynamics, roundness_dynamics;
  TipDirectionData tip_direction;
  float stabilization = 0;
  std::optional<GrainData> paper_texture, dual_tip;
  float scatter = 0;
  uint32_t dabs_per_step = 1;
  float paper_grain = 0;
  bool smudge = false, blur = false;
  std::string folder;
  float roundness = 1, taper_start = 0, taper_end = 0, anti_aliasing = 0, post_correction = 0;
  bool tip_invert = false, tip_flip_h = false, tip_flip_v = false;
  ColorJitterData stamp_color_jitter, stroke_color_jitter;
  TAMSEL_WIRE(BrushData, F(BrushData, name), F(BrushData, tip), F(BrushData, size),
              F(BrushData, spacing), F(BrushData, hardness), F(BrushData, opacity),
              F(BrushData, flow), F(BrushData, size_dynamics), F(BrushData, flow_dynamics),
              F(BrushData, roundness_dynamics), F(BrushData, tip_direction),
              F(BrushData, stabilization), F(BrushData, paper_texture), F(BrushData, dual_tip),
              F(BrushData, scatter), F(BrushData, dabs_per_step), F(BrushData, paper_grain),
              F(BrushData, smudge), F(BrushData, blur), F(BrushData, folder),
              F(BrushData, roundness), F(BrushData, taper_start), F(BrushData, taper_end),
              F(BrushData, anti_aliasing), F(BrushData, post_correction),
              F(BrushData, tip_invert), F(BrushData, tip_flip_h), F(BrushData, tip_flip_v),
              F(BrushData, stamp_color_jitter), F(BrushData, stroke_color_jitter))
};

// ---- Vector objects ----

struct ToolGradientStop {
  float pos = 0;
  Rgb8 color{};
  uint8_t alpha = 255;
  bool use_main = false;
  TAMSEL_WIRE(ToolGradientStop, F(ToolGradientStop, pos), F(ToolGradientStop, color),
              F(ToolGradientStop, alpha), F(ToolGradientStop, use_main))
};

using GradientShape = WireIndex<5>;  // Linear, Radial, Reflected, Conical, Diamond

struct ToolGradient {
  std::vector<ToolGradientStop> stops;
  GradientShape shape;
  bool reverse = false, dither = false;
  TAMSEL_WIRE(ToolGradient, F(ToolGradient, stops), F(ToolGradient, shape),
              F(ToolGradient, reverse), F(ToolGradient, dither))
};

struct SolidPaint {
  Rgba8 rgba{};
  std::optional<uint64_t> swatch;
  float tint = 1;
  TAMSEL_WIRE(SolidPaint, F(SolidPaint, rgba), F(SolidPaint, swatch), F(SolidPaint, tint))
};

struct GradientPaint {
  ToolGradient ramp;
  uint8_t kind = 0;
  F6 xform{};
  F2 focal{};
  TAMSEL_WIRE(GradientPaint, F(GradientPaint, ramp), F(GradientPaint, kind),
              F(GradientPaint, xform), F(GradientPaint, focal))
};

using PaintWire = std::variant<std::monostate, SolidPaint, GradientPaint>;

struct FillWire {
  PaintWire paint;
  uint8_t rule = 0;
  bool visible = true;
  TAMSEL_WIRE(FillWire, F(FillWire, paint), F(FillWire, rule), F(FillWire, visible))
};

struct StrokeWire {
  PaintWire paint;
  float width = 1;
  uint8_t cap = 0, join = 0;
  float miter_limit = 4;
  uint8_t align = 0;
  std::vector<float> dash;
  float dash_offset = 0;
  bool visible = true;
  std::optional<std::vector<F2>> width_profile;
  std::optional<uint64_t> start_arrow, end_arrow;
  TAMSEL_WIRE(StrokeWire, F(StrokeWire, paint), F(StrokeWire, width), F(StrokeWire, cap),
              F(StrokeWire, join), F(StrokeWire, miter_limit), F(StrokeWire, align),
              F(StrokeWire, dash), F(StrokeWire, dash_offset), F(StrokeWire, visible),
              F(StrokeWire, width_profile), F(StrokeWire, start_arrow), F(StrokeWire, end_arrow))
};

using AppearanceRowWire = std::variant<FillWire, StrokeWire>;

struct AppearanceWire {
  std::vector<AppearanceRowWire> rows;
  float opacity = 1;
  uint32_t blend = 0;
  TAMSEL_WIRE(AppearanceWire, F(AppearanceWire, rows), F(AppearanceWire, opacity),
              F(AppearanceWire, blend))
};

struct AnchorWire {
  F2 pos{}, in_handle{}, out_handle{};
  uint8_t kind = 0;
  TAMSEL_WIRE(AnchorWire, F(AnchorWire, pos), F(AnchorWire, in_handle),
              F(AnchorWire, out_handle), F(AnchorWire, kind))
};

struct SubPathWire {
  std::vector<AnchorWire> anchors;
  bool closed = false;
  TAMSEL_WIRE(SubPathWire, F(SubPathWire, anchors), F(SubPathWire, closed))
};

struct LiveRect {
  float w = 0, h = 0;
  F4 corner{};
  TAMSEL_WIRE(LiveRect, F(LiveRect, w), F(LiveRect, h), F(LiveRect, corner))
};
struct LiveEllipse {
  float rx = 0, ry = 0;
  TAMSEL_WIRE(LiveEllipse, F(LiveEllipse, rx), F(LiveEllipse, ry))
};
struct LivePolygon {
  uint32_t sides = 0;
  float radius = 0, corner = 0;
  TAMSEL_WIRE(LivePolygon, F(LivePolygon, sides), F(LivePolygon, radius), F(LivePolygon, corner))
};
struct LiveStar {
  uint32_t points = 0;
  float r_outer = 0, r_inner = 0, corner = 0;
  TAMSEL_WIRE(LiveStar, F(LiveStar, points), F(LiveStar, r_outer), F(LiveStar, r_inner),
              F(LiveStar, corner))
};
struct LiveLine {
  float len = 0;
  TAMSEL_WIRE(LiveLine, F(LiveLine, len))
};
using LiveShapeWire = std::variant<LiveRect, LiveEllipse, LivePolygon, LiveStar, LiveLine>;

struct ObjectWire {
  uint64_t id = 0;
  std::vector<SubPathWire> subpaths;
  AppearanceWire appearance;
  F6 transform{1, 0, 0, 1, 0, 0};
  std::optional<LiveShapeWire> live;
  std::string name;
  bool locked = false, hidden = false;
  TAMSEL_WIRE(ObjectWire, F(ObjectWire, id), F(ObjectWire, subpaths), F(ObjectWire, appearance),
              F(ObjectWire, transform), F(ObjectWire, live), F(ObjectWire, name),
              F(ObjectWire, locked), F(ObjectWire, hidden))
};

struct Shadow;

struct ShadowGroup {
  uint64_t id = 0;
  std::vector<Shadow> children;
  std::string name;
  bool locked = false, hidden = false;
  F6 transform{1, 0, 0, 1, 0, 0};
  TAMSEL_WIRE(ShadowGroup, F(ShadowGroup, id), F(ShadowGroup, children), F(ShadowGroup, name),
              F(ShadowGroup, locked), F(ShadowGroup, hidden), F(ShadowGroup, transform))
};

// One node of an object tree: an object or a group.
struct Shadow {
  std::variant<ObjectWire, ShadowGroup> node;
};

// Deepest accepted nesting of object trees, for reading and for writing (a
// file this program writes must open again).
inline constexpr int kMaxSceneDepth = 128;
inline constexpr const char* kSceneTooDeepText = "vector scene is nested too deeply";

// The nesting counter of the current thread (1 while a top-level node is coded).
int& scene_depth();

template <>
struct Codec<Shadow> {
  struct Guard {
    Guard() { ++scene_depth(); }
    ~Guard() { --scene_depth(); }
  };
  static Status encode(const Shadow& v, ByteSink& sink, const WireContext& ctx) {
    Guard g;
    if (scene_depth() > kMaxSceneDepth) return record_check_error(kSceneTooDeepText);
    return encode_value(v.node, sink, ctx);
  }
  static Status decode(RecordReader& r, Shadow& out, const WireContext& ctx) {
    Guard g;
    if (scene_depth() > kMaxSceneDepth) return record_check_error(kSceneTooDeepText);
    return decode_value(r, out.node, ctx);
  }
  static bool equal(const Shadow& a, const Shadow& b) { return equal_value(a.node, b.node); }
};

struct VectorLayerEntry {
  uint64_t layer_id = 0;
  uint64_t next_object_id = 0;
  std::vector<Shadow> objects;
  TAMSEL_WIRE(VectorLayerEntry, F(VectorLayerEntry, layer_id),
              F(VectorLayerEntry, next_object_id), F(VectorLayerEntry, objects))
};

struct VectorHandleData {
  uint64_t id_a = 0, id_b = 0;
  uint32_t index = 0;
  F2 point_a{}, point_b{};
  TAMSEL_WIRE(VectorHandleData, F(VectorHandleData, id_a), F(VectorHandleData, id_b),
              F(VectorHandleData, index), F(VectorHandleData, point_a),
              F(VectorHandleData, point_b))
};

struct GraphicCorner {
  uint64_t obj_id = 0;
  uint32_t sub = 0, anchor = 0;
  float radius = 0;
  TAMSEL_WIRE(GraphicCorner, F(GraphicCorner, obj_id), F(GraphicCorner, sub),
              F(GraphicCorner, anchor), F(GraphicCorner, radius))
};

// ---- Animation ----

struct OnionData {
  bool enabled = false;
  uint32_t frames_before = 0, frames_after = 0;
  float opacity = 0;
  F3 tint_before{}, tint_after{};
  TAMSEL_WIRE(OnionData, F(OnionData, enabled), F(OnionData, frames_before),
              F(OnionData, frames_after), F(OnionData, opacity), F(OnionData, tint_before),
              F(OnionData, tint_after))
};

// DocFile field 22.
struct TimelineData {
  uint32_t frame_count = 0, fps = 0;
  uint8_t loop_mode = 0;
  uint32_t current_frame = 0;
  OnionData onion;
  TAMSEL_WIRE(TimelineData, F(TimelineData, frame_count), F(TimelineData, fps),
              F(TimelineData, loop_mode), F(TimelineData, current_frame), F(TimelineData, onion))
};

struct ExposureData {
  uint64_t layer_id = 0;
  uint32_t frame = 0;
  uint64_t cel_id = 0;
  TAMSEL_WIRE(ExposureData, F(ExposureData, layer_id), F(ExposureData, frame),
              F(ExposureData, cel_id))
};

struct CameraKeyData {
  uint32_t frame = 0;
  F2 center{};
  float zoom = 1, rotation = 0;
  uint8_t interpolation = 0;
  TAMSEL_WIRE(CameraKeyData, F(CameraKeyData, frame), F(CameraKeyData, center),
              F(CameraKeyData, zoom), F(CameraKeyData, rotation), F(CameraKeyData, interpolation))
};

struct LayerKeyData {
  uint32_t frame = 0;
  F2 offset{};
  float scale = 1, rotation = 0, opacity = 1;
  uint8_t interpolation = 0;
  TAMSEL_WIRE(LayerKeyData, F(LayerKeyData, frame), F(LayerKeyData, offset),
              F(LayerKeyData, scale), F(LayerKeyData, rotation), F(LayerKeyData, opacity),
              F(LayerKeyData, interpolation))
};

struct LayerKeyTrackData {
  uint64_t layer_id = 0;
  F2 pivot{};
  std::vector<LayerKeyData> keys;
  TAMSEL_WIRE(LayerKeyTrackData, F(LayerKeyTrackData, layer_id), F(LayerKeyTrackData, pivot),
              F(LayerKeyTrackData, keys))
};

// ---- Panels, rulers, guides ----

struct PanelData {
  F4 rect{};
  float rotation = 0, border_width = 0;
  Rgba8 border_color{};
  std::optional<Rgba8> fill_color;
  TAMSEL_WIRE(PanelData, F(PanelData, rect), F(PanelData, rotation), F(PanelData, border_width),
              F(PanelData, border_color), F(PanelData, fill_color))
};

struct RulerData {
  uint64_t layer_id = 0;
  uint8_t kind = 0;
  F2 point_a{}, point_b{};
  bool enabled = false, visible = false;
  TAMSEL_WIRE(RulerData, F(RulerData, layer_id), F(RulerData, kind), F(RulerData, point_a),
              F(RulerData, point_b), F(RulerData, enabled), F(RulerData, visible))
};

struct GuideData {
  bool vertical = false;
  float position = 0;
  bool locked = false;
  TAMSEL_WIRE(GuideData, F(GuideData, vertical), F(GuideData, position), F(GuideData, locked))
};

// ---- Fill and adjustment layers ----

struct PatternFillData {
  std::string id_1, id_2;
  uint32_t width = 0, height = 0;
  Bytes pixels;
  double scale = 100;
  double offset_x = 0, offset_y = 0;
  TAMSEL_WIRE(PatternFillData, F(PatternFillData, id_1), F(PatternFillData, id_2),
              F(PatternFillData, width), F(PatternFillData, height), F(PatternFillData, pixels),
              F(PatternFillData, scale), F(PatternFillData, offset_x), F(PatternFillData, offset_y))
};

struct SolidFill {
  Rgba8 rgba{};
  TAMSEL_WIRE(SolidFill, F(SolidFill, rgba))
};

struct GradientFill {
  F2 start{}, end{};
  ToolGradient ramp;
  GradientShape shape;
  bool dither = false;
  TAMSEL_WIRE(GradientFill, F(GradientFill, start), F(GradientFill, end), F(GradientFill, ramp),
              F(GradientFill, shape), F(GradientFill, dither))
};

using FillKind = std::variant<SolidFill, GradientFill, PatternFillData>;

struct FillLayerEntry {
  uint64_t layer_id = 0;
  FillKind fill;
  TAMSEL_WIRE(FillLayerEntry, F(FillLayerEntry, layer_id), F(FillLayerEntry, fill))
};

struct CurveChannel {
  std::array<F2, 16> points{};
  uint8_t count = 0;
  TAMSEL_WIRE(CurveChannel, F(CurveChannel, points), F(CurveChannel, count))
};

struct GradientMapStop {
  float pos = 0;
  Rgb8 color{};
  TAMSEL_WIRE(GradientMapStop, F(GradientMapStop, pos), F(GradientMapStop, color))
};

struct AdjLevels {
  std::array<float, 5> v{};
  TAMSEL_WIRE(AdjLevels, F(AdjLevels, v))
};
struct AdjCurves {
  std::array<CurveChannel, 4> channels{};
  WireIndex<4> channel;
  TAMSEL_WIRE(AdjCurves, F(AdjCurves, channels), F(AdjCurves, channel))
};
struct AdjTwoF32 {
  float a = 0, b = 0;
  TAMSEL_WIRE(AdjTwoF32, F(AdjTwoF32, a), F(AdjTwoF32, b))
};
struct AdjColorBalance {
  std::array<F3, 3> ranges{};
  bool preserve_luminosity = false;
  TAMSEL_WIRE(AdjColorBalance, F(AdjColorBalance, ranges), F(AdjColorBalance, preserve_luminosity))
};
struct AdjOneU32 {
  uint32_t v = 0;
  TAMSEL_WIRE(AdjOneU32, F(AdjOneU32, v))
};
struct AdjGradientMap {
  std::array<GradientMapStop, 8> stops{};
  uint8_t stop_count = 0;
  bool reverse = false;
  uint8_t extra = 0;
  TAMSEL_WIRE(AdjGradientMap, F(AdjGradientMap, stops), F(AdjGradientMap, stop_count),
              F(AdjGradientMap, reverse), F(AdjGradientMap, extra))
};
struct AdjInvert {
  TAMSEL_WIRE(AdjInvert)
};
struct AdjOneF32 {
  float v = 0;
  TAMSEL_WIRE(AdjOneF32, F(AdjOneF32, v))
};
struct AdjThreeF32 {
  F3 v{};
  TAMSEL_WIRE(AdjThreeF32, F(AdjThreeF32, v))
};
struct AdjBlackWhite {
  std::array<int32_t, 6> weights{};
  bool use_tint = false;
  std::array<double, 3> tint_color{};
  TAMSEL_WIRE(AdjBlackWhite, F(AdjBlackWhite, weights), F(AdjBlackWhite, use_tint),
              F(AdjBlackWhite, tint_color))
};
struct AdjTwoI32 {
  int32_t a = 0, b = 0;
  TAMSEL_WIRE(AdjTwoI32, F(AdjTwoI32, a), F(AdjTwoI32, b))
};
// Color Lookup: names and data are length-checked before they are read.
struct ColorLookupWire {
  Capped<ColorLookupName> name;
  Capped<ColorLookupName> file_name;
  Capped<ColorLookupData> cube;
  std::optional<Capped<ColorLookupData>> profile;
  bool dither = false;
  WireIndex<2> data_order, table_order;  // RGB, BGR
  TAMSEL_WIRE(Wire, F(ColorLookupWire, name), F(ColorLookupWire, file_name),
              F(ColorLookupWire, cube), F(ColorLookupWire, profile), F(ColorLookupWire, dither),
              F(ColorLookupWire, data_order), F(ColorLookupWire, table_order))
};
struct AdjBrightnessContrast {
  int32_t brightness = 0, contrast = 0;
  bool legacy = false;
  TAMSEL_WIRE(AdjBrightnessContrast, F(AdjBrightnessContrast, brightness),
              F(AdjBrightnessContrast, contrast), F(AdjBrightnessContrast, legacy))
};
struct AdjPhotoFilter {
  std::array<uint16_t, 3> color{};
  uint32_t density = 0;
  bool preserve_luminosity = false;
  TAMSEL_WIRE(AdjPhotoFilter, F(AdjPhotoFilter, color), F(AdjPhotoFilter, density),
              F(AdjPhotoFilter, preserve_luminosity))
};
struct AdjSelectiveColor {
  WireIndex<2> method;  // relative, absolute
  std::array<std::array<int16_t, 4>, 9> entries{};
  TAMSEL_WIRE(AdjSelectiveColor, F(AdjSelectiveColor, method), F(AdjSelectiveColor, entries))
};
struct AdjChannelMixer {
  bool monochrome = false;
  std::array<std::array<int16_t, 5>, 4> rows{};
  TAMSEL_WIRE(AdjChannelMixer, F(AdjChannelMixer, monochrome), F(AdjChannelMixer, rows))
};
struct AdjF32I32 {
  float a = 0;
  int32_t b = 0;
  TAMSEL_WIRE(AdjF32I32, F(AdjF32I32, a), F(AdjF32I32, b))
};
struct AdjKind19 {
  float a = 0, b = 0;
  bool flag = false;
  uint8_t mode = 0;
  TAMSEL_WIRE(AdjKind19, F(AdjKind19, a), F(AdjKind19, b), F(AdjKind19, flag), F(AdjKind19, mode))
};

// The 21 adjustment kinds, in stored index order.
using AdjustmentParams =
    std::variant<AdjLevels, AdjCurves, AdjTwoF32, AdjColorBalance, AdjOneU32, AdjGradientMap,
                 AdjInvert, AdjOneF32, AdjThreeF32, AdjThreeF32, AdjBlackWhite, AdjTwoI32,
                 ColorLookupWire, AdjBrightnessContrast, AdjPhotoFilter, AdjSelectiveColor,
                 AdjChannelMixer, AdjOneF32, AdjF32I32, AdjKind19, AdjOneU32>;

struct AdjustmentLayerEntry {
  uint64_t layer_id = 0;
  AdjustmentParams params;
  TAMSEL_WIRE(AdjustmentLayerEntry, F(AdjustmentLayerEntry, layer_id),
              F(AdjustmentLayerEntry, params))
};

// ---- Reference board ----

struct ReferenceImageWire {
  uint64_t id = 0;
  uint32_t width = 0, height = 0;
  Bytes png_data;
  F2 position{};
  float scale = 1;
  bool flag_1 = false, flag_2 = false;
  TAMSEL_WIRE(ReferenceImageWire, F(ReferenceImageWire, id), F(ReferenceImageWire, width),
              F(ReferenceImageWire, height), F(ReferenceImageWire, png_data),
              F(ReferenceImageWire, position), F(ReferenceImageWire, scale),
              F(ReferenceImageWire, flag_1), F(ReferenceImageWire, flag_2))
};

struct TooManyReferenceImages {
  static constexpr const char* text = "reference board has too many images";
};
struct MultipleReferenceBoards {
  static constexpr const char* text = "document has multiple reference boards";
};

struct ReferenceBoardData {
  CappedList<ReferenceImageWire, 24, TooManyReferenceImages> images;
  F2 pan{};
  float zoom = 1;
  TAMSEL_WIRE(ReferenceBoardData, F(ReferenceBoardData, images), F(ReferenceBoardData, pan),
              F(ReferenceBoardData, zoom))
};

// ---- The document record ----

struct DocFile {
  TAMSEL_RECORD_SPECIAL_MEMBERS(DocFile);
  uint32_t format_version = 30;
  uint32_t width = 0;
  uint32_t height = 0;
  float dpi = 72;
  uint32_t tile_size = 256;
  uint64_t active_layer = 0;
  std::vector<LayerData> layers;
  SavedHistory history;
  std::vector<LayerGroupData> groups;
  std::vector<NumberedBlobData> numbered_blobs;
  std::vector<TextLayerEntry> text_layers;
  std::vector<MaskData> masks;
  std::vector<StrokeLayerEntry> vector_strokes;
  std::vector<BrushData> brushes;
  std::pair<uint64_t, uint64_t> doc_state{};
  std::vector<VectorLayerEntry> vector_layers;
  std::vector<GraphicCorner> corners;
  std::vector<uint64_t> clips;
  std::vector<uint64_t> locked_layers;
  std::vector<uint64_t> reference_layers;
  std::vector<VectorHandleData> vector_handles;
  std::optional<TimelineData> timeline;
  std::vector<ExposureData> exposures;
  std::vector<CelData> cels;
  std::optional<std::pair<uint32_t, uint32_t>> play_range;
  std::vector<std::pair<uint32_t, uint8_t>> tags;
  std::vector<PanelData> panels;
  std::vector<RulerData> rulers;
  std::vector<GuideData> guides;
  std::vector<CameraKeyData> camera_keys;
  std::vector<LayerKeyTrackData> layer_key_tracks;
  std::vector<uint64_t> alpha_locked_layers;
  std::vector<uint64_t> clipped_layers;
  std::vector<std::pair<uint64_t, uint8_t>> layer_color_labels;
  std::vector<std::pair<uint64_t, uint8_t>> group_color_labels;
  std::vector<std::pair<uint64_t, uint64_t>> group_parents;
  std::vector<FillLayerEntry> fill_layers;
  std::vector<AdjustmentLayerEntry> adjustments;
  std::vector<NamedBlobData> named_blobs;
  CappedList<ReferenceBoardData, 1, MultipleReferenceBoards> reference_boards;  // zero or one

  TAMSEL_WIRE(DocFile, F(DocFile, format_version), F(DocFile, width), F(DocFile, height),
              F(DocFile, dpi), F(DocFile, tile_size), F(DocFile, active_layer), F(DocFile, layers),
              F(DocFile, history), F(DocFile, groups), F(DocFile, numbered_blobs),
              F(DocFile, text_layers), F(DocFile, masks), F(DocFile, vector_strokes),
              F(DocFile, brushes), F(DocFile, doc_state), F(DocFile, vector_layers),
              F(DocFile, corners), F(DocFile, clips), F(DocFile, locked_layers),
              F(DocFile, reference_layers), F(DocFile, vector_handles), F(DocFile, timeline),
              F(DocFile, exposures), F(DocFile, cels), F(DocFile, play_range), F(DocFile, tags),
              F(DocFile, panels), F(DocFile, rulers), F(DocFile, guides),
              F(DocFile, camera_keys), F(DocFile, layer_key_tracks),
              F(DocFile, alpha_locked_layers), F(DocFile, clipped_layers),
              F(DocFile, layer_color_labels), F(DocFile, group_color_labels),
              F(DocFile, group_parents, 25), F(DocFile, fill_layers, 26),
              F(DocFile, adjustments, 26), F(DocFile, named_blobs, 27),
              F(DocFile, reference_boards, 28))
};

TAMSEL_COMPILED_RECORD(DocFile);


// ---- Sections of the version wrappers ----

struct VectorMaskPaintedData {
  bool flag = false;
  TileList tiles;
  TAMSEL_WIRE(VectorMaskPaintedData, F(VectorMaskPaintedData, flag), F(VectorMaskPaintedData, tiles))
};

struct VectorMaskData {
  uint64_t layer_id = 0;
  ObjectWire path;
  std::vector<uint16_t> subpath_ops;
  std::vector<uint16_t> subpath_words;
  std::vector<uint32_t> subpath_values;
  uint32_t flags = 0;
  bool initial_fill = false;
  std::optional<VectorMaskPaintedData> painted;
  TAMSEL_WIRE(VectorMaskData, F(VectorMaskData, layer_id), F(VectorMaskData, path),
              F(VectorMaskData, subpath_ops), F(VectorMaskData, subpath_words),
              F(VectorMaskData, subpath_values), F(VectorMaskData, flags),
              F(VectorMaskData, initial_fill), F(VectorMaskData, painted))
};

struct EffectShadowWire {
  Rgb8 color{};
  uint32_t blend_mode = 0;
  float opacity = 0, angle = 0, distance = 0, spread = 0, size = 0;
  TAMSEL_WIRE(EffectShadowWire, F(EffectShadowWire, color), F(EffectShadowWire, blend_mode),
              F(EffectShadowWire, opacity), F(EffectShadowWire, angle),
              F(EffectShadowWire, distance), F(EffectShadowWire, spread), F(EffectShadowWire, size))
};

struct EffectGlowWire {
  Rgb8 color{};
  uint32_t blend_mode = 0;
  float opacity = 0, spread = 0, size = 0;
  TAMSEL_WIRE(EffectGlowWire, F(EffectGlowWire, color), F(EffectGlowWire, blend_mode),
              F(EffectGlowWire, opacity), F(EffectGlowWire, spread), F(EffectGlowWire, size))
};

struct EffectStrokeWire {
  Rgb8 color{};
  uint32_t blend_mode = 0;
  float opacity = 0, size = 0;
  uint8_t position = 0;  // outside, inside, centre
  TAMSEL_WIRE(EffectStrokeWire, F(EffectStrokeWire, color), F(EffectStrokeWire, blend_mode),
              F(EffectStrokeWire, opacity), F(EffectStrokeWire, size),
              F(EffectStrokeWire, position))
};

struct EffectOverlayWire {
  Rgb8 color{};
  uint32_t blend_mode = 0;
  float opacity = 0;
  TAMSEL_WIRE(EffectOverlayWire, F(EffectOverlayWire, color), F(EffectOverlayWire, blend_mode),
              F(EffectOverlayWire, opacity))
};

struct LayerEffectsWire {
  std::vector<EffectShadowWire> drop_shadows;
  std::vector<EffectShadowWire> inner_shadows;
  std::optional<EffectGlowWire> outer_glow;
  std::vector<EffectStrokeWire> strokes;
  std::vector<EffectOverlayWire> color_overlays;
  TAMSEL_WIRE(LayerEffectsWire, F(LayerEffectsWire, drop_shadows),
              F(LayerEffectsWire, inner_shadows), F(LayerEffectsWire, outer_glow),
              F(LayerEffectsWire, strokes), F(LayerEffectsWire, color_overlays))
};

struct LayerEffectsEntry {
  uint64_t layer_id = 0;
  std::vector<uint64_t> generated_layer_ids;
  LayerEffectsWire effects;
  TAMSEL_WIRE(LayerEffectsEntry, F(LayerEffectsEntry, layer_id),
              F(LayerEffectsEntry, generated_layer_ids), F(LayerEffectsEntry, effects))
};

struct VectorMaskParamsData {
  uint64_t layer_id = 0;
  uint8_t density = 255;
  double feather = 0;
  TAMSEL_WIRE(VectorMaskParamsData, F(VectorMaskParamsData, layer_id),
              F(VectorMaskParamsData, density), F(VectorMaskParamsData, feather))
};

struct PlacementData {
  uint64_t layer_id = 0;
  std::string text;
  std::string file_name;
  std::array<uint8_t, 4> type_code{};
  Bytes file;
  std::array<double, 8> quad{};
  TAMSEL_WIRE(PlacementData, F(PlacementData, layer_id), F(PlacementData, text),
              F(PlacementData, file_name), F(PlacementData, type_code), F(PlacementData, file),
              F(PlacementData, quad))
};

struct OnionEntryData {
  bool fixed = false;
  uint64_t frame = 0;  // a frame, all bits for off, or a signed offset
  float opacity = 0;
  TAMSEL_WIRE(OnionEntryData, F(OnionEntryData, fixed), F(OnionEntryData, frame),
              F(OnionEntryData, opacity))
};

// Version 70's Colorize rows.
struct ColorizeHint {
  Rgba8 color{};
  float width = 0;
  std::vector<F2> points;
  TAMSEL_WIRE(ColorizeHint, F(ColorizeHint, color), F(ColorizeHint, width), F(ColorizeHint, points))
};

struct ColorizeLayerData {
  uint64_t output_layer_id = 0;
  uint64_t source_layer_id = 0;
  std::vector<ColorizeHint> hints;
  uint8_t setting = 0;
  std::optional<float> leak;
  std::optional<uint8_t> optional_setting;
  TAMSEL_WIRE(ColorizeLayerData, F(ColorizeLayerData, output_layer_id),
              F(ColorizeLayerData, source_layer_id), F(ColorizeLayerData, hints),
              F(ColorizeLayerData, setting), F(ColorizeLayerData, leak),
              F(ColorizeLayerData, optional_setting))
};

// ---- Sections of versions 44 to 69 ----

struct PropertyKeyData {
  uint32_t frame = 0;
  float value = 0;
  uint8_t interpolation = 0;
  TAMSEL_WIRE(PropertyKeyData, F(PropertyKeyData, frame), F(PropertyKeyData, value),
              F(PropertyKeyData, interpolation))
};

struct PropertyKeyTrackData {
  uint64_t target_id = UINT64_MAX;
  uint8_t property_kind = 0;
  std::vector<PropertyKeyData> keys;
  TAMSEL_WIRE(PropertyKeyTrackData, F(PropertyKeyTrackData, target_id),
              F(PropertyKeyTrackData, property_kind), F(PropertyKeyTrackData, keys))
};

struct AudioTrackData {
  std::string path;
  std::string name;
  Bytes data;
  int64_t start_frame = 0;
  float trim_start = 0, trim_end = 0, gain = 1;
  bool muted = false;
  TAMSEL_WIRE(AudioTrackData, F(AudioTrackData, path), F(AudioTrackData, name),
              F(AudioTrackData, data), F(AudioTrackData, start_frame),
              F(AudioTrackData, trim_start), F(AudioTrackData, trim_end), F(AudioTrackData, gain),
              F(AudioTrackData, muted))
};

struct GradientSpreadData {
  uint64_t obj_id = 0;
  uint32_t row = 0;
  uint8_t spread = 0;
  TAMSEL_WIRE(GradientSpreadData, F(GradientSpreadData, obj_id), F(GradientSpreadData, row),
              F(GradientSpreadData, spread))
};

struct AnchorKindData {
  uint64_t obj_id = 0;
  uint32_t sub = 0, anchor = 0;
  uint8_t kind = 0;
  TAMSEL_WIRE(AnchorKindData, F(AnchorKindData, obj_id), F(AnchorKindData, sub),
              F(AnchorKindData, anchor), F(AnchorKindData, kind))
};

struct GroupCompositeData {
  uint64_t group_id = 0;
  float opacity = 1;
  uint32_t blend = 0;
  bool isolate = false;
  TAMSEL_WIRE(GroupCompositeData, F(GroupCompositeData, group_id), F(GroupCompositeData, opacity),
              F(GroupCompositeData, blend), F(GroupCompositeData, isolate))
};

struct LiveArcData {
  uint64_t obj_id = 0;
  float cx = 0, cy = 0, rx = 0, ry = 0, start = 0, end = 0;
  uint8_t mode = 0;
  TAMSEL_WIRE(LiveArcData, F(LiveArcData, obj_id), F(LiveArcData, cx), F(LiveArcData, cy),
              F(LiveArcData, rx), F(LiveArcData, ry), F(LiveArcData, start), F(LiveArcData, end),
              F(LiveArcData, mode))
};

struct CloneLinkData {
  uint64_t obj_id = 0, source_id = 0;
  TAMSEL_WIRE(CloneLinkData, F(CloneLinkData, obj_id), F(CloneLinkData, source_id))
};

struct GradientLinkData {
  uint64_t obj_id = 0;
  uint32_t row = 0;
  uint64_t gradient_id = 0;
  TAMSEL_WIRE(GradientLinkData, F(GradientLinkData, obj_id), F(GradientLinkData, row),
              F(GradientLinkData, gradient_id))
};

struct ClipModeData {
  uint64_t group_id = 0;
  uint8_t mode = 0;
  TAMSEL_WIRE(ClipModeData, F(ClipModeData, group_id), F(ClipModeData, mode))
};

struct PatternPaintData {
  uint64_t obj_id = 0;
  uint32_t row = 0;
  uint64_t symbol = 0;
  F2 origin{}, size{};
  F6 xform{};
  float opacity = 1;
  TAMSEL_WIRE(PatternPaintData, F(PatternPaintData, obj_id), F(PatternPaintData, row),
              F(PatternPaintData, symbol), F(PatternPaintData, origin), F(PatternPaintData, size),
              F(PatternPaintData, xform), F(PatternPaintData, opacity))
};

struct LiveOffsetData {
  uint64_t obj_id = 0;
  float distance = 0;
  TAMSEL_WIRE(LiveOffsetData, F(LiveOffsetData, obj_id), F(LiveOffsetData, distance))
};

struct VectorTextData {
  uint64_t obj_id = 0;
  std::string text, family;
  bool bold = false, italic = false;
  float size = 0;
  uint8_t align = 0;
  float tracking = 0, line_spacing = 0;
  TAMSEL_WIRE(VectorTextData, F(VectorTextData, obj_id), F(VectorTextData, text),
              F(VectorTextData, family), F(VectorTextData, bold), F(VectorTextData, italic),
              F(VectorTextData, size), F(VectorTextData, align), F(VectorTextData, tracking),
              F(VectorTextData, line_spacing))
};

struct LiveSpiralData {
  uint64_t obj_id = 0;
  float turns = 0, inner = 0, radius = 0;
  TAMSEL_WIRE(LiveSpiralData, F(LiveSpiralData, obj_id), F(LiveSpiralData, turns),
              F(LiveSpiralData, inner), F(LiveSpiralData, radius))
};

struct SharedGradientData {
  uint64_t id = 0;
  std::string name;
  ToolGradient ramp;
  uint8_t kind = 0, spread = 0;
  TAMSEL_WIRE(SharedGradientData, F(SharedGradientData, id), F(SharedGradientData, name),
              F(SharedGradientData, ramp), F(SharedGradientData, kind), F(SharedGradientData, spread))
};

// A symbol's artwork is a list of nodes, with its own side tables.
struct SymbolData {
  uint64_t id = 0;
  std::string name;
  std::vector<Shadow> scene;
  std::vector<GraphicCorner> corners;
  std::vector<uint64_t> clips;
  std::vector<GradientSpreadData> gradient_spreads;
  std::vector<AnchorKindData> anchor_kinds;
  std::vector<GroupCompositeData> group_composites;
  std::vector<LiveArcData> live_arcs;
  std::vector<CloneLinkData> clone_links;
  std::vector<GradientLinkData> gradient_links;
  std::vector<ClipModeData> clip_modes;
  std::vector<PatternPaintData> pattern_paints;
  std::vector<LiveOffsetData> live_offsets;
  std::vector<VectorTextData> vector_texts;
  std::vector<LiveSpiralData> live_spirals;
  TAMSEL_WIRE(SymbolData, F(SymbolData, id), F(SymbolData, name), F(SymbolData, scene),
              F(SymbolData, corners), F(SymbolData, clips), F(SymbolData, gradient_spreads),
              F(SymbolData, anchor_kinds), F(SymbolData, group_composites),
              F(SymbolData, live_arcs), F(SymbolData, clone_links), F(SymbolData, gradient_links),
              F(SymbolData, clip_modes), F(SymbolData, pattern_paints),
              F(SymbolData, live_offsets), F(SymbolData, vector_texts), F(SymbolData, live_spirals))
};

struct GraphicTextLayoutData {
  uint64_t obj_id = 0;
  uint8_t kind = 0;
  float width = 0, height = 0;
  std::vector<std::pair<float, float>> baseline;
  float start = 0, offset = 0;
  bool reverse = false, overflow = false;
  TAMSEL_WIRE(GraphicTextLayoutData, F(GraphicTextLayoutData, obj_id),
              F(GraphicTextLayoutData, kind), F(GraphicTextLayoutData, width),
              F(GraphicTextLayoutData, height), F(GraphicTextLayoutData, baseline),
              F(GraphicTextLayoutData, start), F(GraphicTextLayoutData, offset),
              F(GraphicTextLayoutData, reverse), F(GraphicTextLayoutData, overflow))
};

// Advanced objects and deliverables (version 61).
struct Artboard {
  uint64_t id = 0;
  std::string name;
  F4 rect{};
  TAMSEL_WIRE(Artboard, F(Artboard, id), F(Artboard, name), F(Artboard, rect))
};

using ExportSetScope = std::variant<std::monostate, std::vector<uint64_t>, uint64_t>;

struct ExportSet {
  uint64_t id = 0;
  std::string name;
  ExportSetScope scope;
  WireIndex<2> format;  // Png, Svg
  float scale = 1;
  TAMSEL_WIRE(ExportSet, F(ExportSet, id), F(ExportSet, name), F(ExportSet, scope),
              F(ExportSet, format), F(ExportSet, scale))
};

struct Deliverables {
  std::vector<Artboard> artboards;
  std::vector<ExportSet> sets;
  std::optional<uint64_t> active;
  bool show_outlines = false;
  uint64_t next_id = 0;
  TAMSEL_WIRE(Deliverables, F(Deliverables, artboards), F(Deliverables, sets),
              F(Deliverables, active), F(Deliverables, show_outlines), F(Deliverables, next_id))
};

struct AdvancedAnchor {
  F2 pos{}, in_handle{}, out_handle{};
  WireIndex<4> kind;  // Corner, Smooth, Symmetric, Auto
  float corner_radius = 0;
  WireIndex<3> corner_style;  // Round, Chamfer, Inverted
  TAMSEL_WIRE(Anchor, F(AdvancedAnchor, pos), F(AdvancedAnchor, in_handle),
              F(AdvancedAnchor, out_handle), F(AdvancedAnchor, kind),
              F(AdvancedAnchor, corner_radius), F(AdvancedAnchor, corner_style))
};

struct AdvancedSubPath {
  std::vector<AdvancedAnchor> anchors;
  bool closed = false;
  TAMSEL_WIRE(SubPath, F(AdvancedSubPath, anchors), F(AdvancedSubPath, closed))
};

struct BlendStyle {
  std::optional<Rgba8> fill, stroke;
  float width = 0, opacity = 1;
  uint8_t cap = 0, join = 0;
  float miter = 4;
  TAMSEL_WIRE(BlendStyle, F(BlendStyle, fill), F(BlendStyle, stroke), F(BlendStyle, width),
              F(BlendStyle, opacity), F(BlendStyle, cap), F(BlendStyle, join),
              F(BlendStyle, miter))
};

struct BlendParams {
  std::vector<AdvancedSubPath> end;
  BlendStyle end_style;
  float start_opacity = 1;
  uint16_t steps = 0;
  float spacing = 0, color_bias = 0;
  TAMSEL_WIRE(Blend, F(BlendParams, end), F(BlendParams, end_style), F(BlendParams, start_opacity),
              F(BlendParams, steps), F(BlendParams, spacing), F(BlendParams, color_bias))
};

struct MeshPoint {
  F2 position{};
  Rgba8 color{};
  TAMSEL_WIRE(MeshPoint, F(MeshPoint, position), F(MeshPoint, color))
};

struct MeshParams {
  uint8_t rows = 0, columns = 0;
  std::vector<MeshPoint> points;
  TAMSEL_WIRE(Mesh, F(MeshParams, rows), F(MeshParams, columns), F(MeshParams, points))
};

struct EnvelopeParams {
  uint8_t rows = 0, columns = 0;
  std::vector<F2> points;
  F4 bounds{};
  TAMSEL_WIRE(Envelope, F(EnvelopeParams, rows), F(EnvelopeParams, columns),
              F(EnvelopeParams, points), F(EnvelopeParams, bounds))
};

// The four-corner distortion variant (index 3).
struct FourCornerParams {
  std::array<F2, 4> corners{};
  F4 bounds{};
  TAMSEL_WIRE(FourCorner, F(FourCornerParams, corners), F(FourCornerParams, bounds))
};

struct LiveEffect {
  WireIndex<4> kind;  // Wave, Twist, Roughen, Copies
  bool enabled = true;
  float amount = 0, frequency = 0, angle = 0;
  uint16_t copies = 0;
  uint32_t seed = 0;
  TAMSEL_WIRE(Effect, F(LiveEffect, kind), F(LiveEffect, enabled), F(LiveEffect, amount),
              F(LiveEffect, frequency), F(LiveEffect, angle), F(LiveEffect, copies),
              F(LiveEffect, seed))
};

struct EffectsParams {
  std::vector<LiveEffect> rows;
  TAMSEL_WIRE(Effects, F(EffectsParams, rows))
};

using AdvancedParameters =
    std::variant<BlendParams, MeshParams, EnvelopeParams, FourCornerParams, EffectsParams>;

struct AdvancedData {
  Deliverables deliverables;
  std::vector<std::pair<uint64_t, AdvancedParameters>> objects;
  TAMSEL_WIRE(AdvancedData, F(AdvancedData, deliverables), F(AdvancedData, objects))
};

struct CornerStyleData {
  uint64_t obj_id = 0;
  uint32_t sub = 0, anchor = 0;
  uint8_t style = 0;
  TAMSEL_WIRE(CornerStyleData, F(CornerStyleData, obj_id), F(CornerStyleData, sub),
              F(CornerStyleData, anchor), F(CornerStyleData, style))
};

struct CloneLayerLinkData {
  uint64_t layer_id = 0, source_id = 0;
  uint32_t extra_0 = 0, extra_1 = 0;
  TAMSEL_WIRE(CloneLayerLinkData, F(CloneLayerLinkData, layer_id),
              F(CloneLayerLinkData, source_id), F(CloneLayerLinkData, extra_0),
              F(CloneLayerLinkData, extra_1))
};

// Version 67's layer effects.
struct EffectInnerGlowWire {
  Rgb8 color{};
  uint32_t blend_mode = 0;
  float opacity = 0, choke = 0, size = 0;
  uint8_t source = 0;
  TAMSEL_WIRE(EffectInnerGlowWire, F(EffectInnerGlowWire, color),
              F(EffectInnerGlowWire, blend_mode), F(EffectInnerGlowWire, opacity),
              F(EffectInnerGlowWire, choke), F(EffectInnerGlowWire, size),
              F(EffectInnerGlowWire, source))
};

struct EffectGradientStopWire {
  float position = 0;
  Rgb8 color{};
  float opacity = 1;
  TAMSEL_WIRE(EffectGradientStopWire, F(EffectGradientStopWire, position),
              F(EffectGradientStopWire, color), F(EffectGradientStopWire, opacity))
};

struct EffectGradientOverlayWire {
  std::vector<EffectGradientStopWire> stops;
  uint8_t shape = 0;
  bool reverse = false;
  uint32_t blend_mode = 0;
  float opacity = 1, angle = 0, scale = 1;
  bool align_with_layer = true;
  TAMSEL_WIRE(EffectGradientOverlayWire, F(EffectGradientOverlayWire, stops),
              F(EffectGradientOverlayWire, shape), F(EffectGradientOverlayWire, reverse),
              F(EffectGradientOverlayWire, blend_mode), F(EffectGradientOverlayWire, opacity),
              F(EffectGradientOverlayWire, angle), F(EffectGradientOverlayWire, scale),
              F(EffectGradientOverlayWire, align_with_layer))
};

struct EffectPatternOverlayWire {
  PatternFillData pattern;
  uint32_t blend_mode = 0;
  float opacity = 1;
  TAMSEL_WIRE(EffectPatternOverlayWire, F(EffectPatternOverlayWire, pattern),
              F(EffectPatternOverlayWire, blend_mode), F(EffectPatternOverlayWire, opacity))
};

struct EffectShadeWire {
  Rgb8 color{};
  uint32_t blend_mode = 0;
  float opacity = 1;
  TAMSEL_WIRE(EffectShadeWire, F(EffectShadeWire, color), F(EffectShadeWire, blend_mode),
              F(EffectShadeWire, opacity))
};

struct EffectBevelWire {
  uint8_t style = 0;
  float depth = 1, size = 0, soften = 0, angle = 0, altitude = 0;
  bool direction = true;
  EffectShadeWire highlight, shadow;
  TAMSEL_WIRE(EffectBevelWire, F(EffectBevelWire, style), F(EffectBevelWire, depth),
              F(EffectBevelWire, size), F(EffectBevelWire, soften), F(EffectBevelWire, angle),
              F(EffectBevelWire, altitude), F(EffectBevelWire, direction),
              F(EffectBevelWire, highlight), F(EffectBevelWire, shadow))
};

struct LayerEffectsExtraWire {
  uint64_t layer_id = 0;
  std::vector<EffectInnerGlowWire> inner_glows;
  std::vector<EffectGradientOverlayWire> gradient_overlays;
  std::vector<EffectPatternOverlayWire> pattern_overlays;
  std::optional<EffectBevelWire> bevel;
  TAMSEL_WIRE(LayerEffectsExtraWire, F(LayerEffectsExtraWire, layer_id),
              F(LayerEffectsExtraWire, inner_glows), F(LayerEffectsExtraWire, gradient_overlays),
              F(LayerEffectsExtraWire, pattern_overlays), F(LayerEffectsExtraWire, bevel))
};

// Layer or a vector text object inside the layer.
using TextSpanTarget = std::variant<std::monostate, uint64_t>;

struct TextSpanData {
  uint64_t layer_id = 0;
  TextSpanTarget target;
  uint32_t start = 0, end = 0;
  std::optional<std::string> family;
  std::optional<bool> bold, italic;
  std::optional<float> size;
  std::optional<Rgb8> color;
  float adjust = 0;
  TAMSEL_WIRE(TextSpanData, F(TextSpanData, layer_id), F(TextSpanData, target),
              F(TextSpanData, start), F(TextSpanData, end), F(TextSpanData, family),
              F(TextSpanData, bold), F(TextSpanData, italic), F(TextSpanData, size),
              F(TextSpanData, color), F(TextSpanData, adjust))
};

struct RetainedAffine {
  std::array<uint32_t, 4> bounds{};
  std::pair<float, float> pivot{}, offset{}, scale{1, 1};
  float rotation = 0;
  uint8_t mode = 0;
  std::optional<std::array<std::pair<float, float>, 4>> corners;
  TAMSEL_WIRE(Affine, F(RetainedAffine, bounds), F(RetainedAffine, pivot),
              F(RetainedAffine, offset), F(RetainedAffine, scale), F(RetainedAffine, rotation),
              F(RetainedAffine, mode), F(RetainedAffine, corners))
};

struct RetainedWarp {
  F4 bounds{};
  uint32_t columns = 0, rows = 0;
  std::vector<std::pair<float, float>> points;
  TAMSEL_WIRE(Warp, F(RetainedWarp, bounds), F(RetainedWarp, columns), F(RetainedWarp, rows),
              F(RetainedWarp, points))
};

using RetainedParamsWire = std::variant<RetainedAffine, RetainedWarp>;

struct RetainedTransformData {
  uint64_t layer_id = 0;
  std::array<uint32_t, 4> source_rect{};
  Bytes source_pixels;
  std::vector<std::pair<uint32_t, std::optional<Bytes>>> replaced_tiles;
  uint64_t result_fingerprint = 0;
  RetainedParamsWire params;
  TAMSEL_WIRE(RetainedTransformData, F(RetainedTransformData, layer_id),
              F(RetainedTransformData, source_rect), F(RetainedTransformData, source_pixels),
              F(RetainedTransformData, replaced_tiles), F(RetainedTransformData, result_fingerprint),
              F(RetainedTransformData, params))
};

// The record of version 70, and through the version table the record of
// every version from 29 on: `DocFile` followed by the sections of versions
// 31 up to the version, oldest first. Versions sharing a layout (29/30,
// 31-35, 38/39, 40/41, 44/45, 63-65) differ only in `doc.format_version`.
struct DocFileV70 {
  TAMSEL_RECORD_SPECIAL_MEMBERS(DocFileV70);
  DocFile doc;
  std::vector<std::pair<uint32_t, float>> auto_spacing;          // 31
  std::vector<std::pair<uint64_t, uint8_t>> text_epochs;         // 31
  std::vector<VectorMaskData> vector_masks;                      // 36
  std::vector<LayerEffectsEntry> layer_effects;                  // 37
  std::vector<VectorMaskParamsData> vector_mask_params;          // 38
  std::vector<PlacementData> placements;                         // 40
  std::vector<MaskData> folder_masks;                            // 42
  std::vector<OnionEntryData> onion_entries;                     // 43
  std::vector<PropertyKeyTrackData> key_tracks;                  // 44
  std::vector<std::pair<uint64_t, uint64_t>> key_parents;        // 46
  std::vector<AudioTrackData> audio_tracks;                      // 47
  std::vector<GradientSpreadData> gradient_spreads;              // 48
  std::vector<AnchorKindData> anchor_kinds;                      // 49
  std::vector<GroupCompositeData> group_composites;              // 50
  std::vector<LiveArcData> live_arcs;                            // 51
  std::vector<CloneLinkData> clone_links;                        // 52
  std::vector<SharedGradientData> shared_gradients;              // 53
  std::vector<GradientLinkData> gradient_links;                  // 53
  std::vector<ClipModeData> clip_modes;                          // 54
  std::vector<SymbolData> symbols;                               // 55
  std::vector<std::pair<uint64_t, uint64_t>> symbol_links;       // 55
  std::vector<PatternPaintData> pattern_paints;                  // 56
  std::vector<LiveOffsetData> live_offsets;                      // 57
  std::vector<VectorTextData> vector_texts;                      // 58
  std::vector<LiveSpiralData> live_spirals;                      // 59
  std::vector<GraphicTextLayoutData> text_layouts;               // 60
  AdvancedData advanced;                                         // 61
  std::vector<CornerStyleData> corner_styles;                    // 62
  std::vector<uint64_t> texts_flag_off;                          // 62
  std::optional<Rgb8> optional_color;                            // 63
  std::vector<CloneLayerLinkData> clone_layer_links;             // 66
  std::vector<LayerEffectsExtraWire> layer_effects_extra;        // 67
  std::vector<TextSpanData> text_spans;                          // 68
  std::vector<RetainedTransformData> retained_transforms;        // 69
  std::vector<ColorizeLayerData> colorize_layers;                // 70
  TAMSEL_WIRE(DocFileV70, F(DocFileV70, doc), F(DocFileV70, auto_spacing, 31),
              F(DocFileV70, text_epochs, 31), F(DocFileV70, vector_masks, 36),
              F(DocFileV70, layer_effects, 37), F(DocFileV70, vector_mask_params, 38),
              F(DocFileV70, placements, 40), F(DocFileV70, folder_masks, 42),
              F(DocFileV70, onion_entries, 43), F(DocFileV70, key_tracks, 44),
              F(DocFileV70, key_parents, 46), F(DocFileV70, audio_tracks, 47),
              F(DocFileV70, gradient_spreads, 48), F(DocFileV70, anchor_kinds, 49),
              F(DocFileV70, group_composites, 50), F(DocFileV70, live_arcs, 51),
              F(DocFileV70, clone_links, 52), F(DocFileV70, shared_gradients, 53),
              F(DocFileV70, gradient_links, 53), F(DocFileV70, clip_modes, 54),
              F(DocFileV70, symbols, 55), F(DocFileV70, symbol_links, 55),
              F(DocFileV70, pattern_paints, 56), F(DocFileV70, live_offsets, 57),
              F(DocFileV70, vector_texts, 58), F(DocFileV70, live_spirals, 59),
              F(DocFileV70, text_layouts, 60), F(DocFileV70, advanced, 61),
              F(DocFileV70, corner_styles, 62), F(DocFileV70, texts_flag_off, 62),
              F(DocFileV70, optional_color, 63), F(DocFileV70, clone_layer_links, 66),
              F(DocFileV70, layer_effects_extra, 67), F(DocFileV70, text_spans, 68),
              F(DocFileV70, retained_transforms, 69), F(DocFileV70, colorize_layers, 70))
};

TAMSEL_COMPILED_RECORD(DocFileV70);

#undef TAMSEL_WIRE
#pragma pop_macro("F")

}  // namespace tamsel::format
