#include "app/preference_restore.h"

#include <gtest/gtest.h>
#include <utime.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "app/app_state.h"
#include "support/temp_dir.h"
#include "ui/shell/theme_ops.h"

namespace tamsel::app {
namespace {

using commands::ToolId;

paint::BrushData preset_named(std::string name, std::string folder, std::string pack = {}) {
  paint::BrushData b = paint::default_brush();
  b.name = std::move(name);
  b.folder = std::move(folder);
  b.pack = std::move(pack);
  return b;
}

// A state with a small built-in preset list and the tools' own brushes.
AppState state_with_presets() {
  AppState app;
  app.brush.presets = {preset_named("Round", "Basic"), preset_named("Ink", "Basic"),
                       preset_named("Smear", "Blend"), preset_named("Wet", "Blend"),
                       preset_named("Wet", "Basic", "Pack")};
  app.brush.eraser_brush = paint::default_eraser_brush();
  app.brush.smudge_brush = paint::default_mixing_tool_brush("Smudge");
  app.brush.blur_brush = paint::default_mixing_tool_brush("Blur");
  return app;
}

// Records what reaches the owners of records this area does not build, in order.
struct RecordingOwners final : PreferenceOwners {
  std::vector<std::string> calls;
  std::optional<StoredDockLayouts> docks;
  paint::BrushLibraryLoad library;

  void restore_dock_layouts(AppState&, const StoredDockLayouts& stored) override {
    calls.push_back("docks");
    docks = stored;
  }
  void ensure_animation_layer_setup(AppState&) override { calls.push_back("animation layers"); }
  void restore_raster_tool_layout(AppState&, const settings::ToolLayout&) override { calls.push_back("raster strip"); }
  void restore_vector_tool_layout(AppState&, const settings::ToolLayout&) override { calls.push_back("vector strip"); }
  void apply_custom_theme(AppState&, const settings::CustomTheme&) override { calls.push_back("custom theme"); }
  void restore_shortcut_bindings(AppState&, const std::map<std::string, std::string>&) override {
    calls.push_back("shortcuts");
  }
  paint::BrushLibraryLoad load_brush_library() override {
    calls.push_back("brush library");
    return library;
  }
  void load_press_profile(AppState&) override { calls.push_back("press profile"); }
};

// A later start: the first-start seeding is done already.
settings::Settings seeded_settings() {
  settings::Settings s;
  s.home_seeded = true;
  s.palette_seeded = true;
  return s;
}

TEST(PreferenceRestore, UiScaleIsClampedOrDefaulted) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    std::optional<float> stored;
    float scale;
  } cases[] = {{0.3f, 0.6f}, {5.0f, 2.0f}, {1.25f, 1.25f}, {std::nullopt, 1.0f}, {nan, 1.0f}};
  for (const auto& c : cases) EXPECT_EQ(restored_ui_scale(c.stored), c.scale);
}

// Out-of-range stored values reach the state within their bounds; absent
// switches take their defaults; the record ends up in the state.
TEST(PreferenceRestore, StoredValuesReachTheStateWithinTheirBounds) {
  settings::Settings s = seeded_settings();
  s.ui_scale = 0.3f;
  s.last_color = settings::RgbColor{1, 2, 3};
  s.fill = settings::FillSettings{};
  s.fill->tolerance = 0.5f;
  s.fill->expand = -35;
  s.fill->close_gap = 40;
  s.fill->sample = 4;
  s.fill->aa = 9;
  s.text = settings::TextSettings{};
  s.text->size_px = 5000.0f;
  s.text->family_name = "DejaVu Sans";
  s.vector_text_family = "Noto Sans";
  s.tool_brushes["Smudge"] = settings::ToolBrush{5000.0f, 2.0f, -1.0f, 1.0f, true,
                                                 std::numeric_limits<float>::quiet_NaN(), 3.0f};
  s.tool_brushes["Eraser"] = settings::ToolBrush{12.0f, 0.5f, 0.5f, 0.2f, false, 1.0f, 0.0f};
  s.grid_spacing = 2;
  s.grid_on = true;
  s.pen_pressure_curve = settings::PressureCurve::make_points({{0.0f, 0.0f}});  // refused: one point
  s.pen_pressure_gamma = 2.0f;
  s.pen_pressure_profiles = {{"Stylus", settings::PressureCurve::make_gamma(0.5f)}};
  s.theme = settings::BuiltinTheme::Light;
  s.tool_gradient = settings::ToolGradient{};
  s.tool_gradient->stops = {{2.0f, {}, 255, false}};  // too few stops
  s.locale = "de";

  AppState app = state_with_presets();
  RecordingOwners owners;
  const RestoreOutcome outcome = restore_preferences(app, s, owners);
  EXPECT_FALSE(outcome.save_now);

  EXPECT_EQ(app.shell.ui_scale, 0.6f);
  EXPECT_EQ(app.brush.main_color, (paint::MainColor{1, 2, 3}));
  const settings::FillToolOptions& fill = app.tools.fill;
  EXPECT_EQ(fill.tolerance_percent, 85);
  EXPECT_EQ(fill.expand, -20);
  EXPECT_EQ(fill.close_gap, 16u);
  EXPECT_EQ(fill.sample, 3);
  EXPECT_EQ(fill.aa, 3);
  EXPECT_EQ(app.tools.text.size_px, 1024.0f);
  EXPECT_EQ(app.tools.text.requested_family, "DejaVu Sans");
  EXPECT_EQ(app.tools.vector_text_family, "Noto Sans");

  const paint::BrushData& smudge = *app.brush.smudge_brush;
  EXPECT_EQ(smudge.size, 2000.0f);
  EXPECT_EQ(smudge.hardness, 1.0f);
  EXPECT_EQ(smudge.flow, 0.0f);
  EXPECT_EQ(smudge.stabilizer, 0.95f);
  EXPECT_EQ(smudge.auto_spacing_coefficient, 1.0f);
  EXPECT_EQ(smudge.tail_aggressiveness, 1.0f);
  EXPECT_EQ(smudge.mix_amount, 0.6f);  // values the settings do not hold stay
  EXPECT_EQ(app.brush.eraser_brush->size, 12.0f);
  EXPECT_EQ(app.brush.blur_brush->size, 40.0f);

  const ui::ViewPreferences& view = app.shell.view;
  EXPECT_EQ(view.grid_spacing, 4u);
  EXPECT_TRUE(view.grid_on);
  EXPECT_TRUE(view.show_brush_cursor);
  EXPECT_TRUE(view.smart_guides);
  EXPECT_FALSE(view.vector_rulers);
  EXPECT_EQ(view.vector_snap, (settings::SnapOptions{true, true, false, false}));

  EXPECT_EQ(app.pen_pressure.curve, paint::PressureCurve::make_gamma(2.0f));
  ASSERT_EQ(app.pen_pressure.devices.size(), 1u);
  EXPECT_EQ(app.pen_pressure.devices[0].device, "Stylus");
  EXPECT_EQ(app.pen_pressure.devices[0].curve, paint::PressureCurve::make_gamma(0.5f));

  EXPECT_EQ(app.current_palette, ui::light_theme_palette());
  EXPECT_EQ(app.tools.gradient.stops, settings::default_gradient_stops());
  EXPECT_EQ(app.settings.settings.locale, "de");
  EXPECT_EQ(app.settings.settings.ui_scale, 0.3f);  // the record keeps what was stored
}

// A saved custom theme wins over the light/dark choice at start-up.
TEST(PreferenceRestore, SavedCustomThemeIsInForceAfterStart) {
  settings::Settings s = seeded_settings();
  s.theme = settings::BuiltinTheme::Light;
  s.custom_theme = settings::CustomTheme{{30, 34, 40}, {240, 120, 30}, std::nullopt, std::nullopt};
  AppState app = state_with_presets();
  PreferenceOwners owners;
  restore_preferences(app, s, owners);
  EXPECT_EQ(app.current_palette, ui::derive_custom_theme_palette(*s.custom_theme));
  EXPECT_EQ(app.settings.settings.custom_theme, s.custom_theme);  // saved again as it was
}

// The active tool and the tool each workspace mode remembers.
TEST(PreferenceRestore, ToolsFollowTheWorkspaceMode) {
  const struct {
    const char* mode;
    std::optional<std::string> last_tool, last_graphic_tool;
    ToolId active;
    std::size_t mode_index;
  } cases[] = {
      {"vector", "Brush", "Pen", 36, 1},             // the remembered vector tool
      {"vector", "Brush", "Brush", 38, 1},           // not a vector tool: GraphicSelect
      {"vector", "Brush", "Panel", 38, 1},           // Panel becomes GraphicSelect
      {"vector", "Pan", "Pen", 64, 1},               // an active vector tool stays
      {"vector", "Panel", std::nullopt, 38, 1},      // Panel is never active here
      {"illustration", "Colorize", {}, 17, 0},       // in the default strip
      {"illustration", "Transform", {}, 13, 0},      // a raster tool outside the strip
      {"illustration", "Zoom", {}, 0, 0},            // neither: the default stays
      {"illustration", "Blur", {}, 5, 0},            // the retired name is Smudge
      {"illustration", "Pan", {}, 64, 0},            // in the strip though not a raster tool
      {"animation", "Eraser", {}, 4, 2},
      {"unknown", "Eraser", {}, 4, 0},               // any other mode name: illustration
  };
  for (const auto& c : cases) {
    settings::Settings s = seeded_settings();
    s.last_active_mode = c.mode;
    s.last_tool = c.last_tool;
    s.last_graphic_tool = c.last_graphic_tool;
    AppState app = state_with_presets();
    RecordingOwners owners;
    restore_preferences(app, s, owners);
    SCOPED_TRACE(std::string(c.mode) + " " + c.last_tool.value_or("-") + " " + c.last_graphic_tool.value_or("-"));
    EXPECT_EQ(app.tools.active_tool, c.active);
    EXPECT_EQ(app.tools.mode_tools[c.mode_index], c.active);
    EXPECT_EQ(static_cast<std::size_t>(app.shell.workspace_mode), c.mode_index);
  }
}

// The steps whose records other subsystems own run in the restore's order,
// with the stored values they need; old layout versions are not passed on.
TEST(PreferenceRestore, OwnedStepsRunInOrderWithTheirVersions) {
  settings::Settings s = seeded_settings();
  s.last_active_mode = "animation";
  s.dock_layout_version = 17;
  s.dock_layout = "{main}";
  s.dock_layout_left = "{left}";
  s.left_dock_visible = false;
  s.tool_layout_version = 4;
  s.tool_layout = settings::ToolLayout{{"Brush"}};
  s.vector_tool_layout_version = 3;
  s.vector_tool_layout = settings::ToolLayout{{"Pen"}};
  s.custom_theme = settings::CustomTheme{};
  s.soft_proof_profile = "press.icc";
  AppState app = state_with_presets();
  RecordingOwners owners;
  restore_preferences(app, s, owners);
  EXPECT_EQ(owners.calls, (std::vector<std::string>{"docks", "animation layers", "raster strip", "custom theme",
                                                    "shortcuts", "brush library", "press profile"}));
  ASSERT_TRUE(owners.docks);
  EXPECT_EQ(owners.docks->mode, ui::WorkspaceMode::animation);
  EXPECT_TRUE(owners.docks->current_version);
  EXPECT_EQ(owners.docks->main_text, "{main}");
  EXPECT_EQ(owners.docks->left_text, "{left}");
  EXPECT_EQ(owners.docks->left_visible, false);

  // A layout of version 16 is ignored; no animation layers outside that mode.
  s.dock_layout_version = 16;
  s.last_active_mode = "illustration";
  s.custom_theme.reset();
  s.soft_proof_profile.reset();
  AppState again = state_with_presets();
  RecordingOwners later;
  restore_preferences(again, s, later);
  ASSERT_TRUE(later.docks);
  EXPECT_FALSE(later.docks->current_version);
  EXPECT_EQ(later.calls, (std::vector<std::string>{"docks", "raster strip", "shortcuts", "brush library"}));
}

// A usable library joins the built-in presets; one that cannot be used safely
// is protected for the whole process and says why.
TEST(PreferenceRestore, BrushLibraryIsMergedOrProtected) {
  using Protected = paint::BrushLibraryProtected;
  AppState app = state_with_presets();
  paint::BrushLibrary library;
  library.user_presets = {preset_named("Mine", "Custom")};
  library.overrides = {preset_named("Ink", "Inks"), preset_named("Gone", "Basic")};
  EXPECT_EQ(merge_brush_library(app.brush, 5, library), std::nullopt);
  ASSERT_EQ(app.brush.presets.size(), 6u);
  EXPECT_EQ(app.brush.presets[1].folder, "Inks");
  EXPECT_EQ(app.brush.presets[5].name, "Mine");
  EXPECT_EQ(app.brush.overridden_builtins, (std::set<std::string>{"Ink"}));
  EXPECT_TRUE(app.brush.presets_changed);
  EXPECT_FALSE(paint::brush_library_protected());

  // Only the built-in part is searched: a user preset is never replaced.
  AppState only_builtin = state_with_presets();
  merge_brush_library(only_builtin.brush, 1, paint::BrushLibrary{{}, {preset_named("Ink", "Inks")}});
  EXPECT_EQ(only_builtin.brush.presets[1].folder, "Basic");

  const auto body = merge_brush_library(app.brush, 5, Protected{Protected::Reason::newer_version, 7});
  ASSERT_TRUE(body);
  EXPECT_EQ(body->rfind("This brushes.dat uses newer brush format version 7. It was not loaded and will not be "
                        "overwritten.",
                        0),
            0u);
  EXPECT_TRUE(paint::brush_library_protected());
  const auto unreadable = merge_brush_library(app.brush, 5, Protected{});
  ASSERT_TRUE(unreadable);
  EXPECT_EQ(unreadable->rfind("The existing brushes.dat could not be loaded safely.", 0), 0u);

  // The restore shows the notice and keeps the presets it had.
  AppState restored = state_with_presets();
  RecordingOwners owners;
  owners.library = Protected{Protected::Reason::newer_version, 7};
  restore_preferences(restored, seeded_settings(), owners);
  ASSERT_TRUE(restored.notice);
  EXPECT_EQ(restored.notice->title, "Brush library protected");
  EXPECT_EQ(restored.brush.presets.size(), 5u);

  EXPECT_EQ(merge_brush_library(app.brush, 5, std::monostate{}), std::nullopt);
  EXPECT_FALSE(paint::brush_library_protected());
}

// Stored folders move presets; the Smudge tool takes its stored "Blend"
// preset, else the first of that folder; other tools take theirs.
TEST(PreferenceRestore, PresetFoldersAndActivePresets) {
  settings::Settings s = seeded_settings();
  s.brush_folders = {{"Ink", "Blend"}, {std::string("Pack\x1FWet"), "Wet ones"}};
  s.brush_user_folders = {"Wet ones"};
  s.last_tool = "Smudge";
  s.paint_brushes = {{"Smudge", "Wet"}, {"Brush", "Ink"}};
  AppState app = state_with_presets();
  RecordingOwners owners;
  restore_preferences(app, s, owners);
  const auto& presets = app.brush.presets;
  EXPECT_EQ(presets[1].folder, "Blend");
  EXPECT_TRUE(presets[1].smudge);  // moved into "Blend"
  EXPECT_EQ(presets[4].folder, "Wet ones");
  EXPECT_EQ(presets[3].folder, "Blend");  // the key without a pack is a different preset
  EXPECT_EQ(app.brush.user_folders, s.brush_user_folders);
  EXPECT_EQ(app.brush.smudge_preset, 3u);
  EXPECT_EQ(app.brush.selected_preset, 3u);
  EXPECT_TRUE(app.brush.selection_changed);

  const struct {
    const char* tool;
    std::unordered_map<std::string, std::string> table;
    std::size_t smudge, selected;
  } cases[] = {
      {"Smudge", {{"Smudge", "Round"}}, 1, 1},  // named preset outside "Blend": the first "Blend" one
      {"Brush", {{"Brush", "Wet"}}, 1, 3},      // the Brush's own preset, by name
      {"Brush", {}, 1, 0},                      // none stored: the selection stays
  };
  for (const auto& c : cases) {
    settings::Settings t = seeded_settings();
    t.brush_folders = {{"Ink", "Blend"}};
    t.last_tool = c.tool;
    t.paint_brushes = c.table;
    AppState state = state_with_presets();
    restore_preferences(state, t, owners);
    SCOPED_TRACE(c.tool);
    EXPECT_EQ(state.brush.smudge_preset, c.smudge);
    EXPECT_EQ(state.brush.selected_preset, c.selected);
  }
}

// A first start seeds the home list from the recent files and Books, newest
// first, and the "Basics" palette, which is saved at once; later starts
// leave both alone.
TEST(PreferenceRestore, FirstStartSeedsTheHomeListAndThePalette) {
  tamsel::testing::TempDir dir;
  const auto touch = [&](const std::string& name, long seconds) {
    std::ofstream(dir / name) << "x";
    const utimbuf times{seconds, seconds};
    ::utime((dir / name).c_str(), &times);
    return dir / name;
  };
  settings::Settings s;
  s.recent_files = {touch("a.tamsel", 1000), touch("b.tamsel", 3000), dir / "missing.tamsel"};
  s.recent_books = {touch("c.tamselbook", 2000)};
  AppState app = state_with_presets();
  RecordingOwners owners;
  EXPECT_TRUE(restore_preferences(app, s, owners).save_now);
  const settings::Settings& kept = app.settings.settings;
  EXPECT_TRUE(kept.home_seeded);
  ASSERT_EQ(kept.home_recent.size(), 4u);
  const std::vector<std::pair<std::string, std::uint64_t>> expected = {
      {"b.tamsel", 3000}, {"c.tamselbook", 2000}, {"a.tamsel", 1000}, {"missing.tamsel", 0}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(kept.home_recent[i].path.filename(), expected[i].first);
    EXPECT_EQ(kept.home_recent[i].last_opened, expected[i].second);
  }
  EXPECT_EQ(kept.home_recent[1].kind, settings::RecentKind::book);
  ASSERT_EQ(kept.swatch_palettes.size(), 1u);
  EXPECT_EQ(kept.swatch_palettes[0].name, "Basics");
  ASSERT_EQ(kept.swatch_palettes[0].colors.size(), 12u);
  EXPECT_EQ(kept.swatch_palettes[0].colors[5], (settings::RgbColor{0xDC, 0x28, 0x28}));
  EXPECT_TRUE(kept.palette_seeded);

  // At most 24 entries; an existing home list and palettes are kept.
  settings::Settings many;
  many.recent_files.assign(30, dir / "a.tamsel");
  EXPECT_EQ(seeded_home_recent(many).size(), 24u);
  settings::Settings own;
  own.home_recent.emplace_back().path = dir / "z.tamsel";
  own.recent_files = {dir / "a.tamsel"};
  own.swatch_palettes = {settings::SwatchPalette{"Mine", {}}};
  AppState second = state_with_presets();
  EXPECT_FALSE(restore_preferences(second, own, owners).save_now);
  EXPECT_EQ(second.settings.settings.home_recent, own.home_recent);
  EXPECT_EQ(second.settings.settings.swatch_palettes, own.swatch_palettes);
  EXPECT_FALSE(second.settings.settings.palette_seeded);
}

}  // namespace
}  // namespace tamsel::app
