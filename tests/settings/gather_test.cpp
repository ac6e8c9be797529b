#include "settings/gather.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tamsel::settings {
namespace {

TEST(Gather, FillToleranceTable) {
  const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {4, 1}, {5, 2}, {50, 34}, {87, 128}, {88, 128}, {99, 128}, {100, 255}};
  for (auto [percent, level] : cases) {
    EXPECT_EQ(fill_tolerance_fraction(static_cast<std::uint8_t>(percent)), static_cast<float>(level) / 255.0f) << percent;
  }
  EXPECT_EQ(tolerance_percent_table()[25], 43);
  EXPECT_EQ(tolerance_percent_table()[34], 50);
}

TEST(Gather, StartupConversions) {
  FillSettings f;  // tolerance 0.1 only
  EXPECT_EQ(fill_options_from_settings(f).tolerance_percent, 43);
  f.tolerance_units = 250;
  EXPECT_EQ(fill_options_from_settings(f).tolerance_percent, 100);
  f.tolerance_units.reset();
  for (auto [tol, pct] : {std::pair{1.5f, 100}, {-3.0f, 0}, {std::nanf(""), 0}}) {
    f.tolerance = tol;
    EXPECT_EQ(fill_options_from_settings(f).tolerance_percent, pct);
  }
  f = FillSettings{0.1f, {}, true, -50, 100, true, true, 9, {}, 4, 7, false};
  FillToolOptions o = fill_options_from_settings(f);
  EXPECT_EQ(o.expand, -20);
  EXPECT_EQ(o.close_gap, 16u);
  EXPECT_EQ(o.aa, 3);
  EXPECT_EQ(o.sample, 3);
  EXPECT_EQ(o.expand_mode, 2);
  EXPECT_FALSE(o.soft_edge);
  for (auto [in, out] : {std::pair{2, 1}, {200, 5}}) {
    f.sample = static_cast<std::uint8_t>(in);
    EXPECT_EQ(fill_options_from_settings(f).sample, out);
  }

  TextSettings t;
  t.size_px = 2;
  t.line_spacing = 0;
  t.align = 4;
  TextToolOptions to = text_options_from_settings(t);
  EXPECT_EQ(to.size_px, 4.0f);
  EXPECT_EQ(to.line_spacing, 0.5f);
  EXPECT_EQ(to.align, 0);
  EXPECT_FALSE(to.requested_family.has_value());
  t.size_px = 5000;
  EXPECT_EQ(text_options_from_settings(t).size_px, 1024.0f);

  Settings st;
  EXPECT_EQ(startup_pressure_curve(st), PressureCurve::make_gamma(1));
  st.pen_pressure_gamma = 3;
  st.pen_pressure_curve = PressureCurve::make_gamma(NAN);
  EXPECT_EQ(startup_pressure_curve(st), PressureCurve::make_gamma(3));
  st.pen_pressure_curve = PressureCurve::make_gamma(10);
  EXPECT_EQ(startup_pressure_curve(st), PressureCurve::make_gamma(4));

  ToolBrush b{5000, 2, -1, 0.99f, true, 0.1f, 5};
  EXPECT_EQ(limit_tool_brush(b), (ToolBrush{2000, 1, 0, 0.95f, true, 0.25f, 1}));
  b.auto_spacing_coefficient = INFINITY;
  b.tail_aggressiveness = NAN;
  EXPECT_EQ(limit_tool_brush(b).auto_spacing_coefficient, 1.0f);
  EXPECT_EQ(limit_tool_brush(b).tail_aggressiveness, 0.0f);
}

SettingsSources sample_sources() {
  SettingsSources src;
  src.client_width_px = 1920;
  src.client_height_px = 1080;
  src.scale_factor = 1.5;
  src.active_tool_name = "Brush";
  src.workspace_mode_name = "illustration";
  src.fill.tolerance_percent = 50;
  src.text.font_index = 5;
  src.text.requested_family = "Waiting Sans";
  src.font_families = {"A", "B"};
  src.main_dock = DockState::from_tabs({PanelTab::Layers});
  src.left_dock = DockState::from_tabs({});
  src.pressure_curve = PressureCurve::make_points({{0, 0.5f}, {1, 1}});  // invalid: first y not 0
  src.brush_library = {{"Round", "", "First"}, {"Round", "", "Second"}, {"Round", "Pack", "Third"}};
  return src;
}

TEST(Gather, CopiesAndConvertsTheApplicationState) {
  Settings s;
  s.tool_brushes["Other"] = ToolBrush{1, 1, 1, 1};
  SettingsSources src = sample_sources();
  gather_settings(s, src);
  EXPECT_EQ(s.window_width, 1280u);
  EXPECT_EQ(s.window_height, 720u);
  EXPECT_TRUE(s.window_size_is_logical);
  EXPECT_EQ(s.fill->tolerance, 34.0f / 255.0f);
  EXPECT_EQ(s.fill->tolerance_units, 50);
  EXPECT_EQ(s.text->family_name, "Waiting Sans");
  EXPECT_FALSE(s.dock_layout_left.has_value());
  EXPECT_EQ(s.dock_layout_version, 17u);
  ASSERT_TRUE(s.dock_layout.has_value());
  EXPECT_TRUE(read_dock_layout_text(*s.dock_layout).ok());
  EXPECT_EQ(s.pen_pressure_curve, PressureCurve::make_gamma(1));
  EXPECT_EQ(s.pen_pressure_gamma, 1.0f);
  EXPECT_EQ(src.pressure_curve, PressureCurve::make_gamma(1));  // repaired in the application too
  EXPECT_EQ(s.brush_folders.size(), 2u);
  EXPECT_EQ(s.brush_folders.at("Round"), "Second");
  EXPECT_EQ(s.brush_folders.at("Pack\x1fRound"), "Third");
  EXPECT_EQ(s.tool_brushes.size(), 4u);  // Eraser, Smudge, Blur set; Other kept
  EXPECT_EQ(s.tool_layout_version, 4u);

  src.text.requested_family.reset();
  src.left_dock = DockState::from_tabs({PanelTab::Brush});
  src.pressure_curve = PressureCurve::make_points({{0, 0}, {1, 1}});
  gather_settings(s, src);
  EXPECT_EQ(s.text->family_name, "");
  EXPECT_TRUE(s.dock_layout_left.has_value());
  EXPECT_FALSE(s.pen_pressure_gamma.has_value());
}

TEST(Gather, NothingIsSavedBeforeTheSettingsAreApplied) {
  Settings s;
  SettingsSources src = sample_sources();
  EXPECT_TRUE(save_settings_from_app(false, s, src).ok());
  EXPECT_FALSE(s.window_width.has_value());
  EXPECT_FALSE(save_settings_or_notify(false, s, src).has_value());
}

}  // namespace
}  // namespace tamsel::settings
