#pragma once
// A record with every stored field set to a value other than its default.

#include "settings/settings.h"

namespace tamsel::settings::testing {

inline Settings full_settings() {
  Settings s;
  s.window_width = 1600;
  s.window_height = 900;
  s.window_size_is_logical = true;
  s.last_tool = "Brush";
  s.last_active_mode = "vector";
  s.last_graphic_tool = "Pen";
  s.dont_ask_mode_switch = true;
  s.locale = "de";
  s.finger_painting = true;
  s.palm_rejection = false;
  s.input_trace = true;
  s.last_brush_index = 7;
  s.paint_brushes = {{"Brush", "Soft Round"}, {"ink_pen", "G Pen"}};
  s.brush_sizes = {{"G Pen", 12.0f}, {"Soft Round", 0.3f}};
  s.tool_brushes = {{"Blur", ToolBrush{40, 0.5f, 1, 0, false, 1, 0}},
                    {"Eraser", ToolBrush{25, 1, 0.75f, 0.25f, true, 1.5f, 0.1f}}};
  s.last_color = RgbColor{255, 128, 0};
  s.recent_files = {"/home/u/a.tamsel", "/home/u/b c.tamsel"};
  s.recent_books = {"/home/u/book.tamselbook"};
  s.home_recent = {HomeRecentEntry{"/home/u/a.tamsel", RecentKind::document, 1700000000, "0123456789abcdef.png",
                                   "illustration", 1920, 1080},
                   HomeRecentEntry{"/home/u/book.tamselbook", RecentKind::book, 0, std::nullopt, std::nullopt, 0, 0}};
  s.home_seeded = true;
  s.show_home_on_startup = true;
  s.last_canvas = LastCanvas{2480, 3508, 300};
  s.last_open_dir = "/home/u";
  s.last_image_dir = "/home/u/Pictures";
  s.reference_popout_geometry = ReferencePopoutGeometry{-1920, 40, 900, 700};
  s.reference_popped_out = true;
  s.dock_layout = R"({"surfaces":["Empty"],"focused_surface":null})";
  s.dock_layout_version = 17;
  s.theme = BuiltinTheme::Light;
  s.show_brush_cursor = true;
  s.crosshair_in_brush_tip = false;
  s.show_scrollbars = true;
  s.tool_strip_captions = false;
  s.vector_rulers = true;
  s.ui_scale = 1.25f;
  s.crash_log_reported = 1700000001;
  s.transparency_checker = true;
  s.status_readout = StatusReadout::None;
  s.layers_density = LayersDensity::Large;
  s.smart_guides = true;
  s.smart_shape = false;
  s.vector_snap = SnapOptions{true, false, true, true};
  s.grid_on = true;
  s.grid_spacing = 32;
  s.vector_snap_to_control_points = true;
  s.vector_magnet = false;
  s.tool_layout = ToolLayout{{"Brush", "Eraser"}, {}};
  s.vector_tool_layout = ToolLayout{{"Select"}};
  s.vector_tool_layout_version = 4;
  s.vector_style_picker = StylePickerTarget::Fill;
  s.tool_layout_version = 4;
  s.shortcuts = {{"Undo", "Ctrl+Z"}, {"new_document", ""}, {"undo", "Ctrl+Shift+Z"}};
  s.windows_ink_notice_seen = true;
  s.experimental_format_notice_seen = true;
  s.brush_user_folders = {"Mine", "Inks"};
  s.brush_folders = {{"Pack\x1f" "Round", "Mine"}, {"Soft Round", "Inks"}};
  s.dock_side_left = true;
  s.dock_layout_left = "";
  s.left_dock_visible = false;
  s.custom_theme = CustomTheme{RgbColor{30, 30, 30}, RgbColor{0, 120, 215}, RgbColor{240, 240, 240}, std::nullopt};
  s.pen_pressure_curve = PressureCurve::make_points({{0, 0}, {0.5f, 0.7f}, {1, 1}});
  s.pen_pressure_gamma = 1.1f;
  s.pen_pressure_profiles = {DevicePressureProfile{"Wacom Pen", PressureCurve::make_gamma(2)},
                             DevicePressureProfile{"Other", PressureCurve::make_points({{0.2f, 0}, {0.8f, 1}})}};
  s.swatch_palettes = {SwatchPalette{"Warm", {RgbColor{255, 0, 0}, RgbColor{255, 200, 0}}},
                       SwatchPalette{"Empty", {}}};
  s.color_history = {RgbColor{1, 2, 3}, RgbColor{4, 5, 6}};
  s.eyedropper = EyedropperSettings{2, false};
  s.active_swatch_palette = 1;
  s.watermark = WatermarkSettings{"/home/u/mark.png", WatermarkCorner::TopLeft, 20, 0.8f, 12};
  s.watermark_enabled = true;
  s.svg_include_page = true;
  s.svg_outline_uneven_strokes = true;
  s.burn_panels_into_export = false;
  s.anim_export = AnimationExportSettings{2, 50, AnimationScaleFilter::Sharp, AnimationAudioMode::Sidecar};
  s.playback_policy = PlaybackPolicy::EveryFrame;
  s.anim_thumb_size = AnimThumbSize::Small;
  s.audio_scrub = true;
  s.tool_gradient = ToolGradient{{ToolGradientStop{0, RgbColor{0, 0, 0}, 255, false},
                                  ToolGradientStop{1, RgbColor{255, 255, 255}, 128, true}},
                                 GradientShape::Diamond, true, false};
  s.gradient_presets = {ToolGradient{default_gradient_stops(), GradientShape::Radial, false, true}};
  s.update_last_check = 1700000002;
  s.update_skip_version = "0.9.1";
  s.update_check_enabled = false;
  s.command_recents = {"undo", "redo"};
  s.command_favorites = {"new_document"};
  s.workspaces = {WorkspaceSnapshot{"Painting", "{\"a\":1}", std::nullopt, ToolLayout{{"Brush"}, {"Eraser", "Smudge"}},
                                    17, 4, {"panel_layers", "panel_color"}},
                  WorkspaceSnapshot{"Bare", std::nullopt, std::nullopt, std::nullopt, 0, 0, {}}};
  s.fill = FillSettings{0.1f, 43, false, -3, 5, false, true, 2, true, 3, 1, true};
  s.text = TextSettings{"DejaVu Sans", true, false, true, 48, 1, -2.5f, 1.5f, TextOutline{RgbColor{255, 0, 0}, 2}};
  s.vector_text_family = "Noto Sans";
  s.hold_fork_copies = true;
  s.home_intro_dismissed = true;
  s.palette_seeded = true;
  s.soft_proof_profile = "/usr/share/color/icc/press.icc";
  return s;
}

}  // namespace tamsel::settings::testing
