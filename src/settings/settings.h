#pragma once
// The preferences record kept in "settings.toml" and its nested records.
// The record lives in the application state and is used on the UI thread; the
// shared recovery state is guarded by its own mutex.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/staging_file.h"

namespace tamsel::settings {

// ---- enumerations (stored by name; index order is the order of the names) ----

enum class BuiltinTheme : std::uint8_t { Dark, Light };
enum class StatusReadout : std::uint8_t { Dimensions, Layer, None };
enum class LayersDensity : std::uint8_t { Compact, Comfortable, Large };
enum class StylePickerTarget : std::uint8_t { RenderedColor, Fill, Stroke, Appearance };
enum class PlaybackPolicy : std::uint8_t { RealTime, EveryFrame };
enum class AnimThumbSize : std::uint8_t { Small, Medium, Large };
enum class RecentKind : std::uint8_t { document, book };
enum class WatermarkCorner : std::uint8_t { TopLeft, TopRight, BottomLeft, BottomRight, Center };
enum class AnimationScaleFilter : std::uint8_t { Smooth, Sharp };
enum class AnimationAudioMode : std::uint8_t { Embedded, Sidecar, Off };
enum class GradientShape : std::uint8_t { Linear, Radial, Reflected, Conical, Diamond };

// ---- small records ----

struct RgbColor {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const RgbColor&, const RgbColor&) = default;
};

struct ToolBrush {
  float size = 0, hardness = 0, flow = 0, stabilization = 0;
  bool auto_spacing = false;
  float auto_spacing_coefficient = 1.0f;
  float tail_aggressiveness = 0.0f;
  friend bool operator==(const ToolBrush&, const ToolBrush&) = default;
};

struct ToolGradientStop {
  float pos = 0;
  RgbColor color;
  std::uint8_t alpha = 0;
  bool use_main = false;
  friend bool operator==(const ToolGradientStop&, const ToolGradientStop&) = default;
};

struct ToolGradient {
  std::vector<ToolGradientStop> stops;
  GradientShape shape = GradientShape::Linear;
  bool reverse = false;
  bool dither = true;
  friend bool operator==(const ToolGradient&, const ToolGradient&) = default;
};

struct FillSettings {
  float tolerance = 0.1f;
  std::optional<std::uint8_t> tolerance_units;
  bool sample_all_layers = true;
  std::int32_t expand = 4;
  std::uint32_t close_gap = 3;
  bool contiguous = true;
  bool wall_canvas_edge = true;
  std::uint8_t aa = 0;
  std::optional<bool> soft_edge;
  std::uint8_t sample = 1;
  std::uint8_t expand_mode = 2;
  bool gradient = false;
  friend bool operator==(const FillSettings&, const FillSettings&) = default;
};

struct TextOutline {
  RgbColor color;
  float width = 0;
  friend bool operator==(const TextOutline&, const TextOutline&) = default;
};

struct TextSettings {
  std::string family_name;
  bool bold = false, italic = false, underline = false;
  float size_px = 72.0f;
  std::uint8_t align = 0;
  float tracking = 0.0f;
  float line_spacing = 1.0f;
  std::optional<TextOutline> outline;
  friend bool operator==(const TextSettings&, const TextSettings&) = default;
};

struct EyedropperSettings {
  std::uint16_t radius = 0;
  bool sample_merged = true;
  friend bool operator==(const EyedropperSettings&, const EyedropperSettings&) = default;
};

using ToolLayout = std::vector<std::vector<std::string>>;  // slots of tool names

struct WorkspaceSnapshot {
  std::string name;
  std::optional<std::string> dock_layout;
  std::optional<std::string> dock_layout_left;
  std::optional<ToolLayout> tool_layout;
  std::uint32_t dock_layout_version = 0;
  std::uint32_t tool_layout_version = 0;
  std::vector<std::string> panels_open;
  friend bool operator==(const WorkspaceSnapshot&, const WorkspaceSnapshot&) = default;
};

struct HomeRecentEntry {
  std::filesystem::path path;
  RecentKind kind = RecentKind::document;
  std::uint64_t last_opened = 0;
  std::optional<std::string> thumb;
  std::optional<std::string> mode;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const HomeRecentEntry&, const HomeRecentEntry&) = default;
};

struct LastCanvas {
  std::uint32_t width = 0, height = 0;
  float dpi = 0;
  friend bool operator==(const LastCanvas&, const LastCanvas&) = default;
};

struct ReferencePopoutGeometry {
  std::int32_t x = 0, y = 0;
  std::uint32_t width = 0, height = 0;
  friend bool operator==(const ReferencePopoutGeometry&, const ReferencePopoutGeometry&) = default;
};

struct CustomTheme {
  RgbColor base, accent;
  std::optional<RgbColor> text, icon;
  friend bool operator==(const CustomTheme&, const CustomTheme&) = default;
};

struct SwatchPalette {
  std::string name;
  std::vector<RgbColor> colors;
  friend bool operator==(const SwatchPalette&, const SwatchPalette&) = default;
};

struct SnapOptions {
  bool anchors = false, guides = false, grid = false, edges = false;
  friend bool operator==(const SnapOptions&, const SnapOptions&) = default;
};

struct PressurePoint {
  float x = 0, y = 0;
  friend bool operator==(const PressurePoint&, const PressurePoint&) = default;
};

// The pen pressure response: `Gamma` with an exponent, or `Points`.
struct PressureCurve {
  enum class Kind : std::uint8_t { Gamma, Points };
  Kind kind = Kind::Gamma;
  float gamma = 1.0f;                 // Gamma only
  std::vector<PressurePoint> points;  // Points only
  static PressureCurve make_gamma(float g) { return PressureCurve{Kind::Gamma, g, {}}; }
  static PressureCurve make_points(std::vector<PressurePoint> p) {
    return PressureCurve{Kind::Points, 1.0f, std::move(p)};
  }
  friend bool operator==(const PressureCurve&, const PressureCurve&) = default;
};

struct DevicePressureProfile {
  std::string device;
  PressureCurve curve;
  friend bool operator==(const DevicePressureProfile&, const DevicePressureProfile&) = default;
};

struct WatermarkSettings {
  std::optional<std::filesystem::path> path;
  WatermarkCorner corner = WatermarkCorner::BottomRight;
  float scale_pct = 15.0f;
  float opacity = 1.0f;
  std::uint32_t margin_px = 24;
  friend bool operator==(const WatermarkSettings&, const WatermarkSettings&) = default;
};

struct AnimationExportSettings {
  std::uint32_t step = 1;
  std::uint32_t scale_pct = 100;
  AnimationScaleFilter filter = AnimationScaleFilter::Smooth;
  AnimationAudioMode audio = AnimationAudioMode::Embedded;
  friend bool operator==(const AnimationExportSettings&, const AnimationExportSettings&) = default;
};

// ---- the recovery state of a run whose primary settings file was unusable ----

// Present only when this run works on backup or temporary default preferences
// after a read failure. Shared by the settings writer and the note text; every
// field is read and changed under `mutex`.
struct SettingsRecovery {
  mutable std::mutex mutex;
  // Set when an update was interrupted half-way; the state is never used again.
  bool broken = false;
  // The recovery file's identity as this run last wrote it.
  std::optional<platform::FileIdentity> identity;
  std::filesystem::path settings_path;  // "settings.toml"
  std::string reason;                   // why the primary file is not used
  // The private recovery file, or (when empty) `recovery_unavailable_reason`
  // says why no name could be made.
  std::optional<std::filesystem::path> recovery_path;
  std::string recovery_unavailable_reason;
  std::optional<std::string> last_written;  // bytes this run last wrote there
  std::optional<std::string> latest_error;  // text of the latest failed recovery save
};

// ---- the record ----

struct Settings {
  std::optional<std::uint32_t> window_width;
  std::optional<std::uint32_t> window_height;
  bool window_size_is_logical = false;
  std::optional<std::string> last_tool;
  std::optional<std::string> last_active_mode;
  std::optional<std::string> last_graphic_tool;
  bool dont_ask_mode_switch = false;
  std::optional<std::string> locale;
  bool finger_painting = false;
  std::optional<bool> palm_rejection;
  bool input_trace = false;
  std::optional<std::uint64_t> last_brush_index;
  std::unordered_map<std::string, std::string> paint_brushes;
  std::map<std::string, float> brush_sizes;
  std::map<std::string, ToolBrush> tool_brushes;
  std::optional<RgbColor> last_color;
  std::vector<std::filesystem::path> recent_files;
  std::vector<std::filesystem::path> recent_books;
  std::vector<HomeRecentEntry> home_recent;
  bool home_seeded = false;
  std::optional<bool> show_home_on_startup;
  std::optional<LastCanvas> last_canvas;
  std::optional<std::filesystem::path> last_open_dir;
  std::optional<std::filesystem::path> last_image_dir;
  std::optional<ReferencePopoutGeometry> reference_popout_geometry;
  bool reference_popped_out = false;
  std::optional<std::string> dock_layout;
  std::optional<std::uint32_t> dock_layout_version;
  std::optional<BuiltinTheme> theme;
  std::optional<bool> show_brush_cursor;
  std::optional<bool> crosshair_in_brush_tip;
  std::optional<bool> show_scrollbars;
  std::optional<bool> tool_strip_captions;
  std::optional<bool> vector_rulers;
  std::optional<float> ui_scale;
  std::optional<std::uint64_t> crash_log_reported;
  std::optional<bool> transparency_checker;
  StatusReadout status_readout = StatusReadout::Dimensions;
  LayersDensity layers_density = LayersDensity::Comfortable;
  std::optional<bool> smart_guides;
  std::optional<bool> smart_shape;
  std::optional<SnapOptions> vector_snap;
  std::optional<bool> grid_on;
  std::optional<std::uint32_t> grid_spacing;
  std::optional<bool> vector_snap_to_control_points;
  std::optional<bool> vector_magnet;
  // keys 47 to 91
  std::optional<ToolLayout> tool_layout;
  std::optional<ToolLayout> vector_tool_layout;
  std::optional<std::uint32_t> vector_tool_layout_version;
  StylePickerTarget vector_style_picker = StylePickerTarget::Appearance;
  std::optional<std::uint32_t> tool_layout_version;
  std::map<std::string, std::string> shortcuts;
  bool windows_ink_notice_seen = false;
  bool experimental_format_notice_seen = false;
  std::vector<std::string> brush_user_folders;
  std::map<std::string, std::string> brush_folders;
  std::optional<bool> dock_side_left;
  std::optional<std::string> dock_layout_left;
  std::optional<bool> left_dock_visible;
  std::optional<CustomTheme> custom_theme;
  std::optional<PressureCurve> pen_pressure_curve;
  std::optional<float> pen_pressure_gamma;
  std::vector<DevicePressureProfile> pen_pressure_profiles;
  std::vector<SwatchPalette> swatch_palettes;
  std::vector<RgbColor> color_history;
  EyedropperSettings eyedropper;
  std::uint64_t active_swatch_palette = 0;
  std::optional<WatermarkSettings> watermark;
  bool watermark_enabled = false;
  bool svg_include_page = false;
  bool svg_outline_uneven_strokes = false;
  std::optional<bool> burn_panels_into_export;
  std::optional<AnimationExportSettings> anim_export;
  std::optional<PlaybackPolicy> playback_policy;
  std::optional<AnimThumbSize> anim_thumb_size;
  std::optional<bool> audio_scrub;
  std::optional<ToolGradient> tool_gradient;
  std::vector<ToolGradient> gradient_presets;
  std::optional<std::uint64_t> update_last_check;
  std::optional<std::string> update_skip_version;
  std::optional<bool> update_check_enabled;
  std::vector<std::string> command_recents;
  std::vector<std::string> command_favorites;
  std::vector<WorkspaceSnapshot> workspaces;
  std::optional<FillSettings> fill;
  std::optional<TextSettings> text;
  std::string vector_text_family;
  std::optional<bool> hold_fork_copies;
  bool home_intro_dismissed = false;
  bool palette_seeded = false;
  std::optional<std::string> soft_proof_profile;

  // Run-only: the recovery state of a run whose primary file was unusable; never stored.
  std::shared_ptr<SettingsRecovery> recovery;

  // Field by field; `recovery` compares by identity of the shared state.
  friend bool operator==(const Settings&, const Settings&) = default;
};

// The default two stops: the main colour fading out to transparent.
std::vector<ToolGradientStop> default_gradient_stops();

// Clamps positions (non-finite to 0, else 0..1), sorts them stably, and replaces
// a list of fewer than two stops by the default stops.
void normalize_gradient_stops(std::vector<ToolGradientStop>& stops);

// The normalised curve, or nothing for an invalid one (see the pressure rules).
std::optional<PressureCurve> set_pressure_curve(const PressureCurve& curve);

// Trims the device name (Unicode White_Space); false drops the profile (empty
// name, a name already kept, or an invalid curve). Keeps the normalised curve
// and appends the name to `seen` when it returns true.
bool check_pen_pressure_profile(std::vector<std::string>& seen, DevicePressureProfile& profile);

// Trims leading and trailing Unicode White_Space from UTF-8 text.
std::string trim_unicode_white_space(std::string_view text);

// The loader's normalisation of a freshly read record.
void normalize_loaded_settings(Settings& settings);

}  // namespace tamsel::settings
