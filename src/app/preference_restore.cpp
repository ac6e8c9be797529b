#include "app/preference_restore.h"

#include "paint/brushlib_store.h"
#include "app/shell_preferences.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <system_error>

#include "app/app_state.h"
#include "app/handler_services.h"
#include "paint/brushlib_store.h"
#include "settings/gather.h"
#include "settings/recent_lists.h"
#include "settings/settings_file.h"
#include "ui/shell/theme_ops.h"

namespace tamsel::app {

namespace {

namespace fs = std::filesystem;
using commands::ToolId;

constexpr const char* kBlendFolder = "Blend";

// A dedicated tool brush takes the stored values, limited to the brush's ranges.
void apply_stored_tool_brush(std::optional<paint::BrushData>& brush, const settings::ToolBrush& stored) {
  if (!brush) return;
  const settings::ToolBrush b = settings::limit_tool_brush(stored);
  brush->size = b.size;
  brush->hardness = b.hardness;
  brush->flow = b.flow;
  brush->stabilizer = b.stabilization;
  brush->auto_spacing = b.auto_spacing;
  brush->auto_spacing_coefficient = b.auto_spacing_coefficient;
  brush->tail_aggressiveness = b.tail_aggressiveness;
}

std::optional<std::size_t> find_preset_named(const std::vector<paint::BrushData>& presets, const std::string& name,
                                             const char* folder = nullptr) {
  for (std::size_t i = 0; i < presets.size(); ++i) {
    if (presets[i].name == name && (!folder || presets[i].folder == folder)) return i;
  }
  return std::nullopt;
}

// The preset the tool last used, by the tool-to-preset table.
std::optional<std::size_t> find_tool_brush_preset(ToolId tool,
                                                  const std::unordered_map<std::string, std::string>& table,
                                                  const std::vector<paint::BrushData>& presets) {
  const auto named = table.find(std::string(commands::tool_name(tool)));
  if (named == table.end()) return std::nullopt;
  return find_preset_named(presets, named->second);
}

ui::WorkspaceMode restored_mode(const std::optional<std::string>& stored) {
  if (stored == "animation") return ui::WorkspaceMode::animation;
  if (stored == "vector") return ui::WorkspaceMode::vector;
  return ui::WorkspaceMode::illustration;
}

void restore_view_preferences(ui::ViewPreferences& v, const settings::Settings& s) {
  v.show_brush_cursor = s.show_brush_cursor.value_or(true);
  v.crosshair_in_brush_tip = s.crosshair_in_brush_tip.value_or(true);
  v.show_scrollbars = s.show_scrollbars.value_or(true);
  v.tool_strip_captions = s.tool_strip_captions.value_or(true);
  v.smart_guides = s.smart_guides.value_or(true);
  v.smart_shape = s.smart_shape.value_or(true);
  v.vector_snap_to_control_points = s.vector_snap_to_control_points.value_or(true);
  v.vector_rulers = s.vector_rulers.value_or(false);
  v.transparency_checker = s.transparency_checker.value_or(false);
  v.status_readout = s.status_readout;
  v.grid_on = s.grid_on.value_or(false);
  v.vector_magnet = s.vector_magnet.value_or(false);
  v.vector_snap = s.vector_snap.value_or(settings::SnapOptions{true, true, false, false});
  v.grid_spacing = s.grid_spacing ? std::clamp<std::uint32_t>(*s.grid_spacing, 4, 512) : 64;
}

// Stored folder names, and the smudge flag of the "Blend" folder's presets.
void restore_preset_folders(std::vector<paint::BrushData>& presets,
                            const std::map<std::string, std::string>& brush_folders) {
  for (paint::BrushData& preset : presets) {
    const auto mapped = brush_folders.find(settings::brush_folder_key(preset.name, preset.pack));
    if (mapped != brush_folders.end()) preset.folder = mapped->second;
    if (preset.folder == kBlendFolder && !preset.blur) preset.smudge = true;
  }
}

void restore_active_presets(AppState& app) {
  paint::BrushSession& brush = app.brush;
  std::optional<std::size_t> smudge;
  if (const auto named = brush.tool_presets.find("Smudge"); named != brush.tool_presets.end()) {
    smudge = find_preset_named(brush.presets, named->second, kBlendFolder);
  }
  if (!smudge) {
    const auto first = std::find_if(brush.presets.begin(), brush.presets.end(),
                                    [](const paint::BrushData& p) { return p.folder == kBlendFolder; });
    if (first != brush.presets.end()) smudge = static_cast<std::size_t>(first - brush.presets.begin());
  }
  if (smudge) brush.smudge_preset = smudge;
  const ToolId tool = app.tools.active_tool;
  const std::optional<std::size_t> active = tool == commands::kToolSmudge || tool == commands::kToolBlur
                                                ? smudge
                                                : find_tool_brush_preset(tool, brush.tool_presets, brush.presets);
  if (active) brush.selected_preset = *active;
  brush.selection_changed = true;
}

std::uint64_t modification_seconds(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || st.st_mtim.tv_sec < 0) return 0;
  return static_cast<std::uint64_t>(st.st_mtim.tv_sec);
}

}  // namespace

paint::BrushLibraryLoad PreferenceOwners::load_brush_library() { return paint::load_brush_library(); }

void PreferenceOwners::apply_custom_theme(AppState& app, const settings::CustomTheme& theme) {
  app.current_palette = ui::derive_custom_theme_palette(theme);
  app.active_custom_theme = theme;
}

PreferenceOwners& HandlerServices::preference_owners() {
  static ShellPreferenceOwners shell;
  return shell;
}

float restored_ui_scale(std::optional<float> stored) {
  if (!stored || !std::isfinite(*stored)) return 1.0f;
  return std::clamp(*stored, 0.6f, 2.0f);
}

std::optional<ToolId> restored_active_tool(const std::optional<std::string>& last_tool) {
  if (!last_tool) return std::nullopt;
  const ToolId tool = commands::parse_tool_name(*last_tool);
  const std::vector<ToolId> order = commands::default_raster_tool_order();
  const bool in_strip = std::find(order.begin(), order.end(), tool) != order.end();
  const bool raster = tool < 28 && tool != commands::kToolBlur && tool != commands::kToolColorize;
  if (in_strip || raster) return tool;
  return std::nullopt;
}

ToolId restored_vector_tool(ToolId active, std::optional<ToolId> remembered) {
  if (commands::is_vector_tool(active) && active != commands::kToolPanel) return active;
  if (remembered && commands::is_vector_tool(*remembered)) {
    return *remembered == commands::kToolPanel ? commands::kToolGraphicSelect : *remembered;
  }
  return commands::kToolGraphicSelect;
}

std::optional<std::string> merge_brush_library(paint::BrushSession& brush, std::size_t builtin_count,
                                               paint::BrushLibraryLoad library) {
  builtin_count = std::min(builtin_count, brush.presets.size());
  if (std::holds_alternative<std::monostate>(library)) {
    paint::set_brush_library_protected(false);
    return std::nullopt;
  }
  if (auto* loaded = std::get_if<paint::BrushLibrary>(&library)) {
    for (paint::BrushData& override_preset : loaded->overrides) {
      for (std::size_t i = 0; i < builtin_count; ++i) {
        if (brush.presets[i].name != override_preset.name) continue;
        brush.overridden_builtins.insert(override_preset.name);
        brush.presets[i] = std::move(override_preset);
        break;
      }
    }
    for (paint::BrushData& user : loaded->user_presets) brush.presets.push_back(std::move(user));
    brush.presets_changed = true;
    paint::set_brush_library_protected(false);
    return std::nullopt;
  }
  const auto& guarded = std::get<paint::BrushLibraryProtected>(library);
  paint::set_brush_library_protected(true);
  if (guarded.reason == paint::BrushLibraryProtected::Reason::newer_version) {
    return "This brushes.dat uses newer brush format version " + std::to_string(guarded.version) +
           ". It was not loaded and will not be overwritten. Brush changes will remain in this session only. "
           "Use Export ABR to save brushes elsewhere, or move the file and restart Tamsel.";
  }
  return std::string(
      "The existing brushes.dat could not be loaded safely. It was not loaded and will not be overwritten. "
      "Brush changes will remain in this session only. Use Export ABR to save brushes elsewhere, or repair or "
      "move the file and restart Tamsel.");
}

std::vector<settings::HomeRecentEntry> seeded_home_recent(const settings::Settings& s) {
  std::vector<settings::HomeRecentEntry> entries;
  const auto add = [&](const std::vector<fs::path>& paths, settings::RecentKind kind) {
    for (const fs::path& path : paths) {
      settings::HomeRecentEntry e;
      e.path = path;
      e.kind = kind;
      e.last_opened = modification_seconds(path);
      entries.push_back(std::move(e));
    }
  };
  add(s.recent_files, settings::RecentKind::document);
  add(s.recent_books, settings::RecentKind::book);
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return a.last_opened > b.last_opened; });
  if (entries.size() > settings::kMaxHomeRecent) entries.resize(settings::kMaxHomeRecent);
  return entries;
}

settings::SwatchPalette basics_swatch_palette() {
  return {"Basics",
          {{0x00, 0x00, 0x00}, {0x40, 0x40, 0x40}, {0x80, 0x80, 0x80}, {0xC0, 0xC0, 0xC0},
           {0xFF, 0xFF, 0xFF}, {0xDC, 0x28, 0x28}, {0xEB, 0x8C, 0x28}, {0xEB, 0xD2, 0x3C},
           {0x46, 0xAF, 0x50}, {0x32, 0x82, 0xDC}, {0x6E, 0x46, 0xBE}, {0xD2, 0x50, 0xA0}}};
}

RestoreOutcome restore_preferences(AppState& app, settings::Settings s, PreferenceOwners& owners) {
  RestoreOutcome outcome;
  commands::ToolState& tools = app.tools;
  paint::BrushSession& brush = app.brush;

  app.shell.ui_scale = restored_ui_scale(s.ui_scale);
  if (s.last_color) brush.main_color = {s.last_color->r, s.last_color->g, s.last_color->b};
  if (const auto tool = restored_active_tool(s.last_tool)) tools.active_tool = *tool;
  brush.tool_presets = s.paint_brushes;
  if (s.fill) tools.fill = settings::fill_options_from_settings(*s.fill);
  // The stored family waits in `requested_family` for the font scan's list.
  if (s.text) tools.text = settings::text_options_from_settings(*s.text);
  tools.vector_text_family = s.vector_text_family;

  const ui::WorkspaceMode mode = restored_mode(s.last_active_mode);
  app.shell.workspace_mode = mode;
  if (s.last_graphic_tool) tools.mode_tools[1] = commands::parse_tool_name(*s.last_graphic_tool);
  switch (mode) {
    case ui::WorkspaceMode::illustration:
      tools.mode_tools[0] = tools.active_tool;
      break;
    case ui::WorkspaceMode::vector:
      tools.active_tool = restored_vector_tool(tools.active_tool, tools.mode_tools[1]);
      tools.mode_tools[1] = tools.active_tool;
      break;
    case ui::WorkspaceMode::animation:
      tools.mode_tools[2] = tools.active_tool;
      break;
  }

  for (const auto& [name, stored] : s.tool_brushes) {
    if (name == "Eraser") apply_stored_tool_brush(brush.eraser_brush, stored);
    if (name == "Smudge") apply_stored_tool_brush(brush.smudge_brush, stored);
    if (name == "Blur") apply_stored_tool_brush(brush.blur_brush, stored);
  }

  owners.restore_dock_layouts(app, {mode, s.dock_layout_version == settings::kDockLayoutVersion, s.dock_layout,
                                    s.dock_layout_left, s.left_dock_visible});
  if (mode == ui::WorkspaceMode::animation) owners.ensure_animation_layer_setup(app);

  restore_view_preferences(app.shell.view, s);
  app.pen_pressure.curve = paint_pressure_curve(settings::startup_pressure_curve(s));
  app.pen_pressure.devices.clear();
  for (const settings::DevicePressureProfile& profile : s.pen_pressure_profiles) {
    app.pen_pressure.devices.push_back({profile.device, paint_pressure_curve(profile.curve)});
  }

  if (s.tool_layout_version == settings::kToolLayoutVersion && s.tool_layout) {
    owners.restore_raster_tool_layout(app, *s.tool_layout);
  }
  if (s.vector_tool_layout_version == settings::kToolLayoutVersion && s.vector_tool_layout) {
    owners.restore_vector_tool_layout(app, *s.vector_tool_layout);
  }
  tools.vector_style_picker = s.vector_style_picker;
  if (s.theme) {
    app.current_palette =
        *s.theme == settings::BuiltinTheme::Light ? ui::light_theme_palette() : ui::default_theme_palette();
  }
  // A custom theme is applied after the built-in one, so it wins.
  if (s.custom_theme) owners.apply_custom_theme(app, *s.custom_theme);
  owners.restore_shortcut_bindings(app, s.shortcuts);

  const std::size_t builtin_count = brush.presets.size();
  if (auto body = merge_brush_library(brush, builtin_count, owners.load_brush_library())) {
    queue_notice(app, "Brush library protected", std::move(*body));
  }
  brush.user_folders = s.brush_user_folders;
  restore_preset_folders(brush.presets, s.brush_folders);
  restore_active_presets(app);
  if (s.tool_gradient) {
    tools.gradient = *s.tool_gradient;
    settings::normalize_gradient_stops(tools.gradient.stops);
  }

  // From here the state's record is the only copy of the preferences. The
  // window size is gathered from the window at every save.
  app.settings.settings = std::move(s);
  settings::Settings& kept = app.settings.settings;
  if (kept.soft_proof_profile) owners.load_press_profile(app);
  if (!kept.home_seeded) {
    kept.home_seeded = true;
    if (kept.home_recent.empty()) kept.home_recent = seeded_home_recent(kept);
  }
  if (!kept.palette_seeded && kept.swatch_palettes.empty()) {
    kept.palette_seeded = true;
    kept.swatch_palettes.push_back(basics_swatch_palette());
    outcome.save_now = true;
  }
  return outcome;
}

}  // namespace tamsel::app
