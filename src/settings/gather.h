#pragma once
// Gathering the settings record from the running application, and the start-up
// conversions that hand stored values to the tools. The application state is
// not known here: its owner fills `SettingsSources` (names already converted by
// the command layer) and calls one function. UI thread only.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/result.h"
#include "settings/dock_layout.h"
#include "settings/settings.h"

namespace tamsel::settings {

// The Fill tool's live options.
struct FillToolOptions {
  std::uint8_t tolerance_percent = 0;  // 0..100
  std::int32_t expand = 4;
  std::uint32_t close_gap = 3;
  std::uint8_t aa = 0;
  std::uint8_t sample = 1;       // 1, 3 or 5
  std::uint8_t expand_mode = 2;  // 0, 1 or 2
  bool soft_edge = false;
  bool sample_all_layers = true;
  bool contiguous = true;
  bool wall_canvas_edge = true;
  bool gradient = false;
};

// The Text tool's live options.
struct TextToolOptions {
  std::size_t font_index = 0;                      // into the system font list
  std::optional<std::string> requested_family;     // waiting to be matched
  std::optional<TextOutline> outline;
  float size_px = 72.0f;
  float tracking = 0.0f;
  float line_spacing = 1.0f;
  bool bold = false, italic = false, underline = false;
  std::uint8_t align = 0;
};

// A brush of the library as the folder map sees it.
struct LibraryBrushKey {
  std::string name;
  std::string pack_name;
  std::string folder;
};

// What the gathering reads from the application state.
struct SettingsSources {
  double client_width_px = 0, client_height_px = 0, scale_factor = 1;
  std::string active_tool_name;       // tool_name of the active tool
  std::string workspace_mode_name;    // "illustration", "vector" or "animation"
  std::string last_vector_tool_name;  // tool_name of the last vector tool
  RgbColor main_color;
  FillToolOptions fill;
  TextToolOptions text;
  std::vector<std::string> font_families;  // the system font list
  // The live tool-to-preset map, after `remember_tool_brush` for the active tool.
  std::unordered_map<std::string, std::string> paint_brushes;
  ToolBrush eraser, smudge, blur;
  DockState main_dock, left_dock;
  std::optional<bool> left_dock_visible, show_brush_cursor, crosshair_in_brush_tip, show_scrollbars,
      tool_strip_captions, vector_rulers, transparency_checker, smart_guides, smart_shape, grid_on,
      vector_snap_to_control_points, vector_magnet;
  StatusReadout status_readout = StatusReadout::Dimensions;
  std::optional<SnapOptions> vector_snap;
  std::optional<std::uint32_t> grid_spacing;
  // The global pen pressure curve; an invalid one is repaired here too.
  PressureCurve pressure_curve;
  std::vector<DevicePressureProfile> pressure_profiles;
  ToolLayout raster_tool_layout, vector_tool_layout;  // tool_layout_to_names of each strip
  StylePickerTarget style_picker = StylePickerTarget::Appearance;
  std::optional<BuiltinTheme> theme;
  std::optional<CustomTheme> custom_theme;
  std::map<std::string, std::string> shortcut_overrides;  // shortcut_overrides_to_settings
  std::vector<std::string> brush_user_folders;
  std::vector<LibraryBrushKey> brush_library;
};

// The 256 percentages the Fill tool shows for the 8-bit tolerance levels.
const std::array<std::uint8_t, 256>& tolerance_percent_table();
// The stored fraction for a percentage: the first level whose entry reaches
// min(p, 100) (88 for 88..99), divided by 255.
float fill_tolerance_fraction(std::uint8_t percent);
// The brush key of `brush_folders`: the name, or pack + U+001F + name.
std::string brush_folder_key(const std::string& name, const std::string& pack_name);

// Copies the sources into the record (the 22 gathering steps); repairs an
// invalid pressure curve in `sources` as well.
void gather_settings(Settings& settings, SettingsSources& sources);
// The docks' step alone: both layout texts, their version and the left dock's visibility.
void gather_dock_layouts(Settings& settings, const SettingsSources& sources);

// Nothing (success) before the loaded settings were applied; otherwise gathers
// and saves with `save_settings`.
Status save_settings_from_app(bool settings_applied, Settings& settings, SettingsSources& sources);

struct SettingsNotice {
  std::string title;
  std::string body;
};
// Saves; a failure in a recovery run gives the notice "Settings recovery could
// not be saved" (error, blank line, note) for the caller to show; an ordinary
// run shows nothing.
std::optional<SettingsNotice> save_settings_or_notify(bool settings_applied, Settings& settings,
                                                      SettingsSources& sources);

// ---- start-up: stored values as the tools use them ----

// The Fill tool's options from `fill` (tolerance through the table unless
// `tolerance_units` is set; ranges as the tool uses them).
FillToolOptions fill_options_from_settings(const FillSettings& fill);
// The Text tool's options from `text` (clamped); the family is requested when not empty.
TextToolOptions text_options_from_settings(const TextSettings& text);
// A dedicated brush's values limited to the ranges the brush uses.
ToolBrush limit_tool_brush(const ToolBrush& brush);
// The shared pen pressure curve at start-up: `pen_pressure_curve` when valid,
// else `pen_pressure_gamma` as a gamma curve when valid, else gamma 1.
PressureCurve startup_pressure_curve(const Settings& settings);

}  // namespace tamsel::settings
